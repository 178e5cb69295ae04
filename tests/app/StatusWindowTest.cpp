/*
 * Covers the controller status window from its parts up to its place in the frame: the command
 * history, the keys of the command line, splitting and holding output, the copy and menu commands,
 * and showing, hiding and layout. Tests without a controller build the window with null arguments;
 * the others use the frame harness and a simulated controller. Output is listed at once or held to
 * the end of the frame, and Output() brings held lines in, so the order of reading and event
 * processing matters in several tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "app/CCommandList.h"
#include "app/CDoskeyEdit.h"
#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"
#include "app/CWindowRules.h"
#include "link/CControllerBus.h"
#include "machines/CMachineOnline.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"

namespace {

// Reads the rows through Output(), which first lists any lines still held, so the result is
// complete without running the event loop.
QStringList Lines(CStatusDlg& window) {
  QStringList lines;
  for (int row = 0; row < window.Output()->count(); ++row) lines << window.Output()->item(row)->text();
  return lines;
}

// Without the empty text six entries come in: A, A, B, C, D, E. The first is dropped to keep five,
// leaving A as the oldest. GetOldest also moves the recall position there, so GetNext gives B.
TEST(CommandListTest, KeepsTheLastFiveAndEqualTextsApart) {
  CCommandList history;
  EXPECT_EQ(history.GetPrevious(), "");
  EXPECT_EQ(history.GetOldest(), "");
  for (const char* text : {"A", "A", "", "B", "C", "D", "E"}) history.Add(text);
  EXPECT_EQ(history.Count(), 5) << "the first A dropped, the empty text not kept";
  EXPECT_EQ(history.GetOldest(), "A");
  EXPECT_EQ(history.GetNext(), "B");
  EXPECT_EQ(history.GetNewest(), "E");
}

// A status window without a bus: its command line sends nowhere.
class CommandLineTest : public ::testing::Test {
protected:
  // Six commands are entered, one more than the history keeps, so B is the oldest and F the newest
  // in the tests below.
  CommandLineTest() : window(nullptr, nullptr) {
    window.show();
    for (const char* text : {"A", "B", "C", "D", "E", "F"}) {
      QTest::keyClicks(window.CommandLine(), text);
      QTest::keyClick(window.CommandLine(), Qt::Key_Return);
    }
  }
  CStatusDlg window;
};

// A key sequence and the text the command line must show after it; name appears only in the
// failure message.
struct HistoryCase {
  const char* name;
  std::vector<Qt::Key> keys;
  const char* shown;
};

// Up walks from F back to B and stops there: after six presses B still shows. Down with nothing
// recalled starts at the oldest, B, rather than at the newest.
TEST_F(CommandLineTest, TheHistoryKeysRecallTheLastFiveCommands) {
  const HistoryCase cases[] = {
      {"Up shows the newest", {Qt::Key_Up}, "F"},
      {"Up again the one before", {Qt::Key_Up, Qt::Key_Up}, "E"},
      {"F5 is Up", {Qt::Key_F5, Qt::Key_F5}, "E"},
      {"Up stays on the oldest", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}, "B"},
      {"PgUp the oldest", {Qt::Key_PageUp}, "B"},
      {"Down from the oldest", {Qt::Key_PageUp, Qt::Key_Down}, "C"},
      {"Down right after Enter the oldest", {Qt::Key_Down}, "B"},
      {"Down stays on the newest", {Qt::Key_PageDown, Qt::Key_Down}, "F"},
      {"PgDn the newest", {Qt::Key_PageUp, Qt::Key_PageDown}, "F"},
      {"an empty Enter forgets the recalled one",
       {Qt::Key_Up, Qt::Key_Up, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Up},
       "F"},
  };
  for (const HistoryCase& c : cases) {
    window.CommandLine()->clear();
    // The cases share one window, so each has to start with nothing recalled. An empty Enter does
    // that and adds no entry to the history.
    QTest::keyClick(window.CommandLine(), Qt::Key_Return);  // clears the recalled entry
    for (const Qt::Key key : c.keys) QTest::keyClick(window.CommandLine(), key);
    EXPECT_EQ(window.CommandLine()->text(), c.shown) << c.name;
    // The cursor belongs at the end of a recalled command, ready for more typing.
    EXPECT_EQ(window.CommandLine()->cursorPosition(), window.CommandLine()->text().size()) << c.name;
  }
}

TEST_F(CommandLineTest, EnteredLinesAreListedAndAnEmptyOneAsABlank) {
  window.CommandLine()->clear();
  QTest::keyClick(window.CommandLine(), Qt::Key_Return);
  // An empty Enter is listed as a single space, so the list shows a blank row for it.
  EXPECT_EQ(Lines(window), QStringList({"A", "B", "C", "D", "E", "F", " "}));
  EXPECT_EQ(window.CommandLine()->text(), "");
  EXPECT_TRUE(window.isVisible()) << "Enter does not end the window";
}

TEST_F(CommandLineTest, EscapeFirstClearsTheCommandLineThenHidesTheWindow) {
  QTest::keyClicks(window.CommandLine(), "MO");
  QTest::keyClick(window.CommandLine(), Qt::Key_Escape);
  EXPECT_EQ(window.CommandLine()->text(), "");
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(window.CommandLine(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

struct OutputCase {
  const char* text;
  QStringList lines;
};

// A tab fills up to the next multiple of eight: after "abc" it is five spaces, after "1234567"
// one, and after "12345678" a full eight. Columns start again on each line. A line end closes its
// line and opens no further one, so "\r\n" alone is one empty line.
TEST(StatusOutputTest, OutputIsSplitAtLineEndsWithTabsEveryEightColumns) {
  const OutputCase cases[] = {
      {"abc\tdef", {"abc     def"}},
      {"first\r\nsecond\r\n", {"first", "second"}},
      {"\r\n", {""}},
      {"one line", {"one line"}},
      {"\t\tx", {"                x"}},
      {"1234567\tx\r\n12345678\ty", {"1234567 x", "12345678        y"}},
  };
  for (const OutputCase& c : cases) {
    CStatusDlg window(nullptr, nullptr);
    window.AddOutput(c.text);
    EXPECT_EQ(Lines(window), c.lines) << c.text;
  }
}

TEST(StatusOutputTest, TheListHoldsTheLastTenThousandLinesAndShowsTheLast) {
  CStatusDlg window(nullptr, nullptr);
  window.show();
  QString text;
  // These are L0 to L(kMaxLines + 4); with "last" that makes six lines too many, so L0 to L5 go
  // and L6 is first.
  for (int i = 0; i < CStatusDlg::kMaxLines + 5; ++i) text += QString("L%1\r\n").arg(i);
  window.AddOutput(text);
  window.AddOutput("last");
  QCoreApplication::processEvents();  // the list scrolls before it is next painted
  ASSERT_EQ(window.Output()->count(), CStatusDlg::kMaxLines);
  EXPECT_EQ(window.Output()->item(0)->text(), "L6");
  EXPECT_EQ(window.Output()->item(CStatusDlg::kMaxLines - 1)->text(), "last");
  const QScrollBar* bar = window.Output()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
}

// Listing and painting line by line made QV fall behind a talkative controller.
TEST(StatusOutputTest, LinesThatComeWithinAFrameAreListedTogetherAndNoneIsLost) {
  CStatusDlg window(nullptr, nullptr);
  window.show();
  int listings = 0;
  // Each batch put into the list emits rowsInserted once, however many rows it has, so this counts
  // listings and not lines.
  QObject::connect(window.Output()->model(), &QAbstractItemModel::rowsInserted, [&] { ++listings; });
  QStringList expected;
  // No events are processed in this loop, so the end of the frame cannot come and the lines after
  // the first stay held.
  for (int i = 0; i < 100; ++i) {
    window.AddOutput(QString("P=%1\r\n").arg(i));
    expected << QString("P=%1").arg(i);
  }
  EXPECT_EQ(listings, 1) << "the first line at once, the others at the frame's end";
  EXPECT_EQ(Lines(window), expected) << "what is read holds every line";
  // The second listing was caused by reading the lines, which brought in the 99 held ones in one
  // batch.
  EXPECT_EQ(listings, 2);

  window.AddOutput("held\r\n");
  // Copying has to include lines still held, though the list has not shown them yet.
  window.CopyAll();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith("P=99\r\nheld"));
  window.AddOutput("held too\r\n");
  window.ClearAll();
  EXPECT_EQ(window.Output()->count(), 0) << "a clear drops the held lines too";
}

class StatusListTest : public ::testing::Test {
protected:
  StatusListTest() : window(nullptr, nullptr) { window.show(); }
  QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
  // ContextMenuAt takes screen coordinates, so the centre of the row is mapped from the viewport.
  QPoint InList(int row) {
    return window.Output()->viewport()->mapToGlobal(window.Output()->visualItemRect(window.Output()->item(row)).center());
  }
  // Menu entries are found by their command id, as in "id16446".
  bool Enabled(QMenu& menu, int id) const { return menu.findChild<QAction*>(QString("id%1").arg(id))->isEnabled(); }
  CStatusDlg window;
};

TEST_F(StatusListTest, TheCopiesJoinLinesWithoutAFinalLineBreak) {
  window.AddOutput("one\r\ntwo\r\nthree");
  window.CopyAll();
  EXPECT_EQ(Clipboard(), "one\r\ntwo\r\nthree");
  // Selected in reverse, to show that the copy follows the order of the list and not that of the
  // selection.
  window.Output()->item(2)->setSelected(true);
  window.Output()->item(0)->setSelected(true);
  QTest::keyClick(window.Output(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "one\r\nthree") << "in list order";
  // Opening the menu notes the line under it. The returned menu is destroyed at once here, yet
  // CopyLine still works from that note.
  ASSERT_NE(window.ContextMenuAt(InList(1)), nullptr);
  window.CopyLine();
  EXPECT_EQ(Clipboard(), "two") << "the line under the menu";
  ASSERT_NE(window.ContextMenuAt(InList(1)), nullptr);
  // Fifty new lines and a scroll put other rows where the menu was opened; the copy must not look
  // the position up again.
  for (int i = 0; i < 50; ++i) window.AddOutput("more\r\n");
  window.Output()->scrollToBottom();
  window.CopyLine();
  EXPECT_EQ(Clipboard(), "two") << "the line the menu opened on, though the list moved on";
  // Takes the fifty added rows out again, leaving the first three for the cut.
  window.Output()->model()->removeRows(3, 50);
  // Ctrl+X takes the whole list to the clipboard and empties it, even though only two of its lines
  // are selected.
  QTest::keyClick(window.Output(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "one\r\ntwo\r\nthree");
  EXPECT_EQ(window.Output()->count(), 0);
  window.AddOutput("x");
  QTest::keyClick(window.Output(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(window.Output()->count(), 0);
  EXPECT_EQ(Clipboard(), "one\r\ntwo\r\nthree") << "Clear leaves the clipboard";
}

TEST_F(StatusListTest, TheMenuOpensOnlyOnTheListAndGreysWhatHasNothingToDo) {
  // A point just beyond the list's top left corner gives no menu.
  const QPoint outside = window.Output()->mapToGlobal(QPoint(-3, -3));
  EXPECT_EQ(window.ContextMenuAt(outside), nullptr);
  const QPoint centre = window.Output()->viewport()->mapToGlobal(window.Output()->viewport()->rect().center());
  std::unique_ptr<QMenu> empty = window.ContextMenuAt(centre);
  ASSERT_NE(empty, nullptr);
  // With an empty list all five commands are grey. Once there are lines, 16446 stays grey until
  // something is selected.
  for (const int id : {16452, 16449, 16446, 16445, 16447}) EXPECT_FALSE(Enabled(*empty, id)) << id;

  window.AddOutput("one\r\ntwo");
  std::unique_ptr<QMenu> full = window.ContextMenuAt(centre);
  for (const int id : {16452, 16449, 16445, 16447}) EXPECT_TRUE(Enabled(*full, id)) << id;
  EXPECT_FALSE(Enabled(*full, 16446)) << "nothing selected";
  window.Output()->item(0)->setSelected(true);
  EXPECT_TRUE(Enabled(*window.ContextMenuAt(centre), 16446));

  // Below the last line the nearest is the last, here the blank one that ends a notice.
  window.ClearAll();
  window.AddOutput("notice\r\n\r\n");
  const QRect list = window.Output()->viewport()->rect();
  const QPoint below = window.Output()->viewport()->mapToGlobal(QPoint(list.center().x(), list.bottom() - 2));
  // The text is two lines, "notice" and an empty one. The point below both counts as the last
  // line, which has nothing to copy.
  ASSERT_EQ(window.Output()->count(), 2);
  EXPECT_FALSE(Enabled(*window.ContextMenuAt(below), 16449)) << "no line to copy";
  EXPECT_TRUE(Enabled(*window.ContextMenuAt(InList(0)), 16449));

  // Lines that come after a Clear within the same frame are held to its end.
  window.ClearAll();
  window.AddOutput("after\r\n");
  window.AddOutput("the clear\r\n");
  std::unique_ptr<QMenu> held = window.ContextMenuAt(centre);
  ASSERT_TRUE(Enabled(*held, 16449));
  // Emptied first, so that any text found afterwards must have come from CopyLine.
  QGuiApplication::clipboard()->clear();
  window.CopyLine();
  EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty()) << "Copy Line copies a line it offers";
}

// Id of the frame command that shows and hides the status window and is checked while it is
// visible.
constexpr int kControllerStatus = 16396;

class StatusWindowFrameTest : public ::testing::Test {
protected:
  StatusWindowFrameTest() : kdv("KDV20P", 5) {}
  // Waits until the scan is over, since its traffic would otherwise still be running when a test
  // sends its own command.
  void Start() {
    h.line.Attach(kdv);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
  }
  CStatusDlg* Window() { return h.frame->StatusWindow(); }

  sim::SimKdv2x kdv;
  apptest::FrameHarness h;
};

TEST_F(StatusWindowFrameTest, OutputBringsUpTheHiddenWindowUnlessTheFrameIsMinimised) {
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(Window()->isVisible()) << "made hidden";
  // A minimised frame must not have the window pop up, but the output is kept and shows together
  // with the next lines.
  h.frame->showMinimized();
  h.frame->ShowControllerOutput("X=1\r");
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(Lines(*Window()), QStringList({"X=1"})) << "kept while hidden";
  h.frame->showNormal();
  h.frame->ShowControllerOutput("A=1\rB=2\r");
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Lines(*Window()), QStringList({"X=1", "A=1", "B=2"}));
  EXPECT_TRUE(h.frame->Command(kControllerStatus)->isChecked());
}

// Lines a talkative controller sent while QV was busy elsewhere all come in one tick.
TEST_F(StatusWindowFrameTest, ManyUnaskedLinesInOneTickAllReachTheWindowAndTheLogInOrder) {
  constexpr int kLines = 300;
  Start();
  // The lines split at the end sign the scan's commands set.
  ASSERT_TRUE(h.RunUntil([&] { return h.frame->Bus()->HasController(5) && h.frame->Bus()->IsQuiet(); }, 20000));
  // Leaves out what the scan listed and logged, so only the unasked lines are compared.
  Window()->ClearAll();
  h.log.Clear();
  kdv.TalkUnasked(1000);
  // Moving the clock by 300 makes the simulator owe 300 lines, but nothing reads them until the
  // single Tick that follows.
  h.clock.Advance(kLines);
  h.Tick();

  QStringList expected;
  for (int n = 1; n <= kLines; ++n) expected << QString::fromStdString(sim::SimController::UnaskedLine(n));
  EXPECT_EQ(Lines(*Window()), expected);
  const std::string log = h.log.Read();
  // The search position only moves forward, so finding every entry also proves the order: line n
  // received, then passed on, then line n + 1 received.
  std::size_t at = 0;
  for (int n = 1; n <= kLines && at != std::string::npos; ++n) {
    // The log writes the carriage return as a backslash and an r, closes the quote and ends its
    // own line with a real CR and LF.
    const std::string line = sim::SimController::UnaskedLine(n) + "\\r'\r\n";
    at = log.find("Recv: '" + line, at);
    ASSERT_NE(at, std::string::npos) << "received " << n;
    at = log.find("Passed to MachineIdle: '" + line, at);
    ASSERT_NE(at, std::string::npos) << "passed on " << n;
  }
  EXPECT_EQ(kdv.UnaskedSaid(), static_cast<std::uint64_t>(kLines));
}

TEST_F(StatusWindowFrameTest, TheCommandTogglesTheWindowAndTheCloseRecordsIt) {
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  QAction* command = h.frame->Command(kControllerStatus);
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(command->isChecked());
  // Hiding by Escape goes past the command, yet its check mark has to follow.
  QTest::keyClick(Window()->CommandLine(), Qt::Key_Escape);
  EXPECT_FALSE(command->isChecked()) << "hidden by Escape";
  command->trigger();
  h.frame->close();
  EXPECT_TRUE(h.frame->Settings().IsStatusWindowShown());
}

// One way to leave the window before QV ends, and one way to end it. leave starts from the visible
// window, and shown is what must hold at the exit and again at the next start.
struct LeftCase {
  const char* legend;
  std::function<void(CMainFrame&)> leave;  // from the window shown
  bool shown;
  int exitBy;  // a command, or 0: the frame's own close
};
void PrintTo(const LeftCase& c, std::ostream* out) { *out << c.legend; }

constexpr int kExit = 57665;

class StatusWindowLeftTest : public StatusWindowFrameTest, public ::testing::WithParamInterface<LeftCase> {};

// What the window was when QV ended is what the next start shows, whichever way it ended.
TEST_P(StatusWindowLeftTest, TheNextStartShowsTheWindowAsTheExitLeftIt) {
  const LeftCase& c = GetParam();
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  h.frame->ShowAtStart();
  // A few rounds of events give the window system time to answer, as the start shows the window
  // only after that.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(Window()->isVisible()) << "shown at a first start";
  c.leave(*h.frame);
  ASSERT_EQ(Window()->isVisible(), c.shown);
  if (c.exitBy) {
    h.frame->Command(c.exitBy)->trigger();
  } else {
    h.frame->close();
  }
  EXPECT_EQ(h.frame->Settings().IsStatusWindowShown(), c.shown ? 1 : 0);
  // The first frame is destroyed before the second is made, so the second can know the state only
  // from the stored settings.
  h.frame.reset();

  h.MakeFrame();
  EXPECT_EQ(h.frame->Settings().IsStatusWindowShown(), c.shown ? 1 : 0) << "as stored";
  h.frame->ShowAtStart();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(Window()->isVisible(), c.shown);
}

// The ways of leaving the window, each starting with it visible; kKept leaves it open.
const auto kByCommand = [](CMainFrame& frame) { frame.Command(kControllerStatus)->trigger(); };
const auto kByEscape = [](CMainFrame& frame) {
  QTest::keyClick(frame.StatusWindow()->CommandLine(), Qt::Key_Escape);
};
const auto kByClose = [](CMainFrame& frame) { frame.StatusWindow()->close(); };
const auto kKept = [](CMainFrame&) {};

INSTANTIATE_TEST_SUITE_P(
    CMainFrame, StatusWindowLeftTest,
    ::testing::Values(LeftCase{"HiddenByTheCommandThenFileExit", kByCommand, false, kExit},
                      LeftCase{"HiddenByEscapeThenFileExit", kByEscape, false, kExit},
                      LeftCase{"ClosedThenFileExit", kByClose, false, kExit},
                      LeftCase{"ShownThenFileExit", kKept, true, kExit},
                      LeftCase{"HiddenByTheCommandThenTheFrameClosed", kByCommand, false, 0},
                      LeftCase{"ClosedThenTheFrameClosed", kByClose, false, 0},
                      LeftCase{"ShownThenTheFrameClosed", kKept, true, 0}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_F(StatusWindowFrameTest, TheTitleAndTheTerminalFollowTheCurrentAddress) {
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  h.frame->SetCurrentAddress(7);
  EXPECT_EQ(Window()->windowTitle(), "Controller Status (Address 7)");
  // The terminal's operation must move to the new address as well, not only the title.
  EXPECT_EQ(Window()->Terminal()->Operation()->GetAddress(), 7);
}

TEST_F(StatusWindowFrameTest, ACommandLineGoesToTheCurrentControllerAndItsAnswerIsListed) {
  Start();
  EXPECT_EQ(Window()->windowTitle(), "Controller Status (Address 5)");
  kdv.Reply("MO", {"MO=1"});
  h.frame->Command(kControllerStatus)->trigger();
  QTest::keyClicks(Window()->CommandLine(), "MO");
  QTest::keyClick(Window()->CommandLine(), Qt::Key_Return);
  // Waits for the bus as well as the answer, because the list gets a further blank line once the
  // command is finished.
  ASSERT_TRUE(h.RunUntil([&] { return Lines(*Window()).contains("MO=1") && !h.frame->Bus()->IsBusy(); }));
  EXPECT_EQ(kdv.Count("MO"), 1);
  EXPECT_EQ(Lines(*Window()), QStringList({"MO", "MO=1", " "}));
  EXPECT_TRUE(Window()->Terminal()->toPlainText().isEmpty()) << "the hidden terminal keeps nothing";
  EXPECT_TRUE(h.RunUntil([&] { return h.frame->IsPumpResting(); })) << "the shown window lets the pump rest";
}

// At its smallest the window still has room for the window manager's title-bar
// buttons and the start of its title, beside the list and the command line.
TEST_F(StatusWindowFrameTest, ShrinksNoFurtherThanTheTitleBarsSmallestAndTheLists) {
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  h.frame->SetCurrentAddress(0);
  // The window is made hidden, so one toggle shows it.
  h.frame->ToggleStatusWindow();
  CStatusDlg* window = Window();
  // Asks for far less than the minimum, so the size that results is the smallest allowed.
  window->resize(1, 1);
  QApplication::processEvents();
  QFont bold = QApplication::font();
  bold.setBold(true);
  const int letters = QFontMetrics(bold).horizontalAdvance("Con");
  EXPECT_GE(window->width(), CWindowRules::kTitleDecoration + letters + 150) << "buttons, letters and 150";
  // From here on h is the height of the command line and hides the fixture's harness of the same
  // name.
  const int h = window->CommandLine()->height();
  // The list gets two command line heights, and the third and 15 pixels remain for the command
  // line and the gaps. With a height of 24 that is 87 in all and 48 for the list.
  EXPECT_EQ(window->height(), 3 * h + 15);
  EXPECT_EQ(window->Output()->height(), 2 * h);
  EXPECT_TRUE(window->rect().contains(window->CommandLine()->geometry()));
}

// Along the bottom edge only the command line shows: nothing of the window's
// own lies over it, whatever the size.
TEST(StatusWindowLayout, NothingLiesOverTheCommandLine) {
  CStatusDlg window(nullptr, nullptr);
  for (const QSize size : {QSize(560, 320), QSize(900, 200), window.minimumSize()}) {
    window.resize(size);
    window.show();
    QApplication::processEvents();
    const QRect line = window.CommandLine()->geometry();
    // Direct children share the window's coordinates with the command line, so their rectangles
    // can be compared as they are; deeper ones are relative to their own parents.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child == window.CommandLine() || !child->isVisible()) continue;
      EXPECT_FALSE(child->geometry().intersects(line))
          << child->metaObject()->className() << " over the command line at " << size.width() << "x" << size.height();
    }
  }
}

}  // namespace

// The frame is maximised only once the window system has answered; a window
// centred on the frame before then covers the document bar.
TEST_F(StatusWindowFrameTest, AtStartTheWindowOpensWhereItOpensWhenShownAgain) {
  apptest::FrameHarness::Missing(1);
  h.MakeFrame();
  ASSERT_TRUE(h.frame->Settings().IsStatusWindowShown());
  h.frame->ShowAtStart();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(Window()->isVisible());
  const QRect atStart = Window()->frameGeometry();
  // The first toggle hides the window and the second opens it again, now that the frame has its
  // final size. Both openings must give the same place.
  h.frame->ToggleStatusWindow();
  h.frame->ToggleStatusWindow();
  QApplication::processEvents();
  ASSERT_TRUE(Window()->isVisible());
  EXPECT_EQ(atStart, Window()->frameGeometry());
  EXPECT_EQ(Window()->frameGeometry().center(), h.frame->geometry().center()) << "centred on the maximised frame";
}
