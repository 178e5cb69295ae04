#pragma once
#include "machines/CMachine.h"

class CParameter;
class CParameters;
class CParmAnswer;

// Reads one element of a register into its parameter; tells nobody.
class CMachineGetParameter : public CMachine {
public:
  CMachineGetParameter(CControllerBus* bus, std::uint8_t address, CParmAnswer* answer, CParameter* parameter,
                       CParameters* set, int index);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnParametersDeleted(CParameters* set) override;
  // The element asked for takes a bare answer as its value.
  AnswerReading ReadsAnswers() const override { return AnswerReading::kWholeLine; }

private:
  CParameter* parameter_;
  int index_;
  CParmAnswer* answer_;  // kept, never called
};
