// QV's CPU while idle, offscreen, as a share of one core: with no port at all, and after the
// line it had found a controller on went away (the far end of its pseudo-terminal closed, as
// a USB adapter pulled out). Fails when the lost line costs more than twice the no-port
// figure plus a small floor, or when nothing was measured (no controller found, or the
// line never went).
//
//   bench_lost_line [seconds]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CRegistry.h"
#include "link/CControllerBus.h"
#include "platform/Files.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimLine.h"
#include "tests/bench/BenchKit.h"

namespace {

// A share of one core below which the two figures count as the same.
constexpr double kFloor = 0.01;

void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool ScanEnded(const CMainFrame& frame) {
  for (int waited = 0; frame.Bus()->IsScanning() && waited < 20000; waited += 20) RunEvents(20);
  return !frame.Bus()->IsScanning();
}

struct Share {
  double cpu = 0;   // seconds of CPU
  double wall = 0;  // seconds
  double Of() const { return wall > 0 ? cpu / wall : 0; }
};

Share Measure(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = bench::CpuSeconds();
  RunEvents(static_cast<int>(seconds * 1000));
  return {bench::CpuSeconds() - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

Share NoPort(double seconds) {
  bench::PointPorts("/nonexistent/ttyS0");
  CMainFrame frame(std::string(QV_BUILD_PROGRAM_DIR) + "/", false);
  frame.show();
  if (!ScanEnded(frame)) return {};
  RunEvents(200);
  return Measure(seconds);
}

// The controller answers from this process while the scan runs, then its line closes.
Share LostLine(double seconds, std::string& failure) {
  auto line = std::make_unique<sim::SimLine>();
  sim::SimKdv2x kdv("KDV20P", 0);
  line->Attach(kdv);
  const std::string path = line->SlavePath();
  bench::PointPorts(path);
  QTimer service;
  service.setTimerType(Qt::PreciseTimer);
  QObject::connect(&service, &QTimer::timeout, [&] { line->Service(); });
  service.start(1);

  CMainFrame frame(std::string(QV_BUILD_PROGRAM_DIR) + "/", false);
  frame.show();
  if (!ScanEnded(frame) || !frame.Bus()->HasController()) {
    failure = "the scan found no controller on " + path;
    return {};
  }
  service.stop();
  line.reset();
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    failure = path + " is still there: the line never went";
    return {};
  }
  // The loss is noticed and the commands still outstanding run out.
  RunEvents(1000);
  return Measure(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  char scratch[] = "/tmp/qv_bench_XXXXXX";
  if (!::mkdtemp(scratch)) return 1;
  ::setenv("QV_LOG", (std::string(scratch) + "/qv.log").c_str(), 1);
  QApplication app(argc, argv);
  CRegistry::SetStoreFolder(scratch);
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);

  const Share noPort = NoPort(seconds);
  std::string failure;
  const Share lost = LostLine(seconds, failure);
  if (!failure.empty()) {
    std::fprintf(stderr, "bench_lost_line: %s\n", failure.c_str());
    return 1;
  }
  if (noPort.wall < seconds / 2 || lost.wall < seconds / 2) {
    std::fprintf(stderr, "bench_lost_line: nothing measured\n");
    return 1;
  }
  std::printf("idle CPU over %.0f s, %% of one core:  no port %.2f %%   lost line %.2f %%\n", seconds,
              100 * noPort.Of(), 100 * lost.Of());
  const double bound = 2 * noPort.Of() + kFloor;
  if (lost.Of() > bound) {
    std::fprintf(stderr, "bench_lost_line: the lost line costs %.2f %%, above %.2f %%\n", 100 * lost.Of(),
                 100 * bound);
    return 1;
  }
  return 0;
}
