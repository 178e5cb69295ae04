/*
 * Checks the error list dialog as a user meets it: rows and title are put in first, open() then
 * shows them, and size, position and closing are read from the live window. The fixture gives each
 * test a fresh dialog, and the layout tests run the event loop once after open() because the list
 * settles its rows there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "app/CParametersErrorDialog.h"

namespace {

class ParametersErrorDialogTest : public ::testing::Test {
protected:
  QTableWidget* List() { return dialog.findChild<QTableWidget*>("id1407"); }
  QRect Area() { return dialog.screen()->availableGeometry(); }
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) dialog.AddRow("KP=" + std::to_string(i), "Value out of range");
  }

  CParametersErrorDialog dialog;
};

TEST_F(ParametersErrorDialogTest, ListsTheRowsInTheOrderAdded) {
  // The title comes in as Latin-1, where the single byte b5 is the micro sign; the window must
  // show the same character, which is c2 b5 in UTF-8. Until open() the window keeps its default
  // title.
  dialog.SetTitle("Errors while sending \xb5s values");
  dialog.AddRow("A=1", "first");
  dialog.AddRow("B=2", "second");
  dialog.AddRow("C=3", "third");
  EXPECT_EQ(dialog.windowTitle(), "Errors encountered...");
  dialog.open();
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Errors while sending \xc2\xb5s values"));
  QTableWidget* list = List();
  ASSERT_EQ(list->rowCount(), 3);
  const char* expected[][2] = {{"A=1", "first"}, {"B=2", "second"}, {"C=3", "third"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list->item(row, 0)->text(), expected[row][0]);
    EXPECT_EQ(list->item(row, 1)->text(), expected[row][1]);
  }
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Command");
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Error / Warning");
}

TEST_F(ParametersErrorDialogTest, AFewRowsShowWholeInTheMiddleOfTheScreen) {
  AddRows(3);
  dialog.open();
  QCoreApplication::processEvents();  // the list lays out its rows
  EXPECT_EQ(List()->verticalScrollBar()->maximum(), 0) << "every row shows";
  // Three rows may take at most the header plus four row heights, which leaves one row height of
  // slack for the list's own border.
  EXPECT_LE(List()->height(), List()->horizontalHeader()->height() + 4 * List()->rowHeight(0))
      << "no more than the rows";
  const QPoint offset = dialog.frameGeometry().center() - Area().center();
  // Halving odd sizes can shift a centre by a pixel on each axis, hence a tolerance of 2.
  EXPECT_LE(offset.manhattanLength(), 2);
}

TEST_F(ParametersErrorDialogTest, ManyRowsNeverGrowBeyondTheScreen) {
  AddRows(1000);
  dialog.open();
  QCoreApplication::processEvents();  // the list lays out its rows
  EXPECT_TRUE(Area().contains(dialog.frameGeometry())) << "area " << Area().height() << ", window "
                                                       << dialog.frameGeometry().height();
  // With 1000 rows the window must use the height it has, not just stay inside it, to within one
  // pixel.
  EXPECT_GE(dialog.frameGeometry().height(), Area().height() - 1) << "as tall as the screen allows";
  EXPECT_GT(List()->verticalScrollBar()->maximum(), 0) << "the list scrolls instead";
}

TEST_F(ParametersErrorDialogTest, CloseAndEscapeEndIt) {
  AddRows(1);
  dialog.open();
  QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  dialog.open();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
