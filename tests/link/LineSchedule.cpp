#include "tests/link/LineSchedule.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace linktest {

namespace {

using Random = ScheduleRandom;

// A read and a write the parameter store keeps, as the family's list limits them.
struct Parameter {
  std::string name;
  int step;
  int low;
  int high;
};

const std::vector<Parameter>& Parameters(LineSchedule::Family family) {
  static const std::vector<Parameter> kdv = {
      {"TDIR", 1, 0, 2}, {"VFACTOR", 1, 1, 256}, {"VM", 10, 0, 100000}, {"AC", 100, 0, 1000000}};
  static const std::vector<Parameter> tqx = {{"VM", 10, 0, 100000}, {"AC", 100, 0, 1000000}, {"VS", 1, 0, 1000}};
  return family == LineSchedule::Family::kKdv2x ? kdv : tqx;
}

// Registers read and written element by element: name, last index and their values.
struct Register {
  std::string name;
  int last;
  Parameter values;
};

const std::vector<Register>& Registers(LineSchedule::Family family) {
  static const std::vector<Register> kdv = {
      {"PPAR", 29, {"", 1, -50, 50}}, {"R", 499, {"", 1, -50, 50}}, {"XA", 63, {"", 100, 0, 1000000}}};
  static const std::vector<Register> tqx = {{"R", 255, {"", 1, -50, 50}}};
  return family == LineSchedule::Family::kKdv2x ? kdv : tqx;
}

std::string Value(Random& random, const Parameter& p) {
  return std::to_string(Between(random, p.low / p.step, p.high / p.step) * p.step);
}

std::string Element(Random& random, const Register& r) { return r.name + std::to_string(Between(random, 0, r.last)); }

std::string Element(Random& random, LineSchedule::Family family) { return Element(random, AnyOf(random, Registers(family))); }

std::string ElementWrite(Random& random, LineSchedule::Family family) {
  const Register& r = AnyOf(random, Registers(family));
  return Element(random, r) + "=" + Value(random, r.values);
}

void AddSteps(Random& random, LineSchedule& s, std::size_t at, const LineSchedule::Drawing& drawing) {
  using Kind = LineSchedule::Kind;
  const LineSchedule::Controller& c = s.controllers[at];
  const auto pause = [&] { return static_cast<std::uint64_t>(OneIn(random, 3) ? 0 : Between(random, 0, 25)); };
  const auto add = [&](Kind kind, std::string command, bool stored = false, int count = 0) {
    s.steps.push_back(LineSchedule::Step{kind, at, std::move(command), pause(), stored, count});
  };
  const Parameter& p = AnyOf(random, Parameters(c.family));
  switch (Between(random, 1, 12)) {
    case 1:
    case 2: add(Kind::kRead, p.name); break;
    case 3:
    case 4: add(Kind::kElementRead, Element(random, c.family)); break;
    case 5: add(Kind::kWrite, p.name + "=" + Value(random, p), true); break;
    case 6: add(Kind::kWrite, ElementWrite(random, c.family), true); break;
    case 7: add(Kind::kTerminal, p.name); break;
    case 8: add(Kind::kTerminal, OneIn(random, 2) ? Element(random, c.family) : p.name + "=" + Value(random, p), true); break;
    case 9: add(Kind::kHalt, "H"); break;
    default: {
      if (c.family == LineSchedule::Family::kKdv2x) {
        const bool listing = drawing.lateListingsAmidTalk || c.lateMs < 50 || !s.AnyTalks();
        add(listing ? Kind::kListing : Kind::kRead, listing ? "LIST" : p.name);
        break;
      }
      if (!drawing.uploadsBehindLineFeeds && c.lineEnd != "\r") {
        add(Kind::kRead, p.name);
        break;
      }
      const int count = Between(random, 1, static_cast<int>(c.image.size()));
      add(Kind::kWrite, "RX31=32800");
      s.steps.back().quiet = true;
      add(Kind::kWrite, "RX32=" + std::to_string(count));
      add(Kind::kUpload, "MR1=4", false, count);
      for (std::size_t i = s.steps.size() - 2; i < s.steps.size(); ++i) {
        s.steps[i].pauseMs = 0;
        s.steps[i].quiet = true;
      }
      break;
    }
  }
}

// A lone controller may switch the line's baud or format amid the rest: the line is one
// controller's to switch. Its re-scan waits 200 ms for each probe's answer, which a
// controller later than that misses (as the scan would have missed it in the first place).
// Talk at a rate fits the wire at the baud it was drawn for, so it keeps its baud. Drawn
// last, from a stream of its own, so that a seed draws the rest as before.
void DrawSwitch(std::uint64_t seed, LineSchedule& s) {
  using Kind = LineSchedule::Kind;
  Random switches(seed ^ 0x42415544u);
  if (!OneIn(switches, 3) || s.controllers.size() != 1 || s.controllers[0].lateMs >= 150) return;
  auto at = static_cast<std::size_t>(Between(switches, 0, static_cast<int>(s.steps.size())));
  // Not between an upload's count and its block.
  while (at < s.steps.size() && s.steps[at].quiet && s.steps[at].command.rfind("RX31", 0) != 0) ++at;
  const bool tqx = s.controllers[0].family == LineSchedule::Family::kTQx3x;
  std::string command;
  if (tqx && s.baud == 9600 && OneIn(switches, 2)) {
    command = "##";
  } else {
    const int sameBaud = s.baud == 9600 ? 2 : s.baud == 19200 ? 3 : 4;
    const int baudCode = s.controllers[0].unaskedPerSecond > 0 ? sameBaud : Between(switches, 2, 4);
    // Another format, or the same at another baud.
    const bool otherFormat = baudCode == sameBaud || OneIn(switches, 2);
    command = "BAUD=" + std::to_string(baudCode + (s.sevenOdd == otherFormat ? 4 : 0));
  }
  LineSchedule::Step step{Kind::kSwitch, 0, command, static_cast<std::uint64_t>(Between(switches, 0, 25))};
  step.quiet = true;
  s.steps.insert(s.steps.begin() + static_cast<std::ptrdiff_t>(at), step);
  if (s.lineLostAt && *s.lineLostAt >= at) ++*s.lineLostAt;
  if (s.restartAt && *s.restartAt >= at) ++*s.restartAt;
}

}  // namespace

