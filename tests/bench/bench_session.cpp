// A working session as a user has it, on the real clock: the status window open, a poll list
// of five values polling, the KDV2xx sheet's main page live and the profile window open, all
// on one simulated KDV2x that puts its bytes out one by one from a thread of its own; on a
// line paced at 9600 baud, then unpaced. Prints the commands answered and QV's CPU (its
// thread's) per command and as a share of a core, beside the bare bus in the same run: bus,
// port and log on the same 1 ms tick, sending the commands QV sent, in the order QV sent
// them, each as soon as the one before is answered. The two take turns in rounds of 0.5 s,
// so that a busy moment of the machine falls on both alike. Fails when a command goes
// unanswered, a message comes up, or QV costs more than three times the bare bus a command.
//
//   bench_session [seconds a case (10)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "app/CDlgPollList.h"
#include "app/CStatusDlg.h"
#include "link/CCommLog.h"
#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/bench/BareBus.h"
#include "tests/bench/BenchKit.h"
#include "tests/bench/PacedFrame.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"
#include "tuning/windows/KDV20TuningPages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kAddress = 0;
constexpr int kProfileCommand = 16392;
constexpr double kLimitRatio = 3.0;
constexpr double kRoundSeconds = 0.5;
const char* const kPolled[] = {"AP", "MO", "VM", "AC", "PE"};

struct Measured {
  std::size_t commands = 0;
  std::vector<std::string> late;  // the commands that went unanswered
  double seconds = 0;
  double cpu = 0;
  double CpuPerCommandUs() const { return commands > 0 ? 1e6 * cpu / static_cast<double>(commands) : 0; }
  double Share() const { return seconds > 0 ? cpu / seconds : 0; }
  void Add(const Measured& round) {
    commands += round.commands;
    late.insert(late.end(), round.late.begin(), round.late.end());
    seconds += round.seconds;
    cpu += round.cpu;
  }
};

// The commands the log says went late, each the last one sent before its time-out.
std::vector<std::string> LateCommands() {
  std::ifstream file(CCommLog::Path(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> late;
  for (std::size_t at = log.find("Port Free says: Timeout"); at != std::string::npos;
       at = log.find("Port Free says: Timeout", at + 1)) {
    const std::size_t sent = log.rfind("Send: '", at);
    late.push_back(sent == std::string::npos ? "?" : log.substr(sent + 7, log.find('\'', sent + 7) - sent - 7));
  }
  return late;
}

class Session {
public:
  explicit Session(int baud) : qv_(baud) { qv_.Attach(kdv_); }

  bool Open() {
    SetKDV20TuningPageMaker(CreateKDV20TuningPage);
    if (!qv_.Connect(kAddress)) return false;
    qv_.UseWindowMakers(&sheets_, &profiles_);
    CMainFrame& frame = qv_.Frame();
    frame.ToggleStatusWindow();
    frame.ToggleParameterSheet(kAddress, 0);
    if (!qv_.RunUntil([&] { return Sheet() && Sheet()->isVisible() && Sheet()->Page(0)->IsPolling(); }, 60000))
      return false;
    frame.Command(kProfileCommand)->trigger();
    if (!qv_.RunUntil([&] { return Profile() && Profile()->isVisible(); }, 30000)) return false;
    frame.TogglePollList();
    CDlgPollList* list = frame.PollList();
    if (!list) return false;
    for (const char* command : kPolled) list->AddCommand(command);
    list->PollButton()->click();
    qv_.RunFor(1000);
    return frame.StatusWindow()->isVisible() && list->PollButton()->isChecked();
  }

  Measured Measure(double seconds) {
    const std::size_t heardBefore = Heard().size();
    const std::size_t lateBefore = LateCommands().size();
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = Clock::now();
    qv_.RunFor(static_cast<int>(seconds * 1000));
    Measured m;
    m.cpu = bench::ThreadCpuSeconds() - cpu;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::vector<std::string> heard = Heard();
    sent_.assign(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end());
    m.commands = sent_.size();
    const std::vector<std::string> late = LateCommands();
    m.late.assign(late.begin() + static_cast<std::ptrdiff_t>(lateBefore), late.end());
    return m;
  }

  // What QV wrote while measured, in its order.
  const std::vector<std::string>& Sent() const { return sent_; }
  const std::vector<std::string>& Messages() const { return qv_.Messages(); }

private:
  CKDV20Dlg* Sheet() { return qv_.Frame().findChild<CKDV20Dlg*>(); }
  static CScanDlg* Profile() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* scan = qobject_cast<CScanDlg*>(w)) return scan;
    return nullptr;
  }
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    qv_.Locked([&] { heard = kdv_.Commands(); });
    return heard;
  }

  bench::PacedFrame qv_;
  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  CSetupSheetFactory sheets_;
  CProfileWindowMaker profiles_;
  std::vector<std::string> sent_;
};

