/*
 * Draws a random serial line with its controllers, describes it as text, and builds the simulated
 * controllers and matching drivers from the drawn values. The random source is passed through each
 * draw in turn, so one starting state gives one line, and adding or reordering a draw changes what
 * follows it. The remaining helpers serve the checks: they normalise received text, compare
 * values, collect what the simulators sent and hold unasked talk to a share of the wire.
 */
#include "tests/link/ScheduledLine.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "link/CKdv2xController.h"
#include "link/CTQx3xController.h"
#include "link/LineText.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace linktest {

namespace {

using Family = ScheduledLine::Family;

// A named line no command of the schedules answers with, of random length: never bare,
// an error, or the sign that ends a listing.
std::string UnaskedText(ScheduleRandom& random) {
  // IsUnasked recognises these same names, so a name added here must be added there too.
  static const std::vector<std::string> names = {"P", "OUT", "QPOS", "QN", "DONE"};
  static const std::string chars = "0123456789ABCDFGHKMNRSTUVXZ.-";
  std::string text = AnyOf(random, names) + "=";
  const int length = Between(random, 1, OneIn(random, 4) ? 40 : 10);
  for (int i = 0; i < length; ++i) text += chars[static_cast<std::size_t>(Between(random, 0, static_cast<int>(chars.size()) - 1))];
  return text;
}

// Of twenty equal draws, twelve give no delay, five a short one and three a long one.
std::uint64_t LateMs(ScheduleRandom& random) {
  const int kind = Between(random, 1, 20);
  if (kind <= 12) return 0;
  if (kind <= 17) return static_cast<std::uint64_t>(Between(random, 1, 60));
  return static_cast<std::uint64_t>(Between(random, 150, 260));  // about the deadline
}

std::vector<int> Addresses(ScheduleRandom& random, int count) {
  std::vector<int> addresses;
  // Zero can come from this line alone, as the loop below draws from 1 to 255 and rejects repeats.
  // The count must be at least 1, or a drawn zero would exceed it.
  if (OneIn(random, 3)) addresses.push_back(0);
  while (static_cast<int>(addresses.size()) < count) {
    const int a = Between(random, 1, 255);
    if (std::find(addresses.begin(), addresses.end(), a) == addresses.end()) addresses.push_back(a);
  }
  // Without the shuffle, a drawn zero would always belong to the first controller.
  std::shuffle(addresses.begin(), addresses.end(), random);
  return addresses;
}

ScheduledLine::Controller DrawController(ScheduleRandom& random, int address, bool talk) {
  ScheduledLine::Controller c;
  c.family = OneIn(random, 2) ? Family::kKdv2x : Family::kTQx3x;
  c.address = address;
  c.checksum = OneIn(random, 2);
  c.lineEnd = AnyOf(random, std::vector<std::string>{"\r", "\r\n", "\n\r"});
  c.lateMs = LateMs(random);
  if (OneIn(random, 3)) c.unaskedPerSecond = Between(random, 5, 40);
  const int says = Between(random, 0, 6);
  for (int i = 0; i < says; ++i)
    c.says.emplace_back(static_cast<std::uint64_t>(Between(random, 0, 1500)), UnaskedText(random));
  // Pairs sort by time first and by text where two times are equal.
  std::sort(c.says.begin(), c.says.end());
  // Talk is drawn first and then discarded, so the same random state gives the same program and
  // image whether or not the controllers talk.
  if (!talk) {
    c.unaskedPerSecond = 0;
    c.says.clear();
  }
  const int lines = Between(random, 1, 5);
  for (int i = 0; i < lines; ++i) c.program.push_back("VM=" + std::to_string(Between(random, 1, 999) * 10));
  const int bytes = Between(random, 4, 64);
  // Capital letters alone keep line ends and the lower-case "chs=" out of the image, and LinesSent
  // searches for that mark to find where an upload's block stops.
  for (int i = 0; i < bytes; ++i) c.image.push_back(static_cast<std::uint8_t>(Between(random, 'A', 'Z')));
  return c;
}

}  // namespace

