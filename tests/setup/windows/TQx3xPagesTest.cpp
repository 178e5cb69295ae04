/*
 * These tests run the main, control bits and user registers pages of the TQx3x family outside
 * their real sheet. Open puts the simulated controller on the line, waits for the scan, copies the
 * parameter set and passes on to Show, which binds the page to that set and to a stub sheet and
 * waits for the first read. Tests then work the page's widgets by id and compare three records:
 * the parameter set, what the stub was told, and the simulator's command log. Show notes the
 * length of that log when the page is ready, so later traffic can be told from the opening read.
 * Values the page is to read must therefore be in the simulator's store before Open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/CSortedList.h"
#include "setup/windows/CDlgTQx3xControlBits.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CDlgTQx3xUserRegisters.h"
#include "setup/windows/CIndexScrollBar.h"
#include "setup/windows/IKDV20Sheet.h"
#include "tests/app/FrameHarness.h"
#include "tests/parameters/CommandListBytes.h"
#include "tests/setup/windows/WheelTurn.h"
#include "tests/sim/SimTQx3x.h"

namespace {

constexpr int kAddress = 5;

// What a page asked of its sheet.
struct TQx3xSheetStub : IKDV20Sheet {
  void SetPageProgress(int segment, int percent) override { progress.emplace_back(segment, percent); }
  // Counts the calls that set the mark and ignores those that clear it, so a test can tell one
  // edit from two.
  void SetModified(bool m) override { modified += m ? 1 : 0; }
  void SetAddress(std::uint8_t) override {}
  // Calls are balanced against each other: 1 while a read holds the busy cursor, 0 once every
  // SetBusy has had its ClearBusy.
  void SetBusy(bool) override { ++busy; }
  void ClearBusy(bool) override { --busy; }
  void PageFailed() override {}

  // Pairs of segment and percent, in the order the page reported them.
  std::vector<std::pair<int, int>> progress;
  int modified = 0;
  int busy = 0;
};

// A page on its own over a copy of the simulated controller's set: online
// on a checksum line at a non-zero address, or offline without any traffic.
class TQx3xPagesTest : public ::testing::Test {
protected:
  TQx3xPagesTest() { tqx.SetChecksumMode(true); }
  ~TQx3xPagesTest() override {
    // The page was given a bare pointer to the set, so it has to go before the set does.
    page.reset();
    set.reset();
  }

  // A failed ASSERT leaves this function but not the test that called it, which is why callers
  // wrap it in ASSERT_NO_FATAL_FAILURE. The optional prepare step changes the copied set before
  // the page sees it.
  void Open(std::unique_ptr<CKDV20PageBase> made, bool online, const std::function<void(CParameters&)>& prepare = {}) {
    h.line.Attach(tqx);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    set = h.frame->Bus()->CopyCommandList(kAddress);
    ASSERT_TRUE(set);
    if (prepare) prepare(*set);
    Show(std::move(made), online);
  }
  void Show(std::unique_ptr<CKDV20PageBase> made, bool online) {
    page = std::move(made);
    // Must come before the page is shown, since the page reads into this set and reports to this
    // sheet.
    page->AttachParameters(set.get(), &sheet);
    page->SetOnline(online);
    page->show();
    // Qt delivers keyboard focus within the active window, and the tests depend on fields gaining
    // and losing it.
    QApplication::setActiveWindow(page.get());
    // Normally the page must have been read. With mayEndUnread it is enough that reading has
    // stopped, otherwise a first read meant to fail would run into the timeout.
    ASSERT_TRUE(h.RunUntil([&] { return page->IsRead() || (mayEndUnread && !page->IsReading()); }, 20000));
    // Gives commands that directly follow the read time to arrive before the log is measured.
    h.RunFor(50);
    heard = tqx.Commands().size();
  }
  template <class T = COnlineEdit>
  T* Control(int id) const {
    // Widgets carry "id" plus their number as object name, so 1212 is looked up as "id1212". The
    // result is null when no child of type T has that name.
    return page->findChild<T*>(QString("id%1").arg(id));
  }
  void Type(int id, const char* text) {
    COnlineEdit* edit = Control(id);
    edit->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The focus moves on, and what the page sent reaches the controller.
  void Leave(QWidget* to) {
    to->setFocus();
    h.RunFor(300);
  }
  // Values written since the page was read.
  std::vector<std::string> Writes() const {
    // A command counts as a write when it contains '=', so "VM=1500" is kept while a plain "VM"
    // from a read or the live poll is passed over.
    std::vector<std::string> writes;
    for (std::size_t i = heard; i < tqx.Commands().size(); ++i)
      if (tqx.Commands()[i].find('=') != std::string::npos) writes.push_back(tqx.Commands()[i]);
    return writes;
  }

  sim::SimTQx3x tqx{"TQN31", kAddress};
  apptest::FrameHarness h;
  TQx3xSheetStub sheet;
  std::unique_ptr<CParameters> set;
  std::unique_ptr<CKDV20PageBase> page;
  // Length of the simulator's log when Show finished. Writes starts from here, and offline tests
  // expect the log not to grow past it.
  std::size_t heard = 0;
  bool mayEndUnread = false;  // the page's first read may fail
};

// ---- Main ------------------------------------------------------------------

TEST_F(TQx3xPagesTest, MainOnlineShowsFirmwareAndValuesThenPollsWhileShown) {
  tqx.SetFirmware("TQN31 V2.10");
  tqx.Store().Set("VM", std::nullopt, "2500");
  tqx.Store().Set("CN", 2, "77");
  // 129 is 128 + 1, so bits 0 and 7 are set and the lamps of inputs 1 and 8 start lit.
  tqx.Store().Set("IN", std::nullopt, "129");
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  auto* main = static_cast<CDlgTQx3xMainPage*>(page.get());
  EXPECT_EQ(Control<QLabel>(CDlgTQx3xMainPage::kFirmware)->text(), "TQN31 V2.10");
  EXPECT_EQ(Control(1212)->text(), "2500");
  EXPECT_EQ(Control(1215)->text(), "77") << "counter 2";
  EXPECT_EQ(sheet.busy, 0) << "the busy cursor came and went";
  ASSERT_FALSE(sheet.progress.empty());
  EXPECT_EQ(sheet.progress.front().first, 1);
  EXPECT_EQ(sheet.progress.back(), std::make_pair(1, 0)) << "the segment is emptied at the end";
  EXPECT_TRUE(Control<QPushButton>(CDlgTQx3xMainPage::kSetDefaults)->isEnabled());
  ASSERT_TRUE(main->IsPolling());

  // Going from 129 to 1 clears bit 7 and keeps bit 0, so lamp 1014 must go out while 1145 stays
  // on.
  tqx.Store().Set("IN", std::nullopt, "1");
  EXPECT_TRUE(h.RunUntil([&] { return !Control<QRadioButton>(1014)->isChecked(); }, 3000))
      << "the live poll shows input 8 going off";
  EXPECT_TRUE(Control<QRadioButton>(1145)->isChecked());
  page->hide();
  EXPECT_FALSE(main->IsPolling());
  // A command already under way when the page was hidden may still arrive, so the count is taken
  // after a short wait.
  h.RunFor(300);
  const std::size_t hidden = tqx.Commands().size();
  h.RunFor(1000);
  EXPECT_EQ(tqx.Commands().size(), hidden) << "a hidden page polls nothing";
}

TEST_F(TQx3xPagesTest, MainPausesOnTheClockBetweenTheFirmwareAndThePageRead) {
  // This offline page serves to bring up the frame and the set. The page under test is a second
  // one, refreshed by hand so that the clock can be read directly before and after the call.
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), false));
  auto main = std::make_unique<CDlgTQx3xMainPage>();
  main->AttachParameters(set.get(), &sheet);
  main->SetOnline(true);
  const std::uint64_t before = h.clock.TickMs();
  main->Refresh(false);
  // The whole pause passes on the harness clock inside Refresh, which returns with the firmware
  // read still under way.
  EXPECT_EQ(h.clock.TickMs() - before, CDlgTQx3xMainPage::kPauseMs);
  EXPECT_TRUE(main->IsReadingFirmware());
  EXPECT_TRUE(main->IsReading());
  ASSERT_TRUE(h.RunUntil([&] { return main->IsRead(); }, 20000));
  EXPECT_FALSE(main->IsReadingFirmware());
  EXPECT_EQ(sheet.busy, 0);
}

TEST_F(TQx3xPagesTest, MainTypedValueGoesOnceAndAnUnchangedOneNot) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  Type(1212, "1500");
  Leave(Control(1214));
  // Going back to the field and leaving it again without typing must not send the value a second
  // time.
  Leave(Control(1212));
  Leave(Control(1214));
  EXPECT_EQ(Writes(), std::vector<std::string>{"VM=1500"});
  EXPECT_EQ(tqx.Store().Value("VM"), "1500");
  // A value sent to the controller online does not mark the sheet as modified; the offline tests
  // show the opposite.
  EXPECT_EQ(sheet.modified, 0);
}

TEST_F(TQx3xPagesTest, MainOutputsFlipTheirBitAndInputsLightTheirLamps) {
  // Each button flips one bit and leaves the others: 1062 flips bit 0 (5 becomes 4), 1068 bit 7 (4
  // becomes 132) and 1069 bit 6 (0 becomes 64).
  const struct {
    int out;
    int button;
    int after;
  } cases[] = {{5, 1062, 4}, {4, 1068, 132}, {0, 1069, 64}};
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), false, [](CParameters& s) {
    s.Find("IN")->SetInt(0x81);
  }));
  // Lamp ids in bit order, input 1 first. The ids are not consecutive, so they have to be listed.
  const int inputs[] = {1145, 1005, 1006, 1007, 1008, 1010, 1057, 1014};
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(Control<QRadioButton>(inputs[n])->isChecked(), n == 0 || n == 7) << "input " << n + 1;
  for (const auto& c : cases) {
    set->Find("OUT")->SetInt(c.out);
    // The set was changed behind the page's back, so the page is told before the button is
    // pressed.
    page->OnParameter(set->Find("OUT"));
    QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
    EXPECT_EQ(set->Find("OUT")->GetInt(), c.after) << c.out << " and button " << c.button;
  }
  // One mark for each of the three clicks; the values passed in through OnParameter add none.
  EXPECT_EQ(sheet.modified, 3);
  EXPECT_FALSE(Control<QPushButton>(CDlgTQx3xMainPage::kSetDefaults)->isEnabled()) << "offline";
  EXPECT_EQ(tqx.Commands().size(), heard) << "offline nothing goes to the controller";
}

TEST_F(TQx3xPagesTest, MainSpinnerStepsWithinTheLimitsAndSendsOnline) {
  tqx.Store().Set("AOUT", std::nullopt, "9.95");
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  auto* spinner = Control<QScrollBar>(1529);
  // The "Sub" step is the upper arrow of a vertical scroll bar and raises the value here, taking
  // 9.95 to 10.0.
  spinner->triggerAction(QAbstractSlider::SliderSingleStepSub);
  h.RunFor(300);
  EXPECT_EQ(Control(1461)->text(), "10.0") << "held at the maximum";
  EXPECT_EQ(Writes(), std::vector<std::string>{"AOUT=10.0"});
}

TEST_F(TQx3xPagesTest, MainSetDefaultsAsksFirstAndResetsTheLineAsTheDriverSays) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  // A hidden page stops its live poll, which keeps that traffic out of the exchange with the
  // driver.
  page->hide();
  h.RunFor(300);
  auto* main = static_cast<CDlgTQx3xMainPage*>(page.get());
  h.questions.Expect("set controller to default values", platform::Answer::No);
  main->OnSetDefaults();
  h.RunFor(300);
  EXPECT_EQ(tqx.Count("##"), 0);

  // A value other than the default, so that finding 3000 afterwards proves the reset took place.
  tqx.Store().Set("VM", std::nullopt, "1234");
  h.questions.Expect("set controller to default values", platform::Answer::Yes);
  main->OnSetDefaults();
  h.RunFor(2000);
  EXPECT_EQ(tqx.Count("##"), 1);
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1);
  EXPECT_EQ(tqx.Store().Value("VM"), "3000") << "the controller took its defaults";
  EXPECT_FALSE(h.questions.Saw("No response"));
}

TEST_F(TQx3xPagesTest, MainReadThatFailsEmptiesItsSegmentReleasesTheBusyCursorAndLeavesThePageUsable) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  tqx.SetSilent(true);
  // Drops the entries of the successful first read, so the checks below see what the failing read
  // reported.
  sheet.progress.clear();
  page->Refresh(false);
  EXPECT_EQ(sheet.busy, 1);
  // Waits for both, as the test requires the busy cursor to be released as well as the reading to
  // stop.
  ASSERT_TRUE(h.RunUntil([&] { return !page->IsReading() && sheet.busy == 0; }, 30000));
  EXPECT_FALSE(page->IsRead()) << "the next showing reads again";
  ASSERT_FALSE(sheet.progress.empty());
  EXPECT_EQ(sheet.progress.back(), std::make_pair(1, 100)) << "nothing stays drawn";
  EXPECT_TRUE(Control(1212)->isEnabled()) << "it shows what the set holds and takes input";
  EXPECT_TRUE(page->IsPolling()) << "the live values go on";
}

// ---- What the controller did not give ------------------------------------------

// The field that shows a value, by the page it is on.
struct ShownField {
  // -1 when the case has no such field, as when the very first value already stays unanswered.
  int edit;             // the edit's id
  int controlBitsTop;   // Control Bits: the scroll position that brings the field's index up; -1 else
};

struct CutShortCase {
  const char* legend;
  std::function<std::unique_ptr<CKDV20PageBase>()> make;
  const char* silentFrom;  // the controller answers nothing from this command on
  // Empty when the simulator should answer as usual.
  const char* noList;      // a register the controller does not list whole, so it is read element by element
  const char* named;       // what the message names
  ShownField lastGiven;    // shows the controller's value
  const char* given;
  ShownField firstMissing;  // shows nothing
};

void PrintTo(const CutShortCase& c, std::ostream* out) { *out << c.legend; }

// Takes the fixture from TQx3xPagesTest and the parameter from WithParamInterface, because that
// fixture is not parameterised itself.
class ReadCutShort : public TQx3xPagesTest, public ::testing::WithParamInterface<CutShortCase> {
protected:
  QString Shown(const ShownField& field) {
    // The cast holds for the Control Bits page alone, so cases for other pages must keep
    // controlBitsTop at -1.
    if (field.controlBitsTop >= 0) static_cast<CDlgTQx3xControlBits*>(page.get())->Bar()->setValue(field.controlBitsTop);
    return Control(field.edit)->text();
  }
};

TEST_P(ReadCutShort, NamesWhereItStoppedOnceAndLeavesTheRestBlankButUsable) {
  const CutShortCase& c = GetParam();
  // Known values that are read before the silence begins, so the fields filled in time can be told
  // from the blank ones.
  tqx.Store().Set("AC", std::nullopt, "800");
  tqx.Store().Set("CB", 13, "13");
  // Refusing the whole list makes the page ask for the elements one at a time, so the read can
  // stop between two of them.
  if (*c.noList) tqx.Reply(c.noList, {"E10:Unknown command"});
  ASSERT_NO_FATAL_FAILURE(Open(c.make(), true));
  // The page has been read completely once by now. Messages from that are dropped, and the silence
  // then hits a second read.
  h.questions.Clear();
  tqx.SilentFrom(c.silentFrom);
  page->Refresh(true);
  ASSERT_TRUE(h.RunUntil([&] { return !page->IsReading(); }, 60000));
  // Leaves time for a repeated message to turn up, since the count below must be exactly one.
  h.RunFor(2000);
  const std::string said = std::string("No response from controller for: \"") + c.named + "\"";
  EXPECT_EQ(std::count(h.questions.Texts().begin(), h.questions.Texts().end(), said), 1)
      << "said once, naming the value; heard: " << ::testing::PrintToString(h.questions.Texts());
  EXPECT_FALSE(page->IsRead()) << "the next showing reads again";
  // Skipped when nothing was read before the silence.
  if (c.lastGiven.edit >= 0) {
    EXPECT_EQ(Shown(c.lastGiven).toStdString(), c.given);
  }
  EXPECT_EQ(Shown(c.firstMissing).toStdString(), "") << "a value not read shows none";
  EXPECT_TRUE(Control(c.firstMissing.edit)->isEnabled()) << "the page takes input";
}

// At scroll position 12 the first two Control Bits rows show indices 13 and 14, so with silence
// from CB14 on the first row reads "13" and the second is blank. On the main page 1214 shows AC,
// which arrives before VM in 1212. The registers fail at once, and the message names the element
// R0 although the silence starts at "R".
INSTANTIATE_TEST_SUITE_P(
    TQx3xPages, ReadCutShort,
    ::testing::Values(
        CutShortCase{"ControlBitsElement", [] { return std::make_unique<CDlgTQx3xControlBits>(); }, "CB14", "CB", "CB14",
                     {CDlgTQx3xControlBits::EditId(0), 12}, "13", {CDlgTQx3xControlBits::EditId(1), 12}},
        CutShortCase{"MainValue", [] { return std::make_unique<CDlgTQx3xMainPage>(); }, "VM", "", "VM", {1214, -1}, "800",
                     {1212, -1}},
        CutShortCase{"UserRegister", [] { return std::make_unique<CDlgTQx3xUserRegisters>(); }, "R", "", "R0", {-1, -1}, "",
                     {CDlgTQx3xUserRegisters::EditId(0), -1}}),
    [](const ::testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.legend); });

// A value answered by a warning alone is no value, on the first read as on the
// read-back after a write the controller refused.
struct WarnedField {
  const char* name;
  int edit;
  // Also forms the command that is answered by a warning, so it must be spelled as the page sends
  // it, for example "CON=2.5".
  const char* typed;
};

void PrintTo(const WarnedField& c, std::ostream* out) { *out << c.name; }

class WarningAlone : public TQx3xPagesTest, public ::testing::WithParamInterface<WarnedField> {};

TEST_P(WarningAlone, ShowsNoValueOnOpeningNorAfterAWrite) {
  const WarnedField& c = GetParam();
  // Both the query and the write get a warning with no value. The write needs its own entry
  // because it is a different command, such as "VM=1500".
  tqx.WarningOnlyFor(c.name, 3, "Value clipped");
  tqx.WarningOnlyFor(std::string(c.name) + "=" + c.typed, 3, "Value clipped");
  // The first read meets the warning too and may end unread, which Show would otherwise treat as a
  // failure.
  mayEndUnread = true;
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xMainPage>(), true));
  EXPECT_EQ(Control(c.edit)->text().toStdString(), "") << "the command list's default is no value the controller sent";
  EXPECT_TRUE(Control(c.edit)->isEnabled());

  Type(c.edit, c.typed);
  // Moving to another field is what makes the page send the typed text.
  Leave(Control(1462));
  h.RunFor(3000);
  EXPECT_TRUE(h.questions.Saw("Unable to get"));
  EXPECT_EQ(Control(c.edit)->text().toStdString(), "") << "the read-back brought nothing either";
}

INSTANTIATE_TEST_SUITE_P(TQx3xPages, WarningAlone,
                         ::testing::Values(WarnedField{"VM", 1212, "1500"}, WarnedField{"AC", 1214, "900"},
                                           WarnedField{"VS", 1449, "50"}, WarnedField{"PR", 1043, "800"},
                                           WarnedField{"CON", 1453, "2.5"}, WarnedField{"AOUT", 1461, "1.5"}),
                         [](const ::testing::TestParamInfo<WarnedField>& info) { return std::string(info.param.name); });

// ---- The mouse wheel over a list ------------------------------------------------

struct WheelCase {
  const char* legend;
  std::function<std::unique_ptr<CKDV20PageBase>()> make;
  int under;  // the control under the wheel
  int bar;
};

void PrintTo(const WheelCase& c, std::ostream* out) { *out << c.legend; }

// Writes the set out as text, so one comparison before and after covers the values of the set and
// not just the row under the wheel.
std::string Text(const CParameters& set) {
  std::ostringstream out;
  set.WriteSetText(out, false);
  return out.str();
}

class WheelOverTheRows : public TQx3xPagesTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelOverTheRows, ScrollsTheListAsOverItsBarAndChangesNoValue) {
  const WheelCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.make(), false));
  auto* bar = Control<QScrollBar>(c.bar);
  auto* under = Control<QWidget>(c.under);
  ASSERT_TRUE(bar && under);
  const std::string before = Text(*set);
  // The first number is how far the list moved with the wheel over the row, the second how far
  // with it over the bar.
  const auto [overRow, onBar] = wheelturn::NotchOverAndOnTheBar(*under, *bar);
  // Without this check, two movements of zero would pass as equal.
  EXPECT_GT(onBar, 0) << "the bar moves";
  EXPECT_EQ(overRow, onBar);
  // Compared inside EXPECT_TRUE, so a failure does not print the whole set twice.
  EXPECT_TRUE(Text(*set) == before) << "the row under the wheel kept its value";
  EXPECT_EQ(sheet.modified, 0);
}

// The combo box has a case of its own because QComboBox by default changes its choice when the
// wheel turns over it.
INSTANTIATE_TEST_SUITE_P(
    TQx3xPages, WheelOverTheRows,
    ::testing::Values(WheelCase{"ControlBitsField", [] { return std::make_unique<CDlgTQx3xControlBits>(); },
                                CDlgTQx3xControlBits::EditId(0), CDlgTQx3xControlBits::kBarId},
                      WheelCase{"ControlBitsChoice", [] { return std::make_unique<CDlgTQx3xControlBits>(); },
                                CDlgTQx3xControlBits::ListId(1), CDlgTQx3xControlBits::kBarId},
                      WheelCase{"UserRegisters", [] { return std::make_unique<CDlgTQx3xUserRegisters>(); },
                                CDlgTQx3xUserRegisters::EditId(3), CDlgTQx3xUserRegisters::kBarId}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.legend); });

// ---- Control Bits ------------------------------------------------------------

TEST_F(TQx3xPagesTest, ControlBitsRowsFollowTheScrollBarOverTheIndices) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xControlBits>(), false));
  auto* bits = static_cast<CDlgTQx3xControlBits*>(page.get());
  EXPECT_EQ(bits->Bar()->minimum(), 0);
  EXPECT_EQ(bits->Bar()->maximum(), 30);
  // The labels stay the same widgets while the bar moves and their text changes, so these pointers
  // serve for the whole test.
  const QLabel* first = Control<QLabel>(CDlgTQx3xControlBits::CaptionId(0));
  const QLabel* fourth = Control<QLabel>(CDlgTQx3xControlBits::CaptionId(3));
  EXPECT_EQ(first->text(), "Reserved");
  EXPECT_EQ(Control<QLabel>(CDlgTQx3xControlBits::CaptionId(2))->text(), "Limit switches");
  // Indices 2 and 3 share the third row. Up to there row and index agree; from the fourth row on
  // the index is one higher, so row 3 is index 4.
  EXPECT_EQ(fourth->text().toStdString(), set->Find("CB")->GetIndexCaption(4)) << "index 3 has no row";
  EXPECT_TRUE(Control<QComboBox>(CDlgTQx3xControlBits::ListId(1))->isVisible()) << "motor type has choices";
  EXPECT_TRUE(Control(CDlgTQx3xControlBits::EditId(0))->isVisible()) << "reserved has none";

  // Row 30 is index 31 by the same shift, and the fourth place then shows index 34.
  bits->Bar()->setValue(30);
  EXPECT_EQ(first->text().toStdString(), set->Find("CB")->GetIndexCaption(31));
  EXPECT_FALSE(Control(CDlgTQx3xControlBits::EditId(0))->isEnabled()) << "index 31 is read-only";
  EXPECT_FALSE(Control(CDlgTQx3xControlBits::EditId(3))->isEnabled()) << "index 34 is read-only";
  EXPECT_TRUE(Control(CDlgTQx3xControlBits::EditId(1))->isEnabled());
  // At position 2 the first place shows the shared row. One step down leads straight to index 4,
  // not to index 3.
  bits->Bar()->setValue(2);
  bits->Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(first->text().toStdString(), set->Find("CB")->GetIndexCaption(4));
}

TEST_F(TQx3xPagesTest, ControlBitsSharedRowShowsAndSetsIndicesTwoAndThree) {
  tqx.Store().Set("CB", 2, "1");
  tqx.Store().Set("CB", 3, "1");
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xControlBits>(), true));
  auto* limits = Control<QComboBox>(CDlgTQx3xControlBits::ListId(2));
  EXPECT_EQ(limits->count(), 4);
  EXPECT_EQ(limits->currentIndex(), 3) << "both bits set: the fourth choice";
  // Qt does not emit activated when the index is set from code, so the signal a user's choice
  // would cause is emitted by hand.
  limits->setCurrentIndex(1);
  emit limits->activated(1);
  h.RunFor(500);
  // The choice number is made of two bits, CB2 the lower and CB3 the higher. Choice 1 therefore
  // clears CB3 and sets CB2, and CB3 goes out first.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"CB3=0", "CB2=1"}));
  EXPECT_EQ(tqx.Store().Value("CB", 3), "0");
}

TEST_F(TQx3xPagesTest, ControlBitsChoiceWritesItsOwnKeyAndAnEmptyTextEndsTheChoices) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xControlBits>(), false, [](CParameters& s) {
    CSortedList* four = s.Find("CB")->GetListAt(4);
    // The new entry lands at place 2 with key 7, so place and key differ and a mix-up of the two
    // would show.
    four->Insert(7, "Fast");
    CSortedList* motor = s.Find("CB")->GetListAt(1);
    // The entry with empty text ends the list, so "Hidden" after it must not appear and the motor
    // type keeps its two choices.
    motor->Insert(5, "");
    motor->Insert(6, "Hidden");
  }));
  auto* four = Control<QComboBox>(CDlgTQx3xControlBits::ListId(3));
  ASSERT_EQ(four->count(), 3);
  emit four->activated(2);
  EXPECT_EQ(set->Find("CB")->GetIntAt(4), 7) << "the key of the chosen entry, not its place";
  EXPECT_EQ(sheet.modified, 1);
  auto* motor = Control<QComboBox>(CDlgTQx3xControlBits::ListId(1));
  EXPECT_EQ(motor->count(), 2);
  EXPECT_EQ(motor->toolTip().toStdString(), "CBMotor type\n 0 - Step motor\n 1 - Servo motor");
  EXPECT_EQ(tqx.Commands().size(), heard);
}

TEST_F(TQx3xPagesTest, ControlBitsNumberFieldSendsWhatWasTyped) {
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xControlBits>(), true));
  // Rows beyond the shared one lie one behind their index, so row 5 writes CB6.
  const int row = 5;  // index 6
  Type(CDlgTQx3xControlBits::EditId(row), "7");
  Leave(Control(CDlgTQx3xControlBits::EditId(row + 1)));
  EXPECT_EQ(Writes(), std::vector<std::string>{"CB6=7"});
  EXPECT_EQ(tqx.Store().Value("CB", 6), "7");
}

// ---- User Registers ------------------------------------------------------------

// A set whose "R" has the given number of registers, on no controller.
std::unique_ptr<CParameters> RegisterSet(int count) {
  using namespace commandlist_bytes;
  // Builds the bytes of a command list holding the single record "R" with count zeros and parses
  // them, so register counts can be tried without a controller.
  return ReadSet(FileHead(6, {{3, "User Registers", 3}})
                     .Then(IndexedIntRecord("R", "User register", 0, std::vector<int>(count, 0), {3})),
                 "TQN3x");
}

TEST_F(TQx3xPagesTest, UserRegistersScrollInBlocksOfTen) {
  // Forty places are shown and the bar moves by ten registers, so 100 registers need (100 - 40) /
  // 10 = 6 as last position, showing 60 to 99. Sets of 36 and 15 fit at once and leave the bar at
  // 0.
  const struct {
    int count;
    int lastBlock;
    std::vector<std::pair<int, int>> steps;  // bar position, label of place 0
    int shown;                               // places shown at the last block
  } cases[] = {
      {100, 6, {{0, 0}, {1, 10}, {6, 60}}, 40},
      {36, 0, {{0, 0}}, 36},
      {15, 0, {{0, 0}}, 15},
  };
  for (const auto& c : cases) {
    // The old page still points at the old set, so it is removed before the set is replaced.
    page.reset();
    set = RegisterSet(c.count);
    ASSERT_TRUE(set);
    ASSERT_NO_FATAL_FAILURE(Show(std::make_unique<CDlgTQx3xUserRegisters>(), false));
    auto* registers = static_cast<CDlgTQx3xUserRegisters*>(page.get());
    EXPECT_EQ(registers->Bar()->maximum(), c.lastBlock) << c.count;
    for (const auto& [position, label] : c.steps) {
      registers->Bar()->setValue(position);
      EXPECT_EQ(Control<QLabel>(CDlgTQx3xUserRegisters::LabelId(0))->text(), QString::number(label));
      // The labels count on past the end of a short set: with 15 registers the last place is still
      // labelled 39, while its edit is hidden.
      EXPECT_EQ(Control<QLabel>(CDlgTQx3xUserRegisters::LabelId(39))->text(), QString::number(label + 39));
    }
    // The last step leaves the bar at the final block, and the visible edits are counted there.
    int shown = 0;
    for (int place = 0; place < CDlgTQx3xUserRegisters::kShown; ++place)
      shown += Control(CDlgTQx3xUserRegisters::EditId(place))->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, c.shown) << c.count;
  }
}

TEST_F(TQx3xPagesTest, UserRegistersTypedValueGoesToTheRegisterOfItsBlock) {
  tqx.Store().Set("R", 31, "-8");
  ASSERT_NO_FATAL_FAILURE(Open(std::make_unique<CDlgTQx3xUserRegisters>(), true));
  auto* registers = static_cast<CDlgTQx3xUserRegisters*>(page.get());
  EXPECT_EQ(Control(CDlgTQx3xUserRegisters::EditId(31))->text(), "-8");
  EXPECT_EQ(sheet.busy, 0);
  registers->Bar()->setValue(3);
  // Place 12 at position 3 is register 3 * 10 + 12 = 42, which is where the typed value must go.
  EXPECT_EQ(Control<QLabel>(CDlgTQx3xUserRegisters::LabelId(12))->text(), "42");
  Type(CDlgTQx3xUserRegisters::EditId(12), "123");
  Leave(Control(CDlgTQx3xUserRegisters::EditId(13)));
  EXPECT_EQ(Writes(), std::vector<std::string>{"R42=123"});
  EXPECT_EQ(tqx.Store().Value("R", 42), "123");
  EXPECT_EQ(sheet.modified, 0);
}

// ---- Every numeric field kind ---------------------------------------------------

struct PastRangeCase {
  const char* legend;
  std::function<std::unique_ptr<CKDV20PageBase>()> make;
  int edit;
  // Another edit on the same page; moving the focus there ends the entry.
  int elsewhere;
  const char* field;
};

void PrintTo(const PastRangeCase& c, std::ostream* out) { *out << c.legend; }

// Pairs every page with both modes, as the refusal must be the same online and offline.
class TQx3xPastItsRange : public TQx3xPagesTest,
                          public ::testing::WithParamInterface<std::tuple<PastRangeCase, bool>> {};

// A number its value cannot hold is neither taken, sent nor marked, and the
// user hears which field it was and what the field takes.
TEST_P(TQx3xPastItsRange, IsRefusedAndSaid) {
  const auto& [c, online] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(c.make(), online));
  const QString before = Control(c.edit)->text();
  // Empties the list of messages, because the test expects it to hold the refusal and nothing
  // else.
  h.questions.Clear();
  // Far above 2147483647, the largest value of a signed 32-bit integer.
  Type(c.edit, "99999999999");
  Leave(Control(c.elsewhere));
  EXPECT_EQ(Control(c.edit)->text(), before) << "the field shows the value kept";
  EXPECT_TRUE(Writes().empty());
  // Offline an accepted value would set the mark, so zero shows that the number was not taken in
  // that mode either.
  EXPECT_EQ(sheet.modified, 0);
  EXPECT_EQ(h.questions.Texts(),
            std::vector<std::string>{std::string(c.field) +
                                     ": 99999999999 is out of range.\r\nThe field takes -2147483648 to 2147483647."});
}

const PastRangeCase kPastRangeCases[] = {
    {"main", [] { return std::make_unique<CDlgTQx3xMainPage>(); }, 1212, 1214, "VM"},
    {"control bits", [] { return std::make_unique<CDlgTQx3xControlBits>(); }, CDlgTQx3xControlBits::EditId(5),
     CDlgTQx3xControlBits::EditId(6), "CB6"},
    {"user registers", [] { return std::make_unique<CDlgTQx3xUserRegisters>(); }, CDlgTQx3xUserRegisters::EditId(6),
     CDlgTQx3xUserRegisters::EditId(7), "R6"},
};

// Three pages in two modes give six tests.
INSTANTIATE_TEST_SUITE_P(EveryKind, TQx3xPastItsRange,
                         ::testing::Combine(::testing::ValuesIn(kPastRangeCases), ::testing::Bool()),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param).legend) +
                                              (std::get<1>(info.param) ? "_online" : "_offline");
                           // GoogleTest names may not contain spaces, so "control bits" online
                           // becomes control_bits_online.
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
