#include "tests/document/OperationSchedule.h"

#include <algorithm>

#include <sstream>

namespace optest {

namespace {

using linktest::AnyOf;
using linktest::Between;
using linktest::OneIn;
using Random = linktest::ScheduleRandom;
using Family = OperationSchedule::Family;
using Kind = OperationSchedule::Kind;
using Step = OperationSchedule::Step;

// Values the store keeps whole, as the family's list limits them.
const std::vector<std::string>& Named(Family family) {
  static const std::vector<std::string> kdv = {"TDIR", "VFACTOR", "VM", "AC"};
  static const std::vector<std::string> tqx = {"VM", "AC", "VS"};
  return family == Family::kKdv2x ? kdv : tqx;
}

std::string Element(Random& random, Family family) {
  if (family == Family::kTQx3x) return "R" + std::to_string(Between(random, 0, 255));
  return OneIn(random, 2) ? "PPAR" + std::to_string(Between(random, 0, 29)) : "R" + std::to_string(Between(random, 0, 499));
}

std::vector<std::string> Program(Random& random) {
  std::vector<std::string> lines;
  const int count = Between(random, 0, 5);
  for (int i = 0; i < count; ++i) {
    switch (Between(random, 1, 3)) {
      case 1: lines.push_back("MA=" + std::to_string(Between(random, -999, 999) * 10)); break;
      case 2: lines.push_back("WT=" + std::to_string(Between(random, 1, 500))); break;
      default: lines.push_back("VM=" + std::to_string(Between(random, 1, 999) * 10)); break;
    }
  }
  return lines;
}

// The controller's own, or one that differs from it in a byte or in its length.
std::vector<std::uint8_t> Image(Random& random, const std::vector<std::uint8_t>& controllers) {
  std::vector<std::uint8_t> image = controllers;
  switch (Between(random, 1, 4)) {
    case 1: image[static_cast<std::size_t>(Between(random, 0, static_cast<int>(image.size()) - 1))] ^= 0x20; break;
    case 2: image.resize(static_cast<std::size_t>(Between(random, 1, static_cast<int>(image.size())))); break;
    default: break;
  }
  return image;
}

// A listing takes any line, and each line re-arms its wait: a late or stalling
// controller's listing amid talk is not to be told from the talk on a real line.
bool ListingHeard(const OperationSchedule& s, const OperationSchedule::Controller& c) {
  return c.lateMs < 50 || !s.AnyTalks();
}

Step DrawStep(Random& random, const OperationSchedule& s, std::size_t at) {
  const OperationSchedule::Controller& c = s.controllers[at];
  Step step;
  step.controller = at;
  step.pauseMs = static_cast<std::uint64_t>(OneIn(random, 3) ? 0 : Between(random, 0, 25));
  const bool kdv = c.family == Family::kKdv2x;
  const int pick = Between(random, 1, 14);
  if (pick <= 3) {
    step.kind = kdv ? Kind::kGetListing : Kind::kGetBinary;
  } else if (pick <= 5) {
    step.kind = kdv ? Kind::kCompareListing : Kind::kCompareBinary;
  } else if (pick == 6) {
    step.kind = kdv ? Kind::kSendText : Kind::kGetBinary;
  } else if (pick == 7) {
    step.kind = Kind::kRefreshAll;
  } else if (pick == 8) {
    step.kind = Kind::kSendParameters;
  } else if (pick <= 10) {
    step.kind = Kind::kPoll;
  } else if (pick == 11) {
    step.kind = Kind::kHalt;
  } else if (pick == 12) {
    step.kind = Kind::kElementRead;
  } else {
    step.kind = Kind::kRead;
  }
  if ((step.kind == Kind::kGetListing || step.kind == Kind::kCompareListing || step.kind == Kind::kSendText) &&
      !ListingHeard(s, c))
    step.kind = Kind::kRead;
  // Talk amid the listing is listed with it, as on a real line; a compare would put it back
  // into the controller as its former program.
  if (step.kind == Kind::kCompareListing && s.AnyTalks()) step.kind = Kind::kGetListing;
  // A controller takes a program with its own stopped, silent; and a line said amid a
  // program line's prompt is not to be told from the prompt on a real line.
  step.quiet = step.kind == Kind::kGetBinary || step.kind == Kind::kCompareBinary || step.kind == Kind::kSendText ||
               step.kind == Kind::kCompareListing;
  step.program = Program(random);
  step.image = Image(random, c.image);
  const int polled = Between(random, 1, 3);
  for (int i = 0; i < polled; ++i) step.commands.push_back(AnyOf(random, Named(c.family)));
  if (step.kind == Kind::kElementRead) step.commands = {Element(random, c.family)};
  step.runMs = static_cast<std::uint64_t>(Between(random, 100, 1200));
  step.values = {{"VM", std::to_string(Between(random, 1, 9999) * 10)}, {"AC", std::to_string(Between(random, 1, 9999) * 100)}};
  return step;
}

}  // namespace

OperationSchedule OperationSchedule::Draw(std::uint64_t seed, bool binarySends, bool sevenBitLines, bool restarts) {
  Random random(seed);
  OperationSchedule s;
  s.seed = seed;
  s.DrawTiming(random);
  s.DrawControllers(random, true);
  const int count = static_cast<int>(s.controllers.size());
  const int steps = Between(random, 3, 8);
  while (static_cast<int>(s.steps.size()) < steps)
    s.steps.push_back(DrawStep(random, s, static_cast<std::size_t>(Between(random, 0, count - 1))));
  // A binary send ends in a reset, after which the controller and the line are at the
  // family's rate and format: only a lone controller at that rate goes on being heard. Its
  // re-scan waits 200 ms for each probe's answer, which a controller later than that misses
  // (as the scan would have missed it in the first place).
  const Controller& first = s.controllers[0];
  const bool foundByScans = first.lateMs < 150;
  if (count == 1 && first.family == Family::kTQx3x && s.baud == 9600 && OneIn(random, 2) && binarySends && foundByScans) {
    Step& last = s.steps.back();
    last.kind = Kind::kSendBinary;
    last.quiet = true;
  }
  // A stall starts at one of the controller's own commands, which every operation sends.
  if (OneIn(random, 4)) {
    Controller& c = s.controllers[static_cast<std::size_t>(Between(random, 0, count - 1))];
    const bool heard = ListingHeard(s, c);
    c.stallOn = c.family == Family::kKdv2x ? (heard ? "PROGSTAT" : "VE") : "RX31";
    c.stallMs = static_cast<std::uint64_t>(Between(random, 100, 400));
  }
  Random losses(seed ^ 0x6c696e65u);
  if (OneIn(losses, 5)) {
    s.lineLostAt = static_cast<std::size_t>(Between(losses, 0, static_cast<int>(s.steps.size()) - 1));
    s.lineLostAfterMs = static_cast<std::uint64_t>(Between(losses, 0, 400));
  }
  // A binary transfer on a 7O1 line (a TQx3x's last get is one) first takes the controller to
  // 8N1, and its re-scan finds only a lone controller that answers within the scan's wait.
  Random formats(seed ^ 0x374f31u);
  const bool binary = std::any_of(s.controllers.begin(), s.controllers.end(),
                                  [](const Controller& c) { return c.family == Family::kTQx3x; });
  s.sevenOdd = sevenBitLines && OneIn(formats, 4) && (!binary || (count == 1 && first.lateMs < 150));
  Random boots(seed ^ 0x626f6f74u);
  if (restarts && OneIn(boots, 6)) {
    const auto at = static_cast<std::size_t>(Between(boots, 0, static_cast<int>(s.steps.size()) - 1));
    // A listing takes any line, and each line re-arms its wait: amid talk, a listing its
    // controller never heard goes on as long as the talk does. A binary send whose download
    // command went unheard leaves its bytes at the front of the controller's next line,
    // which nothing on the line can tell from the command.
    const Kind kind = s.steps[at].kind;
    const bool listing = kind == Kind::kGetListing || kind == Kind::kCompareListing || kind == Kind::kSendText;
    if ((!listing || !s.AnyTalks()) && kind != Kind::kSendBinary) s.restartAt = at;
    s.restarting = static_cast<std::size_t>(Between(boots, 0, count - 1));
    s.restartAfterMs = static_cast<std::uint64_t>(Between(boots, 0, 150));
    s.restartMs = static_cast<std::uint64_t>(Between(boots, 50, 800));
  }
  return s;
}

const char* OperationSchedule::KindName(Kind kind) {
  switch (kind) {
    case Kind::kGetListing: return "get listing";
    case Kind::kCompareListing: return "compare listing";
    case Kind::kSendText: return "send text";
    case Kind::kGetBinary: return "get binary";
    case Kind::kCompareBinary: return "compare binary";
    case Kind::kSendBinary: return "send binary";
    case Kind::kRefreshAll: return "refresh all";
    case Kind::kSendParameters: return "send parameters";
    case Kind::kPoll: return "poll";
    case Kind::kHalt: return "halt";
    case Kind::kRead: return "read";
    case Kind::kElementRead: return "element read";
  }
  return "?";
}

std::string OperationSchedule::Describe() const {
  std::ostringstream out;
  out << "operation schedule " << seed << ": " << TimingText() << "\n" << ControllersText();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    out << "  step " << i << ": after " << s.pauseMs << " ms, " << KindName(s.kind) << " to controller "
        << s.controller;
    switch (s.kind) {
      case Kind::kCompareListing:
      case Kind::kSendText:
        for (const std::string& line : s.program) out << " " << line;
        break;
      case Kind::kCompareBinary:
      case Kind::kSendBinary: out << " " << s.image.size() << " bytes"; break;
      case Kind::kPoll: out << " for " << s.runMs << " ms:"; [[fallthrough]];
      case Kind::kRead:
      case Kind::kElementRead:
        for (const std::string& command : s.commands) out << " " << command;
        break;
      case Kind::kSendParameters:
        for (const auto& [name, value] : s.values) out << " " << name << "=" << value;
        break;
      default: break;
    }
    out << "\n";
  }
  out << LossesText();
  return out.str();
}

}  // namespace optest