// Both ends are included, and low must not exceed high.
int Between(ScheduleRandom& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

bool OneIn(ScheduleRandom& random, int n) { return Between(random, 1, n) == 1; }

void ScheduledLine::DrawTiming(ScheduleRandom& random) {
  baud = AnyOf(random, std::vector<int>{9600, 19200, 38400});
  jitter = std::uniform_real_distribution<double>(0.0, 0.3)(random);
  phaseMs = std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

// All addresses are drawn together, before any controller, so that no two controllers share one.
// Controllers are appended: a second call would add to the first's and could repeat an address.
void ScheduledLine::DrawControllers(ScheduleRandom& random, bool talk) {
  const int count = Between(random, 1, 3);
  for (const int address : Addresses(random, count)) controllers.push_back(DrawController(random, address, talk));
}

bool ScheduledLine::Talks(std::size_t controller) const {
  const Controller& c = controllers[controller];
  return c.unaskedPerSecond > 0 || !c.says.empty();
}

bool ScheduledLine::AnyTalks() const {
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    if (Talks(i)) return true;
  }
  return false;
}

// The stream rounds jitter and phase to six significant digits, so this text describes a run but
// cannot reproduce it exactly.
std::string ScheduledLine::TimingText() const {
  std::ostringstream out;
  out << baud << (sevenOdd ? " baud 7O1" : " baud") << ", jitter " << jitter << " of a byte, phase " << phaseMs << " ms";
  return out.str();
}

std::string ScheduledLine::ControllersText() const {
  std::ostringstream out;
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    const Controller& c = controllers[i];
    out << "  controller " << i << ": " << (c.family == Family::kKdv2x ? "KDV20P" : "TQN31") << " at "
        << c.address << (c.checksum ? ", summed" : "") << ", ends " << Shown(c.lineEnd) << ", late " << c.lateMs
        << " ms";
    if (c.unaskedPerSecond > 0) out << ", " << c.unaskedPerSecond << " unasked lines/s";
    if (!c.stallOn.empty()) out << ", stalls " << c.stallMs << " ms on " << c.stallOn;
    for (const auto& [at, text] : c.says) out << ", says " << text << " at " << at;
    out << "\n";
  }
  return out.str();
}

std::string ScheduledLine::LossesText() const {
  std::ostringstream out;
  if (lineLostAt) out << "  the line goes " << lineLostAfterMs << " ms into step " << *lineLostAt << "\n";
  if (restartAt)
    out << "  controller " << restarting << " restarts " << restartAfterMs << " ms into step " << *restartAt
        << ", deaf for " << restartMs << " ms\n";
  return out.str();
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) {
      out += "\\x" + std::to_string(static_cast<unsigned char>(ch));
    } else {
      out += ch;
    }
  }
  return out;
}

// The name must open the line and include its equals sign: "OUT=5" counts, "XOUT=5" and "OUT" do
// not.
bool IsUnasked(const std::string& line) {
  for (const char* name : {"P=", "OUT=", "QPOS=", "QN=", "DONE="}) {
    if (line.rfind(name, 0) == 0) return true;
  }
  return false;
}

// Strips every trailing carriage return, however many there are, and leaves those inside the line.
std::string WithoutEnd(std::string line) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string WithoutChecksumNote(const std::string& line) {
  const std::size_t note = line.find(" (QV32: Checksum Error '");
  return note == std::string::npos ? line : line.substr(0, note);
}

// Equal text passes even when it is no number. Otherwise both must parse to their last character:
// "7.5" matches "7.50", but not "7.5A". The empty checks matter because strtod stops at once on
// empty text and returns 0, which would make it equal to "0".
bool SameNumber(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA);
  const double y = std::strtod(b.c_str(), &endB);
  return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && x == y;
}

