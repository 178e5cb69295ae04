/*
 * Plays one drawn schedule of commands against simulated controllers on a paced line and returns
 * the faults it saw as text. The constructor builds the line, controllers, bus and drivers; Run
 * then issues the steps in turn, reads from the controllers once more in peace and checks the run
 * as a whole. Time passes through Tick, which also lets the controllers say their unasked lines.
 * stations_ keeps, per controller, until when it may stall, answer late or be deaf, and that
 * decides whether a missing answer is a fault. Requesters are kept to the end, since the last
 * checks go through what they heard.
 */
#include "tests/link/ScheduleRun.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "link/CKdv2xController.h"
#include "link/CQuietLine.h"
#include "tests/link/ScheduledTalk.h"
#include "link/CTQx3xController.h"
#include "link/LineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace linktest {

namespace {

using Kind = LineSchedule::Kind;
using Step = LineSchedule::Step;

// Margin on the computed bounds and on the end of a restart, so that an event right on the edge is
// not taken for a fault.
constexpr std::uint64_t kSlackMs = 50;
constexpr std::uint64_t kRearmMs = 200;  // the longer of the two families'
// Longest wait for the bus to settle, a re-scan to end or the line to fall quiet. A bus that stays
// busy can thus not hang the run.
constexpr std::uint64_t kSettleBoundMs = 3000;

// The command's name, index and value: "PPAR22=5" is PPAR, 22, 5.
struct Parts {
  std::string name;
  std::string index;
  std::string value;
  bool written = false;
};

// Letters, then digits, then what follows an equals sign. A command that starts with something
// else, such as "##", leaves the three texts empty and counts as not written.
Parts Split(const std::string& command) {
  Parts p;
  std::size_t at = 0;
  while (at < command.size() && std::isalpha(static_cast<unsigned char>(command[at]))) p.name += command[at++];
  while (at < command.size() && std::isdigit(static_cast<unsigned char>(command[at]))) p.index += command[at++];
  if (at < command.size() && command[at] == '=') {
    // Set by the sign and not by the value, so that a write with nothing behind the sign is still
    // a write.
    p.written = true;
    p.value = command.substr(at + 1);
  }
  return p;
}

// A CR at the end closes the last line without opening an empty one: "MO=2\r" gives one line. Two
// CRs in a row do give an empty line between them.
std::vector<std::string> Lines(const std::string& answer) {
  std::vector<std::string> lines;
  std::istringstream in(answer);
  for (std::string line; std::getline(in, line, '\r');) lines.push_back(line);
  return lines;
}

// What the log says was dropped, its lines ended CR as they were taken.
std::vector<std::string> DroppedLines(const std::string& log) {
  static const std::string kDropped = "Dropped at the time-out: '";
  std::vector<std::string> dropped;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(kDropped);
    // The last quote on the line, so that quotes inside the dropped text stay part of it.
    const std::size_t end = line.rfind('\'');
    // The marker ends in a quote itself. When no other follows, the search from the end finds that
    // one, which lies before the text, and the line is passed over.
    if (at == std::string::npos || end < at + kDropped.size()) continue;
    std::string text = line.substr(at + kDropped.size(), end - at - kDropped.size());
    // The log writes a CR as a backslash and an r. After a replacement the search goes on one past
    // the CR put in.
    for (std::size_t cr = text.find("\\r"); cr != std::string::npos; cr = text.find("\\r", cr + 1))
      text.replace(cr, 2, "\r");
    dropped.push_back(text);
  }
  return dropped;
}

// The answer is the command's own: its value, or an OK for a write.
bool Names(const Step& step, const std::string& answer) {
  const Parts parts = Split(step.command);
  if (parts.written) return answer == "OK\r";
  return answer.rfind(parts.name + parts.index + "=", 0) == 0;
}

// Terminal steps and element reads have a reading of their own; the other kinds, and one added
// later without a case, are read by name.
AnswerReading ReadingOf(Kind kind) {
  switch (kind) {
    case Kind::kElementRead: return AnswerReading::kWholeLine;
    case Kind::kTerminal: return AnswerReading::kAsGiven;
    default: return AnswerReading::kByName;
  }
}

}  // namespace

