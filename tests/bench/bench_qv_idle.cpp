// QV's CPU use while idle, offscreen, as a share of one core: with no port at all, and with one
// simulated controller (qvsim, another process) connected but idle after the scan; and the
// time from start to the main window shown. QV runs from the program folder the build makes,
// command lists and all. Beside each share, in the same run, a bare event loop whose 1 ms
// timer is set again at each tick, as the main window's pump would be if it never rested.
// Fails when the no-port case does not end its scan at once with its one message, when the
// scan does not find the simulated KDV2x or its command list, or on any other message.
//
//   bench_qv_idle [qvsim [seconds]]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CRegistry.h"
#include "link/CControllerBus.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tests/bench/BenchKit.h"

namespace {

const std::string kProgramFolder = QV_BUILD_PROGRAM_DIR;

void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Every message QV shows, answered with OK.
class Messages : public platform::IQuestions {
public:
  Messages() { platform::SetQuestions(this); }
  ~Messages() override { platform::SetQuestions(nullptr); }
  platform::Answer Ask(const std::string& text, const std::string&, platform::Buttons, platform::Icon) override {
    texts.push_back(text);
    return platform::Answer::Ok;
  }
  std::vector<std::string> texts;
};

// The share of one core that work takes while events run for seconds.
double ShareWhile(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = bench::CpuSeconds();
  RunEvents(static_cast<int>(seconds * 1000));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (bench::CpuSeconds() - cpu) / wall;
}

double BareTimerShare(double seconds) {
  QTimer tick;
  tick.setSingleShot(true);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&tick] { tick.start(); });
  tick.start();
  return ShareWhile(seconds);
}

// Whether the scan's outcome is the case's: no port, or the KDV2x at address 0 with its command list.
bool FoundWhatIsThere(CMainFrame& frame, bool controller, const Messages& messages) {
  CControllerBus* bus = frame.Bus();
  if (!controller) {
    return messages.texts.size() == 1 && messages.texts.front().rfind("No COM-ports available!!!", 0) == 0;
  }
  return messages.texts.empty() && bus->GetFamily(0) == "KDV2xx" && bus->CopyCommandList(0) != nullptr;
}

// The frame idles for seconds once its scan has ended; the share of one core, nothing when
// the scan did not end or did not find what is on the line.
std::optional<double> IdleShare(double seconds, bool controller) {
  Messages messages;
  CMainFrame frame(kProgramFolder + "/", false);
  frame.show();
  for (int waited = 0; frame.Bus()->IsScanning() && waited < 20000; waited += 50) RunEvents(50);
  if (frame.Bus()->IsScanning()) {
    std::fprintf(stderr, "the scan did not end\n");
    return std::nullopt;
  }
  RunEvents(200);
  if (!FoundWhatIsThere(frame, controller, messages)) {
    std::fprintf(stderr, "the scan did not find what is on the line; messages:\n");
    for (const std::string& t : messages.texts) std::fprintf(stderr, "  %s\n", t.c_str());
    return std::nullopt;
  }
  const double share = ShareWhile(seconds);
  if (messages.texts.size() != (controller ? 0u : 1u)) return std::nullopt;
  return share;
}

// qvsim in its own process; it ends when its input closes with this object.
class Controller {
public:
  explicit Controller(const char* qvsim) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(qvsim, qvsim, "KDV20P:0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    FILE* reply = ::fdopen(out[0], "r");
    char line[512] = {};
    if (reply && std::fgets(line, sizeof line, reply)) path_ = std::string(line, std::strcspn(line, "\n"));
    if (reply) std::fclose(reply);
  }
  ~Controller() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Path() const { return path_; }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string path_;
};

void PrintShare(const char* legend, double qv, double bare, double seconds) {
  std::printf("idle, %s: %.2f %% of one core over %.0f s; a bare 1 ms timer loop %.2f %%\n", legend, 100 * qv,
              seconds, 100 * bare);
}

}  // namespace

int main(int argc, char** argv) {
  const char* qvsim = argc > 1 ? argv[1] : QV_SIM;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  char scratch[] = "/tmp/qv_bench_XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  ::setenv("QV_LOG", (std::string(scratch) + "/qv.log").c_str(), 1);

  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  CRegistry::SetStoreFolder(scratch);
  platform::SetProgramFolder(kProgramFolder);
  bench::PointPorts("/nonexistent/ttyS0");
  double shownMs = 0;
  {
    Messages messages;
    CMainFrame frame(kProgramFolder + "/", false);
    frame.showMaximized();
    QApplication::processEvents();
    shownMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
  }
  std::printf("start to main window shown: %.0f ms (no port)\n", shownMs);

  const double bare = BareTimerShare(seconds);
  const std::optional<double> noPort = IdleShare(seconds, false);
  if (!noPort) return 1;
  PrintShare("no port", *noPort, bare, seconds);

  Controller controller(qvsim);
  if (controller.Path().empty()) {
    std::fprintf(stderr, "no simulated controller\n");
    return 1;
  }
  bench::PointPorts(controller.Path());
  const std::optional<double> connected = IdleShare(seconds, true);
  if (!connected) return 1;
  PrintShare("one simulated KDV2x found by the scan", *connected, bare, seconds);
  return 0;
}
