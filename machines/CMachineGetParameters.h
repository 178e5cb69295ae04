#pragma once
#include <vector>

#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CParameter;
class CParameters;

// Reads every applicable value of some command-list pages into a set:
// checks the controller and the program state first, takes a register in
// one answer when it can and element by element when it cannot.
class CMachineGetParameters : public CMachine {
public:
  CMachineGetParameters(CControllerBus* bus, std::uint8_t address, CParmAnswer* answer, int firstPage,
                        CParameters* set, bool skipProgramCheck);

  void AddPage(int page) { pages_.push_back(page); }
  void ExcludeXRegisters() { readXRegisters_ = false; }
  void ExcludeUserRegisters() { readUserRegister_ = false; }
  void ExcludeSetup() { readSetup_ = false; }
  int CountParameters() const;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void OnAbort() override { aborted_ = true; }
  void OnParametersDeleted(CParameters* set) override;

private:
  bool ShouldRead(const CParameter* parameter) const;
  bool IsWanted(const CParameter* parameter) const;
  bool TakeWholeList(const std::string& answer);
  void Step(const std::string& answer);
  void CheckProgram();
  void ProgramStateAnswered(const std::string& answer);
  void SendHalt();
  void NextParameter();
  void ValueAnswered(const std::string& answer);
  void NextElement();
  void ElementAnswered(const std::string& answer);
  void Finish();
  void AskHaltOrAbort();
  void MoveOn();
  void Send(const std::string& command);
  void Progress();
  void Fail();
  void TellNotReceived(CParmAnswer& answer);
  void TakeNextStep() { OnAnswer("", ""); }

  std::vector<int> pages_;
  CGuarded<CParmAnswer> answer_;  // the starter, while it stands
  bool told_;
  int state_ = 0;
  bool readUserRegister_ = true;
  bool readXRegisters_ = true;
  bool readSetup_ = true;
  CParameters* set_;
  bool aborted_ = false;
  CParameter* current_ = nullptr;
  int count_ = 0;
  std::string partText_;
  int currentIndex_ = 0;
  bool rangeDone_ = false;
  bool skipProgramCheck_;
  bool wholeList_ = false;
};
