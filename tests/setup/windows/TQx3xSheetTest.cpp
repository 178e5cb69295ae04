/*
 * Drives the TQx3x parameter sheet against a simulated controller, first as a window of the frame
 * and then as the sheet of a document. The fixtures attach the simulator to the harness's line,
 * bring up the frame or the document and open the sheet. The tests put values into the simulator,
 * work the tabs and buttons, and wait with RunUntil, because reads and writes go on while events
 * are processed. They then compare the sheet's parameters and lists with the commands the
 * simulator has counted. Two short tests call the error line splitter and the progress strip model
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CDlgTQx3x.h"
#include "setup/windows/CDlgTQx3xControlBits.h"
#include "setup/windows/CDlgTQx3xErrors.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CDlgTQx3xUserRegisters.h"
#include "setup/windows/CKDV20ProgressStrip.h"
#include "setup/windows/CKDV20TabHeader.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimTQx3x.h"

namespace {

// Given both to the simulator and to the sheet toggle, so the sheet opens on the controller that
// is attached.
constexpr int kAddress = 5;

std::vector<std::string> Lines(const QListWidget& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
  return lines;
}

// The buttons of a sheet from left to right.
std::vector<std::string> ButtonTexts(const CDlgTQx3x& sheet) {
  // Each button is paired with its x, so the sort follows the layout and not the order of the ids.
  // An id without a button is left out, so the result also tells which buttons the sheet has.
  std::vector<std::pair<int, std::string>> shown;
  for (int id : {CDlgTQx3x::kRefresh, CDlgTQx3x::kRefreshAll, CDlgTQx3x::kGet, CDlgTQx3x::kSend, CDlgTQx3x::kClose})
    if (QPushButton* b = sheet.Button(id)) shown.emplace_back(b->x(), b->text().toStdString());
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> texts;
  for (auto& [x, text] : shown) texts.push_back(text);
  return texts;
}

// The frame's sheet of a TQx3x controller on a checksum line at a non-zero address.
class TQx3xSheetTest : public ::testing::Test {
protected:
  TQx3xSheetTest() { tqx.SetChecksumMode(true); }
  // The factory is destroyed before h, which owns the frame, so the frame must let go of it here.
  // The frame is null when a test never got as far as Start.
  ~TQx3xSheetTest() override {
    if (h.frame) h.frame->SetParameterSheetFactory(nullptr);
  }

  // The controller goes on the line before the frame is made, so the scan can find it. A failed
  // ASSERT only leaves Start, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Start(bool controller = true) {
    if (controller) h.line.Attach(tqx);
    h.MakeFrame();
    h.frame->SetParameterSheetFactory(&factory);
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    // Taken once the scan is over, so machines that stay alive without a sheet do not count as
    // work in Idle.
    baseline = h.frame->Machines()->LiveCount();
  }
  CDlgTQx3x* Sheet() const { return h.frame->findChild<CDlgTQx3x*>(); }
  // Call it only while no sheet is open, since a second toggle closes the sheet. The result of the
  // wait is not reported; callers check the pointer.
  CDlgTQx3x* Open(int page = 0) {
    h.frame->ToggleParameterSheet(kAddress, page);
    h.RunUntil([&] { return Sheet() && Sheet()->isVisible() && Idle(); }, 20000);
    return Sheet();
  }
  // A polling main page is allowed one live machine above the baseline. With a baseline of 2, a
  // count of 3 is idle while it polls and busy when it does not.
  bool Idle() const {
    const CDlgTQx3x* sheet = Sheet();
    const bool polling = sheet && sheet->MainPage() && sheet->MainPage()->IsPolling();
    return h.frame->Machines()->LiveCount() <= baseline + (polling ? 1 : 0);
  }
  // The sheet must be enabled again as well as the machines finished; with no sheet the machine
  // count alone decides.
  bool RunUntilIdle() { return h.RunUntil([&] { return Idle() && (!Sheet() || Sheet()->isEnabled()); }, 30000); }
  void Click(CDlgTQx3x& sheet, int id) {
    QPushButton* button = sheet.Button(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The lists are found by object name, "id" followed by the control's number.
  QListWidget* List(CDlgTQx3x& sheet, int id) const { return sheet.ErrorsPage()->findChild<QListWidget*>(QString("id%1").arg(id)); }

  apptest::FrameHarness h;
  sim::SimTQx3x tqx{"TQN31", kAddress};
  CSetupSheetFactory factory;
  std::size_t baseline = 0;
};

TEST_F(TQx3xSheetTest, OnlineEachPageIsReadFromTheControllerAsItIsShown) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Set after the scan and before the sheet opens, with one value for each of three pages, so each
  // check shows whether that page has been read.
  tqx.Store().Set("VM", std::nullopt, "2500");
  tqx.Store().Set("CB", 1, "1");
  tqx.Store().Set("R", 7, "42");
  CDlgTQx3x* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "TQx3x Parameter Setup (Address 5 - Online)");
  EXPECT_EQ(ButtonTexts(*sheet), (std::vector<std::string>{"&Refresh", "Refresh &All", "&Close"}));
  // Three buttons share what is left after 12 for the sides and two gaps of 10. A width of 332
  // would give (332 - 12 - 20) / 3 = 100 each; a remainder is dropped.
  const int w = (sheet->width() - 12 - 2 * 10) / 3;
  for (int id : {CDlgTQx3x::kRefresh, CDlgTQx3x::kRefreshAll, CDlgTQx3x::kClose})
    EXPECT_EQ(sheet->Button(id)->width(), w) << id;
  ASSERT_EQ(sheet->Tabs()->Count(), 4);
  EXPECT_EQ(sheet->Tabs()->Tab(3)->width(), sheet->Tabs()->Tab(0)->width());
  EXPECT_EQ(sheet->Tabs()->Tab(3)->y(), sheet->Tabs()->Tab(0)->y()) << "one row of tabs";
  EXPECT_EQ(tqx.Count("VE"), 1);
  EXPECT_EQ(sheet->Parameters()->Find("VM")->GetText(), "2500");
  EXPECT_FALSE(sheet->ControlBitsPage()->IsRead());
  EXPECT_NE(sheet->Parameters()->Find("R")->GetIntAt(7), 42) << "not shown yet";

  const struct {
    int tab;
    // Called after the tab's read has ended, so it sees the values as they are then. For the
    // errors page the count of its command serves as the sign of a read.
    std::function<bool()> read;
  } tabs[] = {
      {1, [&] { return sheet->Parameters()->Find("CB")->GetIntAt(1) == 1; }},
      {2, [&] { return sheet->Parameters()->Find("R")->GetIntAt(7) == 42; }},
      {3, [&] { return tqx.Count("ESTG") == 1; }},
  };
  for (const auto& t : tabs) {
    sheet->Tabs()->SetCurrentIndex(t.tab);
    // Without this wait the check would run before the page's values have arrived.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(t.read()) << "tab " << t.tab;
  }
  EXPECT_EQ(tqx.Count("EST"), 1);
  // The errors page is tab 3 but segment 4, as tabs count from 0.
  EXPECT_EQ(sheet->Strip()->Model().Percent(4), 0) << "the errors segment is emptied at the end";
  EXPECT_FALSE(sheet->OnSetCursor()) << "no busy cursor is left";
}

TEST_F(TQx3xSheetTest, OfflineOnlyCloseAtFullWidthAndThePagesShowTheSet) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  // No controller is attached, so the family is put into the settings before the toggle.
  h.frame->Settings().SetControllerFamily("TQN3x");
  h.frame->ToggleParameterSheet(kAddress, 0);
  ASSERT_TRUE(h.RunUntil([&] { return Sheet() && Sheet()->isVisible(); }, 20000));
  CDlgTQx3x* sheet = Sheet();
  EXPECT_EQ(sheet->windowTitle(), "TQx3x Parameter Setup (Address 5 - Offline)");
  EXPECT_EQ(ButtonTexts(*sheet), std::vector<std::string>{"&Close"});
  EXPECT_EQ(sheet->Button(CDlgTQx3x::kClose)->width(), sheet->width() - 12);
  EXPECT_TRUE(sheet->MainPage()->IsRead());
  EXPECT_EQ(sheet->MainPage()->findChild<QWidget*>("id1212")->property("text").toString(), "3000");
  sheet->Tabs()->SetCurrentIndex(3);
  // Called directly, so the check does not depend on whether the button can be clicked.
  sheet->ErrorsPage()->OnClearOldErrors();
  EXPECT_EQ(List(*sheet, CDlgTQx3xErrors::kOldList)->count(), 0) << "offline Clear does nothing";
  EXPECT_FALSE(sheet->ErrorsPage()->IsReading());
}

TEST_F(TQx3xSheetTest, ErrorsAreReadShownAndTheHistoryCleared) {
  // The two commands get different replies, so a list filled from the wrong one would show.
  tqx.Reply("EST", {"No errors"});
  tqx.Reply("ESTG", {"E21:Overcurrent", "E22:Overvoltage"});
  ASSERT_NO_FATAL_FAILURE(Start());
  CDlgTQx3x* sheet = Open(3);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Lines(*List(*sheet, CDlgTQx3xErrors::kCurrentList)), std::vector<std::string>{"No errors"});
  EXPECT_EQ(Lines(*List(*sheet, CDlgTQx3xErrors::kOldList)),
            (std::vector<std::string>{"E21:Overcurrent", "E22:Overvoltage"}));
  EXPECT_TRUE(List(*sheet, CDlgTQx3xErrors::kOldList)->isEnabled());

  QTest::mouseClick(sheet->ErrorsPage()->findChild<QPushButton*>("id1519"), Qt::LeftButton);
  // Checked before any waiting: the list must change with the click itself, not with the
  // controller's answer.
  EXPECT_EQ(Lines(*List(*sheet, CDlgTQx3xErrors::kOldList)),
            std::vector<std::string>(CDlgTQx3xErrors::kClearedLines, "E0: No errors"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(tqx.Count("CB22=1"), 1);
  Click(*sheet, CDlgTQx3x::kRefresh);
  ASSERT_TRUE(RunUntilIdle());
  // One read at opening and one now; clearing the history must not add a read of its own.
  EXPECT_EQ(tqx.Count("ESTG"), 2) << "Refresh reads the errors page again";

  // The read's steps in the errors segment.
  const CProgressStripModel& strip = sheet->Strip()->Model();
  // Thirds rounded up: 100 / 3 gives 34 and 200 / 3 gives 67. The third step completes the read,
  // so the segment goes back to empty.
  const int percents[] = {34, 67, 0};
  for (int step = 1; step <= 3; ++step) {
    sheet->ErrorsPage()->OnReadProgress(step);
    EXPECT_EQ(strip.Percent(4), percents[step - 1]) << step;
  }
}

// A controller ending its lines with CR, or with CR LF, and summing them.
struct SheetWire {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* end;
  bool checksum;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test. The base
// constructor turns checksums on, and the test sets its own mode over that.
class TQx3xSheetLineEndTest : public TQx3xSheetTest, public ::testing::WithParamInterface<SheetWire> {};

TEST_P(TQx3xSheetLineEndTest, RefreshAllReadsEveryPageAndTheErrorsShowWithoutASecondRead) {
  // Both settings must stand before Start, because the scan already talks to the controller.
  tqx.SetLineEnd(GetParam().end);
  tqx.SetChecksumMode(GetParam().checksum);
  ASSERT_NO_FATAL_FAILURE(Start());
  CDlgTQx3x* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  // Changed after the opening read, so the new values can only come from Refresh All.
  tqx.Reply("EST", {"No errors"});
  tqx.Reply("ESTG", {"E5:Position error"});
  tqx.Store().Set("VM", std::nullopt, "800");
  tqx.Store().Set("CB", 4, "1");
  tqx.Store().Set("R", 3, "-3");
  Click(*sheet, CDlgTQx3x::kRefreshAll);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(tqx.Count("VE"), 2);
  EXPECT_EQ(sheet->Parameters()->Find("VM")->GetText(), "800");
  EXPECT_EQ(sheet->Parameters()->Find("CB")->GetIntAt(4), 1);
  EXPECT_EQ(sheet->Parameters()->Find("R")->GetIntAt(3), -3);
  // This page has not been shown, so only Refresh All can have read it.
  EXPECT_TRUE(sheet->ControlBitsPage()->IsRead());
  sheet->Tabs()->SetCurrentIndex(3);
  ASSERT_TRUE(RunUntilIdle());
  // Refresh All has already asked for ESTG, so showing the page leaves the count at 1 and the list
  // is filled from that read.
  EXPECT_EQ(tqx.Count("ESTG"), 1);
  EXPECT_EQ(Lines(*List(*sheet, CDlgTQx3xErrors::kOldList)), std::vector<std::string>{"E5:Position error"});
  EXPECT_TRUE(sheet->MainPage()->IsRead()) << "shown again later it keeps its values";
}

INSTANTIATE_TEST_SUITE_P(LineEnds, TQx3xSheetLineEndTest,
                         ::testing::Values(SheetWire{"CR", "\r", false}, SheetWire{"CRLF", "\r\n", false},
                                           SheetWire{"CRLF_summed", "\r\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TQx3xSheetTest, ClosedByTheFrameBeforeTheOpeningCheckEnds) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Open is not used here, as it would wait until the sheet is visible. The sheet exists at once
  // but stays hidden while the check runs, and the second toggle must remove it in that state.
  h.frame->ToggleParameterSheet(kAddress, 0);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_FALSE(Sheet()->isVisible());
  h.frame->ToggleParameterSheet(kAddress, 0);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_TRUE(h.RunUntil([&] { return Idle(); }, 8000));
  EXPECT_EQ(Sheet(), nullptr) << "the check's end makes no window";
}

// Text after the last CR is dropped as an unfinished line: "A\rB\rC" gives A and B without C.
// Empty text gives no lines, not one empty line.
TEST(TQx3xErrorLines, EachLineEndsWithACarriageReturn) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\rB\rC", {"A", "B"}},
      {"", {}},
      {"E1:Overcurrent\r", {"E1:Overcurrent"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CDlgTQx3xErrors::LinesOf(c.text), c.lines) << c.text;
}

TEST(TQx3xProgressStrip, OneRowOfFourSegments) {
  const struct {
    int percent;
    // The expected fills fit a full width of 118 with the fraction dropped: 50 percent gives 59,
    // and 99 percent gives 116.82, so 116. At 100 the segment is drawn empty, just as at 0.
    int filled;
  } cases[] = {{50, 59}, {100, 0}, {0, 0}, {99, 116}};
  for (const auto& c : cases) {
    CProgressStripModel model;
    model.SetPercent(2, c.percent);
    const CProgressStripModel::Bar bar = model.BarOf(2, -1);
    EXPECT_EQ(bar, (CProgressStripModel::Bar{133, 0, c.filled})) << c.percent;
  }
}

// ---- Document mode -------------------------------------------------------------

class TQx3xDocumentSheetTest : public ::testing::Test {
protected:
  // The maker is set on the class and not on one document, so the destructor takes it back before
  // sheets is destroyed.
  TQx3xDocumentSheetTest() { CQVDoc::SetSheetMaker(&sheets); }
  ~TQx3xDocumentSheetTest() override { CQVDoc::SetSheetMaker(nullptr); }

  // A new document of the controller's family with its sheet open.
  CDlgTQx3x* OpenSheet() {
    d.h.line.Attach(tqx);
    // Null stands for a failed start, and findChild gives null when no sheet came up, so each test
    // checks the result first.
    if (!d.Start()) return nullptr;
    // The answer is lined up beforehand, as the question comes up while the commands below run.
    d.h.questions.Expect("set to default", platform::Answer::Ok);
    d.Command(57600);
    d.h.frame->UpdateCommands();
    d.Command(1002);
    return d.h.frame->findChild<CDlgTQx3x*>();
  }

  CSetupSheetFactory sheets;
  sim::SimTQx3x tqx{"TQN31", 0};
  // Declared last and so destroyed first, while the maker and the simulator it uses still exist.
  apptest::DocumentHarness d;
};

TEST_F(TQx3xDocumentSheetTest, HoldsTheUserRegistersAloneAndGetsThemIntoTheDocument) {
  CDlgTQx3x* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "TQx3x Parameter Setup for Program1");
  EXPECT_EQ(sheet->Tabs()->Count(), 1);
  EXPECT_EQ(sheet->MainPage(), nullptr);
  EXPECT_EQ(ButtonTexts(*sheet), (std::vector<std::string>{"&Get", "Se&nd", "&Close"}));
  tqx.Store().Set("R", 12, "77");
  tqx.Store().Set("VM", std::nullopt, "900");
  // Cleared so that a set flag after the Get can only come from the Get.
  d.Doc()->SetModifiedFlag(false);
  QTest::mouseClick(sheet->Button(CDlgTQx3x::kGet), Qt::LeftButton);
  EXPECT_NE(sheet->ProgressWindow(), nullptr);
  // The sheet is disabled while it gets, so being enabled again marks the end.
  ASSERT_TRUE(d.h.RunUntil([&] { return sheet->isEnabled(); }, 60000));
  EXPECT_EQ(sheet->ProgressWindow(), nullptr);
  EXPECT_EQ(d.Doc()->Parameters()->Find("R")->GetIntAt(12), 77);
  EXPECT_EQ(d.Doc()->Parameters()->Find("VM")->GetText(), "3000") << "only the user registers";
  // The register fields count up from id1482 for register 0, so register 12 is 1482 + 12 = 1494.
  EXPECT_EQ(sheet->findChild<QWidget*>("id1494")->property("text").toString(), "77") << "the page shows them";
  EXPECT_TRUE(d.Doc()->IsModified());

  d.Doc()->SetModifiedFlag(false);
  QApplication::setActiveWindow(sheet);
  auto* field = sheet->findChild<COnlineEdit*>("id1482");
  field->setFocus();
  // With the old text selected, the typed 5 replaces it instead of being added to it.
  field->selectAll();
  QTest::keyClicks(field, "5");
  // Moving the focus to the next field ends the edit, and the register is checked after that.
  sheet->findChild<COnlineEdit*>("id1483")->setFocus();
  EXPECT_EQ(d.Doc()->Parameters()->Find("R")->GetIntAt(0), 5);
  EXPECT_TRUE(d.Doc()->IsModified()) << "a typed register marks the document";
}

TEST_F(TQx3xDocumentSheetTest, SendWritesTheUserRegistersAndSavesThem) {
  CDlgTQx3x* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  d.Doc()->Parameters()->Find("R")->SetIntAt(4, -9);
  d.Doc()->Parameters()->Find("VM")->SetInt(700);
  // Set up before the click, since the button it presses appears only once the Send is running.
  apptest::ClickWhenShown("id4");
  QTest::mouseClick(sheet->Button(CDlgTQx3x::kSend), Qt::LeftButton);
  ASSERT_TRUE(d.h.RunUntil([&] { return sheet->isEnabled(); }, 60000));
  EXPECT_EQ(tqx.Store().Value("R", 4), "-9");
  EXPECT_EQ(tqx.Store().Value("VM"), "3000") << "only the user registers";
  // Matches by prefix, so MS with an index, such as "MS1", counts too.
  EXPECT_TRUE(std::any_of(tqx.Commands().begin(), tqx.Commands().end(),
                          [](const std::string& c) { return c.rfind("MS", 0) == 0; }))
      << "saved in the controller";
  EXPECT_FALSE(d.h.questions.Saw("Error sending"));
}

TEST_F(TQx3xDocumentSheetTest, ClosedDuringItsGetStopsTheGetWithoutAMessage) {
  CDlgTQx3x* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->Button(CDlgTQx3x::kGet), Qt::LeftButton);
  // Lets the Get begin; the close below must come before it ends.
  d.h.RunFor(20);
  sheet->OnCloseButton();  // the sheet is disabled while it gets
  // Deferred deletes are carried out here by hand, or findChild could still find the closed sheet.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(d.h.frame->findChild<CDlgTQx3x*>(), nullptr);
  EXPECT_FALSE(d.Doc()->HasSheet());
  EXPECT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(d.h.questions.Texts().size(), 1u) << "only the new document's notice";
}

}  // namespace
