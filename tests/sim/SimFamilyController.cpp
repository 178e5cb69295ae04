/*
 * Implements the behaviour both controller families share, on top of the line handling in
 * SimController. Answer receives a command already stripped of address and valid checksum and
 * offers it in turn to the test's table, program mode, identification, the named handlers and the
 * parameter store; the first that applies replies. Handlers change the live state, while MS copies
 * it into separate saved members that RestoreSaved reads back for setup and checksum mode.
 * Commands that change the line settings decide whether their own reply still goes out in the old
 * ones.
 */
#include "tests/sim/SimFamilyController.h"

#include <utility>

namespace sim {

namespace {

struct BaudCode {
  int code;
  int baud;
  LineFormat format;
};

// Each code fixes speed and format together, so 9600 baud is code 2 in 7O1 but 6 in 8N1.
// BaudCommand searches this table in both directions.
constexpr BaudCode kBaudCodes[] = {
    {2, 9600, LineFormat::k7O1},  {3, 19200, LineFormat::k7O1}, {4, 38400, LineFormat::k7O1},
    {6, 9600, LineFormat::k8N1},  {7, 19200, LineFormat::k8N1}, {8, 38400, LineFormat::k8N1},
};

constexpr int kLastAddress = 255;
constexpr int kResetBaud = 9600;

std::vector<std::string> Error(SimError error) { return {ErrorLine(error)}; }

}  // namespace

// The firmware text is built from model_, since the parameter has been moved from by then; this
// relies on model_ being declared before firmware_. savedStore_ starts as a copy of the shipped
// list, so a restore before the first save yields the shipped values.
SimFamilyController::SimFamilyController(std::string model, const std::string& list, int address,
                                         LineFormat format)
    : SimController(address, format),
      model_(std::move(model)),
      store_(SimParameterStore::ShippedList(list)),
      savedStore_(store_),
      firmware_(model_ + " V1.00") {
  AddCommonHandlers();
}

void SimFamilyController::SetProgram(std::vector<std::string> lines) {
  program_ = std::move(lines);
  savedProgram_ = program_;
}

void SimFamilyController::EndProgram() {
  running_ = false;
  Say({"End of program"});
}

// Brings back setup and checksum mode only; program, address and baud stay as they are.
void SimFamilyController::RestoreSaved() {
  store_ = savedStore_;
  SetChecksumMode(savedChecksum_);
}

// Leaves the saved copy alone, so RestoreSaved can still undo this.
void SimFamilyController::RestoreDefaults() {
  store_.RestoreDefaults();
  SetChecksumMode(false);
}

// Returns nothing for a missing, empty, non-numeric or out-of-range value, and callers turn that
// into an error reply. stoi stops at the first foreign character, so "12a" converts to 12 with
// used at 2; comparing used with the length of 3 rejects it.
std::optional<int> SimFamilyController::IntValue(const SimCommand& command, int min, int max) {
  if (!command.value || command.value->empty()) return std::nullopt;
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(*command.value, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != command.value->size() || value < min || value > max) return std::nullopt;
  return value;
}

std::vector<std::string> SimFamilyController::AutoStartCommand(const std::string& name,
                                                              const SimCommand& command) {
  if (!command.value) return {name + "=" + (autoStart_ ? "1" : "0")};
  const std::optional<int> on = IntValue(command, 0, 1);
  if (!on) return Error(SimError::kValueOutOfRange);
  autoStart_ = *on == 1;
  return {kAck};
}

// The two characters after "!" are not compared with a checksum, so "!52" counts as well as "!21".
bool SimFamilyController::IsIdentification(const std::string& command) {
  return command == "!" || (command.size() == 3 && command[0] == '!');
}

bool SimFamilyController::IsAddressedTo(int lineAddress, const std::string& command) const {
  // Every controller on the bus answers the identification broadcast.
  return lineAddress == Address() || (lineAddress == 0 && IsIdentification(command));
}

std::vector<std::string> SimFamilyController::Answer(const std::string& command) {
  // The table comes first, so a test can replace any reply, even in program mode. A command
  // answered here has none of its usual effects: a table entry for "EXIT" leaves program mode on.
  if (const auto* lines = TableAnswer(command)) return *lines;
  // EXIT is the only command that gets past this point in program mode; even RESET is stored as a
  // program line.
  if (programMode_ && command != "EXIT") return ProgramLine(command);
  if (IsIdentification(command)) return {model_ + " ADDR=" + std::to_string(Address()) + IdentificationTail()};
  // The parser is told which names exist, from handlers and store alike. Handlers are then tried
  // first, so one hides a parameter of the same name.
  const SimCommand parsed =
      ParseCommand(command, [this](const std::string& name) { return handlers_.count(name) > 0 || store_.Knows(name); });
  if (const auto it = handlers_.find(parsed.name); it != handlers_.end()) return it->second(parsed);
  return store_.Answer(parsed);
}

std::vector<std::string> SimFamilyController::ProgramLine(const std::string& command) {
  // In program mode every line is a program line, answered with the prompt.
  if (!command.empty() && !IsIdentification(command)) program_.push_back(command);
  return {"Y"};
}

// Runs in the base constructor, when the derived part does not exist yet. That works because the
// lambdas call StatusLine and CanProgram only when a command arrives. Registering a name again
// replaces its handler.
void SimFamilyController::AddCommonHandlers() {
  Handle("", [this](const SimCommand&) { return std::vector<std::string>{StatusLine()}; });
  Handle("H", [this](const SimCommand&) {
    running_ = false;
    return std::vector<std::string>{kAck};
  });
  Handle("GO", [this](const SimCommand&) {
    running_ = true;
    return std::vector<std::string>{kAck};
  });
  Handle("LINE", [this](const SimCommand&) {
    return std::vector<std::string>{"LINE=" + std::to_string(executingLine_)};
  });
  Handle("VE", [this](const SimCommand&) { return std::vector<std::string>{firmware_}; });
  Handle("PROGRAM", [this](const SimCommand&) {
    if (!CanProgram()) return Error(SimError::kUnknownCommand);
    programMode_ = true;
    // Entering program mode discards the current program at once; the saved one stays until MS1.
    program_.clear();
    return std::vector<std::string>{kAck};
  });
  Handle("EXIT", [this](const SimCommand&) {
    programMode_ = false;
    return std::vector<std::string>{kAck};
  });
  Handle("MS", [this](const SimCommand& c) { return Save(c); });
  Handle("CHS", [this](const SimCommand& c) { return ChecksumCommand(c); });
  Handle("ADDR", [this](const SimCommand& c) { return AddressCommand(c); });
  Handle("BAUD", [this](const SimCommand& c) { return BaudCommand(c); });
  Handle("RESET", [this](const SimCommand&) { return ResetCommand(); });
}

std::vector<std::string> SimFamilyController::Save(const SimCommand& command) {
  if (!command.index || !store_.InRange("MS", *command.index)) return Error(SimError::kIndexOutOfRange);
  // Index 1 saves the program; any other index the store allows for MS saves parameters and
  // checksum mode.
  if (*command.index == 1) {
    savedProgram_ = program_;
  } else {
    savedStore_ = store_;
    savedChecksum_ = ChecksumMode();
  }
  return {kAck};
}

std::vector<std::string> SimFamilyController::ChecksumCommand(const SimCommand& command) {
  if (!command.value) return {"CHS=" + std::to_string(ChecksumMode() ? 1 : 0)};
  const std::optional<int> on = IntValue(command, 0, 1);
  if (!on) return Error(SimError::kValueOutOfRange);
  // The acknowledgement already goes out in the new mode.
  SetChecksumMode(*on == 1);
  return {kAck};
}

std::vector<std::string> SimFamilyController::AddressCommand(const SimCommand& command) {
  if (!command.value) return {"ADDR=" + std::to_string(Address())};
  const std::optional<int> address = IntValue(command, 0, kLastAddress);
  if (!address) return Error(SimError::kValueOutOfRange);
  // The next command must already carry the new address: after ADDR=7 only lines for 7 are heard,
  // apart from the identification broadcast.
  SetAddress(*address);
  return {kAck};
}

std::vector<std::string> SimFamilyController::BaudCommand(const SimCommand& command) {
  if (!command.value) {
    for (const BaudCode& b : kBaudCodes) {
      if (b.baud == Baud() && b.format == Format()) return {"BAUD=" + std::to_string(b.code)};
    }
    return {"BAUD=0"};
  }
  const std::optional<int> code = IntValue(command, 0, 9);
  for (const BaudCode& b : kBaudCodes) {
    // A value that is no number leaves code empty and skips every row. Digits without a row, such
    // as 5, match none either, so both end in the range error below with the line unchanged.
    if (!code || b.code != *code) continue;
    const bool answersInOld =
        baudAnswer_ == BaudAnswer::kAsFamily ? !BaudAtOnce() : baudAnswer_ == BaudAnswer::kInOldSettings;
    // SetBaud and SetFormat take effect from the next line on, so this reply keeps the settings it
    // was heard in. SwitchLineNow moves the current reply to the new settings too.
    if (answersInOld) {
      SetBaud(b.baud);
      SetFormat(b.format);
    } else {
      SwitchLineNow(b.baud, b.format);
    }
    // The switch has already happened here; only the acknowledgement is withheld.
    if (baudAnswer_ == BaudAnswer::kNone) return {};
    return {kAck};
  }
  return Error(SimError::kValueOutOfRange);
}

std::vector<std::string> SimFamilyController::ResetCommand() {
  // Answers in the old settings, then boots.
  Restart();
  return {kAck};
}

// Program, saved copies and parameters survive; only running state, program mode and line settings
// are reset. The controller then hears nothing until bootMs_ has passed.
void SimFamilyController::Restart() {
  running_ = false;
  programMode_ = false;
  SetBaud(kResetBaud);
  SetFormat(ResetFormat());
  Boot(bootMs_);
}

}  // namespace sim
