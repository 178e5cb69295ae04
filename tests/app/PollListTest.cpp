/*
 * Runs the poll list inside a real frame against a simulated controller. The frame command opens
 * the list once the bus scan is over; commands typed there are kept sorted, and the poll button
 * sends them round in that order, writing each answer beside its command. The tests follow the
 * traffic through the simulator's record of received commands, and h.RunUntil and h.RunFor drive
 * the frame meanwhile. They also cover how polling ends: by the button, by a silent controller and
 * by deleting the list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/CDlgPollList.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"

namespace {

// Id of the frame command that opens the list and, when triggered again, deletes it.
constexpr int kPollList = 32908;

class PollListTest : public ::testing::Test {
protected:
  PollListTest() : kdv("KDV20P", 5) {}
  // The scan has to finish first, or its own commands would mix with those the tests count. An
  // ASSERT in here leaves only this helper, not the calling test.
  void Start() {
    h.line.Attach(kdv);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    h.frame->Command(kPollList)->trigger();
    ASSERT_NE(List(), nullptr);
  }
  CDlgPollList* List() { return h.frame->PollList(); }
  // Push buttons carry their control id in the object name, so 1447 is looked up as "id1447".
  QPushButton* Button(int id) { return List()->findChild<QPushButton*>(QString("id%1").arg(id)); }
  QStringList Commands() {
    QStringList commands;
    for (int item = 0; item < List()->ItemCount(); ++item) commands << QString::fromStdString(List()->ItemText(item));
    return commands;
  }
  // The handler is armed before the click, because the click does not return until the dialog has
  // been answered. The text is captured by value since the handler runs later.
  void AddThroughTheDialog(const QString& typed, const char* button = "IDOK") {
    apptest::WhenItOpens(button, [typed](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Add command");
      dialog.findChild<QLineEdit*>("id1446")->setText(typed);
    });
    QTest::mouseClick(Button(1441), Qt::LeftButton);
  }
  // Where each command was first heard since the scan.
  std::vector<std::string> Heard(std::size_t from) {
    // Copies the commands the simulator received from index from onward; callers take that index
    // from Commands().size() before they start polling.
    return {kdv.Commands().begin() + static_cast<std::ptrdiff_t>(from), kdv.Commands().end()};
  }

  sim::SimKdv2x kdv;
  apptest::FrameHarness h;
};

TEST_F(PollListTest, CommandsAreStoredUpperCaseTrimmedUniqueAndSorted) {
  Start();
  EXPECT_EQ(List()->windowTitle(), "Poll List Dialog");
  EXPECT_TRUE(List()->isVisible());
  EXPECT_TRUE(h.frame->Command(kPollList)->isChecked());
  AddThroughTheDialog(" pv ");
  EXPECT_EQ(Commands(), QStringList({"PV"}));
  AddThroughTheDialog("pv");
  AddThroughTheDialog("   ");
  AddThroughTheDialog("AX", "IDCANCEL");
  EXPECT_EQ(Commands(), QStringList({"PV"})) << "a duplicate, an empty text and a cancel add nothing";
  // AddCommand applies the same rules as the dialog and returns whether the command was added;
  // "Pv" becomes "PV", which is already there.
  EXPECT_FALSE(List()->AddCommand("Pv"));
  EXPECT_TRUE(List()->AddCommand("IP"));
  EXPECT_TRUE(List()->AddCommand("ax"));
  EXPECT_EQ(Commands(), QStringList({"AX", "IP", "PV"}));

  // In the sorted list AX, IP, PV, row 1 is IP, so that is the one that must go.
  List()->List()->setCurrentItem(List()->List()->topLevelItem(1));
  QTest::mouseClick(Button(1442), Qt::LeftButton);
  EXPECT_EQ(Commands(), QStringList({"AX", "PV"}));
}

// The Command column fits what the list holds now, so the values stay in view.
TEST_F(PollListTest, ALongCommandThatWasRemovedLeavesTheValuesInView) {
  Start();
  QTreeWidget* list = List()->List();
  List()->AddCommand("PV");
  List()->SetValueText(0, "1234");
  QApplication::processEvents();
  // The width with just PV in the list is the reference the column has to return to after the long
  // command is gone.
  const int fitted = list->columnWidth(0);
  AddThroughTheDialog(QString(300, 'X'));
  ASSERT_EQ(Commands(), QStringList({"PV", QString(300, 'X')}));
  EXPECT_GT(list->columnWidth(0), list->viewport()->width()) << "the long command is shown whole";

  // 300 times X sorts after PV, so the long command sits in row 1.
  list->setCurrentItem(list->topLevelItem(1));
  QTest::mouseClick(Button(1442), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(Commands(), QStringList({"PV"}));
  EXPECT_EQ(list->columnWidth(0), fitted);
  const QRect value = list->visualRect(list->model()->index(0, 1));
  EXPECT_LT(value.left() + list->fontMetrics().horizontalAdvance("1234"), list->viewport()->width())
      << "Value starts at " << value.left() << " of " << list->viewport()->width();
}

// The Value column follows the values as answers change them, also when the widest row goes.
TEST_F(PollListTest, TheValueColumnFitsTheValuesShown) {
  Start();
  List()->AddCommand("AX");
  List()->AddCommand("PV");
  QTreeWidget* list = List()->List();
  // Sets one value, asks for the column to be sized and returns the new width, so each line below
  // is one change and its effect.
  const auto fit = [&](int item, const char* value) {
    List()->SetValueText(item, value);
    List()->SizeValueColumn();
    return list->columnWidth(1);
  };
  const int narrow = fit(0, "1");
  const int wide = fit(0, "123456789012345678");
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(fit(0, "123456789012345678"), wide) << "an answer as before";
  EXPECT_EQ(fit(0, "1"), narrow);
  EXPECT_EQ(fit(1, "123456789012345678"), wide);
  List()->DeleteItem(1);
  EXPECT_EQ(fit(0, "1"), narrow) << "the widest value went with its row";
}

TEST_F(PollListTest, PollingGoesRoundInListOrderUntilStoppedAfterTheAnswer) {
  Start();
  kdv.Reply("PV", {"PV=12"});
  kdv.Reply("MO", {"MO=3"});
  kdv.Reply("AX", {"AX=1"});
  for (const char* command : {"PV", "MO", "AX"}) List()->AddCommand(command);
  const std::size_t before = kdv.Commands().size();
  QPushButton* poll = Button(1447);
  EXPECT_FALSE(poll->isChecked());
  QTest::mouseClick(poll, Qt::LeftButton);
  EXPECT_TRUE(poll->isChecked()) << "pressed in by the operation";
  // The second AX proves that the round has wrapped, so at least four commands have been heard.
  ASSERT_TRUE(h.RunUntil([&] { return kdv.Count("AX") >= 2; }, 5000));
  const std::vector<std::string> heard = Heard(before);
  ASSERT_GE(heard.size(), 4u);
  // The commands were added as PV, MO, AX but are sent in list order, which is sorted.
  EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 4), std::vector<std::string>({"AX", "MO", "PV", "AX"}));
  EXPECT_EQ(List()->ValueText(0), "1");
  EXPECT_EQ(List()->ValueText(1), "3");
  EXPECT_EQ(List()->ValueText(2), "12");

  // The second click only asks for a stop. The button stays down until the outstanding answer is
  // in, and from then on the count of received commands must not move.
  QTest::mouseClick(poll, Qt::LeftButton);
  EXPECT_TRUE(poll->isChecked()) << "until the command in flight is answered";
  ASSERT_TRUE(h.RunUntil([&] { return !poll->isChecked(); }));
  const std::size_t stopped = kdv.Commands().size();
  h.RunFor(1000);
  EXPECT_EQ(kdv.Commands().size(), stopped);
  EXPECT_TRUE(h.frame->IsPumpResting()) << "an idle poll list lets the pump rest";
}

TEST_F(PollListTest, AControllerThatWentAwayLosesItsCommandsAndThePollingStops) {
  Start();
  kdv.Reply("PV", {"PV=12"});
  List()->AddCommand("PV");
  List()->AddCommand("IP");
  QTest::mouseClick(Button(1447), Qt::LeftButton);
  // Sorting puts IP in row 0 and PV in row 1, so the answer 12 is awaited in row 1.
  ASSERT_TRUE(h.RunUntil([&] { return List()->ValueText(1) == "12"; }, 5000));
  kdv.SetSilent(true);
  // Each command has to time out before it is removed, and polling ends when none is left, hence
  // the long limit of 30000.
  ASSERT_TRUE(h.RunUntil([&] { return !Button(1447)->isChecked(); }, 30000));
  EXPECT_EQ(List()->ItemCount(), 0) << "each command that timed out was removed";
  const std::size_t stopped = kdv.Commands().size();
  h.RunFor(2000);
  EXPECT_EQ(kdv.Commands().size(), stopped);
}

TEST_F(PollListTest, TheFrameCommandDeletesItAndItsOwnCloseClearsTheFrameFlag) {
  Start();
  kdv.Reply("PV", {"PV=12"});
  List()->AddCommand("PV");
  QTest::mouseClick(Button(1447), Qt::LeftButton);
  // QPointer turns null when the dialog is destroyed, which tells a deleted list from a hidden
  // one.
  QPointer<CDlgPollList> first = List();
  h.frame->Command(kPollList)->trigger();
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(h.frame->Command(kPollList)->isChecked());
  // Deleting the list does not cut off a command already sent; the operation lives until its
  // answer has come, and only then is the machine count checked.
  ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsBusy(); }));
  h.RunFor(10);
  EXPECT_EQ(h.frame->Machines()->LiveCount(), 3u) << "the poll operation went once its command was answered";
  const std::size_t heard = kdv.Commands().size();
  h.RunFor(1000);
  EXPECT_EQ(kdv.Commands().size(), heard);

  h.frame->Command(kPollList)->trigger();
  QPointer<CDlgPollList> second = List();
  EXPECT_EQ(second->ItemCount(), 0) << "every new list starts empty";
  QTest::mouseClick(Button(1), Qt::LeftButton);
  EXPECT_EQ(h.frame->PollList(), nullptr);
  EXPECT_FALSE(h.frame->Command(kPollList)->isChecked());
  // The frame forgets the list as soon as it closes, but the object itself waits for deferred
  // deletion. Sending those events by hand completes it here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

}  // namespace
