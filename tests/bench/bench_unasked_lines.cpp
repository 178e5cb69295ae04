// Unsolicited lines: a simulated KDV2x that talks unasked at the wire's rate, on a line paced
// at 9600 baud and at the fastest rate QV offers. QV runs its own loop with the status window
// showing every line and the online editor open; "PR" typed there must leave soon after
// Enter, and QV must not fall behind the wire. Printed per rate: the delay from Enter to the
// command on the line (the log's time of its Send), the backlog (lines said but not yet in
// the status window), and the CPU per line of QV's thread beside that of the bare bus in the
// same run: the bus, its port and its log on the same 1 ms tick, handing each line to an idle
// requester that counts it. Fails when a line is lost or out of order, a message comes up, or
// QV costs more than twice the bare bus a line.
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

// The unasked lines as they reach one place, in the order they came.
class LineCounter {
public:
  void Take(const std::string& text) {
    for (std::size_t at = text.find("P="); at != std::string::npos; at = text.find("P=", at + 2))
      numbers_.push_back(std::strtoull(text.c_str() + at + 2, nullptr, 10));
  }
  std::uint64_t Count() const { return numbers_.size(); }
  bool InOrder() const { return std::adjacent_find(numbers_.begin(), numbers_.end(), std::greater_equal<>()) == numbers_.end(); }
  const std::vector<std::uint64_t>& Numbers() const { return numbers_; }

private:
  std::vector<std::uint64_t> numbers_;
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
  Measured measured;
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

std::optional<QvRun> RunQv(int baud, double seconds) {
  bench::PacedFrame qv(baud);
  sim::SimKdv2x kdv("KDV20P", kAddress);
  qv.Attach(kdv);
  if (!qv.Connect(kAddress)) return std::nullopt;
  CMainFrame& frame = qv.Frame();
  if (baud != bench::PacedFrame::kBaud) {
    qv.Locked([&] { kdv.SetBaud(baud); });
    if (!frame.Bus()->ChangePortSettings(0, baud, 0, 1, 8)) return std::nullopt;
  }
  LineCounter shown;
  QObject::connect(&frame, &CMainFrame::controllerOutput, [&](const QString& text) { shown.Take(text.toStdString()); });
  frame.ToggleOnlineEditor();
  qv.RunFor(300);
  qv.Locked([&] { kdv.TalkUnasked(0); });
  const auto said = [&] {
    std::uint64_t n = 0;
    qv.Locked([&] { n = kdv.UnaskedSaid(); });
    return n;
  };
  qv.RunFor(1000);

  QvRun run;
  const std::uint64_t shownBefore = shown.Count();
  const double cpuBefore = bench::ThreadCpuSeconds();
  qv.RunFor(static_cast<int>(seconds * 1000));
  run.measured = {shown.Count() - shownBefore, bench::ThreadCpuSeconds() - cpuBefore};

  run.backlogAtEnter = said() - shown.Count();
  const long enterAt = NowOfDayMs();
  Type(frame.OnlineEditor()->Terminal(), "PR");
  const std::uint64_t sentBefore = frame.Bus()->Port()->BytesSent();
  qv.RunUntil([&] { return frame.Bus()->Port()->BytesSent() > sentBefore; }, 30000);
  qv.RunFor(500);
  if (const std::optional<long> sentAt = SentAtMs("PR\r")) run.enterToLineMs = static_cast<double>(*sentAt - enterAt);
  run.backlogAtEnd = said() - shown.Count();
  std::uint64_t saidInAll = 0;
  qv.Locked([&] {
    saidInAll = kdv.UnaskedSaid();
    kdv.TalkUnasked(-1);
  });
  qv.RunFor(500);
  LineCounter answered;
  answered.Take(frame.OnlineEditor()->Terminal()->toPlainText().toStdString());
  run.inOrder = shown.Count() > 0 && EveryLineArrived(shown, answered, saidInAll);
  run.quiet = qv.Messages().empty();
  return run;
}

// The bare bus's idle: counts the lines it gets.
class CountingIdle : public CRequester {
public:
  void OnReceiveProgress(unsigned) override {}
  void OnAnswer(const std::string& line, const std::string&) override { counter.Take(line); }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void OnError(int, const std::string&, const std::string&) override {}
  void OnWarning(int, const std::string&, const std::string&) override {}
  bool WantsPartAnswers() const override { return false; }
  LineCounter counter;
};

std::optional<Measured> RunBareBus(int baud, double seconds) {
  sim::SimKdv2x kdv("KDV20P", kAddress);
  bench::BareBus bare(baud);
  CountingIdle idle;
  if (!bare.Connect(kdv, kAddress, &idle)) return std::nullopt;
  if (baud != bench::PacedFrame::kBaud) {
    bare.Locked([&] { kdv.SetBaud(baud); });
    if (!bare.Bus().ChangePortSettings(0, baud, 0, 1, 8)) return std::nullopt;
  }
  bare.Locked([&] { kdv.TalkUnasked(0); });
  bare.TickFor(1.0);
  const std::uint64_t before = idle.counter.Count();
  const double cpuBefore = bench::ThreadCpuSeconds();
  bare.TickFor(seconds);
  return Measured{idle.counter.Count() - before, bench::ThreadCpuSeconds() - cpuBefore};
}

// One run of QV and one of the bare bus, side by side; false when either measured nothing.
bool ReportPair(int baud, double seconds, int pair, std::vector<double>& ratios, bool& held) {
  const std::optional<QvRun> qv = RunQv(baud, seconds);
  const std::optional<Measured> bare = RunBareBus(baud, seconds);
  if (!qv || !bare || qv->measured.lines == 0 || bare->lines == 0) {
    std::fprintf(stderr, "the simulated KDV2x was not found or nothing was measured\n");
    return false;
  }
  const double ratio = qv->measured.CpuPerLineUs() / bare->CpuPerLineUs();
  ratios.push_back(ratio);
  std::printf("  run %d: Enter to the command on the line %.0f ms (%.1f line times); backlog %llu lines at Enter, "
              "%llu after it\n",
              pair, qv->enterToLineMs, qv->enterToLineMs / LineMs(baud),
              static_cast<unsigned long long>(qv->backlogAtEnter), static_cast<unsigned long long>(qv->backlogAtEnd));
  std::printf("         CPU a line: QV %.1f us (%llu lines), bare bus %.1f us (%llu lines): %.2f\n",
              qv->measured.CpuPerLineUs(), static_cast<unsigned long long>(qv->measured.lines), bare->CpuPerLineUs(),
              static_cast<unsigned long long>(bare->lines), ratio);
  if (!qv->inOrder) std::fprintf(stderr, "a line was lost, or out of order in the status window\n");
  if (!qv->quiet) std::fprintf(stderr, "QV showed a message\n");
  held = held && qv->inOrder && qv->quiet;
  return true;
}

bool Report(int baud, double seconds) {
  std::printf("unsolicited lines at %d baud, %.1f ms a line, %.0f lines a second, %.0f s\n", baud, LineMs(baud),
              1000 / LineMs(baud), seconds);
  // A single run's ratio swings with where the machine puts its threads; three runs by turns,
  // and their median, do not.
  constexpr int kRuns = 3;
  std::vector<double> ratios;
  bool held = true;
  for (int run = 1; run <= kRuns; ++run)
    if (!ReportPair(baud, seconds / kRuns, run, ratios, held)) return false;
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  std::printf("  CPU a line, QV against the bare bus, the median of %d runs: %.2f, limit %.2f%s\n", kRuns, median,
              kLimitRatio, median <= kLimitRatio ? "" : "  TOO COSTLY");
  return held && median <= kLimitRatio;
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