// The order matters: the line is paced and the controllers attached before a bus exists to talk to
// them, and the current baud and format are set before OpenLine, which reads them. Drivers are
// added directly, without a scan.
ScheduleRun::ScheduleRun(const LineSchedule& schedule) : schedule_(schedule) {
  harness_ = std::make_unique<LinkHarness>();
  LinkHarness& h = *harness_;
  h.line.PaceAt(schedule.baud, sim::SimLine::Strays{schedule.jitter, schedule.phaseMs, schedule.seed});
  for (const LineSchedule::Controller& c : schedule.controllers) {
    sims_.push_back(MakeSim(c, schedule));
    h.line.Attach(*sims_.back());
  }
  sevenOddNow_ = schedule.sevenOdd;
  baudNow_ = schedule.baud;
  h.MakeBus();
  // The harness's bus is opened anew when the schedule wants something other than 9600 baud in
  // 8N1.
  if (schedule.baud != 9600 || schedule.sevenOdd) OpenLine(h.bus->GetPortNumber());
  for (std::size_t i = 0; i < schedule.controllers.size(); ++i) {
    const LineSchedule::Controller& c = schedule.controllers[i];
    const auto address = static_cast<std::uint8_t>(c.address);
    h.bus->AddController(MakeDriver(c, h.bus.get(), &h.idle));
    Station s;
    // Points into the schedule passed to the constructor, which therefore has to outlive the run.
    s.drawn = &c;
    s.sim = sims_[i].get();
    // Copied after the driver has been added, since the bus is asked for it by address. DeadlineMs
    // allows for a null list.
    s.list = h.bus->CopyCommandList(address);
    stations_.push_back(std::move(s));
  }
  std::vector<sim::SimFamilyController*> sims;
  for (const auto& sim : sims_) sims.push_back(sim.get());
  talk_ = std::make_unique<ScheduledTalk>(schedule, sims, h.line.WireMs(14));
  start_ = h.clock.TickMs();
}

// The harness, with its bus and line, goes before the controllers and requesters they were given,
// whatever the order of the members.
ScheduleRun::~ScheduleRun() { harness_.reset(); }

// Returns the faults collected, so an empty list means that nothing was found wrong. The steps,
// the final read and the checks over the whole run add to the same list.
std::vector<std::string> ScheduleRun::Run() {
  // Without a first command QV's port knows no end sign yet, as after a scan it does.
  if (!schedule_.talkFromStart) FirstWrite();
  Talk(true);
  for (stepIndex_ = 0; stepIndex_ < schedule_.steps.size(); ++stepIndex_) RunStep(stepIndex_);
  FinalRead();
  CheckMessages();
  CheckEveryLineOnce();
  // Looked at after everything else, because a second ending may come long after its own step, in
  // the middle of a later one.
  for (std::size_t i = 0; i < requesters_.size(); ++i) {
    if (requesters_[i]->Endings() > 1)
      faults_.push_back("requester " + std::to_string(i) + " heard " + std::to_string(requesters_[i]->Endings()) +
                        " endings");
  }
  return faults_;
}

// The unasked lines that are due go to the controllers first, so that they are on their way in the
// same tick. Waiting loops use this and not the harness's Tick, which would hold the talk back.
void ScheduleRun::Tick() {
  talk_->Say(harness_->clock.TickMs() - start_);
  harness_->Tick();
}

void ScheduleRun::Talk(bool on) { talk_->Set(on, harness_->clock.TickMs() - start_); }

// Relies on a tick being one millisecond.
void ScheduleRun::RunFor(std::uint64_t ms) {
  for (std::uint64_t i = 0; i < ms; ++i) Tick();
}

