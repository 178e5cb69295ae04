#pragma once
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CParameter;
class CParameters;
class CParmAnswer;

// Writes one value, or one element of a register; when the controller
// refuses it, says so and reads back the value the controller holds.
class CMachineSendParameter : public CMachine {
public:
  CMachineSendParameter(CParameter* parameter, CParmAnswer* answer, CParameters* set);
  CMachineSendParameter(CParameter* parameter, int index, CParmAnswer* answer, CParameters* set);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  void OnParametersDeleted(CParameters* set) override;
  // The value read back may come bare.
  AnswerReading ReadsAnswers() const override { return AnswerReading::kWholeLine; }

private:
  void Refused(const char* kind, const std::string& answerLine);
  std::string Query() const;
  void StoreReadBack(const std::string& answer);
  void NotReceived();
  bool Send(bool accepted);

  int state_ = 0;
  CParameter* parameter_;
  int index_ = 0;
  CParameters* set_;
  CGuarded<CParmAnswer> answer_;  // the starter, while it stands
  bool writePending_ = true;
  bool indexed_ = false;
  int outstanding_ = 0;  // commands sent and not yet answered or timed out
};
