#pragma once
// Lines a parameter-set reader cannot place, each between two it reads: one
// table that every reader of set text runs through.
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct BadSetLine {
  const char* legend;
  std::string line;
  std::string shown;  // the line as the message shows it
};

inline void PrintTo(const BadSetLine& c, std::ostream* out) { *out << c.legend; }

inline const std::vector<BadSetLine>& BadSetLines() {
  static const std::vector<BadSetLine> cases = {
      {"nul_in_a_line", std::string("P\0E=3", 5), "P\\x00E=3"},
      {"control_bytes", "A\x01\x1b[J\x7f\x85=3\tx", "A\\x01\\x1B[J\\x7F\\x85=3\\x09x"},
      {"line_of_100000_characters", "Z=" + std::string(99998, 'y'),
       "Z=" + std::string(118, 'y') + "... (100000 characters)"},
  };
  return cases;
}

constexpr const char* kUnknownCommand = "Unknown Command in Parameter:\r\n";

// A family's set text: its section line, first, the bad line, then last.
inline std::string SetTextAround(const std::string& section, const std::string& first, const BadSetLine& bad,
                                 const std::string& last) {
  return section + "\r\n" + first + "\r\n" + bad.line + "\r\n" + last + "\r\n";
}

}  // namespace testing_support
