#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/link/LineSchedule.h"
#include "tests/link/LinkTestKit.h"
#include "tests/link/ScheduleRequester.h"
#include "tests/sim/SimFamilyController.h"

class CParameters;

namespace linktest {

class ScheduledTalk;

// Runs one schedule through the real port, bus and drivers against simulated controllers,
// tick by tick, and checks after every step what must hold whatever the timing.
class ScheduleRun {
public:
  explicit ScheduleRun(const LineSchedule& schedule);
  ~ScheduleRun();
  ScheduleRun(const ScheduleRun&) = delete;
  ScheduleRun& operator=(const ScheduleRun&) = delete;

  // What broke, a line each; empty when nothing did.
  std::vector<std::string> Run();
  // What went out and came back, step by step.
  const std::string& Trace() const { return trace_; }
  // The port's communication log.
  std::string Log() const { return harness_->log.Read(); }

private:
  struct Station {
    const LineSchedule::Controller* drawn = nullptr;
    sim::SimFamilyController* sim = nullptr;
    std::unique_ptr<CParameters> list;
    std::uint64_t stallUntil = 0;  // while its stall may still hold answers back
    std::uint64_t lateUntil = 0;   // while an answer QV no longer awaits may still come
    bool lateListing = false;      // that answer is a listing, whose lines name parameters
    std::uint64_t deafUntil = 0;   // restarting: what it is sent meanwhile goes unheard
    bool stalled = false;
    // Lines it sent while a re-scan ran, from and to: the scan reads them and passes them to nobody.
    std::vector<std::pair<std::size_t, std::size_t>> scanned;
  };

  void Tick();
  // The controllers begin or stop talking unasked.
  void Talk(bool on);
  void RunFor(std::uint64_t ms);
  void RunStep(std::size_t index);
  // Until nothing is on the wire or due on it, and the bus is free.
  void AwaitQuietLine();
  // A first command, as the scan writes before anything else.
  void FirstWrite();
  void FinalRead();
  // The line goes now, if the schedule loses it in this step and has not yet.
  void LoseLineWhenDue(std::uint64_t issued);
  void LoseLine();
  // At the line's baud and format now.
  bool OpenLine(std::uint8_t port);
  // The wire's time for so many bytes at the line's baud now.
  double WireMs(std::size_t bytes) const;
  // After a switch: its re-scan has found the controller, and QV's port is where it went.
  void AwaitSwitch(const LineSchedule::Step& step, std::size_t linesBefore);
  // The drawn controller restarts now, if due in this step and not yet done.
  void RestartWhenDue(std::uint64_t issued);
  // The line is back on a new device, and the port opens it again.
  void BringLineBack();
  // Only the lost lines may have said anything.
  void CheckMessages();
  // A late or stalled answer may still come, from any controller but the one given:
  // only a read by name can tell another's answer from its own, and only from that controller.
  void WaitOutLateAnswers(const Station* besides = nullptr);
  bool Issue(const LineSchedule::Step& step, ScheduleRequester& r);
  // Until the step has ended and the bus is free; the line goes amid it from losesLineFrom on.
  ScheduleRequester& Await(const LineSchedule::Step& step, std::uint64_t boundMs, std::uint64_t losesLineFrom);
  std::uint64_t DeadlineMs(const Station& s, const std::string& command) const;
  std::uint64_t BoundMs(const LineSchedule::Step& step) const;
  // So much is said unasked that an answer may wait long for the wire.
  bool BusyWire() const;
  // The controller may not answer in time: it is late or stalled, or an answer is still out.
  bool MayMiss(const LineSchedule::Step& step, std::uint64_t at) const;
  void Check(const LineSchedule::Step& step, const ScheduleRequester& r, bool mayMiss);
  void CheckAnswer(const LineSchedule::Step& step, const ScheduleRequester& r);
  void CheckStored(const LineSchedule::Step& step, const std::string& value);
  void CheckNamedValue(const LineSchedule::Step& step, const std::string& line);
  void CheckListing(const Station& s, const std::string& answer);
  void CheckUpload(const LineSchedule::Step& step, const ScheduleRequester& r);
  // A free line holds no driver's command: the two say one thing.
  void CheckNothingOutstanding(const LineSchedule::Step& step);
  void CheckIdle();
  std::set<std::string> LinesSent() const;
  // Every line the controllers sent reached one requester once: none lost, none twice.
  void CheckEveryLineOnce();
  void Fault(const LineSchedule::Step& step, const std::string& what);
  void Note(const std::string& text);

  const LineSchedule& schedule_;
  // Before the harness: the bus tells them of dropped commands when it goes, and the
  // controllers outlive the line.
  std::deque<std::unique_ptr<ScheduleRequester>> requesters_;
  std::vector<std::unique_ptr<sim::SimFamilyController>> sims_;
  std::unique_ptr<LinkHarness> harness_;
  std::vector<Station> stations_;
  std::uint64_t start_ = 0;
  std::unique_ptr<ScheduledTalk> talk_;
  std::size_t idleSeen_ = 0;
  std::size_t stepIndex_ = 0;
  bool lineGone_ = false;
  bool restarted_ = false;
  bool sevenOddNow_ = false;
  int baudNow_ = 9600;
  int linesLost_ = 0;
  std::vector<std::string> faults_;
  std::string trace_;
};

}  // namespace linktest
