/*
 * Tests three pages of the KDV20 sheet, each shown alone over a parameter set copied from a
 * simulated controller. Connect waits for the bus scan and copies the set, Open attaches and shows
 * the page and waits until it has read itself, and clicks and keystrokes then work the controls.
 * Online, a change is judged by the exact commands the controller heard after a mark taken with
 * Heard; offline, by the set and the sheet stub, with no traffic. Values stored before Open test
 * the page's read, values stored after it test the live poll.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QApplication>

#include <QCheckBox>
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
#include "setup/windows/CKDV20ControlbitsPage.h"
#include "setup/windows/CKDV20Proppage1.h"
#include "setup/windows/CKDV20SearchzeroPage.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tests/setup/windows/WheelTurn.h"

namespace {

using apptest::Click;
using apptest::kAddress;
using apptest::KDV20PagesTest;
using apptest::Type;

TEST_F(KDV20PagesTest, SearchZeroShownReadsItsPageFromTheController) {
  // These go into the controller's store, not into the set, so the controls can show them only if
  // they come over the line.
  kdv.Store().Set("ZA", std::nullopt, "2500");
  kdv.Store().Set("ZD", std::nullopt, "1");
  kdv.Store().Set("ZM", std::nullopt, "1");
  kdv.Store().Set("ZR", std::nullopt, "1");
  kdv.Store().Set("HML", std::nullopt, "1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20SearchzeroPage page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  EXPECT_EQ(Control<COnlineEdit>(page, 1182)->text(), "2500");
  // Not stored above: 100 is what the simulated controller starts with.
  EXPECT_EQ(Control<COnlineEdit>(page, 1183)->text(), "100");
  // ZD carries the direction as a sign: 1 lights POS, and a click on NEG stores -1, as the offline
  // test checks.
  EXPECT_TRUE(Control<QRadioButton>(page, 1185)->isChecked()) << "POS";
  EXPECT_FALSE(Control<QRadioButton>(page, 1184)->isChecked()) << "NEG";
  // Here the index is the value itself, ZM 1 being entry 1. The DIF box of the main page differs:
  // its entry 0 stands for 1.
  EXPECT_EQ(Control<QComboBox>(page, 1181)->currentIndex(), 1);
  EXPECT_TRUE(Control<QCheckBox>(page, 1186)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(page, 1187)->isChecked()) << "PNP";
  EXPECT_TRUE(Control<QRadioButton>(page, 1189)->isEnabled()) << "the HM lamp lights online";
  EXPECT_EQ(sheet.lastSlot, 7);
  EXPECT_EQ(sheet.busy, 0) << "the busy cursor is released";

  // Stored once the read is over, so the lamp can follow only through the poll.
  kdv.Store().Set("HM", std::nullopt, "1");
  EXPECT_TRUE(h.RunUntil([&] { return Control<QRadioButton>(page, 1189)->isChecked(); }, 3000))
      << "the live poll shows the home switch";
  EXPECT_TRUE(page.IsPolling());
  page.hide();
  EXPECT_FALSE(page.IsPolling());
  // A query already under way when the page hides may still arrive. This wait lets it in, so that
  // the count taken next holds still unless the page really goes on polling.
  h.RunFor(100);
  const std::size_t hidden = Heard();
  h.RunFor(1000);
  EXPECT_EQ(Heard(), hidden) << "a hidden page polls nothing";
}

TEST_F(KDV20PagesTest, SearchZeroOnlineSendsEachChangeOnceAndAnUnchangedEditNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20SearchzeroPage page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  // The mark is taken after the read. WritesSince keeps only commands with an equals sign, so the
  // queries of the running poll do not disturb the comparisons below.
  const std::size_t before = Heard();

  COnlineEdit* za = Control<COnlineEdit>(page, 1182);
  za->setFocus();
  // Return without typing is the unchanged case: the edit must compare its text with the value it
  // holds and not send on each leaving.
  QTest::keyClick(za, Qt::Key_Return);
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{}) << "leaving ZA untouched";

  za->selectAll();
  QTest::keyClicks(za, "2500");
  QTest::keyClick(za, Qt::Key_Return);
  Settle();
  Click(Control<QRadioButton>(page, 1185));
  Settle();
  // Qt raises activated for a user's choice and not for setCurrentIndex, so the signal is raised
  // directly to stand for the choice. Entry 1 must go out as ZM=1.
  Control<QComboBox>(page, 1181)->activated(1);
  Settle();
  Click(Control<QCheckBox>(page, 1186));
  Settle();
  Click(Control<QRadioButton>(page, 1187));
  Settle();
  // The lamp is a radio button too, so the click by itself would light it. The page has to put it
  // back to the state of HM, which is off here.
  Click(Control<QRadioButton>(page, 1189));
  Settle();
  // The whole list is compared in order, so a command sent twice fails as surely as one left out.
  EXPECT_EQ(WritesSince(before), (std::vector<std::string>{"ZA=2500", "ZD=1", "ZM=1", "ZR=1", "HML=1"}))
      << "the HM lamp sends nothing";
  EXPECT_EQ(kdv.Store().Value("ZD"), "1");
  EXPECT_TRUE(Control<QRadioButton>(page, 1185)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(page, 1184)->isChecked()) << "POS clears NEG";
  EXPECT_FALSE(Control<QRadioButton>(page, 1189)->isChecked()) << "the lamp is set back to HM";
  EXPECT_FALSE(sheet.modified);
}

TEST_F(KDV20PagesTest, SearchZeroOfflineChangesOnlyTheSetAndMarksTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Changed in the copy alone: offline the page has only the set to fill from, so POS can be lit
  // by nothing else.
  set->Find("ZD")->SetInt(1);
  CKDV20SearchzeroPage page;
  // Taken before Open, so that traffic caused by showing the page offline would count as well.
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  EXPECT_TRUE(Control<QRadioButton>(page, 1185)->isChecked()) << "filled from the set";
  EXPECT_FALSE(Control<QRadioButton>(page, 1189)->isEnabled()) << "no lamp offline";
  EXPECT_FALSE(sheet.modified);
  Click(Control<QRadioButton>(page, 1184));
  Settle();
  EXPECT_EQ(set->Find("ZD")->GetInt(), -1);
  EXPECT_TRUE(sheet.modified);
  EXPECT_EQ(Heard(), before) << "no controller traffic and no poll";
  EXPECT_FALSE(page.IsPolling());
}

TEST_F(KDV20PagesTest, SearchZeroNamesAParameterOfItsPageThatItDoesNotKnow) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The tag puts MO among the parameters of this page, which has no control for it. The page must
  // report it by name and not pass over it in silence.
  set->Find("MO")->AddTag(8);
  CKDV20SearchzeroPage page;
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{"MO"});
}

TEST_F(KDV20PagesTest, ControlBitsScrollOverTheElementsAndSendTheTickedOne) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Stored after Connect has copied the set, so the tick on element 3 must come from the page's
  // own read.
  kdv.Store().Set("CB", 8, "0");
  kdv.Store().Set("CB", 3, "1");
  CKDV20ControlbitsPage page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  QCheckBox* first = Control<QCheckBox>(page, 1324);
  QScrollBar* bar = Control<QScrollBar>(page, 1207);
  EXPECT_EQ(sheet.lastSlot, 6);
  // The offset is the number of elements above the first row, so row r shows element offset + r.
  // At 0 the ten rows show 1 to 10; at 32 - 10 = 22 they show 23 to 32.
  EXPECT_EQ(bar->maximum(), 22) << "32 elements, ten rows";
  EXPECT_FALSE(first->isEnabled()) << "element 1 cannot be changed";
  EXPECT_TRUE(Control<QCheckBox>(page, 1325)->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>(page, 1326)->isChecked()) << "row 3 shows element 3";
  EXPECT_EQ(Control<QLabel>(page, 1198)->text(), "PWM frequency 5 kHz");

  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(page.TopOffset(), 1);
  // Whether a box can be changed belongs to the element and not to the row, so the first box must
  // wake as soon as element 1 has scrolled off it. Captions move the same way: the text that stood
  // at 1198 now stands one row up, at 1197.
  EXPECT_TRUE(first->isEnabled()) << "the first row now shows element 2";
  EXPECT_EQ(Control<QLabel>(page, 1197)->text(), "PWM frequency 5 kHz");
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(page.TopOffset(), 22) << "the bottom shows the last ten";
  EXPECT_EQ(bar->value(), 22);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(page.TopOffset(), 0) << "a line up at the top stays at the top";

  for (int i = 0; i < 5; ++i) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(page.TopOffset(), 5);
  const std::size_t before = Heard();
  // Row 3 at offset 5 is element 3 + 5 = 8, stored as 0 above, so the click turns it to 1. A page
  // that forgot the offset would send CB3 instead.
  Click(Control<QCheckBox>(page, 1326));
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{"CB8=1"}) << "row 3 at offset 5";
  EXPECT_EQ(kdv.Store().Value("CB", 8), "1");

  page.hide();
  page.show();
  EXPECT_EQ(page.TopOffset(), 5) << "the offset survives switching pages";
}

TEST_F(KDV20PagesTest, ControlBitsScrollUnderTheMouseWheelAsOverTheirBar) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20ControlbitsPage page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  const std::size_t heard = Heard();
  for (int under : {1325, 1198}) {  // a row's box and a caption
    QScrollBar* bar = Control<QScrollBar>(page, 1207);
    // Each round starts from the top again, so the second widget is tried under the same
    // conditions as the first.
    bar->setValue(0);
    const auto [overRow, onBar] = wheelturn::NotchOverAndOnTheBar(*Control<QWidget>(page, under), *bar);
    // Without this check a wheel that moved nothing in either place would pass, since 0 equals 0.
    EXPECT_GT(onBar, 0) << under;
    EXPECT_EQ(overRow, onBar) << under;
  }
  // A write set off by the scrolling would arrive a little later; the wait gives it time to show
  // up.
  h.RunFor(300);
  EXPECT_TRUE(WritesSince(heard).empty()) << "nothing is written";
}

TEST_F(KDV20PagesTest, ControlBitsOfflineOnlyMarkTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20ControlbitsPage page;
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  Click(Control<QCheckBox>(page, 1327));
  // 1327 is row 4, which at offset 0 is element 4. The set is read before any waiting: offline the
  // click must change it at once.
  EXPECT_EQ(set->Find("CB")->GetIntAt(4), 1);
  EXPECT_TRUE(sheet.modified);
  Settle();
  EXPECT_EQ(Heard(), before);
}

TEST_F(KDV20PagesTest, MainShownReadsItsPageAndSendsEachChangeOnce) {
  // OUT is a set of bits: 5 is 4 + 1, outputs 3 and 1. Unticking output 3 further down takes the 4
  // away and leaves OUT=1. INAL works alike: 255 has all eight bits, and clearing the one worth
  // 128 leaves 127.
  kdv.Store().Set("OUT", std::nullopt, "5");
  kdv.Store().Set("INAL", std::nullopt, "255");
  kdv.Store().Set("DIF", std::nullopt, "1");
  kdv.Store().Set("MO", std::nullopt, "3");
  // At the top of its range on purpose, for the spinner step further down.
  kdv.Store().Set("TQ", std::nullopt, "1023");
  // 129 is 128 + 1, so the lamps 1270 and 1256 light, while 1258 between them stays dark.
  kdv.Store().Set("IN", std::nullopt, "129");
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  EXPECT_EQ(sheet.lastSlot, 1);
  EXPECT_EQ(Control<COnlineEdit>(page, 1015)->text(), "5");
  EXPECT_TRUE(Control<QRadioButton>(page, 1291)->isChecked()) << "mode 3";
  EXPECT_EQ(Control<QComboBox>(page, 1332)->currentIndex(), 0) << "DIF 1 selects \"1\"";
  EXPECT_TRUE(Control<QPushButton>(page, 1276)->isChecked()) << "OUT 5: output 3";
  EXPECT_EQ(Control<COnlineEdit>(page, 1089)->text(), "1023");
  EXPECT_TRUE(h.RunUntil([&] { return Control<QRadioButton>(page, 1270)->isChecked(); }, 3000))
      << "the live poll shows input 8";
  EXPECT_TRUE(Control<QRadioButton>(page, 1256)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(page, 1258)->isChecked());

  const std::size_t before = Heard();
  // This edit is left with Return before anything is changed, to show that leaving alone sends
  // nothing.
  Control<COnlineEdit>(page, 1079)->setFocus();
  QTest::keyClick(Control<COnlineEdit>(page, 1079), Qt::Key_Return);
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{}) << "an edit left as it was";

  Click(Control<QPushButton>(page, 1276));
  Settle();
  Click(Control<QCheckBox>(page, 1331));
  Settle();
  // Entry 0 stands for 1, so entry 1 must go out as DIF=2.
  Control<QComboBox>(page, 1332)->activated(1);
  Settle();
  Click(Control<QRadioButton>(page, 1295));
  Settle();
  // On these bars a step towards the minimum raises the field, as an arrow pointing up would. TQ
  // is already at 1023 and cannot rise, yet the step is still sent.
  Control<QScrollBar>(page, 1123)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  Settle();
  Type(Control<COnlineEdit>(page, 1079), "2500");
  Settle();
  EXPECT_EQ(WritesSince(before),
            (std::vector<std::string>{"OUT=1", "INAL=127", "DIF=2", "MO=5", "TQ=1023", "VM=2500"}))
      << "a spinner at the maximum still sends";
  EXPECT_FALSE(Control<QPushButton>(page, 1276)->isChecked()) << "output 3 unticked";
  // Mode 3 has to go out when mode 5 is chosen, as MO holds a single value.
  EXPECT_FALSE(Control<QRadioButton>(page, 1291)->isChecked()) << "one mode at a time";
  EXPECT_TRUE(Control<QRadioButton>(page, 1295)->isChecked());
  EXPECT_EQ(kdv.Store().Value("INAL"), "127");
  EXPECT_FALSE(sheet.modified);
}

// One text typed into the velocity field, the way the field is left, and what must then stand in
// it and go to the controller.
struct LeftFieldCase {
  const char* legend;
  const char* typed;
  bool byFocus;  // else by Return
  const char* shown;
  const char* sent;
};

// Googletest finds this overload by the type of its argument and prints the legend in place of the
// raw bytes of the struct.
void PrintTo(const LeftFieldCase& c, std::ostream* out) { *out << c.legend; }

// The page fixture already derives from Test, so the case table is joined on through
// WithParamInterface, which supplies GetParam.
class MainIntegerField : public KDV20PagesTest, public ::testing::WithParamInterface<LeftFieldCase> {};

// Velocity is a whole number: once left, its field shows the value that went out.
TEST_P(MainIntegerField, ShowsWhatWasSentOnceLeft) {
  const LeftFieldCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  // Qt gives a widget the focus only inside the active window; without this the cases that leave
  // by focus would see no focus loss.
  QApplication::setActiveWindow(&page);
  COnlineEdit* velocity = Control<COnlineEdit>(page, 1079);
  const std::size_t before = Heard();
  velocity->setFocus();
  velocity->selectAll();
  QTest::keyClicks(velocity, QString::fromLatin1(c.typed));
  if (c.byFocus) {
    // Another edit takes the focus, so velocity is left without a Return.
    Control<COnlineEdit>(page, 1083)->setFocus();
  } else {
    QTest::keyClick(velocity, Qt::Key_Return);
  }
  // Read at once: the live poll shows what the controller made of it later.
  EXPECT_EQ(velocity->text().toStdString(), c.shown);
  // Dropping the three characters of "VM=" leaves the bare value: for VM=-12 the set must hold
  // -12. It is checked before Settle, as the set has to change on leaving and not only after the
  // controller's answer.
  EXPECT_EQ(set->Find("VM")->GetText(), std::string(c.sent).substr(3));
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{c.sent});
}

// Fractions are cut and not rounded: 7.9 becomes 7. In the first case the letter a drops out and
// the whole number ends at the point, so -1a2.3 and its long tail give -12, and the nines cause no
// overflow.
INSTANTIATE_TEST_SUITE_P(
    KDV20Pages, MainIntegerField,
    ::testing::Values(LeftFieldCase{"DecimalsAndLettersGo", "-1a2.3.4b99999999999", false, "-12", "VM=-12"},
                      LeftFieldCase{"LeftByTheFocus", "7.9", true, "7", "VM=7"},
                      LeftFieldCase{"AWholeNumberStaysAsTyped", "2500", false, "2500", "VM=2500"},
                      LeftFieldCase{"AMinusAloneIsNought", "-", true, "0", "VM=0"}),
    [](const auto& info) { return std::string(info.param.legend); });

struct PageSize {
  const char* legend;
  int extraWidth, extraHeight;
};

void PrintTo(const PageSize& c, std::ostream* out) { *out << c.legend; }

// Only the layout is under test, so this needs no controller, bus or set.
class MainPageSize : public ::testing::TestWithParam<PageSize> {};

// Made larger, the page keeps its top row under its upper edge and its groups
// take the room down to the lower edge.
TEST_P(MainPageSize, TheTopRowStaysAtTheTopAndTheGroupsTakeTheRoom) {
  CKDV20Proppage1 page;
  // The size hint is the starting size, so that the margins measured first are those of an
  // unstretched page.
  page.resize(page.sizeHint());
  page.show();
  // Qt applies a layout while it handles events; positions read earlier could still be the old
  // ones. The second resize needs the same.
  QApplication::processEvents();
  auto* checksum = page.findChild<QWidget*>("id1012");
  // The group is reached through one of its own controls, as that control's parent.
  auto* port = page.findChild<QWidget*>("id1272")->parentWidget();
  const int top = checksum->mapTo(&page, QPoint(0, 0)).y();
  // Both edges are taken in page coordinates. With a page 500 high and a group at 300 that is 180
  // high, the gap is 20; on a page of 700 the group's lower edge must then lie at 680.
  const int gapBelow = page.height() - (port->mapTo(&page, QPoint(0, 0)).y() + port->height());
  page.resize(page.width() + GetParam().extraWidth, page.height() + GetParam().extraHeight);
  QApplication::processEvents();
  EXPECT_EQ(checksum->mapTo(&page, QPoint(0, 0)).y(), top) << "no band above Checksum and Address";
  EXPECT_EQ(page.height() - (port->mapTo(&page, QPoint(0, 0)).y() + port->height()), gapBelow)
      << "the Port group reaches down as before";
}

INSTANTIATE_TEST_SUITE_P(KDV20Pages, MainPageSize,
                         ::testing::Values(PageSize{"Taller", 0, 200}, PageSize{"LargerEachWay", 300, 400}),
                         [](const auto& info) { return std::string(info.param.legend); });

// A typed value that the parameter cannot hold (the field takes digits, a
// sign and a point, so past the int range or past the double range) is not
// sent, whether the field is left or stepped: the field shows the value kept
// and the user hears which field and what it takes.
TEST_F(KDV20PagesTest, MainKeepsATypedValueItsParameterCannotHoldAndSaysSo) {
  // How the typed text is committed. The spinner and the up key step the value, and must first
  // take in the text still standing in the field, so they meet the same range check as a Return.
  enum How { kLeave, kSpinner, kArrowKey };
  struct Case {
    int field;
    std::string typed;
    How how;
    std::optional<std::string> sent;  // none: nothing is sent
    std::string shown;
    std::string said;  // "" nothing; else the field and its range
  };
  // A 1 with 400 zeros, well past the largest double of about 1.8e308, and made only of characters
  // the field accepts.
  const std::string past = "1" + std::string(400, '0');
  const std::string ints = "The field takes -2147483648 to 2147483647.";
  const std::string doubles = "The field takes -1.79769e+308 to 1.79769e+308.";
  // VM is an int: 2147483648 is the first value too high and -2147483649 the first too low. The
  // GEAR rows give just the start of the message, because the number in it runs to 401 digits. The
  // rows with 2500 and 2.5 show that good values still pass between the refused ones.
  const Case cases[] = {
      {1079, "2147483648", kLeave, std::nullopt, "3000", "VM: 2147483648 is out of range.\r\n" + ints},
      {1079, "-2147483649", kLeave, std::nullopt, "3000", "VM: -2147483649 is out of range.\r\n" + ints},
      {1079, "2147483648", kSpinner, std::nullopt, "3000", "VM: 2147483648 is out of range.\r\n" + ints},
      {1079, "2147483648", kArrowKey, std::nullopt, "3000", "VM: 2147483648 is out of range.\r\n" + ints},
      {1079, "2500", kLeave, "VM=2500", "2500", ""},
      {1097, past, kLeave, std::nullopt, "1.0", "GEAR: "},
      {1097, "-" + past, kLeave, std::nullopt, "1.0", "GEAR: -"},
      {1097, "2.5", kLeave, "GEAR=2.5", "2.5", ""},
      {1015, "300", kLeave, std::nullopt, std::to_string(kAddress), "ADDR: 300 is out of range.\r\nThe field takes 0 to 255."},
  };
  kdv.Store().Set("VM", std::nullopt, "3000");
  kdv.Store().Set("GEAR", std::nullopt, "1.0");
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 20));
    // The harness gathers messages over the whole test; cleared here, the count of one below
    // belongs to this row alone.
    h.questions.Clear();
    const std::size_t before = Heard();
    COnlineEdit* edit = Control<COnlineEdit>(page, c.field);
    if (c.how == kLeave) {
      Type(edit, c.typed.c_str());
    } else {
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, c.typed.c_str());
      // 1119 is the spinner of the velocity field, so kSpinner fits only rows on 1079.
      if (c.how == kSpinner) Control<QScrollBar>(page, 1119)->triggerAction(QAbstractSlider::SliderSingleStepSub);
      else QTest::keyClick(edit, Qt::Key_Up);
    }
    Settle();
    const auto expected = c.sent ? std::vector<std::string>{*c.sent} : std::vector<std::string>{};
    EXPECT_EQ(WritesSince(before), expected);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    if (c.said.empty()) {
      EXPECT_TRUE(h.questions.Texts().empty()) << ::testing::PrintToString(h.questions.Texts());
    } else {
      ASSERT_EQ(h.questions.Texts().size(), 1u) << ::testing::PrintToString(h.questions.Texts());
      const std::string& said = h.questions.Texts().front();
      // A search backwards from position 0 can match only there, so this compares the start of the
      // message.
      EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
      // The end is compared apart from the start, since the long number stands between them. The
      // min keeps substr within bounds when the message is shorter than the range text.
      const std::string& range = c.field == 1097 ? doubles : c.field == 1079 ? ints : "0 to 255.";
      EXPECT_EQ(said.substr(said.size() - std::min(said.size(), range.size())), range) << said;
    }
    // The next row starts from the controller's value again.
    if (c.field != 1015) Type(edit, c.field == 1079 ? "3000" : "1");
    Settle();
  }
}

TEST_F(KDV20PagesTest, MainMovesTheControllerToATypedAddressAndThePollFollows) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  const std::size_t before = Heard();
  Type(Control<COnlineEdit>(page, 1015), "9");
  // Waits for the command at the controller itself, so that the checks below do not run before the
  // move has begun.
  ASSERT_TRUE(h.RunUntil([&] { return kdv.Count("ADDR=9") > 0; }, 3000));
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{"ADDR=9"}) << "sent to the old address";
  EXPECT_EQ(set->GetAddress(), 9);
  const int polled = kdv.Count("IN");
  // One more query could have been on its way when the count was taken, so at least two are asked
  // for.
  EXPECT_TRUE(h.RunUntil([&] { return kdv.Count("IN") > polled + 1; }, 3000)) << "the poll follows to 9";
  EXPECT_TRUE(page.IsPolling());
}

TEST_F(KDV20PagesTest, MainRefusesAnAddressOutsideTheBusAndRestoresTheEdit) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  const std::size_t before = Heard();
  COnlineEdit* address = Control<COnlineEdit>(page, 1015);
  Type(address, "300");
  Settle();
  // Cut to a byte, 300 would become 300 - 256 = 44, a valid address; the range must be checked
  // before the value is narrowed.
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{}) << "300 is no address, not 44";
  EXPECT_EQ(set->GetAddress(), kAddress);
  EXPECT_EQ(address->text(), "5");

  page.SetOnline(false);
  // 256 is the first value past the range and would wrap to 0 in a byte; 255 is the last one
  // taken.
  Type(address, "256");
  EXPECT_EQ(set->GetAddress(), kAddress);
  EXPECT_FALSE(sheet.address.has_value());
  EXPECT_EQ(address->text(), "5");
  Type(address, "255");
  EXPECT_EQ(set->GetAddress(), 255);
  EXPECT_EQ(sheet.address, 255) << "offline the sheet's document follows";
  EXPECT_TRUE(sheet.modified);
  QScrollBar* spinner = Control<QScrollBar>(page, 1140);
  // The step towards the bar's minimum counts the address up, so at 255 it stays; the opposite
  // step goes down to 254.
  spinner->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(address->text(), "255") << "the spinner stops at the highest address";
  spinner->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(address->text(), "254");
  EXPECT_EQ(set->GetAddress(), 254);
  EXPECT_EQ(sheet.address, 254);
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{});
}

TEST_F(KDV20PagesTest, MainAfterARefusedAddressChangeKeepsPollingItsOwnController) {
  sim::SimKdv2x other("KDV20P", 7);
  ASSERT_NO_FATAL_FAILURE(Connect(&other));
  CKDV20Proppage1 page;
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  COnlineEdit* address = Control<COnlineEdit>(page, 1015);
  // A second controller already sits at 7, so the move must be refused and both the set and the
  // edit brought back to 5.
  Type(address, "7");
  Settle();
  EXPECT_TRUE(h.questions.Saw("in use"));
  EXPECT_EQ(set->GetAddress(), kAddress);
  EXPECT_EQ(address->text(), "5");
  // Showing the page again starts the poll afresh, which would bring out a 7 left over from the
  // refused change.
  page.hide();
  page.show();
  const int polledHere = kdv.Count("IN");
  h.RunFor(1500);
  EXPECT_GT(kdv.Count("IN"), polledHere);
  EXPECT_EQ(other.Count("IN"), 0) << "the other controller's values never enter this set";
  EXPECT_EQ(other.Count("ADDR=7"), 0);
}

// A page whose read meets a value answered by a warning alone: the read ends
// as failed, and the page shows what it has, takes input and polls again,
// while it stays unread so that it is read again when next shown.
struct WarnedReadCase {
  const char* name;
  // A maker and not a page: a widget can be built only once the QApplication exists, and each test
  // gets a page of its own.
  std::function<std::unique_ptr<CKDV20PageBase>()> make;
  const char* warned;
  const char* readFirst;  // a value read before the warned one, and the edit that shows it
  int readFirstEdit;
  // Given a 7 after the failed read, which must go out as the command in sent.
  int typedEdit;
  const char* sent;
  const char* polled;  // a live value and the lamp it lights
  int lamp;
};

class KDV20WarnedRead : public KDV20PagesTest, public ::testing::WithParamInterface<WarnedReadCase> {};

TEST_P(KDV20WarnedRead, LeavesThePageUsableWithWhatItHas) {
  const WarnedReadCase& c = GetParam();
  kdv.Store().Set(c.readFirst, std::nullopt, "2");
  // The controller answers this one command with warning 3 and no value; the code and text come
  // back in the message as W3:Value clipped.
  kdv.WarningOnlyFor(c.warned, 3, "Value clipped");
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::unique_ptr<CKDV20PageBase> page = c.make();
  // Open cannot be used here: it waits for IsRead, which stays false after a failed read.
  page->AttachParameters(set.get(), &sheet);
  page->SetOnline(true);
  page->show();
  // The failure count is the sign that the read is over; the busy count and the controls are
  // settled only from then on.
  ASSERT_TRUE(h.RunUntil([&] { return sheet.failures > 0; }, 10000)) << "the read ends";
  EXPECT_TRUE(h.questions.Saw("'" + std::string(c.warned) + "' resulted in the following:\r\nWarning: 'W3:Value clipped'"));
  EXPECT_EQ(sheet.busy, 0);
  EXPECT_FALSE(page->IsRead()) << "read again when next shown";
  EXPECT_EQ(Control<COnlineEdit>(*page, c.readFirstEdit)->text(), "2") << "what was read shows";
  COnlineEdit* typed = Control<COnlineEdit>(*page, c.typedEdit);
  EXPECT_TRUE(typed->isEnabled());

  // 255 serves both rows: for IN it includes the bit of input 8, and for HM it is a value other
  // than 0.
  kdv.Store().Set(c.polled, std::nullopt, "255");
  EXPECT_TRUE(h.RunUntil([&] { return Control<QRadioButton>(*page, c.lamp)->isChecked(); }, 3000))
      << "the live values go on";
  const std::size_t before = Heard();
  Type(typed, "7");
  Settle();
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{c.sent}) << "input counts";
}

// In the SearchZero row one edit does both jobs: 1182 shows the ZA that was read, 2, and then
// takes the typed 7.
INSTANTIATE_TEST_SUITE_P(
    Pages, KDV20WarnedRead,
    ::testing::Values(WarnedReadCase{"Main", [] { return std::make_unique<CKDV20Proppage1>(); }, "PRM", "FEM", 1058,
                                     1079, "VM=7", "IN", 1270},
                      WarnedReadCase{"SearchZero", [] { return std::make_unique<CKDV20SearchzeroPage>(); }, "ZD", "ZA",
                                     1182, 1182, "ZA=7", "HM", 1189}),
    [](const ::testing::TestParamInfo<WarnedReadCase>& info) { return std::string(info.param.name); });

}  // namespace
