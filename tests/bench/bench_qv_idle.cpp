// QV's CPU use while idle, offscreen, as a share of one core: with no port at all, and with one
// simulated controller (qvsim, another process) connected but idle after the scan; and the
// time from start to the main window shown.
//
//   bench_qv_idle [qvsim [seconds]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CRegistry.h"
#include "link/CControllerBus.h"
#include "platform/Files.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PointPorts(const std::string& com1) {
  ::setenv("QV_COM1", com1.c_str(), 1);
  for (int n = 2; n <= 8; ++n)
    ::setenv(("QV_COM" + std::to_string(n)).c_str(), ("/nonexistent/ttyS" + std::to_string(n - 1)).c_str(), 1);
}

void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The frame idles for seconds once its scan has ended; returns the share of one core.
double IdleShare(double seconds) {
  CMainFrame frame(platform::ProgramFolder() + "/", false);
  frame.show();
  for (int waited = 0; frame.Bus()->IsScanning() && waited < 20000; waited += 50) RunEvents(50);
  if (frame.Bus()->IsScanning()) return -1;
  RunEvents(200);
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds();
  RunEvents(static_cast<int>(seconds * 1000));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds() - cpu) / wall;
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
  PointPorts("/nonexistent/ttyS0");
  double shownMs = 0;
  {
    CMainFrame frame(platform::ProgramFolder() + "/", false);
    frame.showMaximized();
    QApplication::processEvents();
    shownMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
  }
  std::printf("start to main window shown: %.0f ms (no port)\n", shownMs);

  const double noPort = IdleShare(seconds);
  std::printf("idle, no port: %.2f %% of one core over %.0f s\n", 100 * noPort, seconds);

  Controller controller(qvsim);
  if (controller.Path().empty()) {
    std::fprintf(stderr, "no simulated controller\n");
    return 1;
  }
  PointPorts(controller.Path());
  const double connected = IdleShare(seconds);
  if (connected < 0) {
    std::fprintf(stderr, "the scan did not end\n");
    return 1;
  }
  std::printf("idle, one simulated controller: %.2f %% of one core over %.0f s\n", 100 * connected, seconds);
  return 0;
}
