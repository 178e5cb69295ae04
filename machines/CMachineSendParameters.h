#pragma once
#include <list>
#include <memory>

#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CParameter;
class CParameters;
class CParmAnswer;

// Writes a whole setup: checks the controller, its firmware and the
// program state, sends every selected value in passive mode, retries the
// refused ones, restores the mode, lists what could not be set and may
// save and reset.
class CMachineSendParameters : public CMachine {
public:
  // Without an answer object the operation owns the set.
  CMachineSendParameters(CParameters* set, CParmAnswer* answer, bool askSaveReset);
  ~CMachineSendParameters() override;

  void ExcludeXRegisters() { sendXRegisters_ = false; }
  void ExcludeUserRegisters() { sendUserRegister_ = false; }
  void ExcludeSetup() { sendSetup_ = false; }
  // The number of values the transfer will send.
  int CountParameters();

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  void OnAbort() override { aborted_ = true; }

private:
  struct NotSet {
    std::string name;
    int index;
    std::string errorText;
  };

  bool ShouldSend(const CParameter* parameter) const;
  void Rewind();
  void NextParameter();
  void RecordNotSet();
  void Step(const std::string& answer);
  void CheckFirmware(const std::string& answer);
  void CheckProgram();
  void ProgramStateAnswered(const std::string& answer);
  void SendLoop(const std::string& answer);
  void RetryPass(const std::string& answer);
  void RestoreMode();
  void ReportNotSet();
  void AskSaveReset();
  void SendFailed();
  void Refused(const std::string& answerLine);
  void Progress();
  void Done();
  void Fail();
  void TakeNextStep() { OnAnswer("", ""); }
  // Waits for the answer in next; a command the bus refuses ends the transfer.
  void Sent(bool accepted, int next);

  CParameters* set_;
  std::unique_ptr<CParameters> ownedSet_;
  CParameter* current_ = nullptr;
  CParameter* retry_ = nullptr;
  int currentIndex_ = 0;
  CGuarded<CParmAnswer> answer_;  // the starter, while it stands
  bool sendXRegisters_ = true;
  bool sendUserRegister_ = true;
  bool sendSetup_ = true;
  bool aborted_ = false;
  bool currentFailed_ = false;
  int count_ = 0;
  std::list<NotSet> notSet_;
  int notSetCount_ = 0;
  int failedRetries_ = 0;
  std::string errorText_;
  int state_ = 0;
  bool cleanRound_ = true;
  bool askSaveReset_;
  bool save_ = false;
  bool reset_ = false;
};
