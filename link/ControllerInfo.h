#pragma once
#include <cstdint>
#include <string>

// One identified controller as the bus lists it.
struct ControllerInfo {
  std::string model;
  std::uint8_t address = 0;
  bool checksumMode = false;
};
