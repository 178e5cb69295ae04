#pragma once
#include <initializer_list>
#include <string>

#include "tests/sim/SimController.h"

namespace sim {

// Everything a controller puts on the line for one received line; "" for silence.
std::string Said(SimController& controller, const std::string& line);

// What it has said unprompted since the last look.
std::string SaidUnprompted(SimController& controller);

// One line heard and the bytes expected back.
struct Exchange {
  const char* line;
  std::string reply;
};

// Expects each exchange in turn, tracing the failing line.
void Talk(SimController& controller, std::initializer_list<Exchange> exchanges);

// text with its checksum digits, as a line in checksum mode.
std::string Signed(const std::string& text);

}  // namespace sim
