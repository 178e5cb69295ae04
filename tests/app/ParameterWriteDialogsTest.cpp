/*
 * Drives the parameter-write dialogs through their global accessor, with real windows behind it.
 * The dialogs object is registered first, then each blocking call is answered by a WhenItOpens
 * handler armed just before it, and what the window showed or which code came back is checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/CParameterWriteDialogs.h"
#include "tests/app/WhenItOpens.h"

namespace {

using apptest::WhenItOpens;

TEST(CParameterWriteDialogs, TheSetupWriteTalksToRealWindows) {
  QWidget frame;
  CParameterWriteDialogs dialogs(&frame);
  SetParameterWriteDialogs(&dialogs);

  QStringList shown;
  WhenItOpens("IDOK", [&](QWidget& window) {
    shown << window.windowTitle();
    auto* list = window.findChild<QTableWidget*>("id1407");
    for (int row = 0; row < list->rowCount(); ++row) shown << list->item(row, 0)->text() + "|" + list->item(row, 1)->text();
  });
  ParameterWriteDialogs()->ShowNotSet("Not set", {{"KP=2", "out of range"}, {"KI=3", "unknown"}});
  EXPECT_EQ(shown, QStringList({"Not set", "KP=2|out of range", "KI=3|unknown"}));

  QString parent;
  // The parent has to be read while the window is open; after the call there is no window left to
  // ask.
  WhenItOpens("id4", [&](QWidget& window) { parent = window.parentWidget() == &frame ? "frame" : "other"; });
  EXPECT_EQ(ParameterWriteDialogs()->AskSaveReset(false), IParameterWriteDialogs::kSave);
  EXPECT_EQ(parent, "frame");
  WhenItOpens("id3", [](QWidget&) {});
  EXPECT_EQ(ParameterWriteDialogs()->AskSaveReset(true), IParameterWriteDialogs::kSaveAndReset);
  WhenItOpens("IDCANCEL", [](QWidget&) {});
  const int choice = ParameterWriteDialogs()->AskSaveReset(true);
  EXPECT_NE(choice, IParameterWriteDialogs::kSave);
  EXPECT_NE(choice, IParameterWriteDialogs::kSaveAndReset);

  // The registered object lives on this test's stack, so the global pointer is cleared before it
  // goes out of scope.
  SetParameterWriteDialogs(nullptr);
}

}  // namespace
