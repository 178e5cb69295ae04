#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CMachineCompareProgram;
class CMachineGetParameters;
class CParameters;
class IGetProgramLines;
class IProgramView;
class ISendProgramProgress;

// Reads the program out of a controller: a KDV2x listing as text, a TQx3x
// program as a counted binary block, optionally with the parameters into
// the document's set. The sub-operation form hands the result to a compare.
// Both forms start themselves.
class CMachineGetProgram : public CMachine, public CParmAnswer {
public:
  // set: the document's parameter set, not owned; may be null.
  CMachineGetProgram(CControllerBus* bus, std::uint8_t address, IProgramView* view, CParameters* set);
  CMachineGetProgram(CControllerBus* bus, std::uint8_t address, CMachineCompareProgram* parent);
  ~CMachineGetProgram() override;

  void OnReceiveProgress(unsigned bytesRemaining) override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void Start() override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;
  // While the parameters are read, the read stops with it and it ends now.
  void OnAbort() override;
  // The document closes: nothing of it is touched again.
  void DetachDocument() {
    view_ = nullptr;
    set_ = nullptr;
  }
  void OnTick() override;
  // The document's set was replaced: the program still comes, without it.
  void OnParametersDeleted(CParameters* set) override;

  void OnDone() override { GoOn(); }
  void OnProgress(unsigned done) override;
  void AddStep() override { ++parameterSteps_; }
  void OnFailed() override { Delete(); }

private:
  void GoOn() { OnAnswer("", ""); }
  void Delete() { delete this; }
  void Fail(const std::string& message);
  void EndAborted();
  bool IsTQx3x();
  void Send(int next, const std::string& command);
  void QueryProgramState();
  void AskProgramState(const std::string& answer);
  void ListProgram();
  void ListingEnds(const std::string& answer);
  void OpenProgress();
  void AskBaud(const std::string& value);
  void SetSizeAddress();
  void CheckCount(const std::string& answer);
  void CheckProgram(const std::string& answer);
  void ChooseParameters();
  void Import();
  void BinaryStep(const std::string& answer, const std::string& value);

  int state_ = 0;
  IProgramView* view_ = nullptr;
  CMachineCompareProgram* parent_ = nullptr;
  std::string listing_;
  int linesReceived_ = 0;
  std::unique_ptr<IGetProgramLines> lineCount_;
  std::uint32_t programSize_ = 0;
  std::uint32_t checksum_ = 0;
  std::vector<std::uint8_t> data_;
  bool binary_ = false;
  std::unique_ptr<ISendProgramProgress> progress_;
  bool aborted_ = false;
  CParameters* set_ = nullptr;
  unsigned parameterSteps_ = 0;
  CGuarded<CMachine> read_;
  bool retryPending_ = false;
};
