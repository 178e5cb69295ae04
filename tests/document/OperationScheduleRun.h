#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "machines/IParameterWriteDialogs.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "tests/document/OperationSchedule.h"
#include "tests/document/TransferTestKit.h"
#include "tests/link/ScheduleRequester.h"
#include "tests/link/ScheduledTalk.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"
#include "tests/machines/RecordingPollList.h"

namespace optest {

// Runs one operation schedule through QV's operations, bus and drivers against simulated
// controllers on the test clock, and checks after every step what must hold whatever the
// timing.
class OperationScheduleRun {
public:
  explicit OperationScheduleRun(const OperationSchedule& schedule);
  ~OperationScheduleRun();
  OperationScheduleRun(const OperationScheduleRun&) = delete;
  OperationScheduleRun& operator=(const OperationScheduleRun&) = delete;

  // What broke, a line each; empty when nothing did.
  std::vector<std::string> Run();
  const std::string& Trace() const { return trace_; }
  std::string Log() const { return t_->h.log.Read(); }

private:
  using Step = OperationSchedule::Step;

  // Every message and question, each question declined, as a user who lets nothing go on
  // that QV had to ask about; only the switch to 8 data bits for a get is agreed to.
  class DecliningQuestions : public platform::IQuestions {
  public:
    platform::Answer Ask(const std::string& text, const std::string&, platform::Buttons buttons,
                         platform::Icon) override;
    std::vector<std::string> texts;
    std::vector<std::string> agreed;
  };
  // What a set's Send could not set.
  class NotSetList : public IParameterWriteDialogs {
  public:
    void ShowNotSet(const std::string&, const std::vector<Row>& shown) override;
    int AskSaveReset(bool) override { return 0; }
    std::vector<Row> rows;
  };
  struct Station {
    const OperationSchedule::Controller* drawn = nullptr;
    sim::SimFamilyController* sim = nullptr;
    std::unique_ptr<CParameters> set;
    std::uint64_t deafUntil = 0;   // restarting: what it is sent meanwhile goes unheard
    std::uint64_t stallUntil = 0;  // while its stall may still hold answers back
    std::uint64_t lateUntil = 0;   // while an answer QV no longer awaits may still come
    bool stalled = false;
  };
  // What a step started and what it has to show for itself.
  struct Started {
    transfertest::RecordingView view;
    RecordingAnswer answer;
    std::unique_ptr<RecordingPollList> list;
    std::unique_ptr<linktest::ScheduleRequester> read;
    CMachine* poll = nullptr;
    std::vector<std::string> formerProgram;
    std::size_t windowEvents = 0;
    std::size_t said = 0;  // the messages before it
  };

  void Tick();
  void RunFor(std::uint64_t ms);
  bool OpenLine(std::uint8_t port);
  void RunStep(std::size_t index);
  void FirstWrite();
  void Start(const Step& step, Started& started);
  // Until the step has ended and the bus is free, or its bound is out.
  bool Await(const Step& step, Started& started, std::uint64_t boundMs, bool losesLine);
  bool Ended(const Step& step, const Started& started) const;
  void LoseLine();
  // The drawn controller restarts now, if due in this step and not yet done.
  void RestartWhenDue(std::uint64_t issued);
  void WaitOutLateAnswers();
  void AwaitQuietLine();
  std::uint64_t BoundMs(const Step& step) const;
  bool MayMiss(const Step& step) const;
  void NoteStall(Station& s);

  void Check(const Step& step, Started& started, bool mayMiss);
  void CheckGet(const Step& step, const Started& started, bool mayMiss);
  void CheckCompare(const Step& step, const Started& started, bool mayMiss);
  void CheckSendText(const Step& step, const Started& started, bool mayMiss);
  void CheckSendBinary(const Step& step, const Started& started, bool mayMiss);
  void CheckParameters(const Step& step, const Started& started, bool mayMiss);
  void CheckPoll(const Step& step, const Started& started);
  void CheckRead(const Step& step, const Started& started, bool mayMiss);
  // What the controller holds after a text send that did not end well is what QV said.
  void CheckHolds(const Step& step, const std::vector<std::string>& former, const std::vector<std::string>& document);
  void CheckMessages(const Step& step, std::size_t from, bool mayMiss);
  void CheckIdle();
  void FinalChecks();
  void LeaveProgramMode();
  std::set<std::string> LinesSent() const;
  bool Saw(const Started& started, const std::string& event) const;
  void Fault(const std::string& what);
  void Note(const std::string& text);

  const OperationSchedule& schedule_;
  // The controllers outlive the line and the operations.
  std::vector<std::unique_ptr<sim::SimFamilyController>> sims_;
  std::unique_ptr<OperationHarness> t_;
  InstalledTransfers transfers_;
  transfertest::RecordingWindows windows_;
  DecliningQuestions questions_;
  NotSetList notSet_;
  std::vector<Station> stations_;
  std::unique_ptr<linktest::ScheduledTalk> talk_;
  std::deque<std::unique_ptr<Started>> started_;
  std::uint64_t start_ = 0;
  std::size_t stepIndex_ = 0;
  std::size_t outputSeen_ = 0;
  bool lineGone_ = false;
  bool restarted_ = false;
  int linesLost_ = 0;
  std::vector<std::string> faults_;
  std::string trace_;
};

}  // namespace optest
