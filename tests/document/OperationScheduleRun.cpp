/*
 * Plays one drawn schedule against simulated controllers and collects a fault for each result that
 * does not match what the controllers hold. Every step runs through the same path: the line
 * settles, the operation starts, the clock is ticked until the operation and the bus are at rest
 * or a computed bound passes, and then results, messages and unasked output are judged. A failure
 * is excused only where the line, a stall, a loss or a restart could have caused it, which is
 * decided before the operation starts. Step index, station deadlines and the recorders' growing
 * lists are shared by all steps, so checks work from positions noted at a step's start. The last
 * phase removes all disturbances and excuses nothing.
 */
#include "tests/document/OperationScheduleRun.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "document/CMachineCompareProgram.h"
#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "document/ProgramText.h"
#include "link/CQuietLine.h"
#include "machines/CGuarded.h"
#include "machines/CMachineGetParameter.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineHalt.h"
#include "machines/CMachinePoll.h"
#include "machines/CMachineSendParameters.h"
#include "parameters/CParameter.h"
#include "tests/sim/SimTQx3x.h"

namespace optest {

namespace {

using Kind = OperationSchedule::Kind;
using Family = OperationSchedule::Family;
using linktest::SameNumber;
using linktest::Shown;

// Margin added to each command's time in BoundMs, and to an answer's expected time in MayMiss.
constexpr std::uint64_t kSlackMs = 50;
// Limits each wait for the bus or the line to come to rest. WaitOutLateAnswers reports a fault
// when it runs out; AwaitQuietLine and LeaveProgramMode just go on.
constexpr std::uint64_t kSettleBoundMs = 3000;
// The longest a command of an operation waits for its answer, a program line's or a
// listing's re-armed wait among them.
constexpr std::uint64_t kLongestWaitMs = 1000;
// A line that only a faulted step may say: the failure it met, named.
const char* const kFailures[] = {
    "Could not get program",
    "No response",
    "Program transfer stopped!",
    "Compare Aborted",
    "Program partially sent",
    "Controller firmware does not support binary program retrieval",
    "Warning: Possible Running Program will be Halted",
    "Parameter Retrieval Aborted",
    "Send Parameters Aborted",
    "Halt timeout",
    "No controller detected at address",
    "The line was lost amid the program's bytes",
    "Error sending",
};

// Every line gets its CR LF, the last one too, so {"MA=100", "WT=50"} becomes
// "MA=100\r\nWT=50\r\n" and an empty program becomes an empty text. The checks compare whole texts
// and depend on this.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The text's lines but those said unasked.
std::string WithoutTalk(const std::string& text) {
  // A last line without CR LF is still taken: find returns npos, min cuts it to the text's size,
  // and the step of two then ends the loop. Such a line is kept with an end added, so the result
  // always has the form Text gives.
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    const std::string line = text.substr(at, end - at);
    if (!linktest::IsUnasked(line)) kept += line + "\r\n";
    at = end + 2;
  }
  return kept;
}

// rfind with position 0 can match only at the very start, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// "R12" is R and 12.
std::pair<std::string, int> NameAndIndex(const std::string& element) {
  // Letters make the name and atoi reads what follows, so "PPAR12" gives PPAR and 12. An element
  // without digits gives index 0.
  std::size_t at = 0;
  while (at < element.size() && std::isalpha(static_cast<unsigned char>(element[at]))) ++at;
  return {element.substr(0, at), std::atoi(element.c_str() + at)};
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  // The size test must come first: std::equal with one end given would read past a shorter whole.
  // An empty part is a prefix of everything, a full copy counts as one too.
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The values of the set a refresh or send of the setup takes, at the most.
std::uint64_t SetupValues(const CParameters& set) {
  // Counts what BoundMs must allow time for. R and the names beginning with X are left out because
  // Start excludes them from both transfers; an indexed parameter counts once for each index, a
  // negative range as none. Two plain parameters and one with a range of 30 make 32, for which
  // BoundMs allows 8 + 2 * 32 = 72 commands.
  std::uint64_t count = 0;
  for (const CParameter* p = set.GetFirst(); p; p = set.GetNext(p)) {
    const std::string& name = p->GetName();
    if (name == "R" || (!name.empty() && (name[0] == 'X' || name[0] == 'x'))) continue;
    count += p->IsIndexed() ? static_cast<std::uint64_t>(std::max(p->GetIndexRange(), 0)) : 1;
  }
  return count;
}

// The size message is matched by its start because the two sizes follow it; the other results are
// fixed texts.
bool IsCompareResult(const std::string& text) {
  return text == "Binary program mismatch!" || StartsWith(text, "Program sizes mismatch:") ||
         text == "TQN31 and Velantro 32 programs are identical";
}

// CheckMessages uses this to decide whether a failure text beginning with "Program" can belong to
// the step.
bool IsProgramKind(Kind kind) {
  return kind == Kind::kGetListing || kind == Kind::kCompareListing || kind == Kind::kSendText ||
         kind == Kind::kGetBinary || kind == Kind::kCompareBinary || kind == Kind::kSendBinary;
}

}  // namespace

// Stands in for the user and refuses whatever can be refused, so an operation that offers to go on
// after a failure ends there instead. The one exception is the change to 8 data bits, without
// which a binary get could not proceed.
platform::Answer OperationScheduleRun::DecliningQuestions::Ask(const std::string& text, const std::string&,
                                                               platform::Buttons buttons, platform::Icon) {
  // After a binary send's reset the line is at the family's 7 data bits: a get goes on in 8.
  if (text.find("OK to set it to 8 databits?") != std::string::npos) {
    // Kept apart from texts, because CheckMessages would report this question as an unexpected
    // message.
    agreed.push_back(text);
    return platform::Answer::Yes;
  }
  // Texts are only ever appended, so a count taken at a step's start marks where that step's
  // messages begin.
  texts.push_back(text);
  switch (buttons) {
    case platform::Buttons::Ok: return platform::Answer::Ok;
    case platform::Buttons::OkCancel: return platform::Answer::Cancel;
    default: return platform::Answer::No;
  }
}

// Rows pile up over the whole run and are not cleared between steps.
void OperationScheduleRun::NotSetList::ShowNotSet(const std::string&, const std::vector<Row>& shown) {
  rows.insert(rows.end(), shown.begin(), shown.end());
}

// The controllers are made before the harness, and the line is paced and opened before they are
// attached to it. The recorders are installed last, when the stations are complete.
OperationScheduleRun::OperationScheduleRun(const OperationSchedule& schedule) : schedule_(schedule) {
  for (const OperationSchedule::Controller& c : schedule.controllers) sims_.push_back(linktest::MakeSim(c, schedule));
  t_ = std::make_unique<OperationHarness>();
  linktest::LinkHarness& h = t_->h;
  h.line.PaceAt(schedule.baud, sim::SimLine::Strays{schedule.jitter, schedule.phaseMs, schedule.seed});
  // No station exists yet, so OpenLine takes the format from the schedule here and not from a
  // controller.
  if (schedule.baud != 9600 || schedule.sevenOdd) OpenLine(h.bus->GetPortNumber());
  std::vector<sim::SimFamilyController*> sims;
  for (std::size_t i = 0; i < schedule.controllers.size(); ++i) {
    const OperationSchedule::Controller& c = schedule.controllers[i];
    h.line.Attach(*sims_[i]);
    h.bus->AddController(linktest::MakeDriver(c, h.bus.get(), &t_->idle));
    Station s;
    // Points into the schedule the caller passed in, which must therefore outlive this run.
    s.drawn = &c;
    s.sim = sims_[i].get();
    s.set = h.bus->CopyCommandList(static_cast<std::uint8_t>(c.address));
    stations_.push_back(std::move(s));
    sims.push_back(sims_[i].get());
  }
  talk_ = std::make_unique<linktest::ScheduledTalk>(schedule, sims, h.line.WireMs(14));
  platform::SetQuestions(&questions_);
  SetParameterWriteDialogs(&notSet_);
  start_ = h.clock.TickMs();
}

OperationScheduleRun::~OperationScheduleRun() {
  // The sets tell the bus they go; whatever still runs goes with the bus, before what it
  // reports to.
  for (Station& s : stations_) s.set.reset();
  t_.reset();
  // The recorders are uninstalled only after the harness is gone, so a dialog raised while it is
  // torn down still finds them.
  SetParameterWriteDialogs(nullptr);
  platform::SetQuestions(nullptr);
}

// The loop counts in a member because Fault, BoundMs, CheckMessages and RestartWhenDue ask which
// step is running. After the loop it equals the step count, which no drawn loss or restart index
// reaches, so neither can strike during FinalChecks.
std::vector<std::string> OperationScheduleRun::Run() {
  FirstWrite();
  talk_->Set(true, 0);
  for (stepIndex_ = 0; stepIndex_ < schedule_.steps.size(); ++stepIndex_) RunStep(stepIndex_);
  FinalChecks();
  return faults_;
}

// At the schedule's baud, in the format the controllers are in now: a binary transfer on a
// 7O1 line takes them to 8N1.
bool OperationScheduleRun::OpenLine(std::uint8_t port) {
  // The first station speaks for the line, since all controllers on it must share one format. For
  // 7O1 the bus gets 1 and 7 as parity and data bits, for 8N1 it gets 0 and 8.
  const bool seven = stations_.empty() ? schedule_.sevenOdd : stations_[0].sim->Format() == sim::LineFormat::k7O1;
  const bool opened = t_->Bus()->ChangePortSettings(port, schedule_.baud, seven ? 1 : 0, 1, seven ? 7 : 8);
  // The line learns QV's settings when it looks: a command written before it looked again
  // would be heard in those it had before the open.
  t_->h.line.Service();
  return opened;
}

void OperationScheduleRun::Tick() {
  // Talk goes first, so a line due at this moment is under way before the harness runs the same
  // tick. The talk's times count from start_, which FirstWrite moves once its command is over.
  talk_->Say(t_->h.clock.TickMs() - start_);
  t_->h.Tick();
}

void OperationScheduleRun::RunFor(std::uint64_t ms) {
  // One Tick counts as one millisecond.
  for (std::uint64_t i = 0; i < ms; ++i) Tick();
}

// Without a first command QV's port knows no end sign yet, as after a scan it does.
void OperationScheduleRun::FirstWrite() {
  // Whatever answer comes is taken as given, since only the write matters here. The wait also
  // covers the bus, as the answer can arrive before the bus is free.
  linktest::ScheduleRequester r(AnswerReading::kAsGiven);
  const auto address = static_cast<std::uint8_t>(schedule_.controllers[0].address);
  if (!t_->Bus()->SendCommand(address, "VE", &r)) return;
  const std::uint64_t until = t_->Now() + 3000;
  while (t_->Now() < until && (r.Endings() == 0 || t_->Bus()->IsBusy())) Tick();
  // Without an answer in 3000 ms one may still be on its way, so the first step is held back. A
  // controller that is 40 ms late gets 190 ms more.
  if (!r.Answered()) stations_[0].lateUntil = t_->Now() + stations_[0].drawn->lateMs + 150;
  start_ = t_->Now();
}

// The order matters: talk is set for the step before the line is awaited, the pause passes, and
// the late answers of earlier steps are waited out last, right before the operation starts.
// Otherwise an old answer could be taken for this step's.
void OperationScheduleRun::RunStep(std::size_t index) {
  const Step& step = schedule_.steps[index];
  talk_->Set(!step.quiet, t_->Now() - start_);
  if (step.quiet) AwaitQuietLine();
  RunFor(step.pauseMs);
  WaitOutLateAnswers();
  Station& s = stations_[step.controller];
  const bool losesLine = schedule_.lineLostAt == index;
  // Decided before Start, from the line as the operation meets it. Afterwards NoteStall may mark
  // the stall as spent, and the excuse it gave this step would be lost.
  const bool mayMiss = MayMiss(step) || losesLine || schedule_.restartAt == index;
  Note("step " + std::to_string(index) + " at " + std::to_string(t_->Now() - start_) + " ms: " +
       OperationSchedule::KindName(step.kind) + " to " + std::to_string(s.drawn->address));
  // Kept for the whole run and held by pointer, so its address stays the same as the list grows.
  // An operation that overran its bound may still write to its view or requester during later
  // steps.
  started_.push_back(std::make_unique<Started>());
  Started& started = *started_.back();
  const std::size_t said = questions_.texts.size();
  started.said = said;
  const std::uint64_t issued = t_->Now();
  Start(step, started);
  const std::uint64_t bound = BoundMs(step);
  const bool ended = Await(step, started, bound, losesLine);
  const std::uint64_t took = t_->Now() - issued;
  // A line not lost amid the step goes between two steps; but after a binary send's reset
  // it would come back in settings the controller no longer has.
  if (losesLine && !lineGone_ && step.kind != Kind::kSendBinary) LoseLine();
  // True whether the line went inside Await or just above. A binary send that ended before its
  // loss was due skips this block, and the line then stays up for the whole run.
  if (losesLine && lineGone_) {
    lineGone_ = false;
    // Time must go on while the line is plugged in again, so the run's own Tick is handed over and
    // talk continues meanwhile. Program mode is left only once the port is open, as that takes a
    // command.
    linktest::ReplugLine(t_->h, [this] { Tick(); });
    if (!OpenLine(1)) Fault("the port did not open the line again");
    Note("  the line is back");
    LeaveProgramMode();
  }
  // Must follow the step, since only now is it known whether the controller heard the command its
  // stall waits for.
  NoteStall(s);
  Note("  ended after " + std::to_string(took) + " ms");
  // The poll list takes whatever comes for its answer: amid talk its own answers queue up
  // at the controller and come after it, and nothing on a real line tells them from the
  // answers of whatever is asked next.
  if (step.kind == Kind::kPoll && schedule_.AnyTalks()) {
    // With talk off, AwaitQuietLine can see the queued answers drain; amid talk the line might not
    // fall silent. The next step sets talk anew.
    talk_->Set(false, t_->Now() - start_);
    AwaitQuietLine();
  }
  if (!ended) Fault("did not end within " + std::to_string(bound) + " ms, or left the bus busy");
  // An answer the operation no longer awaits may still come.
  for (Station& each : stations_) each.lateUntil = std::max(each.lateUntil, t_->Now() + each.drawn->lateMs + 150);
  // An operation that did not end has no result to judge and has its fault already. Its messages
  // and any unasked output are still checked.
  if (ended) Check(step, started, mayMiss);
  CheckMessages(step, said, mayMiss);
  CheckIdle();
}

// Creates the operation and lets it go: the machines are made with new and nothing here deletes
// them. Await recognises their end by the count of live machines; only the poll's pointer is kept,
// because a poll has to be stopped from outside.
void OperationScheduleRun::Start(const Step& step, Started& started) {
  Station& s = stations_[step.controller];
  CControllerBus* bus = t_->Bus();
  const auto address = static_cast<std::uint8_t>(s.drawn->address);
  transfertest::RecordingView& view = started.view;
  // Taken before anything is written, since compares and sends replace the controller's program
  // and the checks need to know what it was.
  started.formerProgram = s.sim->Program();
  started.windowEvents = windows_.events.size();
  switch (step.kind) {
    case Kind::kGetListing:
    case Kind::kGetBinary:
      new CMachineGetProgram(bus, address, &view, nullptr);
      return;
    case Kind::kCompareListing:
      view.text = Text(step.program);
      (new CMachineCompareProgram(bus, address, &view.document))->Start();
      return;
    case Kind::kCompareBinary:
      view.SetBinaryProgram(step.image);
      (new CMachineCompareProgram(bus, address, &view.document))->Start();
      return;
    case Kind::kSendText:
      (new CMachineSendProgram(bus, address, Text(step.program), &view, ProgramFlowOptions()))->Start();
      return;
    case Kind::kSendBinary:
      (new CMachineSendProgram(bus, address, step.image, &view, ProgramFlowOptions()))->Start();
      return;
    case Kind::kRefreshAll: {
      CMachineGetParameters* get = s.set->GetParameters(0, &started.answer, false);
      // These two exclusions and the names skipped in SetupValues must agree, or the step's time
      // bound would not fit the number of values transferred.
      get->ExcludeUserRegisters();
      get->ExcludeXRegisters();
      get->Start();
      return;
    }
    case Kind::kSendParameters: {
      // Changes the set first, so that the send has these values to bring to the controller.
      // Find's result is used unchecked: each controller's set must contain VM and AC.
      for (const auto& [name, value] : step.values) s.set->Find(name)->SetFromText(value);
      auto* send = new CMachineSendParameters(s.set.get(), &started.answer, false);
      send->ExcludeUserRegisters();
      send->ExcludeXRegisters();
      send->Start();
      return;
    }
    case Kind::kPoll: {
      // The list belongs to the Started record, as the poll reports to it until it is aborted and
      // gone.
      started.list = std::make_unique<RecordingPollList>(step.commands);
      auto* poll = new CMachinePoll(bus, address, started.list.get());
      started.poll = poll;
      poll->Start();
      return;
    }
    case Kind::kHalt:
      (new CMachineHalt(bus, address, nullptr))->Start();
      return;
    case Kind::kRead:
      started.read = std::make_unique<linktest::ScheduleRequester>(AnswerReading::kByName);
      if (!bus->SendCommand(address, step.commands[0], started.read.get())) Fault("the bus would not take the read");
      return;
    case Kind::kElementRead: {
      const auto [name, index] = NameAndIndex(step.commands[0]);
      CParameter* p = s.set->Find(name);
      // A value no controller holds: it shows whether the read brought one.
      p->SetFromTextAt(index, "-4444");
      (new CMachineGetParameter(bus, address, nullptr, p, s.set.get(), index))->Start();
      return;
    }
  }
}

// A single read is a bare bus command without a machine, so its requester is asked first; other
// kinds have no requester. One live machine is the resting count. The bus must be idle too,
// because a machine can be gone while its last command is still open or a scan runs.
bool OperationScheduleRun::Ended(const Step& step, const Started& started) const {
  if (step.kind == Kind::kRead && started.read->Endings() == 0) return false;
  return t_->machines.LiveCount() == 1 && !t_->Bus()->IsBusy() && !t_->Bus()->IsScanning();
}

bool OperationScheduleRun::Await(const Step& step, Started& started, std::uint64_t boundMs, bool losesLine) {
  const std::uint64_t issued = t_->Now();
  // The guard is tested before each abort, since the poll may have gone on an earlier turn. For
  // other kinds it guards null and stays false.
  const CGuarded<CMachine> poll(started.poll);
  while (t_->Now() < issued + boundMs) {
    // Events that are due come before the test for the end, and the tick comes last. With a loss
    // due after 400 ms and a read that ends after 60, this returns with the line still up, and
    // RunStep takes the line down between the steps.
    if (losesLine && !lineGone_ && t_->Now() >= issued + schedule_.lineLostAfterMs) LoseLine();
    RestartWhenDue(issued);
    if (poll && t_->Now() >= issued + step.runMs) poll->Abort();
    if (Ended(step, started)) return true;
    Tick();
  }
  return false;
}

void OperationScheduleRun::LoseLine() {
  Note("  " + std::to_string(t_->Now() - start_) + " ms: the line goes");
  t_->h.line.Hangup();
  lineGone_ = true;
  ++linesLost_;
}

void OperationScheduleRun::RestartWhenDue(std::uint64_t issued) {
  // Happens at most once in a run, and only while Await is waiting for the drawn step. If that
  // step ends sooner than the restart is due, there is no restart at all.
  if (restarted_ || schedule_.restartAt != stepIndex_ || t_->Now() < issued + schedule_.restartAfterMs) return;
  restarted_ = true;
  // Drawn independently of the step's target, so the controller that restarts may be another one
  // than the operation talks to.
  Station& s = stations_[schedule_.restarting];
  Note("  " + std::to_string(t_->Now() - start_) + " ms: controller " + std::to_string(schedule_.restarting) + " restarts");
  s.sim->Boot(schedule_.restartMs);
  // Holds back the next step through WaitOutLateAnswers, not the current one, which has to cope
  // with the silence.
  s.deafUntil = t_->Now() + schedule_.restartMs;
}

void OperationScheduleRun::WaitOutLateAnswers() {
  std::uint64_t until = 0;
  // Each step begins with every controller hearing again: one still deaf fails it from the start.
  for (const Station& s : stations_) until = std::max({until, s.stallUntil, s.lateUntil, s.deafUntil});
  // The latest deadline of all stations counts. With a stall until 900 and a late answer until 700
  // it waits to 900, and a bus still busy after 3900 is a fault. The step runs even then, so one
  // stuck bus does not hide later results.
  while (t_->Now() < until || t_->Bus()->IsBusy()) {
    if (t_->Now() > until + kSettleBoundMs) {
      Fault("the bus stayed busy for " + std::to_string(kSettleBoundMs) + " ms with nothing asked");
      return;
    }
    Tick();
  }
}

void OperationScheduleRun::AwaitQuietLine() {
  // Waits for bytes on the wire as well as for the bus, since talk can occupy the line with
  // nothing asked. Running out of time is no fault here.
  const std::uint64_t until = t_->Now() + kSettleBoundMs;
  while ((t_->h.line.Carrying() || t_->Bus()->IsBusy()) && t_->Now() < until) Tick();
}

void OperationScheduleRun::NoteStall(Station& s) {
  // Counts as begun once the controller has heard the command that sets it off, and is noted only
  // once. From then on BoundMs and MayMiss no longer allow for it.
  if (s.stalled || s.drawn->stallOn.empty() || s.sim->Count(s.drawn->stallOn) == 0) return;
  s.stalled = true;
  // Counted from the end of the step and not from the stall's real start, so the wait is rather
  // too long than too short. A stall of 300 ms on a controller 40 ms late gives 490 ms.
  s.stallUntil = t_->Now() + s.drawn->stallMs + s.drawn->lateMs + 150;
}

// An upper limit for the step, not an estimate: the most commands it can write, each with its
// longest wait, plus wire time and special delays. Too low a figure would report faults for slow
// but correct operations. Halts and reads keep the starting values of 4 commands and no bytes.
std::uint64_t OperationScheduleRun::BoundMs(const Step& step) const {
  const Station& s = stations_[step.controller];
  // The commands each operation writes at the most, and the bytes that come back.
  std::uint64_t commands = 4;
  std::size_t bytes = 0;
  std::uint64_t extraMs = 0;
  switch (step.kind) {
    case Kind::kGetListing: commands = 6; bytes = s.sim->Program().size() * 16; break;
    // A document of five lines allows 30 + 2 * 5 = 40 commands. The bytes are a fixed 32 lines of
    // 16, as both programs may pass over the line.
    case Kind::kCompareListing: commands = 30 + 2 * step.program.size(); bytes = 32 * 16; break;
    case Kind::kSendText: commands = 14 + step.program.size(); break;
    case Kind::kGetBinary:
    case Kind::kCompareBinary: commands = 16; bytes = s.drawn->image.size() + 8; break;
    case Kind::kSendBinary:
      // Its bytes go 51 ms apart, and the reset's scan finds the controller again.
      commands = 24;
      bytes = 0;
      // 60 ms a byte leaves room over the 51 ms spacing. An image of 100 bytes gets 60 * 102 +
      // 10000 = 16120 ms.
      extraMs = 60 * (step.image.size() + 2) + 10000;
      break;
    case Kind::kRefreshAll:
    case Kind::kSendParameters: commands = 8 + 2 * SetupValues(*s.set); break;
    // Returns at once, because a poll runs for a set time and then needs at most one open command
    // to finish. With runMs 1000 and a controller 40 ms late this is 2090 ms plus the quiet line's
    // bound.
    case Kind::kPoll: return step.runMs + CQuietLine::BoundMs(schedule_.baud) + kLongestWaitMs + s.drawn->lateMs + kSlackMs;
    default: break;
  }
  // A lost line ends no command, nor does a restart: an upload waits out its whole deadline for its block.
  const CParameter* upload = s.set->Find("MR");
  const bool lost = (schedule_.lineLostAt == stepIndex_ || schedule_.restartAt == stepIndex_) &&
                    (step.kind == Kind::kGetBinary || step.kind == Kind::kCompareBinary);
  // Zero when the set has no MR or its timeout is negative, so the cast cannot turn a negative
  // number into a huge wait.
  const std::uint64_t uploadMs = lost && upload ? static_cast<std::uint64_t>(std::max(0, upload->GetTimeout())) : 0;
  const double wire = t_->h.line.WireMs(60) + 1.3 * t_->h.line.WireMs(bytes);
  const std::uint64_t perCommand = CQuietLine::BoundMs(schedule_.baud) + kLongestWaitMs + s.drawn->lateMs + kSlackMs;
  // A stall still to come may strike in this step and is added once; a spent one is not.
  return commands * perCommand + uploadMs + extraMs + static_cast<std::uint64_t>(wire) + (s.stalled ? 0 : s.drawn->stallMs);
}

// Tells whether a failure of the step can be excused. It must be asked after the waiting and
// before the start; RunStep adds the losses and restarts, which are not looked at here.
bool OperationScheduleRun::MayMiss(const Step& step) const {
  const Station& s = stations_[step.controller];
  const std::uint64_t now = t_->Now();
  for (const Station& other : stations_) {
    if (now < other.stallUntil || now < other.lateUntil) return true;
  }
  if (!s.stalled && !s.drawn->stallOn.empty()) return true;  // this step may start it
  if (talk_->BusyWire(t_->h.line.WireMs(14))) return true;
  const double wire = t_->h.line.WireMs(80);
  // An answer expected at 200 ms or later may miss its wait. If 80 bytes take 83 ms, a controller
  // 70 ms late comes to 203 and is excused, one 60 ms late comes to 193 and is not.
  return static_cast<double>(s.drawn->lateMs) + wire + kSlackMs >= 200;
}

void OperationScheduleRun::Check(const Step& step, Started& started, bool mayMiss) {
  switch (step.kind) {
    case Kind::kGetListing:
    case Kind::kGetBinary: CheckGet(step, started, mayMiss); return;
    case Kind::kCompareListing:
    case Kind::kCompareBinary: CheckCompare(step, started, mayMiss); return;
    case Kind::kSendText: CheckSendText(step, started, mayMiss); return;
    case Kind::kSendBinary: CheckSendBinary(step, started, mayMiss); return;
    case Kind::kRefreshAll:
    case Kind::kSendParameters: CheckParameters(step, started, mayMiss); return;
    case Kind::kPoll: CheckPoll(step, started); return;
    // Nothing is compared after a halt; that it ended and what it said are judged in RunStep.
    case Kind::kHalt: return;
    case Kind::kRead:
    case Kind::kElementRead: CheckRead(step, started, mayMiss); return;
  }
}

void OperationScheduleRun::CheckGet(const Step& step, const Started& started, bool mayMiss) {
  const Station& s = stations_[step.controller];
  const transfertest::RecordingView& view = started.view;
  const bool read = Saw(started, "notice Program read");
  if (!read) {
    // An excuse covers only the missing program. A get that failed must leave the document as it
    // was, whatever the line did.
    if (!mayMiss) Fault("the get did not read the program, though the controller answered in time");
    if (!view.imported.empty() || view.binarySet != 0) Fault("a get that failed changed the document");
    return;
  }
  if (step.kind == Kind::kGetBinary) {
    // The cast holds because binary steps are drawn only for the TQx3x family, in the schedule and
    // in FinalChecks alike.
    const auto* tqx = static_cast<const sim::SimTQx3x*>(s.sim);
    if (view.binary != tqx->ProgramImage())
      Fault("the document got " + Shown(std::string(view.binary.begin(), view.binary.end())) +
            " where the controller holds " + Shown(std::string(tqx->ProgramImage().begin(), tqx->ProgramImage().end())));
    return;
  }
  // A listing takes every line that comes while it lasts: what a controller says unasked
  // meanwhile is no more to be told from the program on a real line.
  if (view.imported.size() != 1 || WithoutTalk(view.imported[0]) != Text(s.sim->Program()))
    Fault("the document got " + (view.imported.empty() ? std::string("nothing") : Shown(view.imported.back())) +
          " where the controller holds " + Shown(Text(s.sim->Program())));
}

void OperationScheduleRun::CheckCompare(const Step& step, const Started& started, bool mayMiss) {
  const Station& s = stations_[step.controller];
  const transfertest::RecordingView& view = started.view;
  if (step.kind == Kind::kCompareBinary) {
    const auto* tqx = static_cast<const sim::SimTQx3x*>(s.sim);
    const std::vector<std::uint8_t> held = tqx->ProgramImage();
    // Works out the one message the compare should end with. Sizes are compared first, so an image
    // cut short expects the size message, and only images of equal length can be a mismatch or
    // identical.
    std::string result = "Binary program mismatch!";
    if (held.size() != step.image.size()) {
      result = "Program sizes mismatch:\r\n Controller program size: " + std::to_string(held.size()) +
               "\r\nVelantro 32 program size " + std::to_string(step.image.size());
    } else if (held == step.image) {
      result = "TQN31 and Velantro 32 programs are identical";
    }
    // The search starts at this step's first message, or an earlier compare with the same outcome
    // would pass for this one.
    const bool compared = std::find(questions_.texts.begin() + static_cast<std::ptrdiff_t>(started.said),
                                    questions_.texts.end(), result) != questions_.texts.end();
    if (!compared && !mayMiss) Fault("the compare did not end with \"" + Shown(result) + "\"");
    return;
  }
  if (view.document.compared.empty()) {
    if (!mayMiss) Fault("the compare showed no result, though the controller answered in time");
    // A compare broken off can leave the controller with something other than its own program,
    // which is allowed only if QV told the user.
    CheckHolds(step, started.formerProgram, step.program);
    return;
  }
  const transfertest::RecordingDocument::Compared& c = view.document.compared.back();
  if (c.controllerProgram != Text(started.formerProgram) || c.documentProgram != Text(step.program))
    Fault("compared " + Shown(c.controllerProgram) + " with " + Shown(c.documentProgram));
  // The document's program goes into the controller during the compare, so a good end includes the
  // former program being back.
  if (s.sim->Program() != started.formerProgram)
    Fault("after the compare the controller holds " + Shown(Text(s.sim->Program())) + ", not its former program");
}

void OperationScheduleRun::CheckSendText(const Step& step, const Started& started, bool mayMiss) {
  const Station& s = stations_[step.controller];
  // This window event marks the good end; without it the controller may hold the old program, part
  // of the new one or all of it.
  if (!Saw(started, "sent question")) {
    if (!mayMiss) Fault("the send did not end well, though the controller answered in time");
    CheckHolds(step, started.formerProgram, step.program);
    return;
  }
  if (s.sim->Program() != step.program)
    Fault("the send ended well, but the controller holds " + Shown(Text(s.sim->Program())));
}

void OperationScheduleRun::CheckSendBinary(const Step& step, const Started& started, bool mayMiss) {
  const auto* tqx = static_cast<const sim::SimTQx3x*>(stations_[step.controller].sim);
  // Only the message tells that the send succeeded, so it is looked for among this step's texts.
  // Without it the controller's image is not compared.
  const bool sent = std::find(questions_.texts.begin() + static_cast<std::ptrdiff_t>(started.said),
                              questions_.texts.end(), "Program sent and saved in EEPROM") != questions_.texts.end();
  if (!sent) {
    if (!mayMiss) Fault("the binary send did not end well, though the controller answered in time");
    return;
  }
  if (tqx->ProgramImage() != step.image)
    Fault("the binary send ended well, but the controller holds " +
          Shown(std::string(tqx->ProgramImage().begin(), tqx->ProgramImage().end())));
}

void OperationScheduleRun::CheckHolds(const Step& step, const std::vector<std::string>& former,
                                      const std::vector<std::string>& document) {
  const std::vector<std::string>& held = stations_[step.controller].sim->Program();
  // An unchanged controller needs no message, even if the transfer failed.
  if (held == former) return;
  std::vector<ControllerHolds> told;
  // Goes through the whole run's texts and collects each statement about the controller's program
  // in order. The last one counts, as a later statement replaces an earlier one.
  for (const std::string& text : questions_.texts) {
    for (const ControllerHolds holds :
         {ControllerHolds::kPartOfDocumentProgram, ControllerHolds::kDocumentProgram, ControllerHolds::kPartOfFormerProgram}) {
      if (text == programtext::StoppedTransferText(holds) || text == programtext::FormerProgramOffer(holds))
        told.push_back(holds);
    }
  }
  if (told.empty()) {
    Fault("the controller holds " + Shown(Text(held)) + " and QV did not say so");
    return;
  }
  // A line lost or late with its answer leaves QV one line short of what went in.
  bool matches = false;
  // Part of a program means any prefix, the whole included; only the full document's program must
  // match exactly. With a document of MA=100 and WT=50, holding just MA=100 fits the part and not
  // the whole.
  switch (told.back()) {
    case ControllerHolds::kDocumentProgram: matches = held == document; break;
    case ControllerHolds::kPartOfDocumentProgram: matches = IsPrefix(held, document); break;
    case ControllerHolds::kPartOfFormerProgram: matches = IsPrefix(held, former); break;
    default: break;
  }
  if (!matches) Fault("QV said what the controller holds wrongly: it holds " + Shown(Text(held)));
}

void OperationScheduleRun::CheckParameters(const Step& step, const Started& started, bool mayMiss) {
  const Station& s = stations_[step.controller];
  const std::vector<std::string>& events = started.answer.events;
  // The event "done" marks a complete transfer. After any other end the values may be partly old
  // and partly new, so they are not compared.
  if (std::find(events.begin(), events.end(), "done") == events.end()) {
    if (!mayMiss) Fault("the set's transfer failed, though the controller answered in time");
    return;
  }
  // Every step has these values drawn. A refresh uses only their names, to pick what to compare
  // between the set and the controller.
  for (const auto& [name, value] : step.values) {
    const std::string held = s.sim->Store().Value(name);
    const std::string kept = s.set->Find(name)->GetText();
    if (step.kind == Kind::kSendParameters && !SameNumber(held, value)) {
      const bool listed = std::any_of(notSet_.rows.begin(), notSet_.rows.end(),
                                      [&](const IParameterWriteDialogs::Row& r) { return r.command.find(name) != std::string::npos; });
      // A value that did not arrive passes only if QV listed it as not set and the step had an
      // excuse; either one alone is still a fault.
      if (!listed || !mayMiss) Fault("sent " + name + "=" + value + ", but the controller holds " + held);
    }
    if (step.kind == Kind::kRefreshAll && !SameNumber(held, kept))
      Fault("read " + name + "=" + kept + " where the controller holds " + held);
  }
}

void OperationScheduleRun::CheckPoll(const Step& step, const Started& started) {
  const Station& s = stations_[step.controller];
  const std::set<std::string> sent = LinesSent();
  for (const RecordingPollList::Item& item : started.list->items) {
    // An item without an answer is never a fault, which is why no excuse is passed in: a poll can
    // be stopped before each command had its turn.
    if (item.value.empty()) continue;
    const std::string held = s.sim->Store().Value(item.command);
    // The list shows what came as given: another's whole line among them.
    if (SameNumber(item.value, held) || sent.count(linktest::WithoutChecksumNote(item.value)) > 0) continue;
    Fault("the poll list showed " + Shown(item.value) + " for " + item.command + " where the controller holds " + held);
  }
}

void OperationScheduleRun::CheckRead(const Step& step, const Started& started, bool mayMiss) {
  const Station& s = stations_[step.controller];
  if (step.kind == Kind::kRead) {
    const linktest::ScheduleRequester& r = *started.read;
    if (!r.Answered()) {
      if (!mayMiss) Fault("the read got no answer, though the controller answered in time");
      return;
    }
    const std::string line = linktest::WithoutChecksumNote(linktest::WithoutEnd(r.Answer()));
    const std::string held = s.sim->Store().Value(step.commands[0]);
    // For VM the line "VM=1230" passes the name test and "1230" is compared as a number. The test
    // also guards substr, which is reached only when the line is long enough.
    if (!StartsWith(line, step.commands[0] + "=") || !SameNumber(line.substr(step.commands[0].size() + 1), held))
      Fault("read " + Shown(line) + " where the controller holds " + held);
    return;
  }
  const auto [name, index] = NameAndIndex(step.commands[0]);
  const std::string got = s.set->Find(name)->GetTextAt(index);
  const std::string held = s.sim->Store().Value(name, index);
  // The value planted by Start is still there, so no answer came. Without an excuse it falls
  // through to the next line and is reported as a wrong value.
  if (SameNumber(got, "-4444") && mayMiss) return;
  if (!SameNumber(got, held)) Fault("read " + step.commands[0] + " as " + got + " where the controller holds " + held);
}

// Each message of the step must be explained by something: the lost line, a result checked
// elsewhere, or an excused failure. Whatever is left over is a fault.
void OperationScheduleRun::CheckMessages(const Step& step, std::size_t from, bool mayMiss) {
  const std::vector<std::string>& texts = questions_.texts;
  for (std::size_t i = from; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    if (linktest::SaysLineLost(text)) {
      if (schedule_.lineLostAt != stepIndex_) Fault("QV said " + Shown(text) + ", though the line stayed");
      continue;
    }
    if (step.kind == Kind::kCompareBinary && IsCompareResult(text)) continue;  // checked above
    if (step.kind == Kind::kSendBinary && text == "Program sent and saved in EEPROM") continue;
    const bool failure = std::any_of(std::begin(kFailures), std::end(kFailures), [&](const char* f) { return StartsWith(text, f); });
    // "Program transfer stopped!" is accepted from an excused send but not from an excused read,
    // which moves no program.
    if (failure && mayMiss && (IsProgramKind(step.kind) || !StartsWith(text, "Program"))) continue;
    Fault("QV said " + Shown(text));
  }
}

void OperationScheduleRun::CheckIdle() {
  const std::vector<std::string>& output = t_->h.frame.output;
  // The position stays between calls, so each output line is judged once, and the sent lines are
  // gathered only when there is something new.
  if (outputSeen_ >= output.size()) return;
  const std::set<std::string> sent = LinesSent();
  for (; outputSeen_ < output.size(); ++outputSeen_) {
    const std::string line = linktest::WithoutChecksumNote(linktest::WithoutEnd(output[outputSeen_]));
    // Output nobody asked for is fine as long as it is a complete line of some controller. A
    // fragment or two lines run together would not be found here.
    if (sent.count(line) == 0) Fault("unasked output showed " + Shown(output[outputSeen_]) + ", which no controller sent whole");
  }
}

// Checks that nothing the schedule did has lasting effects. Talk and lateness are switched off
// first, then answers already under way are waited out, and only then are the controllers healed
// and reset, so no leftover can reach the final reads.
void OperationScheduleRun::FinalChecks() {
  talk_->Set(false, t_->Now() - start_);
  for (Station& s : stations_) s.sim->SetLate(0);
  WaitOutLateAnswers();
  for (Station& s : stations_) {
    s.sim->Heal();
    // A download the line cut leaves the controller waiting for its bytes until it is reset.
    if (s.drawn->family == Family::kTQx3x) static_cast<sim::SimTQx3x*>(s.sim)->ResetByHand();
  }
  AwaitQuietLine();
  RunFor(20);
  LeaveProgramMode();
  // A plain read and a second transfer of each controller.
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const bool kdv = stations_[i].drawn->family == Family::kKdv2x;
    // The read shows that commands get through, and the transfer after it that QV and the
    // controller are both ready for a program again.
    for (const Kind kind : {Kind::kRead, kdv ? Kind::kGetListing : Kind::kGetBinary}) {
      Step step;
      step.kind = kind;
      step.controller = i;
      step.commands = {kdv ? "TDIR" : "VM"};
      Note("final " + std::string(OperationSchedule::KindName(kind)) + " to " + std::to_string(stations_[i].drawn->address));
      started_.push_back(std::make_unique<Started>());
      Started& started = *started_.back();
      const std::size_t said = questions_.texts.size();
      started.said = said;
      Start(step, started);
      // No line loss is passed in, and an operation that does not end is not checked further, but
      // the remaining ones still run.
      if (!Await(step, started, BoundMs(step), false)) {
        Fault("the final " + std::string(OperationSchedule::KindName(kind)) + " did not end");
        continue;
      }
      // With the disturbances gone there is no excuse left, so any missing result or failure
      // message is a fault.
      Check(step, started, false);
      CheckMessages(step, said, false);
    }
  }
  CheckIdle();
}

