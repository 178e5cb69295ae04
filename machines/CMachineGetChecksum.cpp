/*
 * Reads a family's checksums one after another, gathers them in report_ and shows them together
 * after the last. OnAnswer is both the sender and the receiver: an even state sends a command, the
 * odd state after it stores the answer, and an empty OnAnswer call starts the next pair.
 */
#include "machines/CMachineGetChecksum.h"

#include <iterator>

#include "link/CControllerBus.h"
#include "machines/MachineText.h"
#include "platform/IQuestions.h"

namespace {

struct ChecksumRead {
  const char* command;
  const char* label;
};

// States 0 to 5 read the KDV2xx checksums, 6 to 13 those of the other families.
constexpr ChecksumRead kReads[] = {
    {"CHECKSUM1", "Program: "},
    {"CHECKSUM2", "Parameters: "},
    {"CHECKSUM3", "User Registers: "},
    {"MCHS1", "Temporary memory RAM: "},
    {"MCHS2", "Permanent memory EEPROM: "},
    {"MCHS3", "Program memory EPROM: "},
    {"MCHS4", "Total RAM: "},
};
constexpr int kKdvLastState = 5;
constexpr int kOtherFirstState = 6;
// With seven table rows this is 2 * 7 - 1 = 13, the odd state of the last row, so a new row at the
// end is read without a change here.
constexpr int kOtherLastState = 2 * static_cast<int>(std::size(kReads)) - 1;

}  // namespace

CMachineGetChecksum::CMachineGetChecksum(CControllerBus* bus, std::uint8_t address) : CMachine(bus, address) {}

void CMachineGetChecksum::Start() {
  report_ = "Checksum values for " + Bus()->GetModel(GetAddress()) + " at address " + std::to_string(GetAddress()) +
            " are:\r\n\r\n";
  // State 6 is row 3, MCHS1, so the other families skip the first three rows.
  state_ = machinetext::EqualsNoCase(Bus()->GetFamily(GetAddress()), "KDV2xx") ? 0 : kOtherFirstState;
  OnAnswer("", "");
}

void CMachineGetChecksum::OnAnswer(const std::string&, const std::string& value) {
  // Two states share a row: 4 sends CHECKSUM3 and 5 takes its value, both from row 2.
  const ChecksumRead& read = kReads[state_ / 2];
  if (state_ % 2 == 0) {
    ++state_;
    // The state moves on before the send, so the next call to OnAnswer is read as the answer.
    if (!Bus()->SendCommand(GetAddress(), read.command, this)) delete this;
    return;
  }
  report_ += read.label + value;
  if (state_ == kKdvLastState || state_ == kOtherLastState) {
    platform::ShowMessage(report_);
    delete this;
    return;
  }
  ++state_;
  OnAnswer("", "");
}

void CMachineGetChecksum::OnTimeout(const std::string&) { delete this; }

void CMachineGetChecksum::OnError(int, const std::string&, const std::string&) { delete this; }

void CMachineGetChecksum::OnWarning(int, const std::string&, const std::string&) { delete this; }