// One step from its pause to its checks. First it waits for what earlier steps may have left on
// the way, then it issues the command, awaits its end and a free bus, and finally compares the
// result with what the controller holds. A step that the bus refuses or that hears nothing is
// reported and ends there.
void ScheduleRun::RunStep(std::size_t index) {
  const Step& step = schedule_.steps[index];
  Talk(!step.quiet);
  // What a late controller said before it fell quiet is out before the upload begins, and
  // one restarting hears the upload's count.
  if (step.quiet && (step.command.rfind("RX31", 0) == 0 || step.kind == Kind::kSwitch)) {
    AwaitQuietLine();
    while (harness_->clock.TickMs() < stations_[step.controller].deafUntil + kSlackMs) Tick();
  }
  RunFor(step.pauseMs);
  if (step.kind == Kind::kListing && schedule_.listingsAwaitRestarts) {
    while (harness_->clock.TickMs() < stations_[step.controller].deafUntil + kSlackMs) Tick();
  }
  // Such a read may go out while its own controller still owes a late answer, which tests that the
  // two are kept apart. A late listing rules this out; late answers of the other controllers are
  // waited for either way.
  const bool besideLate =
      step.kind == Kind::kRead && schedule_.readsBehindLateAnswers && !stations_[step.controller].lateListing;
  WaitOutLateAnswers(besideLate ? &stations_[step.controller] : nullptr);
  LinkHarness& h = *harness_;
  const std::uint64_t issued = h.clock.TickMs();
  const bool restartsNow = schedule_.restartAt == index && schedule_.restarting == step.controller;
  // Worked out before the command goes and before the stall is marked as begun below, because
  // MayMiss counts a stall that this step may start.
  const bool mayMiss = MayMiss(step, issued) || schedule_.lineLostAt == index || restartsNow;
  requesters_.push_back(std::make_unique<ScheduleRequester>(ReadingOf(step.kind)));
  ScheduleRequester& r = *requesters_.back();
  if (!Issue(step, r)) {
    Fault(step, "the bus would not take it");
    return;
  }
  Station& s = stations_[step.controller];
  // Lines from here on are the switch's own answer and what its re-scan reads; AwaitSwitch marks
  // them as such.
  const std::size_t linesBefore = s.sim->LinesSent().size();
  if (!s.stalled && step.command == s.drawn->stallOn) {
    s.stalled = true;
    // How long the stall may hold up answers, with lateness and a margin. Issued at 5000 with a
    // stall of 1000 ms and answers 40 ms late, it runs to 6190.
    s.stallUntil = issued + s.drawn->stallMs + s.drawn->lateMs + 150;
  }
  // Taken before the wait, at the baud the command goes out with: a switch changes it on the way.
  const std::uint64_t bound = BoundMs(step);
  const bool losesLine = schedule_.lineLostAt == index;
  // A zero tells Await that this step does not lose the line.
  Await(step, bound, losesLine ? issued : 0);
  if (step.kind == Kind::kSwitch) AwaitSwitch(step, linesBefore);
  if (losesLine) {
    // It went after the step had ended, between two steps.
    if (!lineGone_) LoseLine();
    BringLineBack();
  }
  // A command lost with the line, or sent to a controller restarting, starts no stall: the next
  // one that is heard does.
  if (s.stalled && step.command == s.drawn->stallOn && s.sim->Count(step.command) == 0) s.stalled = false;
  Note("  " + std::to_string(h.clock.TickMs() - start_) + " ms: " + (r.events.empty() ? "nothing" : Shown(r.events.front())));
  if (r.Endings() == 0) {
    Fault(step, "heard nothing within " + std::to_string(bound) + " ms");
    return;
  }
  // Await waits past the bound, so an ending that comes too late is reported here with its time
  // and not as silence.
  if (r.EndedAt() > issued + bound)
    Fault(step, "ended after " + std::to_string(r.EndedAt() - issued) + " ms, past its bound of " +
                    std::to_string(bound) + " ms");
  if (h.bus->IsBusy()) Fault(step, "the bus was still busy " + std::to_string(h.clock.TickMs() - r.EndedAt()) + " ms after it ended");
  CheckNothingOutstanding(step);
  // Its own answer may still come: after a time-out, or a terminal line that showed another's,
  // or where an answer may have been late: the one taken may be an earlier command's of that name.
  const bool ownAnswer = r.Answered() && (step.kind != Kind::kTerminal || Names(step, r.Answer()));
  if (!ownAnswer || mayMiss) {
    // Read before lateUntil is raised in the next statement, after which it would be true in any
    // case.
    const bool stillLate = h.clock.TickMs() < s.lateUntil;
    s.lateUntil = std::max(s.lateUntil, h.clock.TickMs() + s.drawn->lateMs + (BusyWire() ? 600 : 150));
    // The mark of an earlier listing is kept as long as that listing may still be late, even if
    // the step just ended was another kind.
    s.lateListing = (stillLate && s.lateListing) || step.kind == Kind::kListing;
  }
  Check(step, r, mayMiss);
  CheckIdle();
}

// Waits until the latest time at which a controller may still stall or answer late, and for the
// bus to be free. The station in besides is left out of the first part. Past that time the loop
// goes on just for a busy bus, for at most kSettleBoundMs.
void ScheduleRun::WaitOutLateAnswers(const Station* besides) {
  std::uint64_t until = 0;
  for (const Station& s : stations_) {
    if (&s != besides) until = std::max({until, s.stallUntil, s.lateUntil});
  }
  // The plain reads after the schedule go to controllers that hear them.
  if (stepIndex_ == schedule_.steps.size())
    for (const Station& s : stations_) until = std::max(until, s.deafUntil);
  LinkHarness& h = *harness_;
  while (h.clock.TickMs() < until || h.bus->IsBusy()) {
    if (h.clock.TickMs() > until + kSettleBoundMs) {
      faults_.push_back("the bus stayed busy for " + std::to_string(kSettleBoundMs) + " ms with nothing asked");
      return;
    }
    Tick();
  }
}

