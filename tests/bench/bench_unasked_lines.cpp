// Unsolicited lines: a simulated KDV2x that talks unasked at the wire's rate, on a line paced
// at 9600 baud and at the fastest rate QV offers. QV runs its own loop with the status window
// showing every line and the online editor open; "PR" typed there must leave soon after
// Enter, and QV must not fall behind the wire. Printed per rate: the delay from Enter to the
// command on the line (the log's time of its Send), the backlog (lines said but not yet in
// the status window), and the CPU per line of QV's thread beside that of the bare bus: the
// bus, its port and its log on the same 1 ms tick, handing each line to an idle requester
// that counts it. The two take turns in short rounds, each with a controller of its own that
// talks only in its rounds, so that both see the same machine. Fails when a line is lost or
// out of order, a message comes up, or QV costs more than twice the bare bus a line.
//
//   bench_unasked_lines [seconds (5)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QString>

#include "app/CMainFrame.h"
#include "app/COnlineEditor.h"
#include "app/CTermEdit.h"
#include "link/CCommLog.h"
#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "link/CSerialPort.h"
#include "platform/IClock.h"
#include "tests/bench/BareBus.h"
#include "tests/bench/BenchKit.h"
#include "tests/bench/PacedFrame.h"
#include "tests/sim/SimKdv2x.h"

namespace {

constexpr int kAddress = 0;
constexpr double kLimitRatio = 2.0;
constexpr int kFastestBaud = 38400;
constexpr int kLineBytes = 10;  // "P=000123" and its CR

double LineMs(int baud) { return kLineBytes * 10 * 1000.0 / baud; }

// The unasked lines as they reach one place, in the order they came. What comes is kept as it
// stands and read only when asked, so that the rounds do not count the counting.
class LineCounter {
public:
  void Keep(QString text) { keptTexts_.push_back(std::move(text)); }
  void Keep(std::string line) { keptLines_.push_back(std::move(line)); }
  void Take(const std::string& text) { Read(text); }
  std::uint64_t Count() const { return Numbers().size(); }
  bool InOrder() const { return std::adjacent_find(Numbers().begin(), Numbers().end(), std::greater_equal<>()) == Numbers().end(); }
  const std::vector<std::uint64_t>& Numbers() const {
    for (const QString& text : keptTexts_) Read(text.toStdString());
    for (const std::string& line : keptLines_) Read(line);
    keptTexts_.clear();
    keptLines_.clear();
    return numbers_;
  }

private:
  void Read(const std::string& text) const {
    for (std::size_t at = text.find("P="); at != std::string::npos; at = text.find("P=", at + 2))
      numbers_.push_back(std::strtoull(text.c_str() + at + 2, nullptr, 10));
  }

  mutable std::vector<QString> keptTexts_;
  mutable std::vector<std::string> keptLines_;
  mutable std::vector<std::uint64_t> numbers_;
};

// Every line said reached the status window, in order, but for one the terminal
// may have taken as the typed command's answer.
bool EveryLineArrived(const LineCounter& shown, const LineCounter& answered, std::uint64_t said) {
  if (!shown.InOrder() || answered.Count() > 1) return false;
  std::vector<std::uint64_t> all = shown.Numbers();
  all.insert(all.end(), answered.Numbers().begin(), answered.Numbers().end());
  std::sort(all.begin(), all.end());
  for (std::uint64_t i = 0; i < all.size(); ++i)
    if (all[i] != i + 1) return false;
  return all.size() == said;
}

struct Measured {
  std::uint64_t lines = 0;
  double cpu = 0;
  double CpuPerLineUs() const { return lines > 0 ? 1e6 * cpu / static_cast<double>(lines) : 0; }
};

// Milliseconds of the day of a log line's time stamp ("hh:mm:ss.mmm "); none when it has none.
std::optional<long> StampMs(const std::string& line) {
  int h, m, s, ms;
  if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d ", &h, &m, &s, &ms) != 4) return std::nullopt;
  return ((h * 60L + m) * 60L + s) * 1000L + ms;
}

long NowOfDayMs() {
  const platform::LocalTime t = platform::Clock().Now();
  return ((t.hour * 60L + t.minute) * 60L + t.second) * 1000L + t.millisecond;
}

// When the log says the command went out, in milliseconds of the day.
std::optional<long> SentAtMs(const std::string& command) {
  std::ifstream log(CCommLog::Path());
  const std::string wanted = "Send: '" + CCommLog::Escape(command) + "'";
  std::optional<long> at;
  for (std::string line; std::getline(log, line);)
    if (line.find(wanted) != std::string::npos) at = StampMs(line);
  return at;
}

struct QvRun {
  double enterToLineMs = -1;
  std::uint64_t backlogAtEnter = 0;
  std::uint64_t backlogAtEnd = 0;
  bool inOrder = false;
  bool quiet = false;
};

void Type(QWidget* into, const std::string& text) {
  for (const char c : text) {
    const auto key = static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
    QCoreApplication::postEvent(into, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c))));
    QCoreApplication::postEvent(into, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c))));
  }
  QCoreApplication::postEvent(into, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
}