// Family, address and checksum mode must agree with what MakeDriver is given, so both are built
// from the same drawn controller. The family-specific setup comes first, while the concrete type
// is still at hand; the rest goes through the base class.
std::unique_ptr<sim::SimFamilyController> MakeSim(const ScheduledLine::Controller& c, const ScheduledLine& line) {
  std::unique_ptr<sim::SimFamilyController> s;
  if (c.family == Family::kKdv2x) {
    auto kdv = std::make_unique<sim::SimKdv2x>("KDV20P", c.address);
    kdv->SetProgram(c.program);
    kdv->Store().Set("PPAR", 22, "7.5");
    s = std::move(kdv);
  } else {
    auto tqx = std::make_unique<sim::SimTQx3x>("TQN31", c.address);
    tqx->SetProgramImage(c.image);
    s = std::move(tqx);
  }
  s->SetFormat(line.sevenOdd ? sim::LineFormat::k7O1 : sim::LineFormat::k8N1);
  s->SetBaud(line.baud);
  s->SetChecksumMode(c.checksum);
  s->SetLineEnd(c.lineEnd);
  s->SetLate(c.lateMs);
  if (!c.stallOn.empty()) s->StallFrom(c.stallOn, c.stallMs);
  s->Store().Set("R", 12, "-41");
  s->KeepLinesSent();
  return s;
}

// The drawn addresses run from 0 to 255, so the cast to one byte loses nothing.
std::unique_ptr<CController> MakeDriver(const ScheduledLine::Controller& c, CControllerBus* bus, CRequester* idle) {
  const auto address = static_cast<std::uint8_t>(c.address);
  if (c.family == Family::kKdv2x) return std::make_unique<CKdv2xController>(address, c.checksum, bus, idle, "KDV20P");
  return std::make_unique<CTQx3xController>(address, c.checksum, bus, idle, "TQN31");
}

// Simulator i must have been made from controller i, because the checksum setting is looked up by
// position. Being a set, the result tells whether a line was sent, not how often.
std::set<std::string> LinesSent(const ScheduledLine& line,
                                const std::vector<std::unique_ptr<sim::SimFamilyController>>& sims) {
  std::set<std::string> lines;
  for (std::size_t i = 0; i < sims.size(); ++i) {
    for (const std::string& sent : sims[i]->LinesSent()) {
      // An upload's block comes in front of its sum line.
      const std::size_t sum = sent.find("chs=");
      const std::string shown = sum == std::string::npos ? sent : sent.substr(sum);
      lines.insert(shown);
      // Too short to end in two checksum digits, so it stays in the set only as sent.
      if (shown.size() < 2) continue;
      // An unsummed controller's line may end in two digits that happen to be its sum; a
      // summed controller's command takes them as one.
      const std::string body = shown.substr(0, shown.size() - 2);
      // A summed controller's "OUT=5C3" is thus listed both whole and as "OUT=5", and a requester
      // may have been given either form.
      if (line.controllers[i].checksum || linetext::ChecksumDigits(body) == shown.substr(body.size())) lines.insert(body);
    }
  }
  return lines;
}

std::vector<double> UnaskedRates(const ScheduledLine& line, double wireMsPerLine) {
  constexpr double kMostUnaskedShare = 0.5;  // of the wire's time
  // Talk that fills the wire holds every answer back without bound, as no real line is run.
  double load = 0;
  for (const ScheduledLine::Controller& c : line.controllers) load += c.unaskedPerSecond * wireMsPerLine / 1000.0;
  const double scale = load > kMostUnaskedShare ? kMostUnaskedShare / load : 1.0;
  std::vector<double> rates;
  for (const ScheduledLine::Controller& c : line.controllers) rates.push_back(c.unaskedPerSecond * scale);
  return rates;
}

// The opening words alone are not enough, as other messages might begin the same way; the loss
// must be stated too.
bool SaysLineLost(const std::string& text) {
  return text.rfind("The serial line ", 0) == 0 && text.find(" was lost.") != std::string::npos;
}

}  // namespace linktest