// Halts and listings have calls of their own on the bus. The other kinds go out as plain commands
// and differ in how the answer is read and checked. False means that the bus did not take the
// command, and then no ending is awaited.
bool ScheduleRun::Issue(const Step& step, ScheduleRequester& r) {
  Note("step " + std::to_string(stepIndex_) + " at " + std::to_string(harness_->clock.TickMs() - start_) + " ms: " +
       LineSchedule::KindName(step.kind) + " " + step.command + " to " +
       std::to_string(stations_[step.controller].drawn->address));
  CControllerBus& bus = *harness_->bus;
  const auto address = static_cast<std::uint8_t>(stations_[step.controller].drawn->address);
  switch (step.kind) {
    case Kind::kHalt: return bus.Halt(address, &r);
    case Kind::kListing: return bus.GetProgram(address, &r);
    default: return bus.SendCommand(address, step.command, &r);
  }
}

// Works on the requester pushed last, so it must be called right after that requester's command
// was issued. The wait lasts until the command has ended and the bus is free, or until a limit
// somewhat past the bound. A line loss or restart planned for this step happens inside the loop.
ScheduleRequester& ScheduleRun::Await(const Step&, std::uint64_t boundMs, std::uint64_t losesLineFrom) {
  LinkHarness& h = *harness_;
  ScheduleRequester& r = *requesters_.back();
  const std::uint64_t until = h.clock.TickMs() + boundMs + CQuietLine::BoundMs(baudNow_) + kSlackMs;
  const std::uint64_t issued = h.clock.TickMs();
  while (h.clock.TickMs() < until && (r.Endings() == 0 || h.bus->IsBusy())) {
    if (losesLineFrom != 0) LoseLineWhenDue(losesLineFrom);
    RestartWhenDue(issued);
    Tick();
  }
  return r;
}

// Acts once: lineGone_ stays set until BringLineBack, so the remaining ticks of the step leave the
// line alone.
void ScheduleRun::LoseLineWhenDue(std::uint64_t issued) {
  if (lineGone_ || harness_->clock.TickMs() < issued + schedule_.lineLostAfterMs) return;
  LoseLine();
}

// Happens once in a run, during the step the schedule names. The controller that restarts need not
// be the one this step talks to; deafUntil records how long it may miss what it is sent.
void ScheduleRun::RestartWhenDue(std::uint64_t issued) {
  if (restarted_ || schedule_.restartAt != stepIndex_) return;
  LinkHarness& h = *harness_;
  if (h.clock.TickMs() < issued + schedule_.restartAfterMs) return;
  restarted_ = true;
  Station& s = stations_[schedule_.restarting];
  Note("  " + std::to_string(h.clock.TickMs() - start_) + " ms: controller " + std::to_string(schedule_.restarting) +
       " restarts");
  s.sim->Boot(schedule_.restartMs);
  s.deafUntil = h.clock.TickMs() + schedule_.restartMs;
}

// A switch is followed by a re-scan, so this waits until none is pending or running and the bus is
// free. QV's port and the controller must then agree on format and baud, with an identified driver
// at the address.
void ScheduleRun::AwaitSwitch(const Step& step, std::size_t linesBefore) {
  LinkHarness& h = *harness_;
  Station& s = stations_[step.controller];
  const std::uint64_t until = h.clock.TickMs() + kSettleBoundMs;
  while ((h.bus->IsRescanPending() || h.bus->IsScanning() || h.bus->IsBusy()) && h.clock.TickMs() < until) Tick();
  s.scanned.emplace_back(linesBefore, s.sim->LinesSent().size());
  if (h.bus->IsScanning()) Fault(step, "its re-scan was still running " + std::to_string(kSettleBoundMs) + " ms on");
  const bool controllerSeven = s.sim->Format() == sim::LineFormat::k7O1;
  if ((h.line.QvFormat() == sim::LineFormat::k7O1) != controllerSeven)
    Fault(step, std::string("left QV's port at ") + (controllerSeven ? "8N1" : "7O1") + " and the controller at " +
                    (controllerSeven ? "7O1" : "8N1"));
  const auto address = static_cast<std::uint8_t>(s.drawn->address);
  if (!h.bus->FindIdentified(address)) Fault(step, "left no driver at the controller's address");
  if (h.line.QvBaud() != s.sim->Baud())
    Fault(step, "left QV's port at " + std::to_string(h.line.QvBaud()) + " baud and the controller at " +
                    std::to_string(s.sim->Baud()));
  // From here on the controller's settings are the run's own: WireMs, the bounds and a later
  // reopening of the line use them.
  sevenOddNow_ = controllerSeven;
  baudNow_ = s.sim->Baud();
  Note("  " + std::to_string(h.clock.TickMs() - start_) + " ms: the line is at " + std::to_string(baudNow_) +
       (controllerSeven ? " 7O1" : " 8N1"));
}

