/*
 * Checks the correction factor dialog from two sides. Built directly with a percentage, it shows
 * which radio starts checked and which palette colours its labels and buttons carry. Run through
 * CDolvimarDialogs, it shows what the caller gets back: the index of the checked radio after OK,
 * nothing after Cancel. In the modal runs the handler has to be registered before
 * AskCorrectionFactor, which returns its answer only once the dialog has been closed.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/app/WhenItOpens.h"
#include "tuning/windows/CCorrectionFactorDlg.h"
#include "tuning/windows/CDolvimarDialogs.h"

namespace {

struct PresetCase {
  const char* legend;
  float percent;
  const char* radio;
};

class Preset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(Preset, ThePercentageCutToAWholeNumberSelectsOneRadio) {
  const PresetCase& c = GetParam();
  CCorrectionFactorDlg dialog(nullptr, c.percent);
  dialog.show();
  // Goes through the five radios rather than only the expected one, so a case also fails when a
  // second radio is checked.
  for (const char* id : {"id1307", "id1312", "id1314", "id1315", "id1316"})
    EXPECT_EQ(dialog.findChild<QRadioButton*>(id)->isChecked(), std::string(id) == c.radio) << id;
}

// The fraction is dropped towards zero before matching: 25.9 becomes 25 and -0.5 becomes 0, which
// picks the 0 radio and not the default. 60 equals none of the presets and falls to id1316, the
// same radio as 100.
INSTANTIATE_TEST_SUITE_P(CCorrectionFactorDlg, Preset,
                         ::testing::Values(PresetCase{"Zero", 0.0F, "id1307"}, PresetCase{"Quarter", 25.0F, "id1312"},
                                           PresetCase{"QuarterCut", 25.9F, "id1312"},
                                           PresetCase{"Half", 50.0F, "id1314"},
                                           PresetCase{"ThreeQuarters", 75.0F, "id1315"},
                                           PresetCase{"Whole", 100.0F, "id1316"},
                                           PresetCase{"SixtyIsDefault", 60.0F, "id1316"},
                                           PresetCase{"BelowZeroCutToZero", -0.5F, "id1307"}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST(CCorrectionFactorDlg, TheWizardGetsTheRadioChosenOnOkAndNothingOnCancel) {
  CDolvimarDialogs dialogs;
  apptest::WhenModalOpens<CCorrectionFactorDlg>([](CCorrectionFactorDlg& dialog) {
    dialog.findChild<QRadioButton*>("id1314")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
  });
  // The answer is the radio's place counted from zero in the order id1307, id1312, id1314, so
  // id1314 gives 2, not 50 percent.
  EXPECT_EQ(dialogs.AskCorrectionFactor(100.0F), std::optional<int>(2));

  apptest::WhenModalOpens<CCorrectionFactorDlg>([](CCorrectionFactorDlg& dialog) {
    dialog.findChild<QRadioButton*>("id1307")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
  });
  // A radio was clicked before Cancel, so this also shows that the click is dropped; id1307
  // accepted with OK would be index 0, which is distinct from nullopt.
  EXPECT_EQ(dialogs.AskCorrectionFactor(100.0F), std::nullopt);

  apptest::WhenModalOpens<CCorrectionFactorDlg>(
      [](CCorrectionFactorDlg& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton); });
  // With no radio clicked, OK returns the preset one: 75 percent is index 3.
  EXPECT_EQ(dialogs.AskCorrectionFactor(75.0F), std::optional<int>(3));
}

TEST(CCorrectionFactorDlg, WarningsAreRedTheDefaultGreenAndTheButtonsMarked) {
  CCorrectionFactorDlg dialog(nullptr, 100.0F);
  for (const char* id : {"id1308", "id1309", "id1310", "id1311"})
    EXPECT_EQ(dialog.findChild<QLabel*>(id)->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << id;
  EXPECT_EQ(dialog.findChild<QLabel*>("id1317")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  const QPalette ok = dialog.findChild<QPushButton*>("IDOK")->palette();
  EXPECT_EQ(ok.color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_EQ(ok.color(QPalette::Button), QColor(255, 255, 0));
  const QPalette cancel = dialog.findChild<QPushButton*>("IDCANCEL")->palette();
  EXPECT_EQ(cancel.color(QPalette::ButtonText), QColor(255, 255, 225));
  EXPECT_EQ(cancel.color(QPalette::Button), QColor(0, 0, 0));
}

}  // namespace
