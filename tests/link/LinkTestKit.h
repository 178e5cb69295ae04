#pragma once
// Shared pieces of the link and operation tests: a recording main window,
// a recording requester, a controller family of our own, and a harness
// that runs the bus against a simulated line on the test clock.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/CController.h"
#include "link/CControllerBus.h"
#include "link/CFrameServices.h"
#include "link/CRequester.h"
#include "link/CSerialPort.h"
#include "tests/sim/SimController.h"
#include "tests/sim/SimLine.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TestClock.h"

namespace linktest {

class RecordingFrame : public CFrameServices {
public:
  bool MainWindowExists() override { return windowExists; }
  bool PumpOneMessage() override;
  bool IsCtrlHeld() override { return ctrlHeld; }
  void OnControllersChanged() override { ++controllersChanged; }
  void ShowControllerOutput(const std::string& text) override { output.push_back(text); }
  void SetStatusText(const std::string& text) override { status.push_back(text); }

  bool windowExists = true;
  bool ctrlHeld = false;
  int messagesWaiting = 0;
  int pumped = 0;
  int controllersChanged = 0;
  std::function<void()> onPump;
  std::vector<std::string> output;
  std::vector<std::string> status;
};

// Records every callback as one readable string.
class RecordingRequester : public CRequester {
public:
  void OnReceiveProgress(unsigned remaining) override { Add("progress:" + std::to_string(remaining)); }
  void OnAnswer(const std::string& answer, const std::string& value) override {
    Add("answer:" + answer + "|" + value);
  }
  bool OnPartAnswer(const std::string& line) override {
    Add("part:" + line);
    return line.find(partAnswerEnd) != std::string::npos && !partAnswerEnd.empty();
  }
  void OnTimeout(const std::string& command) override { Add("timeout:" + command); }
  void OnBinaryData(std::vector<std::uint8_t> data) override { Add("binary:" + std::to_string(data.size())); }
  void OnError(int code, const std::string& line, const std::string& command) override {
    Add("error:" + std::to_string(code) + ":" + line + ":" + command);
  }
  void OnWarning(int code, const std::string& line, const std::string& command) override {
    Add("warning:" + std::to_string(code) + ":" + line + ":" + command);
  }
  bool WantsPartAnswers() const override { return wantsPartAnswers; }
  AnswerReading ReadsAnswers() const override { return reading; }

  std::vector<std::string> events;
  bool wantsPartAnswers = false;
  AnswerReading reading = AnswerReading::kByName;
  std::string partAnswerEnd;
  std::function<void(const std::string&)> onEvent;

private:
  void Add(const std::string& e) {
    events.push_back(e);
    if (onEvent) onEvent(e);
  }
};

// Like an operation: made with new, has the bus forget it when it goes,
// and writes what it hears, and its end, into a journal that outlives it.
class OwnedRequester : public RecordingRequester {
public:
  OwnedRequester(CControllerBus* bus, std::vector<std::string>& journal);
  ~OwnedRequester() override;
  void OnTimeout(const std::string& command) override;

  bool deleteOnTimeout = false;  // as an operation that ends on its first time-out

private:
  CControllerBus* bus_;
  std::vector<std::string>& journal_;
};

// A controller family of the tests' own: every command's answer ends as
// the test's table says (by command name), else after one line in 200 ms.
class FakeController : public CController {
public:
  FakeController(std::uint8_t address, bool checksum, CControllerBus* bus, CRequester* idle);

  std::map<std::string, CommandExpectations> expectations;
  std::vector<std::string> sent;  // command names as they went out