// Ten bits go over the wire for a byte in both formats, so 10000 divided by the baud is its time
// in milliseconds. At 9600 baud 14 bytes take about 14.6 ms.
double ScheduleRun::WireMs(std::size_t bytes) const { return 10000.0 / baudNow_ * static_cast<double>(bytes); }

// Opens with the baud and format the run holds at the moment, which must be up to date before the
// call.
bool ScheduleRun::OpenLine(std::uint8_t port) {
  const bool seven = sevenOddNow_;
  const bool opened = harness_->bus->ChangePortSettings(port, baudNow_, seven ? 1 : 0, 1, seven ? 7 : 8);
  // The line learns QV's settings when it looks: a command written before it looked again
  // would be heard in those it had before the open.
  harness_->line.Service();
  return opened;
}

void ScheduleRun::LoseLine() {
  LinkHarness& h = *harness_;
  Note("  " + std::to_string(h.clock.TickMs() - start_) + " ms: the line goes");
  h.line.Hangup();
  lineGone_ = true;
  // Counted for CheckMessages, which expects one message per loss, and for CheckEveryLineOnce,
  // which then excuses lines that reached no one.
  ++linesLost_;
}

void ScheduleRun::BringLineBack() {
  LinkHarness& h = *harness_;
  // Ticks through the run's own Tick, so the controllers' talk goes on while the line is being
  // plugged in again.
  ReplugLine(h, [this] { Tick(); });
  lineGone_ = false;
  if (!OpenLine(1)) faults_.push_back("the port did not open the line again");
  Note("  " + std::to_string(h.clock.TickMs() - start_) + " ms: the line is back");
  // What a controller said as the line went is lost with it; nobody waits for it.
  for (Station& s : stations_) s.lateUntil = std::max(s.lateUntil, h.clock.TickMs() + s.drawn->lateMs + 150);
}

// A message about a lost line is expected once per loss, and whatever else QV said during the run
// is a fault.
void ScheduleRun::CheckMessages() {
  const std::vector<std::string>& texts = harness_->questions.Texts();
  int lost = 0;
  for (const std::string& text : texts) {
    if (SaysLineLost(text)) {
      ++lost;
      continue;
    }
    faults_.push_back("QV said: " + Shown(text));
  }
  if (lost != linesLost_)
    faults_.push_back("the line was lost " + std::to_string(linesLost_) + " times and QV said so " +
                      std::to_string(lost) + " times");
}

// Looked up by the name without its index, so PPAR22=5 gets the time-out of PPAR. A negative
// time-out counts as 0, and a name that is not in the list gets 200 ms.
std::uint64_t ScheduleRun::DeadlineMs(const Station& s, const std::string& command) const {
  const Parts parts = Split(command);
  const CParameter* p = s.list ? s.list->Find(parts.name) : nullptr;
  return p ? static_cast<std::uint64_t>(std::max(0, p->GetTimeout())) : 200;
}

// The latest a step may end: the wait for a quiet line, the deadline, the re-arming, the time on
// the wire and the slack. A two-letter read at 9600 baud with a deadline of 200 has 10 bytes out
// and 40 back, 64 ms on the wire, so it gets 200 + 200 + 64 + 50 = 514 ms on top of the quiet-line
// part.
std::uint64_t ScheduleRun::BoundMs(const Step& step) const {
  const Station& s = stations_[step.controller];
  std::size_t answerBytes = 40;
  // A listing and an upload answer with far more than one line, so their size is added to the
  // estimate.
  if (step.kind == Kind::kListing) answerBytes += s.drawn->program.size() * 16;
  if (step.kind == Kind::kUpload) answerBytes += static_cast<std::size_t>(step.count);
  const double wire = WireMs(step.command.size() + 8) + 1.3 * WireMs(answerBytes);
  return CQuietLine::BoundMs(baudNow_) + DeadlineMs(s, step.command) + kRearmMs +
         static_cast<std::uint64_t>(wire) + kSlackMs;
}

bool ScheduleRun::BusyWire() const {
  // Lines said unasked take their share of the wire and hold answers back.
  return talk_->BusyWire(WireMs(14));
}