constexpr double kRoundSeconds = 0.5;
constexpr int kLeadInMs = 100;
constexpr int kDrainMs = 1000;

// QV's frame with a controller of its own, talking in QV's rounds only.
class QvSide {
public:
  explicit QvSide(int baud) : qv_(baud), baud_(baud) { qv_.Attach(kdv_); }

  bool Connect() {
    if (!qv_.Connect(kAddress)) return false;
    CMainFrame& frame = qv_.Frame();
    if (baud_ != bench::PacedFrame::kBaud) {
      qv_.Locked([&] { kdv_.SetBaud(baud_); });
      if (!frame.Bus()->ChangePortSettings(0, baud_, 0, 1, 8)) return false;
    }
    QObject::connect(&frame, &CMainFrame::controllerOutput, [this](const QString& text) { shown_.Keep(text); });
    frame.ToggleOnlineEditor();
    qv_.RunFor(300);
    qv_.Locked([&] {
      kdv_.TalkUnasked(0);
      kdv_.PauseUnasked();
    });
    return true;
  }

  // The controller talks through a lead-in and the measured seconds, and QV takes all it said.
  Measured Round(double seconds) {
    qv_.Locked([&] { kdv_.ResumeUnasked(0); });
    qv_.RunFor(kLeadInMs);
    const std::uint64_t before = shown_.Count();
    const double cpuBefore = bench::ThreadCpuSeconds();
    qv_.RunFor(static_cast<int>(seconds * 1000));
    const double cpu = bench::ThreadCpuSeconds() - cpuBefore;
    const Measured measured{shown_.Count() - before, cpu};
    qv_.Locked([&] { kdv_.PauseUnasked(); });
    qv_.RunUntil([&] { return shown_.Count() >= kdv_.UnaskedSaid(); }, kDrainMs);
    return measured;
  }

  // "PR" typed in the online editor while the controller talks.
  QvRun TypeAmidTalk() {
    CMainFrame& frame = qv_.Frame();
    qv_.Locked([&] { kdv_.ResumeUnasked(0); });
    qv_.RunFor(1000);
    QvRun run;
    run.backlogAtEnter = Said() - shown_.Count();
    const long enterAt = NowOfDayMs();
    Type(frame.OnlineEditor()->Terminal(), "PR");
    const std::uint64_t sentBefore = frame.Bus()->Port()->BytesSent();
    qv_.RunUntil([&] { return frame.Bus()->Port()->BytesSent() > sentBefore; }, 30000);
    qv_.RunFor(500);
    if (const std::optional<long> sentAt = SentAtMs("PR\r")) run.enterToLineMs = static_cast<double>(*sentAt - enterAt);
    run.backlogAtEnd = Said() - shown_.Count();
    qv_.Locked([&] { kdv_.PauseUnasked(); });
    qv_.RunFor(500);
    LineCounter answered;
    answered.Take(frame.OnlineEditor()->Terminal()->toPlainText().toStdString());
    run.inOrder = shown_.Count() > 0 && EveryLineArrived(shown_, answered, Said());
    run.quiet = qv_.Messages().empty();
    return run;
  }

private:
  std::uint64_t Said() {
    std::uint64_t n = 0;
    qv_.Locked([&] { n = kdv_.UnaskedSaid(); });
    return n;
  }

  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  bench::PacedFrame qv_;
  int baud_;
  LineCounter shown_;
};

// The bare bus's idle: counts the lines it gets.
class CountingIdle : public CRequester {
public:
  void OnReceiveProgress(unsigned) override {}
  void OnAnswer(const std::string& line, const std::string&) override { counter.Keep(line); }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void OnError(int, const std::string&, const std::string&) override {}
  void OnWarning(int, const std::string&, const std::string&) override {}
  bool WantsPartAnswers() const override { return false; }
  LineCounter counter;
};