LineSchedule LineSchedule::Draw(std::uint64_t seed, const Drawing& drawing) {
  Random random(seed);
  LineSchedule s;
  s.seed = seed;
  s.DrawTiming(random);
  const bool fromStart = OneIn(random, 4);
  s.talkFromStart = drawing.talkBeforeFirstWrite && fromStart;
  s.readsBehindLateAnswers = drawing.readsBehindLateAnswers;
  s.DrawControllers(random, drawing.linesComingAtWrites);
  const int count = static_cast<int>(s.controllers.size());
  const int steps = Between(random, 4, 14);
  while (static_cast<int>(s.steps.size()) < steps)
    AddSteps(random, s, static_cast<std::size_t>(Between(random, 0, count - 1)), drawing);
  // A stall starts at one of the controller's own commands.
  if (OneIn(random, 4)) {
    const Step& step = AnyOf(random, s.steps);
    Controller& c = s.controllers[step.controller];
    const auto ms = static_cast<std::uint64_t>(Between(random, 100, 400));
    if (drawing.lateListingsAmidTalk || step.kind != Kind::kListing || !s.AnyTalks()) {
      c.stallOn = step.command;
      c.stallMs = ms;
    }
  }
  // From a stream of its own, so that a seed draws the rest as it did before lines were lost.
  Random losses(seed ^ 0x6c696e65u);
  if (drawing.lostLines && OneIn(losses, 5)) {
    auto at = static_cast<std::size_t>(Between(losses, 0, static_cast<int>(s.steps.size()) - 1));
    // Amid an upload's setting up the upload would read from elsewhere: the line goes amid it.
    while (s.steps[at].quiet && s.steps[at].kind != Kind::kUpload) ++at;
    s.lineLostAt = at;
    s.lineLostAfterMs = static_cast<std::uint64_t>(Between(losses, 0, 60));
  }
  Random formats(seed ^ 0x374f31u);
  s.sevenOdd = drawing.sevenBitLines && OneIn(formats, 4);
  Random restarts(seed ^ 0x626f6f74u);
  if (drawing.restarts && OneIn(restarts, 6)) {
    auto at = static_cast<std::size_t>(Between(restarts, 0, static_cast<int>(s.steps.size()) - 1));
    // A controller that missed an upload's count sends another block than the one asked for.
    while (s.steps[at].quiet && s.steps[at].kind != Kind::kUpload) ++at;
    s.listingsAwaitRestarts = !drawing.lateListingsAmidTalk && s.AnyTalks();
    const bool amidListing = s.steps[at].kind == Kind::kListing;
    s.restartAt = s.listingsAwaitRestarts && amidListing ? std::nullopt : std::optional<std::size_t>(at);
    s.restarting = static_cast<std::size_t>(Between(restarts, 0, count - 1));
    s.restartAfterMs = static_cast<std::uint64_t>(Between(restarts, 0, 40));
    s.restartMs = static_cast<std::uint64_t>(Between(restarts, 50, 800));
  }
  if (drawing.switches) DrawSwitch(seed, s);
  return s;
}

const char* LineSchedule::KindName(Kind kind) {
  switch (kind) {
    case Kind::kRead: return "read";
    case Kind::kElementRead: return "element read";
    case Kind::kWrite: return "write";
    case Kind::kTerminal: return "terminal";
    case Kind::kHalt: return "halt";
    case Kind::kUpload: return "upload";
    case Kind::kListing: return "listing";
    case Kind::kSwitch: return "switch";
  }
  return "?";
}

std::string LineSchedule::Describe() const {
  std::ostringstream out;
  out << "schedule " << seed << ": " << TimingText() << (talkFromStart ? ", talk from the start" : "") << "\n"
      << ControllersText();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    out << "  step " << i << ": after " << s.pauseMs << " ms, " << KindName(s.kind) << " " << s.command
        << " to controller " << s.controller << "\n";
  }
  out << LossesText();
  return out.str();
}

}  // namespace linktest
