/*
 * Declares an operation that is made with new, given its text through SetCommand and then started.
 * It deletes itself when it ends, so the caller must not use the pointer after Start.
 */
#pragma once
#include "machines/CMachine.h"

// Sends one command text for which nobody waits and reports only failures.
class CMachineSingleCommand : public CMachine {
public:
  CMachineSingleCommand(CControllerBus* bus, std::uint8_t address);

  void SetCommand(const std::string& text) { command_ = text; }
  void SetCommand(const std::string& name, int value) { command_ = name + "=" + std::to_string(value); }
  const std::string& GetCommand() const { return command_; }

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return true; }
  void OnTimeout(const std::string& command) override;

private:
  bool ShowCollectedErrors(const std::string& suffix);

  // 0 while the detection runs, 1 from just before the command is sent.
  int state_ = 0;
  std::string command_;
};
