/*
 * Checks which code the save-and-reset question returns for each way of answering it, and which
 * texts it shows. The dialog is modal, so every answer is queued before exec() and delivered by
 * the event loop that exec() starts. The close box and Escape must both mean that nothing is
 * saved.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CSaveResetDlg.h"

namespace {

// One way to answer the dialog. With a button name the key is ignored; with nullptr the key is
// sent to the dialog itself, which also tests its default button.
struct AnswerCase {
  const char* legend;
  const char* button;  // or nullptr for a key
  Qt::Key key;
  int result;
};

// Test names in the report carry the legend, not the bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.legend; }

class SaveResetAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SaveResetAnswer, GivesTheCallersCode) {
  const AnswerCase& c = GetParam();
  CSaveResetDlg dialog;
  // A zero timer fires only once exec() runs its event loop, so the dialog is already up when the
  // click or key arrives. Queued after exec() it would never be reached.
  QTimer::singleShot(0, &dialog, [&] {
    if (c.button != nullptr) QTest::mouseClick(dialog.findChild<QPushButton*>(c.button), Qt::LeftButton);
    else QTest::keyClick(&dialog, c.key);
  });
  EXPECT_EQ(dialog.exec(), c.result) << c.legend;
}

// Return has to give the same code as the id3 button, while Escape gives the same as Continue.
INSTANTIATE_TEST_SUITE_P(CSaveResetDlg, SaveResetAnswer,
                         ::testing::Values(AnswerCase{"Save", "id4", Qt::Key_unknown, CSaveResetDlg::kSave},
                                           AnswerCase{"SaveAndReset", "id3", Qt::Key_unknown, CSaveResetDlg::kSaveAndReset},
                                           AnswerCase{"Continue", "IDCANCEL", Qt::Key_unknown, QDialog::Rejected},
                                           AnswerCase{"Escape", nullptr, Qt::Key_Escape, QDialog::Rejected},
                                           AnswerCase{"EnterIsSaveAndReset", nullptr, Qt::Key_Return,
                                                      CSaveResetDlg::kSaveAndReset}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST(CSaveResetDlg, TheCloseBoxContinues) {
  CSaveResetDlg dialog;
  QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// A new dialog starts with the restart wording; SetVital(0) switches to the milder text. The
// button captions are checked after the switch.
TEST(CSaveResetDlg, SaysWhetherTheControllerMustRestart) {
  CSaveResetDlg dialog;
  auto* text = dialog.findChild<QLabel*>("id1190");
  EXPECT_EQ(dialog.windowTitle(), "Send Setup parameters");
  EXPECT_EQ(text->text(),
            "Vital parameters have been changed !\n\nThe controller must be restarted for the changes to take effect.\n\n"
            "The setup can be saved in PROM for permanent use.");
  dialog.SetVital(0);
  EXPECT_EQ(text->text(), "\nParameters have been changed !\n\n\nThey can be saved in PROM for permanent use.");
  EXPECT_EQ(dialog.findChild<QPushButton*>("id4")->text(), "Save");
  EXPECT_EQ(dialog.findChild<QPushButton*>("id3")->text(), "Save and Reset");
  EXPECT_EQ(dialog.findChild<QPushButton*>("IDCANCEL")->text(), "Continue (No Action)");
}

}  // namespace