// Sends the commands round and round, the next as soon as the last is answered.
class Replayer : public CRequester {
public:
  Replayer(CControllerBus& bus, const std::vector<std::string>& commands) : bus_(bus), commands_(commands) {}
  void Start() { Next(); }
  void OnReceiveProgress(unsigned) override {}
  void OnAnswer(const std::string&, const std::string&) override {
    ++answered;
    Next();
  }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override {
    late.push_back(command);
    Next();
  }
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void OnError(int, const std::string&, const std::string&) override { Next(); }
  void OnWarning(int, const std::string&, const std::string&) override { Next(); }
  bool WantsPartAnswers() const override { return false; }

  std::size_t answered = 0;
  std::vector<std::string> late;

private:
  void Next() {
    const std::string& command = commands_[next_++ % commands_.size()];
    bus_.SendCommand(kAddress, command, this);
  }

  CControllerBus& bus_;
  const std::vector<std::string>& commands_;
  std::size_t next_ = 0;
};

// The bare bus beside the session, sending what QV has sent so far, round and round.
class BareSide {
public:
  BareSide(int baud, const std::vector<std::string>& commands) : bare_(baud), commands_(commands) {}
  ~BareSide() {
    if (replayer_) bare_.Bus().ForgetMachine(replayer_.get());
  }

  bool Connect() {
    if (!bare_.Connect(kdv_, kAddress, &idle_)) return false;
    replayer_ = std::make_unique<Replayer>(bare_.Bus(), commands_);
    return true;
  }
  // The first turn starts the replay; between turns the bus stands, its command outstanding.
  Measured Turn(double seconds) {
    if (!started_) replayer_->Start();
    started_ = true;
    const std::size_t answeredBefore = replayer_->answered;
    const std::size_t lateBefore = replayer_->late.size();
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = Clock::now();
    bare_.TickFor(seconds);
    Measured m;
    m.cpu = bench::ThreadCpuSeconds() - cpu;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.commands = replayer_->answered - answeredBefore;
    m.late.assign(replayer_->late.begin() + static_cast<std::ptrdiff_t>(lateBefore), replayer_->late.end());
    return m;
  }

private:
  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  bench::BareBus bare_;
  linktest::RecordingRequester idle_;
  const std::vector<std::string>& commands_;
  std::unique_ptr<Replayer> replayer_;
  bool started_ = false;
};

void Print(const char* legend, const Measured& m) {
  std::printf("  %-10s %6zu commands in %.1f s, %5.0f a second, %7.1f us CPU a command, %5.2f %% of a core",
              legend, m.commands, m.seconds, m.seconds > 0 ? static_cast<double>(m.commands) / m.seconds : 0.0,
              m.CpuPerCommandUs(), 100 * m.Share());
  if (!m.late.empty()) std::printf(", %zu UNANSWERED (%s first)", m.late.size(), m.late.front().c_str());
  std::printf("\n");
}

bool Report(int baud, double seconds) {
  std::printf("session, line %s, %.0f s\n", baud > 0 ? ("paced at " + std::to_string(baud) + " baud").c_str() : "unpaced",
              seconds);
  auto session = std::make_unique<Session>(baud);
  if (!session->Open()) {
    std::fprintf(stderr, "the simulated KDV2x was not found or a window of the session did not open\n");
    return false;
  }
  // From here on both sides write the bare bus's scratch log.
  std::vector<std::string> sent;
  auto bare = std::make_unique<BareSide>(baud, sent);
  if (!bare->Connect()) {
    std::fprintf(stderr, "the bare bus found no controller\n");
    return false;
  }
  const int rounds = std::max(1, static_cast<int>(seconds / kRoundSeconds + 0.5));
  Measured qv, bareBus;
  for (int round = 0; round < rounds; ++round) {
    qv.Add(session->Measure(seconds / rounds));
    sent.insert(sent.end(), session->Sent().begin(), session->Sent().end());
    if (sent.empty()) break;
    bareBus.Add(bare->Turn(seconds / rounds));
  }
  const bool quiet = session->Messages().empty();
  for (const std::string& m : session->Messages()) std::fprintf(stderr, "message: %s\n", m.c_str());
  // The session first: QV's last lines go to the log that is still there.
  session.reset();
  bare.reset();
  if (sent.empty()) {
    std::fprintf(stderr, "QV sent no command\n");
    return false;
  }
  if (bareBus.commands == 0) {
    std::fprintf(stderr, "the bare bus measured nothing\n");
    return false;
  }
  Print("QV", qv);
  Print("bare bus", bareBus);
  const double ratio = qv.CpuPerCommandUs() / bareBus.CpuPerCommandUs();
  std::printf("  QV / bare bus a command: %.2f, limit %.2f%s\n", ratio, kLimitRatio,
              ratio <= kLimitRatio ? "" : "  TOO COSTLY");
  return quiet && qv.late.empty() && bareBus.late.empty() && ratio <= kLimitRatio;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  bool held = true;
  for (const int baud : {bench::PacedFrame::kBaud, 0}) held = Report(baud, seconds) && held;
  return held ? 0 : 1;
}
