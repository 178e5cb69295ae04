/*
 * Checks a progress window that its user can hide but that goes only when Destroy is called. Each
 * test starts with the window already created on an owner widget. dialog is a QPointer, so it
 * turns null once the window has deleted itself, which shows hiding and deleting apart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/CModelessProgressDlg.h"

namespace {

class ModelessProgressDlgTest : public ::testing::Test {
protected:
  ModelessProgressDlgTest() : dialog(new CModelessProgressDlg) { dialog->Create(&owner); }
  ~ModelessProgressDlgTest() override {
    // Null when the test has already destroyed the window and run its deletion.
    if (dialog) dialog->Destroy();
    DeleteLater();
  }
  // No event loop runs in these tests, so a deferred delete would stay queued unless it is sent
  // here.
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  template <typename T>
  T* Control(const char* name) {
    return dialog->findChild<T*>(name);
  }

  QWidget owner;
  QPointer<CModelessProgressDlg> dialog;
};

TEST_F(ModelessProgressDlgTest, OpensModelessAboveItsOwner) {
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isWindow());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->parentWidget(), &owner);
  EXPECT_EQ(dialog->windowTitle(), "Parameter transfer...");
  dialog->m_Message->setText("Retrieving Parameters...");
  EXPECT_EQ(Control<QLabel>("id1033")->text(), "Retrieving Parameters...");
}

TEST_F(ModelessProgressDlgTest, ShowsThePercentOnTheBarAndInWords) {
  dialog->SetProgress(37);
  EXPECT_EQ(Control<QProgressBar>("id1030")->value(), 37);
  EXPECT_EQ(Control<QLabel>("id1032")->text(), "37% Complete");
  // Beyond the range the two part: the bar is held at 100, while the words give the number as it
  // came.
  dialog->SetProgress(120);
  EXPECT_EQ(Control<QProgressBar>("id1030")->value(), 100) << "the bar stops at its end";
  EXPECT_EQ(Control<QLabel>("id1032")->text(), "120% Complete");
}

TEST_F(ModelessProgressDlgTest, EscapeAndTheCloseBoxDoNotCloseIt) {
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ModelessProgressDlgTest, OkHidesTheWindowButKeepsIt) {
  auto* ok = Control<QPushButton>("id1034");
  EXPECT_EQ(ok->text(), "Ok");
  dialog->ShowOkButton(false);
  EXPECT_FALSE(ok->isVisible());
  EXPECT_FALSE(ok->isEnabled());
  dialog->ShowOkButton(true);
  ASSERT_TRUE(ok->isVisible());
  ASSERT_TRUE(ok->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  // Runs any deletion the click may have queued, so the check below cannot pass just because it
  // was still waiting.
  DeleteLater();
  EXPECT_FALSE(dialog.isNull());
}

TEST_F(ModelessProgressDlgTest, DestroyedByItsOwnerItDeletesItself) {
  dialog->Destroy();
  EXPECT_FALSE(dialog->isVisible()) << "the window goes at once";
  DeleteLater();
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