  bool SetChecksumMode(bool on, CRequester* r) override;
  bool Halt(CRequester* r) override { return QueueCommand("H", r, "", ""); }
  std::string GetHaltName() override { return "Halt"; }
  bool Go(CRequester* r) override { return QueueCommand("GO", r, "", ""); }
  bool Reset(CRequester* r) override { return QueueCommand("RESET", r, "", ""); }
  std::string EndProgramSign() override { return "ENDP"; }
  bool GetProgram(CRequester* r) override { return QueueCommand("LIST", r, "", ""); }
  bool QueryLine(CRequester* r) override { return QueueCommand("LINE", r, "", ""); }
  bool QueryMode(CRequester* r) override { return QueueCommand("MO", r, "", ""); }
  bool SetMode(int mode, CRequester* r) override { return QueueIntCommand("MO", mode, r); }
  bool EnterProgramMode(CRequester* r) override { return QueueCommand("PROGRAM", r, "", ""); }
  std::array<std::uint8_t, 3> GetTransferOptions() override { return {1, 1, 1}; }
  bool QueryAutoStart(CRequester* r) override { return QueueCommand("AS", r, "", ""); }
  bool SetAutoStart(int on, CRequester* r) override { return QueueIntCommand("AS", on, r); }
  bool SaveSetup(CRequester* r) override { return QueueCommand("SAVE", r, "", ""); }
  bool SaveProgram(CRequester* r) override { return QueueCommand("SAVE", r, "", ""); }
  bool SaveRegisters(CRequester* r) override { return QueueCommand("SAVE", r, "", ""); }
  bool ExitProgramMode(CRequester* r) override { return QueueCommand("EXIT", r, "", ""); }
  bool QueryProgramStatus(CRequester* r) override { return QueueCommand("PROGSTAT", r, "", ""); }
  bool SupportsChecksum() override { return true; }
  bool SupportsHalt() override { return true; }
  bool SupportsParameterSetup() override { return false; }
  bool SupportsOptionA() override { return false; }
  bool SupportsTuning() override { return false; }
  bool SupportsOptionB() override { return false; }
  std::uint8_t GetPositionMode() override { return 2; }
  bool SetPos(int position, CRequester* r) override { return QueueIntCommand("POS", position, r); }
  bool SeekZero(CRequester* r) override { return QueueCommand("ZERO", r, "", ""); }
  bool GetPR(CRequester* r) override { return QueueCommand("PR", r, "", ""); }
  void SetAddress(std::uint8_t address) override { SetAddressField(address); }
  bool SendNext() override { return SendNextShared(); }
  bool QueueCommand(const std::string& c, CRequester* o, const std::string& i, const std::string& v) override {
    return QueueShared(c, o, i, v);
  }
  bool OnLine(const std::string& line) override { return OnLineShared(line); }
  void OnBinaryData(std::vector<std::uint8_t> data) override;

protected:
  bool PrepareCommand(ControllerCommand& command, CommandExpectations& expect) override;
};

// A scratch log file for one test, removed afterwards.
class ScratchLog {
public:
  ScratchLog();
  ~ScratchLog();
  std::string Read() const;
  void Clear() const;
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Waits until the far side of the line has read what the bus's port wrote,
// so the test clock never runs ahead of the line.
class SentFollower {
public:
  SentFollower(sim::SimLine& line, int linePort) : line_(line), linePort_(static_cast<std::uint8_t>(linePort)) {}
  void Await(const CControllerBus* bus);

private:
  sim::SimLine& line_;
  std::uint8_t linePort_;
  const CSerialPort* port_ = nullptr;
  std::uint64_t portBytes_ = 0;
  std::uint64_t sentTotal_ = 0;
};

// The bus on COM1 = a simulated line, on the test clock.
class LinkHarness {
public:
  explicit LinkHarness(int startPort = 1);
  ~LinkHarness();

  // The bus on the frame, the idle requester and machine list given;
  // without scan it starts as with Ctrl held, and that message is forgotten.
  void MakeBus(CMachineList* machines = nullptr, CRequester* idleOperation = nullptr, bool scan = false);
  FakeController& AddFake(std::uint8_t address, bool checksum = false);
  // One millisecond of the main loop: line, poll, deadlines, clock.
  void Tick();
  void RunFor(int ms);
  // Ticks until the predicate holds; false after maxMs.
  bool RunUntil(const std::function<bool()>& done, int maxMs = 2000);

  testing_support::TestClock clock;
  testing_support::ScriptedQuestions questions;
  ScratchLog log;
  sim::SimLine line;
  RecordingFrame frame;
  RecordingRequester idle;
  std::unique_ptr<CControllerBus> bus;
  std::function<void()> afterPoll;  // e.g. ticking the operations

private:
  SentFollower follower_;
};

}  // namespace linktest
