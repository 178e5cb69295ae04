/*
 * Runs the online editor inside a real frame against two simulated controllers at addresses 5 and
 * 6. Start attaches them, makes the frame, waits for the bus scan and shows the editor on address
 * 5; after that a command goes from the terminal over the bus to the simulator, and its answer
 * comes back into the terminal above whatever is half typed. The address box decides which
 * controller the terminal, the buttons and the checksum box act on. Sending is asynchronous, so
 * the tests run the harness until the bus is idle before they compare text or counts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/COnlineEditor.h"
#include "app/CTermEdit.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "machines/CMachineOnline.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/RecordingSheet.h"
#include "tests/sim/SimKdv2x.h"

namespace {

// The number under which the frame finds the command that shows and hides the editor.
constexpr int kOnlineEditor = 16390;

class OnlineEditorTest : public ::testing::Test {
protected:
  OnlineEditorTest() : kdv("KDV20P", 5), other("KDV21", 6) {}

  // Scanned, with the start-up address given to the editor and the editor shown.
  void Start() {
    // Both simulators have to be on the line before the frame exists, so that its scan can find
    // them.
    h.line.Attach(kdv);
    h.line.Attach(other);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsScanning(); }, 20000));
    // This comes after the scan and gives the editor the frame's current address; the tests then
    // settle on 5, whatever that address was.
    h.frame->InitOnlineEditorAddress();
    EXPECT_EQ(Control<QLineEdit>(1386)->text(), QString::number(CMainFrame::GetCurrentAddress()));
    EXPECT_EQ(Terminal()->Operation()->GetAddress(), CMainFrame::GetCurrentAddress());
    Editor()->SetAddress(5);
    h.frame->Command(kOnlineEditor)->trigger();
    ASSERT_TRUE(Editor()->isVisible());
  }
  CControllerBus* Bus() { return h.frame->Bus(); }
  COnlineEditor* Editor() { return h.frame->OnlineEditor(); }
  CTermEdit* Terminal() { return Editor()->Terminal(); }
  QString Text() { return Terminal()->toPlainText(); }
  template <typename W>
  W* Control(int id) {
    // Controls carry their number in the object name, so 1386 is looked up as id1386. The type
    // must match too, or the result is null.
    return Editor()->findChild<W*>(QString("id%1").arg(id));
  }
  void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
  bool Answered() {
    // An answer ends with an empty line, and the typed line is kept below it. With MO half typed
    // the text must end in a blank line and MO; with nothing typed, in the blank line itself. An
    // idle bus alone would not show that the text has arrived.
    return h.RunUntil([&] { return !Bus()->IsBusy() && Text().endsWith("\n\n" + Terminal()->TypedLine()); });
  }

  // Members are destroyed in reverse order, so the harness with its line and frame goes before the
  // simulators attached to it.
  sim::SimKdv2x kdv;
  sim::SimKdv2x other;
  apptest::FrameHarness h;
};

TEST_F(OnlineEditorTest, ACommandTypedAndEnteredGoesToTheBoxAddressAndItsAnswerFollows) {
  Start();
  // The simulator's answer is set up before the command is entered.
  kdv.Reply("MO", {"MO=1"});
  QTest::keyClicks(Terminal(), "MO");
  Enter(Terminal());
  ASSERT_TRUE(Answered());
  EXPECT_EQ(kdv.Count("MO"), 1);
  EXPECT_EQ(Text(), "MO\nMO=1\n\n");
  EXPECT_EQ(Terminal()->TypedLine(), "");
}

TEST_F(OnlineEditorTest, TheHalfTypedLineStaysLastWhileOutputArrivesAndIsSentWhole) {
  Start();
  kdv.Reply("XV", {"XV0=1", "XV1=2", "XV2=3"});
  QTest::keyClicks(Terminal(), "XV");
  Enter(Terminal());
  QTest::keyClicks(Terminal(), "MOX");
  QTest::keyClick(Terminal(), Qt::Key_Backspace);
  EXPECT_EQ(Terminal()->TypedLine(), "MO");
  // This stops in the middle of the answer, with two lines still to come, to see where the typed
  // text stands between them.
  ASSERT_TRUE(h.RunUntil([&] { return Text().contains("XV0=1"); }));
  EXPECT_EQ(Text(), "XV\nXV0=1\nMO") << "the first line went at once, the typing after it";
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Text(), "XV\nXV0=1\nXV1=2\nXV2=3\n\nMO");

  // MO gets its answer just now, since until here it was typed but not sent.
  kdv.Reply("MO", {"MO=0"});
  Enter(Terminal());
  ASSERT_TRUE(Answered());
  EXPECT_EQ(kdv.Count("MO"), 1) << "the caret's line, as the user sees it";
  EXPECT_EQ(Text(), "XV\nXV0=1\nXV1=2\nXV2=3\n\nMO\nMO=0\n\n");
}

TEST_F(OnlineEditorTest, APasteIsTypedTextSoOutputGoesBeforeItAndEnterSendsIt) {
  Start();
  kdv.Reply("XV", {"XV0=1", "XV1=2"});
  QTest::keyClicks(Terminal(), "XV");
  Enter(Terminal());
  // The paste happens while XV is still being answered, so the remaining output has to find its
  // way in front of it.
  QApplication::clipboard()->setText("MO");
  QTest::keyClick(Terminal(), Qt::Key_V, Qt::ControlModifier);
  // Else QTest leaves Ctrl held for the frames made after.
  QTest::keyRelease(Terminal(), Qt::Key_V);
  ASSERT_TRUE(Answered());
  EXPECT_EQ(Text(), "XV\nXV0=1\nXV1=2\n\nMO");

  kdv.Reply("MO", {"MO=1"});
  Enter(Terminal());
  ASSERT_TRUE(Answered());
  EXPECT_EQ(kdv.Count("MO"), 1);
  EXPECT_EQ(Text(), "XV\nXV0=1\nXV1=2\n\nMO\nMO=1\n\n");
  // The clipboard belongs to the whole application and would carry MO into later tests.
  QApplication::clipboard()->clear();
}

TEST_F(OnlineEditorTest, EnterSendsTheCaretLineWithItsOldOutputCutAt1024Characters) {
  Start();
  // Output without a line break leaves the caret on its line, so the typed 5 completes it and
  // XA1=5 is sent as one command.
  Terminal()->AppendText("XA1=", false);
  QTest::keyClicks(Terminal(), "5");
  Enter(Terminal());
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }));
  EXPECT_EQ(kdv.Count("XA1=5"), 1);

  const std::string longLine(1500, 'A');
  Terminal()->AppendText(longLine + "\r\n", false);
  QTextCursor cursor = Terminal()->textCursor();
  // The line break put the caret on the empty last line; moving up brings it back to the long one,
  // which Enter then sends up to kMaxLine characters.
  cursor.movePosition(QTextCursor::Up);
  Terminal()->setTextCursor(cursor);
  Enter(Terminal());
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }));
  EXPECT_EQ(kdv.Commands().back(), std::string(CTermEdit::kMaxLine, 'A'));
}

TEST_F(OnlineEditorTest, TextCrossesTheBoundaryAsLatin1) {
  Start();
  Terminal()->AppendText("Gr\xFC\xDF\r\n", false);
  EXPECT_EQ(Text(), QString::fromUtf8("Grüß\n"));
  // The event carries its character as text with no key code, so no keyboard layout is needed to
  // type it.
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("é"));
  QApplication::sendEvent(Terminal(), &typed);
  Enter(Terminal());
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }));
  ASSERT_FALSE(h.line.Received().empty());
  // What the line receives has the address in front, here 5, followed by the command; in UTF-8 the
  // é would have taken two bytes.
  EXPECT_EQ(h.line.Received().back(), "5\xE9") << "one byte on the line";
}

// Lines of 198 characters and a line break: 200 each, as counted against the limits.
std::string Lines(int count, int first = 0) {
  std::string text;
  // The number at the front of a line tells later which lines survived a cut.
  for (int i = first; i < first + count; ++i) text += QString::asprintf("%03d", i).toStdString() + std::string(195, 'x') + "\r\n";
  return text;
}

// held is put into the terminal first, arriving in a second call, which is the one that may cut.
struct CutCase {
  const char* name;
  std::string held;
  std::string arriving;
  QString expectedStart;  // of the text left, "" for the arriving text only
  bool cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class TerminalCutTest : public OnlineEditorTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TerminalCutTest, TheFrontGoesUpToTheFirstLineBreakFrom15000On) {
  Start();
  const CutCase& c = GetParam();
  // Typed before any output, MO must end up last, since output goes in front of it.
  QTest::keyClicks(Terminal(), "MO");
  Terminal()->AppendText(c.held, false);
  Terminal()->AppendText(c.arriving, false);
  const QString arriving = QString::fromLatin1(c.arriving.c_str()).replace("\r\n", "\n");
  EXPECT_TRUE(Text().endsWith(arriving + "MO")) << "the typed line stays after the output";
  if (!c.cut) {
    EXPECT_TRUE(Text().startsWith("000x"));
    // The terminal's text has one character for a line break, so \r\n counts once here; the 2 is
    // the typed MO.
    EXPECT_EQ(Text().size(), QString::fromLatin1(c.held.c_str()).replace("\r\n", "\n").size() + arriving.size() + 2);
    return;
  }
  EXPECT_EQ(Text().left(c.expectedStart.size()), c.expectedStart);
  EXPECT_FALSE(Text().contains("\n075x")) << "the line holding position 15000 went too";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TerminalCutTest,
    ::testing::Values(
        // "MO" comes off before the cut, so 20000 held and 10000 arriving.
        CutCase{"cut_at_the_line_end_after_15000", Lines(100), Lines(50, 100), "\n076x", true},
        CutCase{"exactly_29000_stays", Lines(100), Lines(45, 100), "", false},
        CutCase{"one_more_cuts", Lines(100), Lines(45, 100) + "y", "\n076x", true},
        CutCase{"no_line_break_after_15000_empties_it", Lines(74) + std::string(5200, 'z'), Lines(50, 100), "100x",
                true}));

TEST_F(OnlineEditorTest, EnterNeverClosesTheEditorEscapeAndCloseHideIt) {
  Start();
  // In a dialog Return may press a default button, so it is tried in the terminal, the address box
  // and the checksum box.
  Enter(Terminal());
  Enter(Control<QLineEdit>(1386));
  Enter(Control<QCheckBox>(1009));
  EXPECT_TRUE(Editor()->isVisible());

  QTest::keyClick(Terminal(), Qt::Key_Escape);
  EXPECT_FALSE(Editor()->isVisible());
  EXPECT_FALSE(h.frame->Command(kOnlineEditor)->isChecked()) << "the command follows";

  h.frame->Command(kOnlineEditor)->trigger();
  ASSERT_TRUE(Editor()->isVisible());
  QTest::mouseClick(Control<QPushButton>(8), Qt::LeftButton);
  EXPECT_FALSE(Editor()->isVisible());
}

TEST_F(OnlineEditorTest, TheFrameCommandTogglesTheEditorAndFocusesTheTerminal) {
  // The frame is made without Start, so there are no controllers and nothing has touched the
  // editor before the command does.
  h.MakeFrame();
  QAction* command = h.frame->Command(kOnlineEditor);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_FALSE(Editor()->isVisible()) << "made hidden with the frame";
  EXPECT_TRUE(command->isEnabled());
  command->trigger();
  EXPECT_TRUE(Editor()->isVisible());
  EXPECT_TRUE(command->isChecked());
  EXPECT_EQ(Editor()->focusWidget(), Terminal());
  EXPECT_EQ(Editor()->windowTitle(), "Online editor");
  EXPECT_GE(Editor()->width(), COnlineEditor::kMinWidth);
  EXPECT_EQ(Editor()->minimumSize(), QSize(500, 300));
  command->trigger();
  EXPECT_FALSE(Editor()->isVisible());
  EXPECT_FALSE(command->isChecked());
}

// An address as typed and what the editor makes of it: the text left in the box, the address in
// use, the controller's names and the state of the halt button.
struct ControllerCase {
  const char* typed;
  const char* box;
  int address;
  const char* model;
  const char* family;
  const char* halt;
  bool haltEnabled;
};

void PrintTo(const ControllerCase& c, std::ostream* os) { *os << "address \"" << c.typed << "\""; }

class AddressTest : public OnlineEditorTest, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(AddressTest, TheBoxAddressChoosesTheControllerAndItsButtons) {
  Start();
  const ControllerCase& c = GetParam();
  QLineEdit* box = Control<QLineEdit>(1386);
  box->clear();
  // The keys arrive one by one, so 261 passes through 2 and 26 before the last digit takes it over
  // the limit.
  QTest::keyClicks(box, c.typed);
  EXPECT_EQ(box->text(), c.box);
  EXPECT_EQ(Terminal()->Operation()->GetAddress(), c.address);
  EXPECT_EQ(Control<QLabel>(1388)->text(), c.model);
  EXPECT_EQ(Control<QLabel>(1389)->text(), c.family);
  EXPECT_EQ(Control<QPushButton>(1022)->text(), c.halt);
  EXPECT_EQ(Control<QPushButton>(1022)->isEnabled(), c.haltEnabled);
  EXPECT_EQ(Control<QCheckBox>(1009)->isEnabled(), c.haltEnabled) << "the families support checksums";
  EXPECT_EQ(Control<QSpinBox>(1385)->value(), c.address);
  EXPECT_FALSE(Control<QPushButton>(1018)->isEnabled()) << "no sheets in the frame";
}

// Addresses 5 and 6 have simulators. At 7 there is none, so the names read Unknown and the button
// is a disabled Kill. 261 is held at 255, in the box as well as in the operation.
INSTANTIATE_TEST_SUITE_P(
    Families, AddressTest,
    ::testing::Values(ControllerCase{"5", "5", 5, "KDV20P", "KDV2xx", "&Halt", true},
                      ControllerCase{"6", "6", 6, "KDV21", "KDV2xx", "&Halt", true},
                      ControllerCase{"7", "7", 7, "Unknown", "Unknown", "&Kill", false},
                      ControllerCase{"261", "255", 255, "Unknown", "Unknown", "&Kill", false}));

TEST_F(OnlineEditorTest, APlaceholderReadsKillAndTheSpinStepsTheBox) {
  Start();
  // No simulator sits at 9, yet the bus accepts a command for it, and the editor then offers Kill
  // there.
  ASSERT_TRUE(Bus()->SendCommand(9, "", nullptr));
  Editor()->SetAddress(8);
  QTest::keyClick(Control<QLineEdit>(1386), Qt::Key_Up);
  EXPECT_EQ(Control<QLineEdit>(1386)->text(), "9");
  EXPECT_EQ(Terminal()->Operation()->GetAddress(), 9);
  EXPECT_EQ(Control<QPushButton>(1022)->text(), "&Kill");
  Editor()->SetAddress(255);
  Control<QSpinBox>(1385)->stepUp();
  EXPECT_EQ(Control<QLineEdit>(1386)->text(), "0") << "wraps";
}

TEST_F(OnlineEditorTest, ChecksumHaltAndClearActOnTheBoxAddress) {
  Start();
  QTest::mouseClick(Control<QCheckBox>(1009), Qt::LeftButton);
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }));
  EXPECT_TRUE(Bus()->GetChecksumMode(5));
  // The mode has to agree on both ends, in the bus and in the controller, and must not spread to
  // address 6.
  EXPECT_TRUE(kdv.ChecksumMode());
  EXPECT_FALSE(Bus()->GetChecksumMode(6));
  Editor()->SetAddress(6);
  EXPECT_FALSE(Control<QCheckBox>(1009)->isChecked()) << "the box follows the address";
  Editor()->SetAddress(5);
  EXPECT_TRUE(Control<QCheckBox>(1009)->isChecked());

  // Scan and checksum traffic have already been counted, so the halt is seen as growth over these
  // numbers rather than as a fixed count.
  const std::size_t kdvHeard = kdv.Commands().size();
  const std::size_t otherHeard = other.Commands().size();
  QTest::mouseClick(Control<QPushButton>(1022), Qt::LeftButton);
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }));
  EXPECT_GT(kdv.Commands().size(), kdvHeard) << "the halt went to 5";
  EXPECT_EQ(other.Commands().size(), otherHeard);

  Terminal()->AppendText("old\r\n", true);
  QTest::mouseClick(Control<QPushButton>(1011), Qt::LeftButton);
  EXPECT_EQ(Text(), "");
}

TEST_F(OnlineEditorTest, ParameterSetupOpensAndClosesTheFramesSheetOnceTheFrameHasSheets) {
  Start();
  QPushButton* setup = Control<QPushButton>(1018);
  EXPECT_FALSE(setup->isEnabled());
  // Record and factory are local and are gone before the fixture's frame, so the frame is given a
  // null factory at the end of the test.
  apptest::SheetRecord record;
  apptest::RecordingSheetFactory factory(record);
  h.frame->SetParameterSheetFactory(&factory);
  EXPECT_TRUE(setup->isEnabled());
  QTest::mouseClick(setup, Qt::LeftButton);
  EXPECT_TRUE(h.frame->IsParameterSheetOpen());
  // The family is that of address 5, where Start left the editor.
  EXPECT_EQ(record.family, "KDV2xx");
  EXPECT_TRUE(setup->isChecked());
  QTest::mouseClick(setup, Qt::LeftButton);
  EXPECT_FALSE(h.frame->IsParameterSheetOpen());
  EXPECT_FALSE(setup->isChecked());
  h.frame->SetParameterSheetFactory(nullptr);
  EXPECT_FALSE(setup->isEnabled());
}

TEST_F(OnlineEditorTest, ThePumpRestsBesideTheTerminalAndWakesForATypedCommand) {
  Start();
  h.RunFor(5);
  EXPECT_TRUE(h.frame->IsPumpResting()) << "the terminals' operations live on without wanting ticks";
  EXPECT_EQ(h.frame->Machines()->LiveCount(), 3u) << "the idle machine, the editor's and the status window's";
  kdv.Reply("XV", {"XV0=1", "XV1=2"});
  QTest::keyClicks(Terminal(), "XV");
  Enter(Terminal());
  // No time has been run since Enter, so sending the command must wake the pump by itself.
  EXPECT_FALSE(h.frame->IsPumpResting());
  EXPECT_TRUE(h.frame->PumpTimer()->isActive());
  ASSERT_TRUE(Answered());
  h.RunFor(2);
  EXPECT_TRUE(h.frame->IsPumpResting());
}

}  // namespace

namespace {

TEST_F(OnlineEditorTest, ProgramTypedInTheEditorHoldsTheControllerUntilExit) {
  Start();
  // This requester hides the fixture's second simulator of the same name and stands for another
  // user of the bus.
  linktest::RecordingRequester other;
  const std::uint8_t address = Terminal()->Operation()->GetAddress();
  QTest::keyClicks(Terminal(), "PROGRAM");
  Enter(Terminal());
  // The state changes with Enter itself, before the controller has answered, so the refusal below
  // holds from the first moment.
  EXPECT_EQ(Terminal()->Operation()->ProgramModeState(), 1);
  EXPECT_FALSE(Bus()->SendCommand(address, "PR", &other)) << "other operations are refused meanwhile";
  ASSERT_TRUE(h.RunUntil([&] { return !Bus()->IsBusy(); }, 3000));
  QTest::keyClicks(Terminal(), "EXIT");
  Enter(Terminal());
  // EXIT does not release the controller when it is typed but when it is answered, hence the wait
  // for state 0 as well as an idle bus.
  ASSERT_TRUE(h.RunUntil([&] { return Terminal()->Operation()->ProgramModeState() == 0 && !Bus()->IsBusy(); }, 3000));
  EXPECT_TRUE(Bus()->SendCommand(address, "PR", &other)) << "released once EXIT is answered";
  // The accepted command was sent in the name of this local object, so the bus has to forget it
  // before it goes out of scope.
  Bus()->ForgetMachine(&other);
}

}  // namespace