void OperationScheduleRun::LeaveProgramMode() {
  for (const Station& s : stations_) {
    if (!s.sim->InProgramMode()) continue;
    // Its program mode's end went with the line, which QV said stopped the send: the user
    // ends it, as in the terminal.
    Note("the controller at " + std::to_string(s.drawn->address) + " is left in program mode");
    linktest::ScheduleRequester r(AnswerReading::kAsGiven);
    // If the bus refuses the command, the controller is left as it is and the next one is tried.
    if (!t_->Bus()->SendCommand(static_cast<std::uint8_t>(s.drawn->address), "EXIT", &r)) continue;
    const std::uint64_t until = t_->Now() + kSettleBoundMs;
    while (t_->Now() < until && (r.Endings() == 0 || t_->Bus()->IsBusy())) Tick();
  }
}

// Gathered anew on each call, because the controllers go on sending between checks.
std::set<std::string> OperationScheduleRun::LinesSent() const { return linktest::LinesSent(schedule_, sims_); }

bool OperationScheduleRun::Saw(const Started& started, const std::string& event) const {
  // Looks only at events since the step's start, so an earlier step's "Program read" does not
  // count.
  return std::find(windows_.events.begin() + static_cast<std::ptrdiff_t>(started.windowEvents), windows_.events.end(),
                   event) != windows_.events.end();
}

void OperationScheduleRun::Fault(const std::string& what) {
  // A fault is recorded and the run goes on, so one schedule can report several. It goes into the
  // trace as well, where it stands among the events that led to it.
  const std::string where = stepIndex_ < schedule_.steps.size() ? "step " + std::to_string(stepIndex_) : "after the schedule";
  faults_.push_back(where + ": " + what);
  Note("  FAULT: " + what);
}

void OperationScheduleRun::Note(const std::string& text) { trace_ += text + "\n"; }

}  // namespace optest
