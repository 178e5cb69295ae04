#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/SimCommand.h"
#include "tests/sim/SimController.h"
#include "tests/sim/SimParameterStore.h"

namespace sim {

// What the KDV2x and TQx3x controllers have in common: the parameter store of their
// command list, program mode and the running program, saving, identification, and the
// commands that change the line (CHS, ADDR, BAUD, RESET).
class SimFamilyController : public SimController {
public:
  // list: "KDV2x" or "TQx3x", read from the shipped command-list source.
  SimFamilyController(std::string model, const std::string& list, int address, LineFormat format);

  const std::string& Model() const { return model_; }
  SimParameterStore& Store() { return store_; }

  void SetFirmware(std::string text) { firmware_ = std::move(text); }
  void SetExecutingLine(int line) { executingLine_ = line; }
  void SetBootTime(std::uint64_t ms) { bootMs_ = ms; }

  // The program it holds, as received in program mode; SetProgram also makes it the saved one.
  void SetProgram(std::vector<std::string> lines);
  const std::vector<std::string>& Program() const { return program_; }
  const std::vector<std::string>& SavedProgram() const { return savedProgram_; }
  bool InProgramMode() const { return programMode_; }
  bool Running() const { return running_; }
  void SetRunning(bool on) { running_ = on; }  // as after GO, without the command
  bool AutoStart() const { return autoStart_; }
  // The running program ends: the controller says "End of program" unprompted.
  void EndProgram();
  // As after RESET, without the command: deaf while it boots into the family's reset
  // settings, out of program mode, its program as it stood.
  void Restart();

  // How a BAUD write is answered: as the family does, in the settings it was heard in and
  // then switched, switched and then in the new ones, or switched without a word.
  enum class BaudAnswer { kAsFamily, kInOldSettings, kInNewSettings, kNone };
  void AnswerBaud(BaudAnswer form) { baudAnswer_ = form; }

protected:
  using Handler = std::function<std::vector<std::string>(const SimCommand&)>;
  static constexpr const char* kAck = "OK";

  void Handle(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

  // The answer to an empty line.
  virtual std::string StatusLine() const = 0;
  virtual std::string IdentificationTail() const { return {}; }
  virtual bool CanProgram() const { return true; }
  // A BAUD write answers in the new settings (else in the old ones, then switches).
  virtual bool BaudAtOnce() const = 0;
  virtual LineFormat ResetFormat() const = 0;

  // The last saved setup and checksum mode come back; SD and "##" take the defaults.
  void RestoreSaved();
  void RestoreDefaults();
  static std::optional<int> IntValue(const SimCommand& command, int min, int max);
  // Reads or sets whether the program runs at power-up; name is the command as answered.
  std::vector<std::string> AutoStartCommand(const std::string& name, const SimCommand& command);

  bool IsAddressedTo(int lineAddress, const std::string& command) const override;
  bool AnswersInAnyMode(const std::string& command) const override { return IsIdentification(command); }
  std::vector<std::string> Answer(const std::string& command) override;
  std::string BadChecksumBytes() const override { return "E9\r"; }

private:
  // "!" or its checksum form "!21".
  static bool IsIdentification(const std::string& command);
  std::vector<std::string> ProgramLine(const std::string& command);
  void AddCommonHandlers();
  std::vector<std::string> Save(const SimCommand& command);
  std::vector<std::string> ChecksumCommand(const SimCommand& command);
  std::vector<std::string> AddressCommand(const SimCommand& command);
  std::vector<std::string> BaudCommand(const SimCommand& command);
  std::vector<std::string> ResetCommand();

  std::string model_;
  SimParameterStore store_;
  SimParameterStore savedStore_;
  bool savedChecksum_ = false;
  std::map<std::string, Handler> handlers_;
  std::string firmware_;
  int executingLine_ = 0;
  std::uint64_t bootMs_ = 500;
  std::vector<std::string> program_;
  std::vector<std::string> savedProgram_;
  bool programMode_ = false;
  bool running_ = false;
  bool autoStart_ = false;
  BaudAnswer baudAnswer_ = BaudAnswer::kAsFamily;
};

}  // namespace sim
