#pragma once
#include <cstdint>
#include <string>

// What ends the answer to a command, as a family's command list gives it.
struct CommandExpectations {
  std::uint32_t deadlineMs = 200;
  std::uint32_t rearmMs = 100;
  std::uint32_t delayMs = 0;
  std::uint8_t replyLines = 1;
  std::string awaitedText;  // upper case; empty when none
  int binaryCount = 0;      // bytes of a binary block the command brings back
  bool programLine = false;       // sent in program mode
  bool readsListedValue = false;  // reads a value, or an element, that the command list holds
};
