// Time per paint of the profile window's plot with a full capture of 2,000
// samples (velocity and torque, the torque as stairs, plus the third value
// the capture carries), and of a re-plot after a scale box changed: the
// plot worked out again from the block, then painted.
//
//   bench_profile_plot [rounds]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "app/COnlineEdit.h"
#include "app/CRegistry.h"
#include "tuning/CDoubleGraph.h"
#include "tuning/CProfileFile.h"
#include "tuning/CScanDlg.h"

namespace {

ProfileBlock FullCapture() {
  ProfileBlock b;
  b.m_nSampleCount = ProfileBlock::kEntries;
  b.m_nChannelMask = ProfileBlock::kVelocity | ProfileBlock::kTorque;
  b.m_fSampleTime = 0.5f;
  b.m_nVfactor = 256;
  b.m_nPr = 1000;
  for (int i = 0; i < ProfileBlock::kEntries; ++i) {
    const auto at = static_cast<std::size_t>(i);
    b.m_anGraph1[at] = static_cast<int>(3000 * std::sin(i / 300.0));
    b.m_anGraph2[at] = static_cast<int>(900 * std::cos(i / 40.0));
    b.m_anExtra[at] = i % 17;
    b.m_afTime[at] = 0.5f * static_cast<float>(i);
  }
  return b;
}

double MsPer(int rounds, const std::function<void()>& step) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < rounds; ++i) step();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6 / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  QTemporaryDir settings;
  CRegistry::SetStoreFolder(settings.path());
  // Without a main frame the window reads its last profile from the current folder.
  QDir::setCurrent(settings.path());
  QDir().mkdir(QStringLiteral("KDV20"));
  CProfileFile::Write("KDV20/LastProfile", FullCapture());

  CScanDlg window;
  window.resize(900, 500);
  CDoubleGraph* graph = window.Graph();
  graph->resize(600, 300);
  QImage image(graph->size(), QImage::Format_RGB32);

  const double paint = MsPer(rounds, [&] { graph->render(&image); });
  auto* maxTime = window.findChild<COnlineEdit*>(QStringLiteral("id1178"));
  int flip = 0;
  const double replot = MsPer(rounds, [&] {
    maxTime->setText((++flip % 2) ? QStringLiteral("900") : QStringLiteral("1000"));
    graph->render(&image);
  });
  std::printf("plot 600x300, %d samples, two curves: paint %.3f ms, re-plot after a scale box %.3f ms (%d rounds)\n",
              graph->Count(), paint, replot, rounds);
  CRegistry::SetStoreFolder("");
  return 0;
}
