/*
 * Runs the main frame on a simulated line and checks what a user would see: panes, address box,
 * menu commands, message boxes, progress window, log and saved port. The harness holds the line,
 * the frame, the questions asked and the log, and its RunFor and RunUntil move a test clock. Tests
 * of the pump step it by hand or turn the Qt loop without that clock, so they can look at the
 * timer between two steps. Whatever is set on the line or the ports has to be in place before
 * MakeFrame when the first scan is to meet it. The last test needs no frame and compares the
 * status bar's activity picture pixel by pixel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/CDocumentBar.h"
#include "app/CModelessProgressDlg.h"
#include "app/CMyStatusBar.h"
#include "app/IParameterSheet.h"
#include "app/CRegistry.h"
#include <QSettings>
#include "link/CCommLog.h"
#include "link/CDummyController.h"
#include "link/CControllerBus.h"
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"
#include "tuning/operations/CMachineProfile.h"
#include "parameters/CParameters.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/RecordingSheet.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/tuning/operations/ProfileWindowsKit.h"

namespace {

using apptest::FrameHarness;
using apptest::RecordingSheetFactory;
using apptest::SheetRecord;

// The panes are labels found by their object name; a name that does not exist gives a null label
// and crashes the test.
QString Pane(CMainFrame& frame, const char* name) {
  return frame.StatusBar()->findChild<QLabel*>(name)->text().trimmed();
}

class MainFrameTest : public ::testing::Test {
protected:
  // Made and scanned; true when the scan ended.
  bool Start(int maxMs = 8000) {
    // Making the frame also starts the first scan. With no controller on the line it takes longer
    // to end, so those tests pass 20000.
    h.MakeFrame();
    return h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, maxMs);
  }
  QLineEdit* AddressBox() { return h.frame->DocumentBar()->Address(); }
  int Received(const std::string& text) const {
    int n = 0;
    for (const auto& line : h.line.Received()) n += line == text;
    return n;
  }

  FrameHarness h;
};

TEST_F(MainFrameTest, TheScanFindsTheControllerAndThePanesShowIt) {
  sim::SimKdv2x kdv("KDV20P", 5);
  h.line.Attach(kdv);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(h.frame->Bus()->HasController(5));
  EXPECT_EQ(CMainFrame::GetCurrentAddress(), 5) << "the first controller found becomes current";
  // Refreshed by hand, so the panes are current whatever the clock has done since the scan.
  h.frame->UpdatePanes();
  EXPECT_EQ(Pane(*h.frame, "id16409"), "KDV20P");
  EXPECT_EQ(Pane(*h.frame, "id16407"), "5");
  EXPECT_EQ(Pane(*h.frame, "id16406"), "");
  EXPECT_EQ(Pane(*h.frame, "id16408"), "0") << "the line pane without a document";
  EXPECT_EQ(AddressBox()->text(), "5");
  EXPECT_NE(h.log.Read().find("Scan(Success)"), std::string::npos) << "the traffic is in the log";
}

// The log is whole whenever QV waits, and when it goes.
TEST_F(MainFrameTest, TheLogIsWrittenWhenTheLoopWaitsAndWhenQVGoes) {
  sim::SimKdv2x kdv("KDV20P", 0);
  h.line.Attach(kdv);
  ASSERT_TRUE(Start());
  // Opens the file afresh at each call, so it sees what has reached the disk and not what is still
  // held in memory.
  const auto onDisk = [&] {
    std::ifstream file(h.log.Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  CCommLog::Append("held\r\n");
  EXPECT_EQ(onDisk().find("held"), std::string::npos) << "held while QV runs on";
  // The dispatcher gives this signal just before it sleeps; emitting it stands for a loop that has
  // run out of work.
  emit QAbstractEventDispatcher::instance()->aboutToBlock();
  EXPECT_NE(onDisk().find("held\r\n"), std::string::npos);
  CCommLog::Append("last\r\n");
  h.frame.reset();
  EXPECT_NE(onDisk().find("last\r\n"), std::string::npos);
  CCommLog::Append("after\r\n");
  EXPECT_NE(onDisk().find("after\r\n"), std::string::npos) << "written through without a window";
}

TEST_F(MainFrameTest, WithNothingOnTheLineTheScanEndsAndQVStaysUsable) {
  ASSERT_TRUE(Start(20000));
  EXPECT_FALSE(h.frame->Bus()->HasController());
  EXPECT_EQ(h.frame->Bus()->GetPortNumber(), 1) << "settles on the start port";
  EXPECT_TRUE(h.frame->Command(32836)->isEnabled()) << "Find Controllers";
  h.frame->Command(32836)->trigger();
  EXPECT_TRUE(h.frame->Bus()->IsScanning());
}

TEST_F(MainFrameTest, NoPortNamesTheDeviceAndTheReason) {
  // Must come before MakeFrame, which already tries the port. COM1 then leads to a path that does
  // not exist, and the reason in the box is the system's text for that error.
  FrameHarness::Missing(1);
  h.MakeFrame();
  EXPECT_TRUE(h.questions.Saw("No COM-ports available!!!"));
  EXPECT_TRUE(h.questions.Saw("COM1 is /nonexistent/ttyS0: No such file or directory"));
  EXPECT_FALSE(h.frame->Bus()->IsScanning());
  h.RunFor(5);
  EXPECT_TRUE(h.frame->Command(32836)->isEnabled());
}

struct AddressCase {
  const char* typed;
  int address;
  const char* shown;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << "typed \"" << c.typed << "\""; }

// The rows show the rules of the box: 300 is above the highest address and becomes 255 in text and
// value, 0042 keeps its text but means 42, and the x of x9 is refused, which leaves 9.
class AddressBoxTest : public MainFrameTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressBoxTest, TheTypedTextBecomesTheCurrentAddress) {
  ASSERT_TRUE(Start(20000));
  // Gives clear() something to change, so the row with no typing checks the step from 7 to 0. The
  // keys then go in one by one, as from a user, and each row ends on its last key.
  AddressBox()->setText("7");
  AddressBox()->clear();
  QTest::keyClicks(AddressBox(), GetParam().typed);
  EXPECT_EQ(CMainFrame::GetCurrentAddress(), GetParam().address);
  EXPECT_EQ(AddressBox()->text(), GetParam().shown);
  h.frame->UpdatePanes();
  EXPECT_EQ(Pane(*h.frame, "id16407"), QString::number(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(Rules, AddressBoxTest,
                         ::testing::Values(AddressCase{"17", 17, "17"}, AddressCase{"300", 255, "255"},
                                           AddressCase{"", 0, ""}, AddressCase{"0042", 42, "0042"},
                                           AddressCase{"x9", 9, "9"}));

TEST_F(MainFrameTest, TheSpinWrapsAndSetsTheBox) {
  ASSERT_TRUE(Start(20000));
  // One step up from 255 wraps to 0, and one step down from there wraps back to 255.
  AddressBox()->setText("255");
  h.frame->DocumentBar()->Spin()->stepUp();
  EXPECT_EQ(AddressBox()->text(), "0");
  EXPECT_EQ(CMainFrame::GetCurrentAddress(), 0);
  h.frame->DocumentBar()->Spin()->stepDown();
  EXPECT_EQ(CMainFrame::GetCurrentAddress(), 255);
}

TEST_F(MainFrameTest, OnlyAPlaceholderGetsTheEmptyCommand) {
  ASSERT_TRUE(Start(20000));
  CControllerBus* bus = h.frame->Bus();
  h.line.ClearReceived();
  AddressBox()->setText("9");
  h.RunFor(300);
  EXPECT_TRUE(h.line.Received().empty()) << "no controller at 9: nothing is sent";
  EXPECT_EQ(bus->GetFamily(9), "");

  AddressBox()->setText("12");
  // The box leaves 12 so that setting 12 again below is a change; the same text set twice would
  // signal nothing.
  AddressBox()->setText("3");
  // A command to an address where nothing was found leaves a placeholder there, of family Unknown,
  // with the command saved in it.
  ASSERT_TRUE(bus->SendCommand(12, "", nullptr));
  auto* placeholder = dynamic_cast<CDummyController*>(bus->FindController(12));
  ASSERT_NE(placeholder, nullptr);
  ASSERT_EQ(bus->GetFamily(12), "Unknown");
  // The placeholder already holds commands, so the checks below count from here.
  const std::size_t queued = placeholder->SavedCount();
  AddressBox()->setText("12");
  EXPECT_EQ(placeholder->SavedCount(), queued + 1) << "one empty command lets the placeholder probe again";
  AddressBox()->setText("9");
  EXPECT_EQ(placeholder->SavedCount(), queued + 1);
}

TEST_F(MainFrameTest, TheChecksumBoxFollowsAndSetsTheCurrentAddress) {
  sim::SimKdv2x kdv("KDV20P", 4);
  h.line.Attach(kdv);
  ASSERT_TRUE(Start());
  QCheckBox* box = h.frame->DocumentBar()->Checksum();
  EXPECT_FALSE(box->isChecked());
  box->click();
  // The click has to reach the controller first, so the mode is waited for and not read at once.
  EXPECT_TRUE(h.RunUntil([&] { return h.frame->Bus()->GetChecksumMode(4); }, 2000));
  h.frame->UpdatePanes();
  EXPECT_EQ(Pane(*h.frame, "id16406"), "CHKSUM");
}

TEST_F(MainFrameTest, AScanMovesTheCurrentAddressOnlyWithoutADocument) {
  sim::SimKdv2x kdv("KDV20P", 6);
  h.line.Attach(kdv);
  ASSERT_TRUE(Start());
  ASSERT_EQ(CMainFrame::GetCurrentAddress(), 6);
  // Differs from the controller's 6, so a scan that moved the address would show.
  AddressBox()->setText("20");
  auto* mdi = h.frame->findChild<QMdiArea*>();
  QWidget* document = new QWidget;
  mdi->addSubWindow(document)->show();
  // An active sub-window is what counts as an open document here, so a plain widget will do.
  mdi->setActiveSubWindow(mdi->subWindowList().front());
  ASSERT_NE(mdi->activeSubWindow(), nullptr);
  h.frame->Command(32836)->trigger();
  ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
  EXPECT_EQ(CMainFrame::GetCurrentAddress(), 20) << "the open document keeps its address";
}

TEST_F(MainFrameTest, APlaceholderHasNoParameters) {
  ASSERT_TRUE(Start(20000));
  SheetRecord record;
  RecordingSheetFactory factory(record);
  h.frame->SetParameterSheetFactory(&factory);
  // Puts a placeholder at address 0. The sheet is then refused before the factory is asked, which
  // is why the record's family stays empty.
  ASSERT_TRUE(h.frame->Bus()->SendCommand(0, "", nullptr));
  h.frame->ToggleParameterSheet(0, 0);
  EXPECT_TRUE(h.questions.Saw("No parameters!"));
  EXPECT_FALSE(h.frame->IsParameterSheetOpen());
  EXPECT_TRUE(record.family.empty());
  // The frame outlives this test body's locals, so it must let go of the factory before the
  // factory is destroyed.
  h.frame->SetParameterSheetFactory(nullptr);
}

TEST_F(MainFrameTest, WithoutAControllerTheSheetGetsTheConfiguredFamilysDefaults) {
  ASSERT_TRUE(Start(20000));
  SheetRecord record;
  RecordingSheetFactory factory(record);
  h.frame->SetParameterSheetFactory(&factory);
  h.frame->Command(16391)->trigger();
  EXPECT_TRUE(h.frame->IsParameterSheetOpen());
  EXPECT_EQ(record.family, "KDV2xx");
  ASSERT_NE(record.set, nullptr);
  EXPECT_EQ(record.page, 0);
  EXPECT_TRUE(h.RunUntil([&] { return record.detections == 1; }, 3000)) << "the guard reports to the sheet";
  EXPECT_TRUE(h.frame->Command(16391)->isChecked());
  // The same command closes the sheet again. The sheet notes its own end in record, which must
  // therefore outlive it.
  h.frame->Command(16391)->trigger();
  EXPECT_TRUE(record.destroyed);
  EXPECT_FALSE(h.frame->IsParameterSheetOpen());
  h.frame->SetParameterSheetFactory(nullptr);
}

TEST_F(MainFrameTest, TheProfileStartsAbortsAndFollowsTheFirstControllerFound) {
  h.MakeFrame();
  profiletest::WindowRecord record;
  profiletest::RecordingWindows windows(record);
  EXPECT_FALSE(h.frame->Command(16392)->isEnabled()) << "no profile window yet";
  h.frame->SetProfileWindowMaker(&windows);
  EXPECT_TRUE(h.frame->Command(16392)->isEnabled()) << "KDV2xx configured, no controller";
  h.frame->Command(16392)->trigger();
  ASSERT_TRUE(h.frame->IsProfileRunning());
  ASSERT_NE(record.operation, nullptr);

  // The controller joins after the profile has started, so the address 8 seen below can come only
  // from the scan.
  sim::SimKdv2x kdv("KDV20P", 8);
  h.line.Attach(kdv);
  h.frame->Command(32836)->trigger();
  ASSERT_TRUE(h.RunUntil([&] { return h.frame->Bus()->HasController(8); }, 10000));
  // The bus knows the controller as soon as the scan meets it; the frame needs a few more steps to
  // pass the address on.
  h.RunFor(5);
  EXPECT_EQ(record.operation->GetAddress(), 8) << "moved to the controller the scan found";

  // The second trigger aborts the running profile.
  h.frame->Command(16392)->trigger();
  // The frame keeps it until it has gone.
  EXPECT_TRUE(h.RunUntil([&] { return !h.frame->IsProfileRunning(); }));
  h.RunFor(5);
  // windows is a local and the frame is not, so the pointer is taken back first.
  h.frame->SetProfileWindowMaker(nullptr);
}

// An operation whose tick opens a real message box.
class BoxOnTick : public CMachine {
public:
  BoxOnTick(CControllerBus* bus, QTimer* pump, bool& pumpWasArmed) : CMachine(bus, 0), pump_(pump), armed_(pumpWasArmed) {}
  void Start() override {}
  void OnAnswer(const std::string&, const std::string&) override {}
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}
  void OnTick() override {
    if (shown_) return;
    // Set before the box opens: exec turns a nested loop, and a tick arriving there would open a
    // second box.
    shown_ = true;
    QMessageBox box(QMessageBox::Information, "Velantro32", "Inside a tick");
    // Fires inside the nested loop of exec, the one moment when the box is up. It notes whether
    // the pump is armed and closes the box; without the accept, exec would not return.
    QTimer::singleShot(0, &box, [&] {
      armed_ = pump_->isActive();
      box.accept();
    });
    box.exec();
  }

private:
  QTimer* pump_;
  bool& armed_;
  bool shown_ = false;
};

TEST_F(MainFrameTest, NoPumpStepRunsWhileABoxOpenedByAStepIsUp) {
  FrameHarness::Missing(1);
  h.MakeFrame();
  // Starts as true, so the test also fails when the box never opened and nothing was noted.
  bool armed = true;
  auto* operation = new BoxOnTick(h.frame->Bus(), h.frame->PumpTimer(), armed);
  // Armed first, so a stopped timer inside the box is the work of the step.
  h.frame->PumpTimer()->start(1);
  h.frame->PumpStep();
  EXPECT_FALSE(armed) << "the pump stays stopped while the box is up";
  EXPECT_TRUE(h.frame->PumpTimer()->isActive()) << "and starts again when the step ends";
  // Deleted while the frame and the bus it was given still live.
  delete operation;
}

TEST_F(MainFrameTest, SelectFamilyByPrefix) {
  h.MakeFrame();
  auto* family = h.frame->DocumentBar()->Family();
  // Case does not matter: kdv selects KDV2xx. The rows share one frame, so each starts from the
  // selection the row before it left.
  for (const auto& [given, selected] : std::vector<std::pair<std::string, QString>>{
           {"TQN3x", "TQN3x"}, {"kdv", "KDV2xx"}, {"LDV1xx", "TQW35x"}, {"Unsupported", "Unsupported"}}) {
    h.frame->SelectFamily(given);
    EXPECT_EQ(family->currentText(), selected) << given;
  }
}

// The File menu shows a long path by its first folder and its end, and an "&"
// in a path as itself; the status bar shows the whole path.
TEST_F(MainFrameTest, RecentFilesShowLongPathsShortened) {
  h.MakeFrame();
  const QString longName = QString(60, 'n') + ".qvd";
  const QString longFolder = "/" + QString(50, 'x');
  // The text may take 40 characters. The second path has 59; its first folder, the dots and the
  // last three folders with the file make exactly 40. A first folder of 51 is dropped for the dots
  // alone, and a file name of 64 is cut to 37 characters and three dots.
  const std::pair<QString, QString> cases[] = {
      {"/srv/a.qvd", "/srv/a.qvd"},
      {"/home/user/projects/machines/line4/station12/programs/a.qvd", "/home/.../line4/station12/programs/a.qvd"},
      {longFolder + "/b.qvd", ".../b.qvd"},
      {"/home/" + longName, QString(37, 'n') + "..."},
      {"/srv/R&D/a.qvd", "/srv/R&&D/a.qvd"},
  };
  for (const auto& [path, shown] : cases) {
    SCOPED_TRACE(path.toStdString());
    h.frame->RecentFiles().Add(path);
    h.frame->RecentFilesChanged();
    QAction* newest = h.frame->findChild<QAction*>("id57616");
    ASSERT_NE(newest, nullptr);
    // The single & makes 1 the entry's key, so an & in the path has to be doubled to be shown.
    EXPECT_EQ(newest->text(), "&1 " + shown);
    EXPECT_EQ(newest->statusTip(), path);
  }
}

TEST_F(MainFrameTest, ControllerOutputEndsEachLine) {
  h.MakeFrame();
  QString shown;
  QObject::connect(h.frame.get(), &CMainFrame::controllerOutput, [&](const QString& text) { shown = text; });
  // The controller ends a line with a carriage return alone; each gets a line feed added.
  h.frame->ShowControllerOutput("A=1\rB=2\r");
  EXPECT_EQ(shown, "A=1\r\nB=2\r\n");
}

}  // namespace

namespace {

TEST_F(MainFrameTest, OneProgressWindowAtATime) {
  FrameHarness::Missing(1);
  h.MakeFrame();
  h.frame->OpenProgressWindow();
  QPointer<CModelessProgressDlg> first = h.frame->ProgressWindow();
  ASSERT_TRUE(first);
  h.frame->SetProgressPercent(37);
  EXPECT_EQ(first->findChild<QLabel*>("id1032")->text(), "37% Complete");
  h.frame->OpenProgressWindow();
  EXPECT_NE(h.frame->ProgressWindow(), first.data());
  // Deferred deletes wait for an event loop, and none runs here, so they are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the first one went";
  h.frame->CloseProgressWindow();
  EXPECT_EQ(h.frame->ProgressWindow(), nullptr);
  // With no window open this must simply do nothing; the test passes by getting past it.
  h.frame->SetProgressPercent(50);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, ThePumpRestsWhileNothingIsDueAndWakesForWork) {
  ASSERT_TRUE(Start(20000));
  // The scan has just ended; a few more steps let the pump find that nothing is left to do.
  h.RunFor(5);
  EXPECT_TRUE(h.frame->IsPumpResting()) << "no command, deadline, scan or operation";

  h.frame->Command(32904)->trigger();  // the checksum read: an operation and its command
  EXPECT_FALSE(h.frame->IsPumpResting());
  EXPECT_TRUE(h.frame->PumpTimer()->isActive());
  ASSERT_TRUE(h.RunUntil([&] { return h.frame->IsPumpResting(); }, 5000)) << "rests again once it ended";

  QString output;
  QObject::connect(h.frame.get(), &CMainFrame::controllerOutput, [&](const QString& text) { output += text; });
  h.line.Inject("Y\r");  // output nobody asked for
  // The port's notifier wakes the pump, whose next step reads the line; no test-clock time passes.
  for (int i = 0; i < 1000 && output.isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(output, "Y\r\n") << "data on the port wakes it";
}

TEST_F(MainFrameTest, UnaskedOutputIsReadInPiecesAndWorkCutsTheWaitShort) {
  ASSERT_TRUE(Start(20000));
  h.RunFor(5);
  ASSERT_TRUE(h.frame->IsPumpResting());
  QString output;
  QObject::connect(h.frame.get(), &CMainFrame::controllerOutput, [&](const QString& text) { output += text; });
  // Service passes the injected bytes along and PumpStep reads them once, so the timer can be
  // checked after exactly one step.
  const auto step = [&] {
    h.line.Service();
    h.frame->PumpStep();
  };

  // No carriage return yet: the part is kept, and the timer is set to come back for the rest.
  h.line.Inject("P=0");
  step();
  EXPECT_FALSE(h.frame->IsPumpResting()) << "the rest of the line is read in one go";
  EXPECT_TRUE(h.frame->PumpTimer()->isActive());
  EXPECT_EQ(h.frame->PumpTimer()->interval(), CMainFrame::kUnaskedReadMs) << "a screen's frame, not a tick";
  h.frame->WakePump();
  EXPECT_EQ(h.frame->PumpTimer()->interval(), 0) << "a command does not wait for the line";

  // Joins the part kept above: P=0 and 00001 come out as the one line P=000001.
  h.line.Inject("00001\r");
  step();
  EXPECT_EQ(output, "P=000001\r\n");
  EXPECT_FALSE(h.frame->IsPumpResting()) << "a talking controller's next line may follow at once";
  EXPECT_EQ(h.frame->PumpTimer()->interval(), CMainFrame::kUnaskedReadMs) << "and is looked for a frame later";
  step();
  EXPECT_TRUE(h.frame->IsPumpResting()) << "a tick that finds nothing leaves nothing to wait for";

  // The first step reads the part and arms the timer; the second finds nothing new and lets the
  // pump rest.
  h.line.Inject("P=0");
  step();
  step();
  EXPECT_TRUE(h.frame->IsPumpResting()) << "a part that stays a part is waited for once";

  // With 8 data bits, a start and a stop bit a character takes 10 bits, so eight take 80 bits:
  // 33.3 ms at 2400 baud, rounded up to 34.
  ASSERT_TRUE(h.frame->Bus()->ChangePortSettings(0, 2400, 0, 1, 8));
  h.line.Inject("0\r");
  step();
  EXPECT_EQ(h.frame->PumpTimer()->interval(), 34) << "on a slow line, eight characters at 2400 baud";
}

TEST_F(MainFrameTest, ThePortThatWasOpenIsSavedAndWithoutOneTheStartPortStays) {
  FrameHarness::Missing(1);
  h.MakeFrame();
  // The setting is read after the frame has gone, since its end is the last chance to save the
  // port.
  h.frame.reset();
  EXPECT_EQ(CRegistry::Store()->value("COMPORT").toInt(), 1) << "not the last port tried";
}

}  // namespace

// The activity picture repaints itself alone; what it shows must still follow every move.
TEST(StatusBarActivity, ShowsThePictureItMovedTo) {
  CMyStatusBar bar;
  bar.resize(400, 30);
  bar.show();
  QWidget* activity = bar.findChild<QWidget*>("id172");
  ASSERT_NE(activity, nullptr);
  // The bar starts on picture 1, so the five moves show 2, 3, 4, 1 and 2 and take in the wrap.
  for (int move = 1; move <= 5; ++move) {
    bar.NextPicture();
    const QPixmap picture(QString(":/activity%1.xpm").arg(move % 4 + 1));
    // Same size and format as the image below, because QImage compares those as well as the
    // pixels.
    QImage expected(activity->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.drawPixmap((expected.width() - picture.width()) / 2, (expected.height() - picture.height()) / 2, picture);
    painter.end();
    QImage shown(activity->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    // Without DrawWindowBackground the ground stays transparent, as in the expected image.
    activity->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shown, expected) << "after move " << move;
  }
}
