#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/ITransferWindows.h"
#include "document/ProgramFlowOptions.h"
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CMachineSendParameters;
class CParameters;
class IProgramView;
class ISendProgramProgress;

// Downloads a program into a controller: as text lines in program mode, or
// for the TQx3x families as a counted binary block in single-byte mode,
// then carries out the follow-up options (parameters, power-up start, save,
// reset, online editor, run). The sub-operation form sends text for a
// parent operation and reports to it.
class CMachineSendProgram : public CMachine, public CParmAnswer {
public:
  // program: command lines, each ended by CR LF.
  CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::string program, IProgramView* view,
                      const ProgramFlowOptions& options);
  CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::vector<std::uint8_t> data,
                      IProgramView* view, const ProgramFlowOptions& options);
  CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::string program, CMachine* parent);
  ~CMachineSendProgram() override;

  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void Start() override;
  void OnAbort() override;
  void OnTick() override;
  // The document closes: its view is not touched again.
  void DetachDocument() { view_ = nullptr; }
  // Between entering program mode and leaving it with the last line or byte
  // sent: stopped now, the controller keeps only part of the program.
  bool WritesProgram() const { return state_ >= 5 && state_ <= 28; }

  void OnDone() override { GoOn(); }
  void OnProgress(unsigned done) override;
  void AddStep() override { ++parameterSteps_; }
  void OnFailed() override;

private:
  using Action = ITransferWindows::ProgramSentAction;

  void GoOn() { OnAnswer("", ""); }
  void Delete() { delete this; }
  // Waits for the answer in state next; a refused command goes on at once.
  void SendOrGoOn(bool accepted);
  void Fail(const std::string& message);
  bool Binary() const { return binaryForm_; }

  void AskProgramState(const std::string& answer);
  void SendHalt();
  void NotRunning();
  void LeavePassive(const std::string& answer, const std::string& value);
  void LockAndEnter();
  void ParametersOnly();
  void SendNextLine();
  void LeaveProgramMode();

  void AskBaud(const std::string& value);
  void SendNumber(int next, const std::string& command);
  void StartSingleByteMode(int next);
  void QueueCount();
  void CheckCountSum(const std::string& answer);
  void QueueProgram();
  void CheckProgramSum(const std::string& answer);

  void ChooseParameters();
  void StartParameters();
  void RestoreMode();
  void ChooseActions(const std::string& answer);
  void TakeAction(Action action);
  void Run();
  void End();
  void PartialSendEnds();
  void ReportToParent();

  void Step(const std::string& answer, const std::string& value);
  void ProgramStep(const std::string& answer, const std::string& value);
  void BinaryStep(const std::string& answer, const std::string& value);
  void FollowUpStep(const std::string& answer);

  CMachineSendParameters* parameterOperation_ = nullptr;
  std::unique_ptr<CParameters> set_;
  IProgramView* view_ = nullptr;
  int state_ = 0;
  std::uint8_t previousMode_ = 0;
  int haltCount_ = 0;
  std::string remaining_;
  std::string currentLine_;
  int linesSent_ = 0;
  int lineCount_ = 0;
  bool sendSetup_ = false;
  bool sendXRegisters_ = false;
  bool sendUserRegisters_ = false;
  bool save_ = false;
  bool run_ = false;
  bool onlineEditor_ = false;
  bool reset_ = false;
  bool autoStartWanted_ = false;
  bool autoStartReported_ = false;
  ProgramFlowOptions options_;
  unsigned parameterSteps_ = 0;
  std::unique_ptr<ISendProgramProgress> progress_;
  bool tickWait_ = false;
  CMachine* parent_ = nullptr;
  bool binaryForm_ = false;
  std::vector<std::uint8_t> binary_;
  std::uint32_t checksum_ = 0;
  std::uint32_t bytesSent_ = 0;
};
