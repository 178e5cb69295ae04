/*
 * Checks two pure text helpers with tables of input and expected output: the hex listing shown for
 * a binary program, and the span of the command within an editor line.
 */
#include <gtest/gtest.h>

#include "document/ProgramText.h"

namespace {

// Starts at F0 so that the sixteenth byte is FF and the next wraps to 00, just where a new listing
// line begins.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(0xF0 + i));
  return bytes;
}

TEST(BinaryListing, FullLinesHalvesAndTheRest) {
  const std::string heading = "Non-editable binary program:\r\n";
  const std::string full = "F0 F1 F2 F3 F4 F5 F6 F7 | F8 F9 FA FB FC FD FE FF\r\n";
  struct Case {
    std::size_t bytes;
    std::string listing;
  };
  // The bar appears only when a ninth byte follows: 24 bytes end in a bare 07, 25 add the bar and
  // 08. A half that is cut short keeps its trailing space.
  const Case cases[] = {
      {0, heading},
      {3, heading + "F0 F1 F2 "},
      {16, heading + full},
      {20, heading + full + "00 01 02 03 "},
      {24, heading + full + "00 01 02 03 04 05 06 07"},
      {25, heading + full + "00 01 02 03 04 05 06 07 | 08 "},
  };
  for (const Case& c : cases) EXPECT_EQ(programtext::BinaryListing(Counting(c.bytes)), c.listing) << c.bytes;
}

TEST(CommandInLine, CommentsBlanksAndLabelsAreLeftOut) {
  struct Case {
    const char* line;
    const char* command;  // "" for none
  };
  const Case cases[] = {
      {":loop  MA 100 ; move", "MA 100"},
      {"\tMR 5 // back", "MR 5"},
      {"  JP0", "JP0"},
      {":alone", ""},
      {":alone   ", ""},
      {"; only a comment", ""},
      {"", ""},
      {"WT 10 // a ; b", "WT 10"},
  };
  for (const Case& c : cases) {
    const std::string line = c.line;
    const programtext::Span span = programtext::CommandInLine(line);
    EXPECT_EQ(line.substr(span.start, span.length), c.command) << c.line;
  }
}

}  // namespace