// Tells whether a time-out may be excused. It leans towards yes, since calling a lost answer a
// fault wrongly would spoil the run. Stalls and late answers of the other controllers count too,
// because they share the one line.
bool ScheduleRun::MayMiss(const Step& step, std::uint64_t at) const {
  const Station& s = stations_[step.controller];
  for (const Station& other : stations_) {
    if (at < other.stallUntil || at < other.lateUntil) return true;
  }
  if (at < s.deafUntil + kSlackMs) return true;
  if (!s.stalled && !s.drawn->stallOn.empty()) return true;  // this step may start it
  if (BusyWire()) return true;
  const double wire = WireMs(step.command.size() + 60);
  // Lateness, wire time and slack together must stay below the deadline. At 9600 baud a two-letter
  // command counts as 62 bytes, about 65 ms, so with a deadline of 200 an answer 85 ms late is
  // still required and one 86 ms late is not.
  return static_cast<double>(s.drawn->lateMs) + wire + kSlackMs >= static_cast<double>(DeadlineMs(s, step.command));
}

// mayMiss excuses a missing answer and nothing more: an answer that does come is checked in full,
// and an error reply is a fault either way.
void ScheduleRun::Check(const Step& step, const ScheduleRequester& r, bool mayMiss) {
  // Every command drawn is one the controller takes.
  if (!r.Error().empty()) Fault(step, "heard the error " + Shown(r.Error()));
  if (!r.Answered()) {
    if (!mayMiss) Fault(step, "no answer, though the controller answered in time: " + Shown(r.events.front()));
    return;
  }
  CheckAnswer(step, r);
}

// Judges an answer by the kind of its step, against what the controllers sent or hold and not
// against an earlier answer. The end sign and a checksum note are taken off for the comparisons
// with a plain line.
void ScheduleRun::CheckAnswer(const Step& step, const ScheduleRequester& r) {
  const std::string line = WithoutChecksumNote(WithoutEnd(r.Answer()));
  switch (step.kind) {
    case Kind::kRead:
    case Kind::kElementRead:
      CheckNamedValue(step, line);
      break;
    case Kind::kWrite:
    case Kind::kHalt:
      if (r.Answer() != "OK\r") {
        Fault(step, "took " + Shown(r.Answer()) + " for its OK");
        return;
      }
      if (step.stored) CheckStored(step, Split(step.command).value);
      break;
    case Kind::kTerminal:
      // The terminal shows whatever comes: a whole line, and its own value when it names it.
      if (LinesSent().count(line) == 0) Fault(step, "showed " + Shown(r.Answer()) + ", which no controller sent");
      if (!step.stored && line.rfind(Split(step.command).name + Split(step.command).index + "=", 0) == 0)
        CheckNamedValue(step, line);
      if (step.stored && line == "OK") CheckStored(step, Split(step.command).value);
      break;
    case Kind::kListing: CheckListing(stations_[step.controller], r.Answer()); break;
    case Kind::kUpload: CheckUpload(step, r); break;
    case Kind::kSwitch:
      // "##" is answered with the prompt.
      if (r.Answer() != (step.command == "##" ? "Y\r" : "OK\r")) Fault(step, "took " + Shown(r.Answer()) + " for its answer");
      break;
  }
}

// The answer must name the command and carry the value the simulated controller holds at this
// moment. A wrong name is reported alone, as its value would mean nothing here.
void ScheduleRun::CheckNamedValue(const Step& step, const std::string& line) {
  const Parts parts = Split(step.command);
  const std::string name = parts.name + parts.index + "=";
  if (line.rfind(name, 0) != 0) {
    Fault(step, "took " + Shown(line) + " as its answer");
    return;
  }
  // A command without digits has no index at all, which is not the same as index 0.
  const std::optional<int> index = parts.index.empty() ? std::nullopt : std::optional<int>(std::atoi(parts.index.c_str()));
  const std::string held = stations_[step.controller].sim->Store().Value(parts.name, index);
  if (!SameNumber(line.substr(name.size()), held)) Fault(step, "read " + Shown(line) + " where the controller holds " + held);
}

// An OK does not show that the value arrived, so the controller's own store is asked.
void ScheduleRun::CheckStored(const Step& step, const std::string& value) {
  const Parts parts = Split(step.command);
  const std::optional<int> index = parts.index.empty() ? std::nullopt : std::optional<int>(std::atoi(parts.index.c_str()));
  const std::string held = stations_[step.controller].sim->Store().Value(parts.name, index);
  if (!SameNumber(held, value)) Fault(step, "answered OK, but the controller holds " + held);
}

// Unasked lines may fall between those of the program and are taken out first. What is left must
// be the program in order, closed by ENDP.
void ScheduleRun::CheckListing(const Station& s, const std::string& answer) {
  std::vector<std::string> listed;
  for (const std::string& line : Lines(answer)) {
    if (!IsUnasked(line)) listed.push_back(line);
  }
  std::vector<std::string> expected = s.drawn->program;
  expected.push_back("ENDP");
  if (listed != expected) faults_.push_back("step " + std::to_string(stepIndex_) + ": listed " + Shown(answer));
}