// The bare bus with a controller of its own, talking in the bus's rounds only.
class BareSide {
public:
  explicit BareSide(int baud) : bare_(baud), baud_(baud) {}

  bool Connect() {
    if (!bare_.Connect(kdv_, kAddress, &idle_)) return false;
    if (baud_ != bench::PacedFrame::kBaud) {
      bare_.Locked([&] { kdv_.SetBaud(baud_); });
      if (!bare_.Bus().ChangePortSettings(0, baud_, 0, 1, 8)) return false;
    }
    bare_.Locked([&] {
      kdv_.TalkUnasked(0);
      kdv_.PauseUnasked();
    });
    return true;
  }

  Measured Round(double seconds) {
    bare_.Locked([&] { kdv_.ResumeUnasked(0); });
    bare_.TickFor(kLeadInMs / 1000.0);
    const std::uint64_t before = idle_.counter.Count();
    const double cpuBefore = bench::ThreadCpuSeconds();
    bare_.TickFor(seconds);
    const double cpu = bench::ThreadCpuSeconds() - cpuBefore;
    const Measured measured{idle_.counter.Count() - before, cpu};
    std::uint64_t said = 0;
    bare_.Locked([&] {
      kdv_.PauseUnasked();
      said = kdv_.UnaskedSaid();
    });
    for (int ms = 0; ms < kDrainMs && idle_.counter.Count() < said; ++ms) bench::BareBus::Tick(bare_.Bus());
    return measured;
  }

private:
  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  bench::BareBus bare_;
  int baud_;
  CountingIdle idle_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Report(int baud, double seconds) {
  std::printf("unsolicited lines at %d baud, %.1f ms a line, %.0f lines a second, %.1f s each\n", baud, LineMs(baud),
              1000 / LineMs(baud), seconds);
  // Each side points COM1 at its own line as it is made: QV's port is open before the bare bus's line exists.
  QvSide qv(baud);
  const bool qvFound = qv.Connect();
  BareSide bare(baud);
  if (!qvFound || !bare.Connect()) {
    std::fprintf(stderr, "the simulated KDV2x was not found\n");
    return false;
  }
  const int rounds = std::max(2, static_cast<int>(seconds / kRoundSeconds + 0.5));
  Measured qvAll, bareAll;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    const Measured q = qv.Round(kRoundSeconds);
    const Measured b = bare.Round(kRoundSeconds);
    if (q.lines == 0 || b.lines == 0) {
      std::fprintf(stderr, "a round measured no line\n");
      return false;
    }
    qvAll = {qvAll.lines + q.lines, qvAll.cpu + q.cpu};
    bareAll = {bareAll.lines + b.lines, bareAll.cpu + b.cpu};
    ratios.push_back(q.CpuPerLineUs() / b.CpuPerLineUs());
  }
  const QvRun typed = qv.TypeAmidTalk();
  std::printf("  Enter to the command on the line %.0f ms (%.1f line times); backlog %llu lines at Enter, %llu after it\n",
              typed.enterToLineMs, typed.enterToLineMs / LineMs(baud),
              static_cast<unsigned long long>(typed.backlogAtEnter), static_cast<unsigned long long>(typed.backlogAtEnd));
  std::printf("  CPU a line over %d rounds by turns: QV %.1f us (%llu lines), bare bus %.1f us (%llu lines): %.2f\n",
              rounds, qvAll.CpuPerLineUs(), static_cast<unsigned long long>(qvAll.lines), bareAll.CpuPerLineUs(),
              static_cast<unsigned long long>(bareAll.lines), qvAll.CpuPerLineUs() / bareAll.CpuPerLineUs());
  const double median = Median(ratios);
  std::printf("  rounds from %.2f to %.2f; their median %.2f, limit %.2f%s\n", *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), median, kLimitRatio,
              median <= kLimitRatio ? "" : "  TOO COSTLY");
  if (!typed.inOrder) std::fprintf(stderr, "a line was lost, or out of order in the status window\n");
  if (!typed.quiet) std::fprintf(stderr, "QV showed a message\n");
  return typed.inOrder && typed.quiet && median <= kLimitRatio;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  bool held = true;
  for (const int baud : {bench::PacedFrame::kBaud, kFastestBaud}) held = Report(baud, seconds) && held;
  return held ? 0 : 1;
}
