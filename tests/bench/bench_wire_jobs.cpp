// Whole jobs against the wire, on the real clock, to a simulated KDV2x on a line paced at
// 9600 baud that puts its bytes out one by one: the parameter sheet's Refresh All and its
// Send of the whole set, and a profile capture. Each time beside the wire time of the
// bytes the job exchanged, which no job on this line can beat. Fails when a job does not
// end, ends with a message or leaves the controller without what it sent.
//
//   bench_wire_jobs [samples of the capture, 500 unless given]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/app/WhenItOpens.h"
#include "tests/bench/PacedFrame.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CDoubleGraph.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"
#include "tuning/windows/KDV20TuningPages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kAddress = 0;
constexpr int kProfileCommand = 16392;

// The "ARM" answer: three values a sample.
std::vector<std::string> ArmAnswer(int samples) {
  std::vector<std::string> lines;
  for (int i = 0; i < samples; ++i) {
    lines.push_back(std::to_string(100 * i));
    lines.push_back(std::to_string(-i));
    lines.push_back(std::to_string(i));
  }
  lines.push_back("ARM=0");
  return lines;
}

struct Timed {
  bool ended = false;
  double ms = 0;
  double wireMs = 0;
};

class WireJobs {
public:
  explicit WireJobs(int samples) : samples_(samples) {
    kdv_.Store().Set("AC", std::nullopt, "5000");
    kdv_.Store().Set("VM", std::nullopt, "300");
    kdv_.Store().Set("STIME", std::nullopt, "2");
    kdv_.Store().Set("PR", std::nullopt, "1000");
    kdv_.Reply("LOAD", {"LOAD=3"});
    kdv_.Reply("LOAD=", {"OK"});
    kdv_.Reply("AP", {"AP=1234"});
    kdv_.Reply("SCAN=", {"OK"});
    kdv_.Reply("ARM", ArmAnswer(samples));
    qv_.Attach(kdv_);
  }
  bool Connect() {
    SetKDV20TuningPageMaker(CreateKDV20TuningPage);
    if (!qv_.Connect(kAddress)) return false;
    qv_.UseWindowMakers(&sheets_, &profiles_);
    baseline_ = qv_.Frame().Machines()->LiveCount();
    return true;
  }

  bool OpenSheet() {
    qv_.Frame().ToggleParameterSheet(kAddress, 0);
    return qv_.RunUntil([&] { return Sheet() && Sheet()->isVisible() && SheetIdle(); }, 120000);
  }

  Timed RefreshAll() {
    CKDV20Dlg* sheet = Sheet();
    return Time([&] { QTest::mouseClick(sheet->Button(CKDV20Dlg::kRefreshAll), Qt::LeftButton); },
                [&] { return AllRead() && SheetIdle(); });
  }

  // The whole set with its registers; then the sheet's save-and-reset question.
  Timed Send() {
    CKDV20Dlg* sheet = Sheet();
    Vary(*sheet->Parameters());
    apptest::ClickWhenShown("id6");
    apptest::ClickWhenShown("id4");
    Timed t = Time([&] { QTest::mouseClick(sheet->Button(CKDV20Dlg::kSend), Qt::LeftButton); },
                   [&] { return sheet->isEnabled() && !sheet->ProgressWindow() && SheetIdle(); });
    std::string held;
    qv_.Locked([&] { held = kdv_.Store().Value("PE"); });
    t.ended = t.ended && held == sheet->Parameters()->Find("PE")->GetText();
    return t;
  }

  void CloseSheet() {
    qv_.Frame().ToggleParameterSheet(kAddress, 0);
    qv_.RunUntil([&] { return !Sheet(); }, 10000);
  }

  Timed Capture() {
    qv_.Frame().Command(kProfileCommand)->trigger();
    if (!qv_.RunUntil([&] { return Window() && Window()->isVisible() && Box(1195)->text() == "1234"; }, 30000))
      return {};
    Control<QCheckBox>(1215)->setChecked(true);
    Control<QCheckBox>(1217)->setChecked(true);
    Control<QCheckBox>(1222)->setChecked(false);
    Box(1181)->SetInt(samples_);
    Timed t = Time([&] { QTest::mouseClick(Control<QPushButton>(1174), Qt::LeftButton); },
                   [&] { return Window()->Graph()->Count() == samples_ && Control<QPushButton>(1174)->isEnabled(); });
    QTest::mouseClick(Control<QPushButton>(2), Qt::LeftButton);
    qv_.RunUntil([&] { return !qv_.Frame().IsProfileRunning() && !Window(); }, 10000);
    return t;
  }

  const std::vector<std::string>& Messages() const { return qv_.Messages(); }

private:
  CKDV20Dlg* Sheet() { return qv_.Frame().findChild<CKDV20Dlg*>(); }
  // Only the frame's own operations and the live poll of the page on show are left.
  bool SheetIdle() {
    CKDV20Dlg* sheet = Sheet();
    std::size_t polls = 0;
    for (int i = 0; sheet && i < sheet->PageCount(); ++i) polls += sheet->Page(i)->IsPolling() ? 1 : 0;
    return qv_.Frame().Machines()->LiveCount() <= baseline_ + polls;
  }
  bool AllRead() {
    CKDV20Dlg* sheet = Sheet();
    for (int i = 0; i < sheet->PageCount(); ++i)
      if (!sheet->Page(i)->IsRead()) return false;
    return true;
  }
  // The send writes the whole set whatever changed; one change shows it arrived.
  static void Vary(CParameters& set) { set.Find("PE")->SetFromText("9"); }
  static CScanDlg* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* scan = qobject_cast<CScanDlg*>(w)) return scan;
    return nullptr;
  }
  template <typename T>
  static T* Control(int id) {
    return Window()->findChild<T*>(QStringLiteral("id%1").arg(id));
  }
  static COnlineEdit* Box(int id) { return Control<COnlineEdit>(id); }

  Timed Time(const std::function<void()>& start, const std::function<bool()>& done) {
    const std::uint64_t bytes = qv_.Bytes();
    const auto from = Clock::now();
    start();
    Timed t;
    t.ended = qv_.RunUntil(done, 600000);
    t.ms = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    t.wireMs = qv_.WireMs(qv_.Bytes() - bytes);
    return t;
  }

  int samples_;
  bench::PacedFrame qv_;
  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  CSetupSheetFactory sheets_;
  CProfileWindowMaker profiles_;
  std::size_t baseline_ = 0;
};

bool Report(const char* job, const Timed& t) {
  std::printf("%-44s %8.0f ms, wire time of its bytes %8.0f ms (%.2f)%s\n", job, t.ms, t.wireMs,
              t.wireMs > 0 ? t.ms / t.wireMs : 0.0, t.ended ? "" : "  DID NOT END");
  return t.ended && t.wireMs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::atoi(argv[1]) : 500;
  WireJobs jobs(samples);
  if (!jobs.Connect() || !jobs.OpenSheet()) {
    std::fprintf(stderr, "the simulated KDV2x was not found or its sheet did not open\n");
    return 1;
  }
  std::printf("real clock, line paced at %d baud, the controller's bytes one by one\n", bench::PacedFrame::kBaud);
  bool ok = Report("sheet Refresh All", jobs.RefreshAll());
  ok = Report("sheet Send, the whole set", jobs.Send()) && ok;
  jobs.CloseSheet();
  const std::string capture = "profile capture, " + std::to_string(samples) + " samples";
  ok = Report(capture.c_str(), jobs.Capture()) && ok;
  for (const std::string& m : jobs.Messages()) {
    std::printf("message: %s\n", m.c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