// Expects the first step.count bytes of the controller's image, which must hold at least that
// many. The closing line gives their plain sum in decimal: bytes 200 and 100 give "chs=300".
void ScheduleRun::CheckUpload(const Step& step, const ScheduleRequester& r) {
  const std::vector<std::uint8_t>& image = stations_[step.controller].drawn->image;
  const std::vector<std::uint8_t> expected(image.begin(), image.begin() + step.count);
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : expected) sum += byte;
  if (r.Block() != expected)
    Fault(step, "got the block " + Shown(std::string(r.Block().begin(), r.Block().end())) + " for " +
                    Shown(std::string(expected.begin(), expected.end())));
  if (r.Answer() != "chs=" + std::to_string(sum) + "\r") Fault(step, "ended with " + Shown(r.Answer()));
}

// With a free line no answer is under way, so a driver that still awaits one has lost track of its
// command. While the bus is busy this is normal and not looked at.
void ScheduleRun::CheckNothingOutstanding(const Step& step) {
  CControllerBus& bus = *harness_->bus;
  if (bus.IsBusy()) return;
  for (const Station& s : stations_) {
    const CController* driver = bus.FindController(static_cast<std::uint8_t>(s.drawn->address));
    if (driver && driver->HasOutstandingCommand())
      Fault(step, "the line is free while the driver at " + std::to_string(s.drawn->address) + " awaits its command");
  }
}

// Goes through the idle events that have come since the last call; idleSeen_ marks how far it got.
// A line shown there must be one that a controller sent whole, so that halves of lines or two run
// together are found.
void ScheduleRun::CheckIdle() {
  const std::vector<std::string>& events = harness_->idle.events;
  if (idleSeen_ >= events.size()) return;
  const std::set<std::string> sent = LinesSent();
  for (; idleSeen_ < events.size(); ++idleSeen_) {
    const std::string& e = events[idleSeen_];
    if (e.rfind("answer:", 0) != 0) continue;
    // The 7 is the length of "answer:", and the bar ends the text: "answer:E9\r|E9\r" gives
    // "E9\r".
    const std::string line = WithoutChecksumNote(WithoutEnd(e.substr(7, e.find('|') - 7)));
    Note("  idle: " + Shown(line));
    if (sent.count(line) == 0)
      faults_.push_back("after step " + std::to_string(stepIndex_) + ": unasked output showed " + Shown(line) +
                        ", which no controller sent whole");
  }
}

// Written with its namespace, because the member of the same name would hide the free function.
std::set<std::string> ScheduleRun::LinesSent() const { return linktest::LinesSent(schedule_, sims_); }

// Matches what the controllers sent with what QV took, one for one. A line taken twice and a line
// that reached no one are both faults. Taken are the answers of the idle operation and the
// requesters, and the lines the log reports as dropped.
void ScheduleRun::CheckEveryLineOnce() {
  // What the controllers sent, each line as it went and with the digits a driver may strip.
  struct Sent {
    std::string line;
    bool summed;
    bool scanned;  // the scan read it, which hands it to no one
    bool taken = false;
  };
  std::vector<Sent> sent;
  std::multimap<std::string, std::size_t> byLine;
  std::multimap<std::string, std::size_t> byBody;
  for (const Station& s : stations_) {
    const std::vector<std::string>& lines = s.sim->LinesSent();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& whole = lines[i];
      // The bytes of an uploaded block stand before "chs=" and reach the requester as binary data,
      // so the text to match starts there.
      const std::size_t sum = whole.find("chs=");
      const std::string line = sum == std::string::npos ? whole : whole.substr(sum);
      byLine.emplace(line, sent.size());
      // The line without its last two characters, for a driver that took them for checksum digits.
      // Both indexes store the place the line is about to get in sent.
      if (line.size() >= 2) byBody.emplace(line.substr(0, line.size() - 2), sent.size());
      const bool scanned = std::any_of(s.scanned.begin(), s.scanned.end(), [i](const auto& r) { return i >= r.first && i < r.second; });
      sent.push_back(Sent{line, s.drawn->checksum, scanned});
    }
  }
  // Marks the first matching line that is still free, so equal lines sent twice can be taken twice
  // and no more.
  const auto take = [&](const std::multimap<std::string, std::size_t>& index, const std::string& line, bool stripped) {
    const auto [from, to] = index.equal_range(line);
    for (auto it = from; it != to; ++it) {
      Sent& s = sent[it->second];
      if (s.taken) continue;
      // Two characters may be missing from a plain controller's line too, but just where they
      // happen to be the checksum of the text before them.
      if (stripped && !s.summed && linetext::ChecksumDigits(line) != s.line.substr(line.size())) continue;
      s.taken = true;
      return true;
    }
    return false;
  };
  const auto takeAll = [&](const std::string& lines) {
    for (const std::string& raw : Lines(lines)) {
      const std::string line = WithoutChecksumNote(raw);
      // The whole line is tried first and the stripped one after it; the first success ends the
      // test, so that a line heard uses up one line sent.
      if (line.empty() || take(byLine, line, false) || take(byBody, line, true)) continue;
      faults_.push_back("QV took " + Shown(line) + " once more than the controllers sent it");
    }
  };
  std::vector<const RecordingRequester*> heard{&harness_->idle};
  for (const auto& r : requesters_) heard.push_back(r.get());
  for (const RecordingRequester* r : heard) {
    for (const std::string& e : r->events) {
      if (e.rfind("answer:", 0) == 0) takeAll(e.substr(7, e.rfind('|') - 7));
    }
  }
  for (const std::string& dropped : DroppedLines(Log())) takeAll(dropped);
  // What went with a lost line is nobody's.
  if (linesLost_ > 0) return;
  for (const Sent& s : sent) {
    if (!s.taken && !s.scanned) faults_.push_back("the line " + Shown(s.line) + " a controller sent reached no one");
  }
}

