#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/IProgramWriter.h"
#include "document/ITransferWindows.h"
#include "document/ProgramFlowOptions.h"
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

class CMachineSendParameters;
class CParameters;
class IProgramDocument;
class IProgramView;
class ISendProgramProgress;

// Downloads a program into a controller: as text lines in program mode, or
// for the TQx3x families as a counted binary block in single-byte mode,
// then carries out the follow-up options (parameters, power-up start, save,
// reset, online editor, run). The sub-operation form sends text for a
// parent operation and reports to it.
class CMachineSendProgram : public CMachine, public CParmAnswer, public IProgramWriter {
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
  ProgramChange ProgramChangeNow() const override;
  ControllerHolds HoldsIfStoppedNow() const override;
  unsigned SecondsOfBytesLeft() const override;

  void OnDone() override { GoOn(); }
  void OnProgress(unsigned done) override;
  void AddStep() override { ++parameterSteps_; }
  void OnFailed() override;

private:
  using Action = ITransferWindows::ProgramSentAction;

  // The steps; an answer, a time-out or a tick runs the step of the state it finds.
  enum State {
    kDetect = 0,
    kProgramState = 1,
    kHalting = 2,
    kReadMode = 3,
    kLock = 4,
    kLines = 5,
    kLeaveProgramMode = 6,
    kBinaryStart = 7,
    kReadBaud = 8,
    kSetBaud = 10,
    kSizeAddress = 11,
    kSizeAddressSet = 12,
    kSizeCount = 13,
    kSizeCountSet = 14,
    kSizeDownload = 15,
    kSizeBytes = 16,
    kSizeSum = 17,
    kProgramAddress = 18,
    kProgramAddressSet = 19,
    kProgramCount = 20,
    kProgramCountSet = 21,
    kProgramDownload = 22,
    kProgramBytes = 23,
    kProgramSum = 24,
    kStore = 25,
    kStored = 26,
    kUnsupported = 28,
    kChooseParameters = 29,
    kStartParameters = 30,
    kParameters = 31,
    kQueryAutoStart = 32,
    kChooseActions = 33,
    kAutoStart = 34,
    kSaveSetup = 35,
    kSaveProgram = 36,
    kSaveRegisters = 37,
    kReset = 38,
    kOnlineEditor = 39,
    kRun = 40,
    kRunRetry = 41,
    kEnd = 43,
    kAbortedLine = 44,
  };

  void GoOn() { OnAnswer("", ""); }
  void GoOnIn(State next) {
    state_ = next;
    GoOn();
  }
  // Ends the operation; a close of its document that waited for it goes on.
  void Delete();
  // The document whose close waits for this send, or null.
  IProgramDocument* ClosingDocument() const;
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
  void SendNumber(State next, const std::string& command);
  void StartSingleByteMode(State next);
  // Ends the send when the line is no longer the one its bytes began on; true then.
  bool EndIfLineGone();
  bool ByteDue();
  bool QueueDueByte(const std::vector<std::uint8_t>& bytes, std::uint32_t& sent);
  void QueueCount();
  void TakeEarlyAnswer();
  static bool IsRefusal(const std::string& answer);
  bool FirmwareRefused() const;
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
  // A text send that stopped with the controller's program touched says, last, what is left;
  // a parent says it for its sub-operation.
  void NoteEarlyEnd();
  void SayWhatIsLeft();
  void ReportToParent();

  void Step(const std::string& answer, const std::string& value);
  void ProgramStep(const std::string& answer, const std::string& value);
  void BinaryStep(const std::string& answer, const std::string& value);
  void FollowUpStep(const std::string& answer);

  CMachineSendParameters* parameterOperation_ = nullptr;
  std::unique_ptr<CParameters> set_;
  IProgramView* view_ = nullptr;
  State state_ = kDetect;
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
  // The count's two bytes, high first.
  std::vector<std::uint8_t> countBytes_;
  std::uint32_t countBytesSent_ = 0;
  // When the last raw byte went, or single-byte mode was seen; empty before that.
  std::optional<std::uint64_t> lastByteAt_;
  // The port's opening the raw bytes go on.
  std::uint64_t bytesLine_ = 0;
  // An answer (line, value) that came before the last of them.
  std::optional<std::pair<std::string, std::string>> earlyAnswer_;
  // A stop asked for while the count's bytes go waits for both to be out.
  bool stopRequested_ = false;
  // Some of the program is in the controller; all of it, checked.
  bool programTouched_ = false;
  bool programWhole_ = false;
  std::optional<ControllerHolds> leftAtEarlyEnd_;
};

// Held through its operation's life, not its answer interface's.
inline const CLifetime& LifetimeOf(const CMachineSendProgram* send) { return send->Lifetime(); }
