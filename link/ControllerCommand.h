#pragma once
#include <list>
#include <string>

class CRequester;

// One queued command; owner null means nobody asked and the answer goes
// to the idle operation.
struct ControllerCommand {
  std::string command;
  std::string index;
  std::string value;
  CRequester* owner = nullptr;
};

using CommandQueue = std::list<ControllerCommand>;