// Waits until the line carries nothing and the bus is free. It gives up after kSettleBoundMs
// without a fault of its own, leaving it to later checks to notice.
void ScheduleRun::AwaitQuietLine() {
  LinkHarness& h = *harness_;
  const std::uint64_t until = h.clock.TickMs() + kSettleBoundMs;
  while ((h.line.Carrying() || h.bus->IsBusy()) && h.clock.TickMs() < until) Tick();
}

// Sends a VE to the first controller so that the talk meets a port that has written once. No
// answer is not a fault, but the controller may then still answer late, and that is noted for the
// first step.
void ScheduleRun::FirstWrite() {
  const Step step{Kind::kRead, 0, "VE", 0};
  requesters_.push_back(std::make_unique<ScheduleRequester>(AnswerReading::kAsGiven));
  ScheduleRequester& r = *requesters_.back();
  if (!Issue(step, r)) return;
  Await(step, BoundMs(step), 0);
  Note("  " + (r.events.empty() ? std::string("nothing") : Shown(r.events.front())));
  if (!r.Answered()) stations_[0].lateUntil = harness_->clock.TickMs() + stations_[0].drawn->lateMs + 150;
  // The schedule's clock starts anew, so that its times do not include this command.
  start_ = harness_->clock.TickMs();
}

// Asks the controllers for one value each under the best conditions, to show that the schedule
// left the bus working. Talk and lateness are turned off first, then answers still owed are waited
// out and stalls healed.
void ScheduleRun::FinalRead() {
  Talk(false);
  for (Station& s : stations_) s.sim->SetLate(0);
  // One past the last step: WaitOutLateAnswers then waits for restarts as well, and Fault names
  // the final read in place of a step.
  stepIndex_ = schedule_.steps.size();
  WaitOutLateAnswers();
  // A stall still armed, its command lost with the line, would hold up the plain reads.
  for (Station& s : stations_) s.sim->Heal();
  AwaitQuietLine();
  RunFor(20);
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const Step step{Kind::kRead, i, stations_[i].drawn->family == LineSchedule::Family::kKdv2x ? "TDIR" : "VM", 0};
    requesters_.push_back(std::make_unique<ScheduleRequester>(AnswerReading::kByName));
    ScheduleRequester& r = *requesters_.back();
    if (!Issue(step, r)) {
      Fault(step, "the plain read after the schedule: the bus would not take it");
      continue;
    }
    Await(step, BoundMs(step), 0);
    Note("  " + (r.events.empty() ? std::string("nothing") : Shown(r.events.front())));
    // Nothing excuses a missing answer here, hence the false.
    Check(step, r, false);
    CheckNothingOutstanding(step);
  }
  CheckIdle();
}

// Names the place, the kind, the command and the address, so that a fault can be found in the
// trace by its step number.
void ScheduleRun::Fault(const Step& step, const std::string& what) {
  const std::string where = stepIndex_ < schedule_.steps.size() ? "step " + std::to_string(stepIndex_) : "final read";
  faults_.push_back(where + " (" + LineSchedule::KindName(step.kind) + " " + step.command + " to " +
                    std::to_string(stations_[step.controller].drawn->address) + "): " + what);
}

void ScheduleRun::Note(const std::string& text) { trace_ += text + "\n"; }

}  // namespace linktest
