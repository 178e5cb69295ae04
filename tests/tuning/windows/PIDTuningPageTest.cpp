/*
 * Checks the PID tuning page against a simulated controller: values read into fields and sliders,
 * and slider moves and buttons turned into commands. A test fills the controller's store,
 * connects, opens the page online or offline, and compares the commands heard from a remembered
 * count onward. Element 14 of CB is the filter switch that decides whether the sliders can be
 * used, so most tests set it before opening the page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "parameters/CParameter.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tuning/windows/CManualPIDPage.h"

namespace {

using apptest::Click;
using apptest::KDV20PagesTest;

class PIDTuningPageTest : public KDV20PagesTest {
protected:
  template <class T>
  T* At(int id) {
    return Control<T>(page, id);
  }
  // The controls that the filter switches together. The filter's own check box is left out,
  // because it must stay usable while these are disabled.
  std::vector<QWidget*> SlidersAndButtons() {
    std::vector<QWidget*> controls;
    for (int id : {1192, 1195, 1198, 1201, 1204}) controls.push_back(At<QSlider>(id));
    for (int id : {1208, 1209, 1210, 1211, 1212}) controls.push_back(At<QPushButton>(id));
    return controls;
  }
  // Positions are in tenths of the shown value, so 300 stands for 30 and 45 for 4.5.
  void Move(int slider, int position) {
    QSlider* control = At<QSlider>(slider);
    // A tracking slider triggers its move action itself.
    control->setSliderPosition(position);
  }
  CManualPIDPage page;
};

TEST_F(PIDTuningPageTest, ShowsTheStartValuesUntilTheReadBringsTheControllers) {
  kdv.Store().Set("KP", std::nullopt, "12.5");
  kdv.Store().Set("STIME", std::nullopt, "0.5");
  kdv.Store().Set("CB", 14, "1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Connecting alone does not fill the page: it still shows its start values, and 58.74 puts the
  // slider at 587, as a slider holds whole tenths only.
  EXPECT_EQ(At<QLineEdit>(1193)->text(), "58.74");
  EXPECT_EQ(At<QSlider>(1192)->value(), 587);
  EXPECT_EQ(At<QLineEdit>(1203)->text(), "2");
  EXPECT_EQ(At<QSlider>(1204)->value(), 20);
  // Counts the commands so far, which makes it the index of the first one that opening the page
  // sends.
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  EXPECT_EQ(kdv.Commands()[before], "CB14") << "the filter's element is read before the page";
  EXPECT_EQ(At<QLineEdit>(1193)->text(), "12.5");
  EXPECT_EQ(At<QSlider>(1192)->value(), 125);
  EXPECT_EQ(At<QSlider>(1204)->value(), 5);
  EXPECT_TRUE(At<QCheckBox>(CManualPIDPage::kPidBox)->isChecked());
  for (QWidget* control : SlidersAndButtons()) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(sheet.lastSlot, 8);
  EXPECT_TRUE(h.questions.Texts().empty());
}

TEST_F(PIDTuningPageTest, TheFilterSwitchedOffDisablesTheSlidersAndTickingItSendsTheElement) {
  kdv.Store().Set("CB", 14, "0");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  // Being online is not enough: with element 14 at 0 the buttons are disabled along with the
  // sliders.
  for (QWidget* control : SlidersAndButtons()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  const std::size_t before = Heard();
  Click(At<QCheckBox>(CManualPIDPage::kPidBox));
  Settle();
  // The tick sends exactly one write, for that element alone, and the controls come alive without
  // reopening the page.
  EXPECT_EQ(WritesSince(before), std::vector<std::string>{"CB14=1"});
  for (QWidget* control : SlidersAndButtons()) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(PIDTuningPageTest, EachSliderMoveIsSentAtOnce) {
  kdv.Store().Set("CB", 14, "1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  const std::size_t before = Heard();
  Move(1204, 300);
  // Settling after each move lets its write go out before the next, so three moves give three
  // writes in a known order.
  Settle();
  Move(1192, 333);
  Settle();
  // One single step is a tenth, which takes KI to 0.1.
  At<QSlider>(1198)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  EXPECT_EQ(At<QLineEdit>(1203)->text(), "30");
  EXPECT_EQ(At<QLineEdit>(1193)->text(), "33.3");
  const std::vector<std::string> writes = WritesSince(before);
  // Stops the test on a wrong count, since the lines below index the writes.
  ASSERT_EQ(writes.size(), 3u) << ::testing::PrintToString(writes);
  // rfind with position 0 tests for a prefix, so the digits or text after the expected value are
  // left open.
  EXPECT_EQ(writes[0].rfind("STIME=30", 0), 0u) << writes[0];
  EXPECT_EQ(writes[1].rfind("KP=33.3", 0), 0u) << writes[1];
  EXPECT_EQ(writes[2].rfind("KI=0.1", 0), 0u) << writes[2];
}

// The page's gains are floats: an answer that is not finite, or that a float
// cannot hold, leaves the gain as it was instead of showing "inf".
struct AnswerCase {
  // What the controller answers when asked for KP.
  const char* answer;
  const char* shown;
  int position;
};

class PIDTuningAnswers : public PIDTuningPageTest, public ::testing::WithParamInterface<AnswerCase> {};

// Connect and Open run as usual, so the answer takes the normal reading path. A refused one leaves
// the start value 58.74 in the field and 587 on the slider.
TEST_P(PIDTuningAnswers, ShowOnlyWhatAFloatHolds) {
  kdv.Store().Set("CB", 14, "1");
  kdv.Store().Set("KP", std::nullopt, GetParam().answer);
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  EXPECT_EQ(At<QLineEdit>(1193)->text().toStdString(), GetParam().shown);
  EXPECT_EQ(At<QSlider>(1192)->value(), GetParam().position);
}

// 1e309 is too large even for a double, while 1e39 fits a double but not a float, whose limit is
// about 3.4e38. 1e30 fits and is shown in full, though its slider stops at 1000.
INSTANTIATE_TEST_SUITE_P(Answers, PIDTuningAnswers,
                         ::testing::Values(AnswerCase{"1e309", "58.74", 587}, AnswerCase{"-1e309", "58.74", 587},
                                           AnswerCase{"nan", "58.74", 587}, AnswerCase{"inf", "58.74", 587},
                                           AnswerCase{"-inf", "58.74", 587}, AnswerCase{"1e39", "58.74", 587},
                                           AnswerCase{"-1e39", "58.74", 587}, AnswerCase{"1e30", "1e+30", 1000},
                                           AnswerCase{"12.5", "12.5", 125}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// Each button, the command it sends, with nothing awaited.
struct ButtonCase {
  int id;
  std::string sent;
};

class PIDTuningButtons : public PIDTuningPageTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PIDTuningButtons, SendTheirCommand) {
  kdv.Store().Set("CB", 14, "1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  const std::size_t before = Heard();
  QTest::mouseClick(At<QPushButton>(GetParam().id), Qt::LeftButton);
  Settle();
  // Only what was heard after the page had opened, so commands from the read cannot be counted as
  // the button's.
  const std::vector<std::string> heard(kdv.Commands().begin() + static_cast<std::ptrdiff_t>(before), kdv.Commands().end());
  // Other commands may be heard as well, but the button's own must occur once, neither lost nor
  // repeated.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), GetParam().sent), 1) << ::testing::PrintToString(heard);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PIDTuningButtons,
                         ::testing::Values(ButtonCase{1209, "MO=0"}, ButtonCase{1210, "MO=2"},
                                           ButtonCase{1211, "MO=4"}, ButtonCase{1208, "GO"},
                                           ButtonCase{1212, "RESET"}),
                         [](const auto& info) { return "id" + std::to_string(info.param.id); });

TEST_F(PIDTuningPageTest, OfflineTheButtonsStayDisabledAndAMoveOnlyMarksTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Set in the parameter set rather than the controller's store, because an offline page shows
  // what the set holds and reads nothing.
  set->Find("CB")->SetIntAt(14, 1);
  // Taken before the page opens, so the final comparison covers the opening as well as the move.
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  // The filter alone enables the sliders, but the buttons send commands and so need a connection
  // too.
  EXPECT_TRUE(At<QSlider>(1192)->isEnabled());
  for (int id : {1208, 1209, 1210, 1211, 1212}) EXPECT_FALSE(At<QPushButton>(id)->isEnabled()) << id;
  Move(1195, 45);
  // The move reaches the parameter set at once, 45 becoming 4.5, and marks the sheet as modified
  // instead of being sent.
  EXPECT_DOUBLE_EQ(set->Find("KD")->GetDouble(), 4.5);
  EXPECT_TRUE(sheet.modified);
  Settle();
  EXPECT_EQ(Heard(), before);
}

TEST_F(PIDTuningPageTest, NamesAParameterOfItsPageThatItDoesNotKnow) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The tag puts MO among the page's parameters, where the page has no field for it.
  set->Find("MO")->AddTag(9);
  // With the filter on the sliders would normally be enabled, so finding one disabled shows that
  // the page stopped early.
  set->Find("CB")->SetIntAt(14, 1);
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{"MO"});
  EXPECT_FALSE(At<QSlider>(1192)->isEnabled()) << "the page stops at it";
}

}  // namespace
