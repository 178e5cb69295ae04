#pragma once
// The line a schedule runs on, drawn from its seed: the baud and how the bytes stray, and
// the controllers on it with their line ends, sums, lateness, stalls and unasked talk.
// The link and the operation schedules draw it alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CController;
class CControllerBus;
class CRequester;

namespace sim {
class SimFamilyController;
}

namespace linktest {

using ScheduleRandom = std::mt19937_64;

int Between(ScheduleRandom& random, int low, int high);
bool OneIn(ScheduleRandom& random, int n);

template <typename T>
const T& AnyOf(ScheduleRandom& random, const std::vector<T>& items) {
  return items[static_cast<std::size_t>(Between(random, 0, static_cast<int>(items.size()) - 1))];
}

class ScheduledLine {
public:
  enum class Family { kKdv2x, kTQx3x };
  struct Controller {
    Family family = Family::kKdv2x;
    int address = 0;
    bool checksum = false;
    std::string lineEnd = "\r";
    std::uint64_t lateMs = 0;
    double unaskedPerSecond = 0;  // 0: none
    std::vector<std::pair<std::uint64_t, std::string>> says;  // unasked lines, ms after the start
    std::string stallOn;  // a command as received; empty for none
    std::uint64_t stallMs = 0;
    std::vector<std::string> program;  // a KDV2x's listing
    std::vector<std::uint8_t> image;   // a TQx3x's binary program
  };

  // The baud, the jitter and the poll's phase.
  void DrawTiming(ScheduleRandom& random);
  // One to three controllers; without talk none says anything unasked.
  void DrawControllers(ScheduleRandom& random, bool talk);
  // "9600 baud 7O1, jitter 0.1 of a byte, phase 0.5 ms".
  std::string TimingText() const;
  // A line for each controller.
  std::string ControllersText() const;
  // The controller talks unasked, at a rate or at moments.
  bool Talks(std::size_t controller) const;
  bool AnyTalks() const;
  // Where the line goes and where a controller restarts, a line each; empty for neither.
  std::string LossesText() const;

  std::uint64_t seed = 0;
  int baud = 9600;
  bool sevenOdd = false;  // 7O1, else 8N1
  double jitter = 0;
  double phaseMs = 0;
  std::vector<Controller> controllers;
  // The line goes so long into this step, and is back once the step has ended.
  std::optional<std::size_t> lineLostAt;
  std::uint64_t lineLostAfterMs = 0;
  // A controller restarts so long into this step, and hears nothing for restartMs.
  std::optional<std::size_t> restartAt;
  std::size_t restarting = 0;
  std::uint64_t restartAfterMs = 0;
  std::uint64_t restartMs = 0;
};

// Bytes as a trace shows them: line ends and other control codes spelt out.
std::string Shown(const std::string& text);

// A line the controllers say unasked, by its name.
bool IsUnasked(const std::string& line);
// A line without the CRs that end it.
std::string WithoutEnd(std::string line);
// A line whose sum did not hold is shown with a note after it.
std::string WithoutChecksumNote(const std::string& line);
// The same text, or the same number written another way.
bool SameNumber(const std::string& a, const std::string& b);

// The simulated controller as drawn, at the line's baud and format, keeping the lines it sends.
std::unique_ptr<sim::SimFamilyController> MakeSim(const ScheduledLine::Controller& c, const ScheduledLine& line);

// QV's driver for the controller as drawn, handing unasked lines to idle.
std::unique_ptr<CController> MakeDriver(const ScheduledLine::Controller& c, CControllerBus* bus, CRequester* idle);

// Every line the controllers sent, as the bus may hand it on: without its sum where it
// may carry one, and an upload's sum line without the block in front of it.
std::set<std::string> LinesSent(const ScheduledLine& line,
                                const std::vector<std::unique_ptr<sim::SimFamilyController>>& sims);

// The unasked talk's rate after each controller's share is scaled to the most the wire
// carries beside answers.
std::vector<double> UnaskedRates(const ScheduledLine& line, double wireMsPerLine);

// The message a lost line brings.
bool SaysLineLost(const std::string& text);

}  // namespace linktest
