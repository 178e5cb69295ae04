#pragma once
#include "machines/CGuarded.h"
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

// Is a program running? If so the user may halt it; reports done when no
// program runs any more.
class CMachineCheckProgStat : public CMachine {
public:
  CMachineCheckProgStat(CControllerBus* bus, std::uint8_t address, CParmAnswer* starter);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;

private:
  void AskQuestion();
  bool AskToHalt(const std::string& question);
  void SendHalt();
  void Done();
  void Fail();

  int state_ = 0;
  CGuarded<CParmAnswer> starter_;  // the starter, while it stands
};
