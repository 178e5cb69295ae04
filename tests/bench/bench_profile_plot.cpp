// Time per paint of the profile window's plot with a full capture of 2,000
// samples (velocity and torque, the torque as stairs, plus the third value
// the capture carries), and of a re-plot after a scale box changed: the
// plot worked out again from the block, then painted. Beside them, as the
// limit, a bare paint of the same two curves as polylines into the same
// image. Fails unless the window plotted every sample of the capture.
//
//   bench_profile_plot [rounds]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>

#include "app/COnlineEdit.h"
#include "app/CRegistry.h"
#include "tuning/windows/CDoubleGraph.h"
#include "tuning/CProfileFile.h"
#include "tuning/windows/CScanDlg.h"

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

// The two curves as the bare limit draws them: velocity as a line, torque as stairs.
std::pair<QPolygonF, QPolygonF> Curves(const ProfileBlock& b, QSize size) {
  QPolygonF velocity;
  QPolygonF torque;
  const double dx = static_cast<double>(size.width()) / ProfileBlock::kEntries;
  const double mid = size.height() / 2.0;
  for (int i = 0; i < ProfileBlock::kEntries; ++i) {
    const auto at = static_cast<std::size_t>(i);
    velocity << QPointF(i * dx, mid - b.m_anGraph1[at] / 30.0);
    const double y = mid - b.m_anGraph2[at] / 9.0;
    if (i > 0) torque << QPointF(i * dx, torque.back().y());
    torque << QPointF(i * dx, y);
  }
  return {velocity, torque};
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
  if (graph->Count() != ProfileBlock::kEntries) {
    std::fprintf(stderr, "the window plotted %d samples of the %d in its last profile\n", graph->Count(),
                 ProfileBlock::kEntries);
    return 1;
  }
  const auto [velocity, torque] = Curves(FullCapture(), image.size());
  const double bare = MsPer(rounds, [&] {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setPen(Qt::blue);
    painter.drawPolyline(velocity);
    painter.setPen(Qt::red);
    painter.drawPolyline(torque);
  });

  const double paint = MsPer(rounds, [&] { graph->render(&image); });
  auto* maxTime = window.findChild<COnlineEdit*>(QStringLiteral("id1178"));
  int flip = 0;
  const double replot = MsPer(rounds, [&] {
    maxTime->setText((++flip % 2) ? QStringLiteral("900") : QStringLiteral("1000"));
    graph->render(&image);
  });
  const int plotted = graph->Count();
  std::printf("plot 600x300, %d samples, two curves: paint %.3f ms, re-plot after a scale box %.3f ms; "
              "limit, a bare paint of the two polylines %.3f ms (%d rounds)\n",
              plotted, paint, replot, bare, rounds);
  CRegistry::SetStoreFolder("");
  if (plotted != ProfileBlock::kEntries) {
    std::fprintf(stderr, "the re-plot lost samples: %d\n", plotted);
    return 1;
  }
  return 0;
}
