/*
 * Tests the page of 500 user registers and the page of 64 X registers, whose rows are windows that
 * scroll over the registers. Open connects, copies the controller's list, lets a test prepare the
 * copy, shows the page and marks the command log once the read is done; Writes lists the value
 * commands after that mark. An edit counts once the focus leaves it, so tests type, move on, and
 * then compare the set, the controller and the counts in the sheet stub. Scrolling changes the
 * register behind a row, so a value still being typed must go out under the old one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CIndexScrollBar.h"
#include "setup/windows/CKDV20Proppage3.h"
#include "setup/windows/CKDV20Proppage4.h"
#include "setup/windows/IKDV20Sheet.h"
#include "tests/app/FrameHarness.h"
#include "tests/setup/windows/WheelTurn.h"
#include "tests/sim/SimKdv2x.h"

namespace {

// The sheet's services, counted.
struct StubSheet : IKDV20Sheet {
  // Each report is kept, as the tests ask for the highest percent as well as the last.
  void SetPageProgress(int slot, int percent) override { progress.emplace_back(slot, percent); }
  // Only true is counted, so a test can tell one mark from two.
  void SetModified(bool m) override { modified += m ? 1 : 0; }
  void SetAddress(std::uint8_t) override {}
  // Paired calls bring this back to 0; another number means a busy cursor left on or released too
  // often.
  void SetBusy(bool) override { ++busy; }
  void ClearBusy(bool) override { --busy; }
  void PageFailed() override { ++failed; }

  std::vector<std::pair<int, int>> progress;
  int modified = 0;
  int busy = 0;
  int failed = 0;
};

using PageMaker = std::function<std::unique_ptr<CKDV20PageBase>()>;
// The case tables below hold pointers to these two makers, which is why they are named objects
// that last as long as the tests.
const PageMaker kUserRegisters = [] { return std::make_unique<CKDV20Proppage3>(); };
const PageMaker kXRegisters = [] { return std::make_unique<CKDV20Proppage4>(); };

class RegisterPagesTest : public ::testing::Test {
protected:
  RegisterPagesTest() : kdv("KDV20P", 0) {}
  ~RegisterPagesTest() override {
    // The page was handed a bare pointer to the set, so the page goes first.
    page.reset();
    set.reset();
  }

  // The page on its own over a copy of the controller's list, shown and read.
  void Open(const PageMaker& make, bool online, const std::function<void(CParameters&)>& prepare = {}) {
    h.line.Attach(kdv);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    set = h.frame->Bus()->CopyCommandList(0);
    ASSERT_TRUE(set);
    // Must come before the page attaches: an offline page fills from the copy as it then stands.
    if (prepare) prepare(*set);
    page = make();
    page->AttachParameters(set.get(), &sheet);
    page->SetOnline(online);
    page->show();
    // Leaving an edit is a focus event, and Qt moves the focus only inside the active window.
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(h.RunUntil([&] { return page->IsRead(); }, 20000));
    // From here on Writes counts; what the page asked for while reading lies before the mark.
    read = kdv.Commands().size();
  }
  template <class T = COnlineEdit>
  T* Control(int id) const {
    return page->findChild<T*>(QString("id%1").arg(id));
  }
  QString Label(int id) const { return Control<QLabel>(id)->text(); }
  CIndexScrollBar* Bar(int id) const { return Control<CIndexScrollBar>(id); }
  // No Return at the end: the text stays pending in the edit until Leave or a scroll commits it.
  void Type(int id, const char* text) {
    COnlineEdit* edit = Control(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // The focus moves on, and what the pages sent reaches the controller.
  void Leave(int toId) {
    Control(toId)->setFocus();
    h.RunFor(200);
  }
  // Values written since the read.
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (auto it = kdv.Commands().begin() + static_cast<std::ptrdiff_t>(read); it != kdv.Commands().end(); ++it) {
      if (it->find('=') != std::string::npos) writes.push_back(*it);
    }
    return writes;
  }

  sim::SimKdv2x kdv;
  apptest::FrameHarness h;
  StubSheet sheet;
  std::unique_ptr<CParameters> set;
  std::unique_ptr<CKDV20PageBase> page;
  std::size_t read = 0;
};

TEST_F(RegisterPagesTest, ShownOnlineTheUserRegistersPageReadsItsRegisters) {
  kdv.Store().Set("R", 7, "42");
  Open(kUserRegisters, true);
  EXPECT_EQ(kdv.Count("R"), 1) << "the whole list in one command";
  // The edits run from 1370 for register 0 to 1399 for register 29, so register 7 is at 1377; the
  // captions run alike from 1400 to 1429.
  EXPECT_EQ(Control(1377)->text(), "42");
  EXPECT_EQ(Label(1400), "0");
  EXPECT_EQ(Label(1429), "29");
  EXPECT_EQ(sheet.busy, 0) << "the busy cursor came and went";
  ASSERT_FALSE(sheet.progress.empty());
  EXPECT_EQ(sheet.progress.back(), std::make_pair(3, 0)) << "the slot is emptied at the end";
  EXPECT_TRUE(Control(1370)->isEnabled());
  EXPECT_TRUE(Writes().empty());
}

TEST_F(RegisterPagesTest, TheXRegistersPageCountsFourValuesARegister) {
  kdv.Store().Set("XV", 3, "1234");
  kdv.Store().Set("XR", 5, "1");
  Open(kXRegisters, true);
  EXPECT_EQ(Control(1194)->text(), "1234") << "XV of register 3";
  EXPECT_TRUE(Control<QCheckBox>(1208)->isChecked()) << "XR of register 5";
  EXPECT_FALSE(Control<QCheckBox>(1204)->isChecked());
  // The page reads 4 x 64 = 256 values. Measured against 64 registers the percent would climb to
  // 400, hence the upper bound; the lower one catches a bar that stops short.
  int highest = 0;
  for (const auto& [slot, percent] : sheet.progress) {
    EXPECT_EQ(slot, 4);
    highest = std::max(highest, percent);
  }
  EXPECT_LE(highest, 100);
  EXPECT_GE(highest, 90) << "the four arrays fill the bar once";
  EXPECT_EQ(sheet.progress.back(), std::make_pair(4, 0));
}

// One edit to type into, another to take the focus, and what must be sent and stored. The table of
// values past the range uses this type too, and its test does not read sent and stored.
struct EditCase {
  const char* legend;
  const PageMaker* page;
  int edit;
  int elsewhere;
  const char* typed;
  const char* sent;
  const char* name;
  int index;
  const char* stored;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.legend; }

// Googletest takes only letters, digits and underscores in a test name, so the rest is replaced:
// "a velocity" becomes a_velocity_online.
std::string EditCaseName(const ::testing::TestParamInfo<std::tuple<EditCase, bool>>& info) {
  std::string name = std::string(std::get<0>(info.param).legend) + (std::get<1>(info.param) ? " online" : " offline");
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
  return name;
}

class RegisterEdit : public RegisterPagesTest, public ::testing::WithParamInterface<std::tuple<EditCase, bool>> {};

TEST_P(RegisterEdit, OnlineAnEditIsSentOnceOfflineItMarksTheSheet) {
  const auto& [c, online] = GetParam();
  Open(*c.page, online);
  Type(c.edit, c.typed);
  Leave(c.elsewhere);
  // The set takes the value in both modes; the modes part only in whether the controller or the
  // sheet hears of it.
  EXPECT_EQ(set->Find(c.name)->GetTextAt(c.index), c.stored);
  if (online) {
    EXPECT_EQ(Writes(), std::vector<std::string>{c.sent});
    EXPECT_EQ(kdv.Store().Value(c.name, c.index), c.stored);
    EXPECT_EQ(sheet.modified, 0);
  } else {
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(sheet.modified, 1);
  }
  // In and out again without typing: the counts must stand still, which also shows that the first
  // change is not sent a second time.
  Control(c.edit)->setFocus();
  Leave(c.elsewhere);
  EXPECT_EQ(Writes().size(), online ? 1u : 0u) << "an unchanged edit sends nothing";
  EXPECT_EQ(sheet.modified, online ? 0 : 1);
}

// In each row the edit and the one that takes the focus differ, or the value would not be
// committed. 12.7 goes out as 12, cut and not rounded.
const EditCase kEditCases[] = {
    {"a user register", &kUserRegisters, 1375, 1370, "123", "R5=123", "R", 5, "123"},
    {"a user register in the third column", &kUserRegisters, 1399, 1370, "-8", "R29=-8", "R", 29, "-8"},
    {"a user register cuts a fraction", &kUserRegisters, 1371, 1370, "12.7", "R1=12", "R", 1, "12"},
    {"an acceleration", &kXRegisters, 1288, 1186, "500", "XA1=500", "XA", 1, "500"},
    {"a velocity", &kXRegisters, 1186, 1288, "700", "XV2=700", "XV", 2, "700"},
    {"a position", &kXRegisters, 1221, 1288, "-40", "XP7=-40", "XP", 7, "-40"},
};

// Six cases in two modes make twelve tests.
INSTANTIATE_TEST_SUITE_P(BothModes, RegisterEdit, ::testing::Combine(::testing::ValuesIn(kEditCases), ::testing::Bool()),
                         EditCaseName);

// A register is a 32-bit integer: a typed number past that range would go
// out held to the range's end. It is not taken, in either mode, and the user
// hears which register and what it takes.
class RegisterPastItsRange : public RegisterPagesTest, public ::testing::WithParamInterface<std::tuple<EditCase, bool>> {};

TEST_P(RegisterPastItsRange, IsNotTakenAndTheFieldShowsTheValueKept) {
  const auto& [c, online] = GetParam();
  Open(*c.page, online);
  // Read before typing, as the value to be kept comes from the controller's list and not from the
  // table.
  const std::string kept = set->Find(c.name)->GetTextAt(c.index);
  Type(c.edit, c.typed);
  Leave(c.elsewhere);
  EXPECT_EQ(set->Find(c.name)->GetTextAt(c.index), kept);
  EXPECT_EQ(Control(c.edit)->text().toStdString(), kept);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(sheet.modified, 0);
  const std::string field = c.name + std::to_string(c.index);
  // The whole list is compared, so a second message for the same field would fail too.
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{field + ": " + c.typed +
                                                          " is out of range.\r\nThe field takes -2147483648 to 2147483647."});
}

// The first two lie one past each end of the range; the third needs more than 32 bits.
const EditCase kPastRangeCases[] = {
    {"a user register", &kUserRegisters, 1375, 1370, "2147483648", "", "R", 5, ""},
    {"a user register below", &kUserRegisters, 1375, 1370, "-2147483649", "", "R", 5, ""},
    {"an acceleration", &kXRegisters, 1288, 1186, "99999999999", "", "XA", 1, ""},
};

INSTANTIATE_TEST_SUITE_P(BothModes, RegisterPastItsRange,
                         ::testing::Combine(::testing::ValuesIn(kPastRangeCases), ::testing::Bool()),
                         EditCaseName);

TEST_F(RegisterPagesTest, ATypedValueGoesToTheRegisterItWasTypedForWhenTheGridScrolls) {
  Open(kUserRegisters, true);
  Type(1373, "77");
  // The edit still has the focus when the grid moves, so the page must commit 77 under the old
  // offset before it refills the rows. Taken afterwards, row 3 would mean register 3 + 10 = 13.
  Bar(1085)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  h.RunFor(200);
  EXPECT_EQ(Writes(), std::vector<std::string>{"R3=77"});
  EXPECT_EQ(Label(1403), "13") << "the page moves by ten";
  EXPECT_EQ(Control(1373)->text(), "0") << "row 3 now shows R13";
  EXPECT_EQ(set->Find("R")->GetIntAt(13), 0);
}

TEST_F(RegisterPagesTest, TheUserRegistersScrollWithinTheirFiveHundred) {
  Open(kUserRegisters, true);
  CIndexScrollBar* bar = Bar(1085);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Label(1400), "0") << "line up at the top";
  bar->setSliderPosition(200);
  EXPECT_EQ(Label(1400), "200") << "the thumb refills the rows as it moves";
  // A page on from 465 would be 475, but with 30 rows the last offset is 500 - 30 = 470, which
  // puts register 499 in the last row.
  bar->setSliderPosition(465);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Label(1400), "470");
  EXPECT_EQ(Label(1429), "499");
  EXPECT_EQ(bar->maximum(), 470);
  EXPECT_TRUE(Control(1399)->isVisible());
}

TEST_F(RegisterPagesTest, AReReadShowsTheSameWindowWithTheNewValues) {
  Open(kUserRegisters, true);
  Bar(1085)->setSliderPosition(200);
  // At offset 200 register 205 is in row 5, the edit 1375. It changes only in the controller, so
  // the new value proves a fresh read.
  kdv.Store().Set("R", 205, "-17");
  page->Refresh(true);
  // Checked before events run again, while the read is still under way.
  EXPECT_FALSE(Control(1375)->isEnabled()) << "no input while the read runs";
  ASSERT_TRUE(h.RunUntil([&] { return page->IsRead(); }, 20000));
  EXPECT_EQ(Label(1400), "200");
  EXPECT_EQ(Control(1375)->text(), "-17");
  EXPECT_TRUE(Control(1375)->isEnabled());
  EXPECT_EQ(sheet.busy, 0);
}

TEST_F(RegisterPagesTest, RegisterZeroIsKeptForSearchZero) {
  Open(kXRegisters, true);
  EXPECT_EQ(Label(1335), "Used for Search Zero");
  for (int id : {1149, 1151, 1150}) EXPECT_FALSE(Control(id)->isEnabled()) << id;
  EXPECT_FALSE(Control<QCheckBox>(1152)->isEnabled());
  EXPECT_TRUE(Control(1288)->isEnabled());
  // The lock belongs to register 0 and not to the first row, so one step down must free the same
  // edits, and the return to the top must lock them again.
  CIndexScrollBar* bar = Bar(1075);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Label(1076), "1");
  EXPECT_EQ(Label(1335), " ");
  for (int id : {1149, 1151, 1150}) EXPECT_TRUE(Control(id)->isEnabled()) << id;
  EXPECT_TRUE(Control<QCheckBox>(1152)->isEnabled());
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Label(1076), "9") << "a page is eight";
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  // With eight rows the last offset is 64 - 8 = 56, and a further page must leave it there.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Label(1076), "56");
  EXPECT_EQ(Label(1083), "63") << "never a register past 63";
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Label(1335), "Used for Search Zero");
  EXPECT_FALSE(Control(1149)->isEnabled());
}

class RelativeClick : public RegisterPagesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RelativeClick, UncheckingRelativeSendsItsRegisterOnlineAndMarksTheSheetOffline) {
  const bool online = GetParam();
  kdv.Store().Set("XR", 5, "1");
  // Offline nothing is read from the controller, so the tick has to be in the copy as well;
  // otherwise the click would check the box and not clear it.
  Open(kXRegisters, online, [](CParameters& s) { s.Find("XR")->SetIntAt(5, 1); });
  QCheckBox* relative = Control<QCheckBox>(1208);
  ASSERT_TRUE(relative->isChecked());
  QTest::mouseClick(relative, Qt::LeftButton);
  h.RunFor(200);
  EXPECT_EQ(set->Find("XR")->GetIntAt(5), 0);
  EXPECT_EQ(Writes(), online ? std::vector<std::string>{"XR5=0"} : std::vector<std::string>{});
  EXPECT_EQ(sheet.modified, online ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(BothModes, RelativeClick, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "online" : "offline"); });

TEST_F(RegisterPagesTest, ATypedXRegisterGoesToItsRegisterWhenTheGridScrolls) {
  Open(kXRegisters, true);
  Type(1182, "321");
  // 1182 belongs to register 2 until this step puts register 3 in its row, so the pending 321 must
  // go out as XA2 first.
  Bar(1075)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  h.RunFor(200);
  EXPECT_EQ(Writes(), std::vector<std::string>{"XA2=321"});
  EXPECT_EQ(Label(1078), "3");
}

}  // namespace

// The mouse wheel over the grid moves it as over its bar, and writes nothing.
struct WheelCase {
  const char* legend;
  const PageMaker* make;
  // The widget under the pointer, an edit or a check box: the wheel reaches it before the grid,
  // and it must not keep the turn for itself.
  int under;
  int bar;
};

void PrintTo(const WheelCase& c, std::ostream* out) { *out << c.legend; }

class WheelOverTheGrid : public RegisterPagesTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelOverTheGrid, ScrollsAsOverItsBar) {
  const WheelCase& c = GetParam();
  Open(*c.make, true);
  const auto [overRow, onBar] = wheelturn::NotchOverAndOnTheBar(*Control<QWidget>(c.under), *Bar(c.bar));
  EXPECT_GT(onBar, 0) << "the bar moves";
  EXPECT_EQ(overRow, onBar);
  // Scrolling past untouched edits commits nothing; the wait gives a stray write time to arrive.
  h.RunFor(300);
  EXPECT_TRUE(Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(BothPages, WheelOverTheGrid,
                         ::testing::Values(WheelCase{"UserRegisterField", &kUserRegisters, 1399, 1085},
                                           WheelCase{"XRegisterField", &kXRegisters, 1194, 1075},
                                           WheelCase{"XRegisterRelative", &kXRegisters, 1208, 1075}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.legend); });
