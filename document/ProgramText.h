#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/IProgramWriter.h"
#include "document/ITransferWindows.h"

// Questions and answer texts the program transfers share.
namespace programtext {

// A question with Yes and No; true for Yes.
bool AskYesNo(const std::string& question);
// The text between key and the next carriage return; empty without key.
std::string SumDigits(const std::string& answer, const std::string& key);
// The digits name the byte sum, whole or cut to 16 bits: firmware sends
// either, and below 65,536 the two are one.
bool SumMatches(const std::string& digits, std::uint32_t sum);
// The baud code for the same rate with 8 data bits, from the "BAUD" answer's
// value: 0 when the line has them already, -1 when the user keeps 7.
int EightBitBaudCode(const std::string& value);
// A "BAUD" answer's value is a code only as a number a byte holds: wrapped
// or cut it would stand for another rate.
bool IsBaudCode(const std::string& value);
// The "Send with program" dialog for a controller's transfer options (X
// registers, user registers, setup).
ITransferWindows::TransferChoiceSetup ChoiceSetup(const std::array<std::uint8_t, 3>& available, bool sending,
                                                  int highestUserRegister);
// What a stopped transfer says the controller holds; empty when its program was never touched.
std::string StoppedTransferText(ControllerHolds holds);
// A binary program's bytes cut short by the line: what the controller holds, and that it
// still counts bytes.
std::string LineLostAmidBytesText(ControllerHolds holds);
// A close amid a binary program's bytes, which cannot be cut: wait for the store?
std::string BytesGoingInQuestion(unsigned secondsLeft);
// The question that offers a stopped compare's listing of the controller's former program.
std::string FormerProgramOffer(ControllerHolds holds);

// Every CR becomes CR LF.
std::string WithLineFeeds(const std::string& text);

// The read-only listing of a binary program: a heading, then sixteen bytes a
// line in hexadecimal, split in two halves.
std::string BinaryListing(const std::vector<std::uint8_t>& program);

// Where the command of an editor line stands: comments ("//", ";"), white
// space and a leading label left out. Empty (length 0) when there is none.
struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
};
Span CommandInLine(const std::string& line);

}  // namespace programtext
