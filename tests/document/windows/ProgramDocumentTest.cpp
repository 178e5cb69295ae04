/*
 * Tests program documents through a running main window: opening, editing, saving, closing,
 * comparing, printing and placing their windows. A test writes a file, often built byte by byte by
 * the helpers at the top, opens it or sends a command id to the frame, then checks the editor
 * text, the document's state, the messages shown and the bytes on disk. The shared fixture holds
 * one harness with the frame, the documents, the save path and the scripted answers. Answers,
 * dialog handlers and the save path have to be set before the command that needs them, because
 * they are used while it runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <QApplication>
#include <QMdiSubWindow>
#include <QStyleOptionTitleBar>
#include <QStyle>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QRadioButton>
#include <QUrl>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include "app/CDocumentBar.h"
#include "document/CQvdFile.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/support/BadSetLines.h"

namespace {

using apptest::DocumentHarness;
using platform::Answer;

// These are command ids as d.Command takes them. The bare 57600 in several tests is the id that
// the window tests further down call kFileNew.
constexpr int kClose = 57602, kSave = 57603, kSaveAs = 57604, kGotoLine = 32854;

// Two bytes, low byte first; anything above 16 bits is masked off. The braces build the string
// from a list of characters, so a zero byte counts too: Word(24) is 0x18 0x00 with length 2.
std::string Word(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }
// Low word first, so the four bytes run from lowest to highest: Dword(200) is C8 00 00 00.
std::string Dword(std::uint32_t n) { return Word(static_cast<int>(n & 0xFFFF)) + Word(static_cast<int>(n >> 16)); }

// A document as the layout has it: the record, the four words, the set.
std::string Document(const std::string& record, int address, int code, const std::string& setText) {
  // The length counts the record alone, not the words or the set. For "JP0\r\n" the file starts
  // with 05 00 00 00, the five characters follow, then eight bytes of words, which makes 17 bytes
  // before any set text.
  return Dword(static_cast<std::uint32_t>(record.size())) + record + Word(24) + Word(address) + Word(0) + Word(code) +
         setText;
}

// Lets the bus build the family's parameter list and writes it out as text, so that the expected
// set follows the program's own defaults. A family the bus does not know gives no list and so an
// empty set, which the "no set" case relies on.
std::string DefaultSetText(CControllerBus& bus, const std::string& family, int address) {
  std::unique_ptr<CParameters> set = bus.CreateCommandList(family, static_cast<std::uint8_t>(address));
  if (!set) return "";
  std::ostringstream text;
  set->WriteSetText(text, false);
  return text.str();
}

class ProgramDocumentTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests may use the frame and the
  // documents without checking them.
  void SetUp() override { ASSERT_TRUE(d.Start()); }
  // Arranges the answer to the setup dialog of a save and checks by its title that it is the
  // expected dialog. The tests call it again before each save that shows the dialog.
  static void KeepSetup() {
    apptest::WhenItOpens("id1141", [](QWidget& dialog) { EXPECT_EQ(dialog.windowTitle(), "Save Program"); });
  }
  DocumentHarness d;
};

TEST_F(ProgramDocumentTest, DocumentsOpenAsStoredAndSaveBackByteForByte) {
  std::string binary(200, '\0');
  // The cast keeps the low byte, so from i = 144 the values wrap to 0x00 and run up to 0x37. The
  // data therefore holds NUL, CR and LF as well, which a text path would cut or change.
  for (int i = 0; i < 200; ++i) binary[i] = static_cast<char>(0x70 + i);  // up to 0x137: bytes above 0x80
  // A binary record is the banner, a NUL, the data length and the data. The NUL is added as a
  // character, since a "\0" literal would add nothing to the string.
  const std::string binaryRecord = std::string(CQvdFile::kBanner) + '\0' + Dword(200) + binary;
  struct Case {
    const char* name;
    std::string record;
    int address;
    int code;
    const char* family;  // the set's, "" for none
    const char* shown;   // the start of the editor text
  };
  // The type code decides the family: 5 is KDV2xx, 4 is TQN3x and 6 is TQW35x, while 3 yields no
  // family name. The text cases include bytes above 0x7F, which have to pass through the editor
  // unchanged.
  const Case cases[] = {
      {"text with a set", "MA 100\r\nWT 5\r\nJP0\r\n", 3, 5, "KDV2xx", "MA 100\r\nWT 5\r\nJP0\r\n"},
      {"eighth bit", "MA 100 // \xE9\xB5\xA0\r\nJP0\r\n", 7, 4, "TQN3x", "MA 100 // \xE9\xB5\xA0\r\nJP0\r\n"},
      {"binary", binaryRecord, 9, 6, "TQW35x", "Non-editable binary program:\r\n70 71 72"},
      {"no set", "JP0\r\n", 2, 3, "", "JP0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These bytes are both the input and the expected output, so the set has to be in exactly the
    // form that a save writes.
    const std::string bytes = Document(c.record, c.address, c.code, DefaultSetText(*d.h.frame->Bus(), c.family, c.address));
    const QString path = d.Path((std::string(c.name) + ".qvd").c_str());
    DocumentHarness::Write(path, bytes);
    if (*c.family == '\0') d.h.questions.Expect("Unsupported controller type in document", Answer::Ok);
    ASSERT_TRUE(d.documents->OpenDocument(path));
    // rfind with position 0 matches only at the very start, so this is a "starts with" check; the
    // binary case lists only the beginning of its dump.
    EXPECT_EQ(d.View()->EditorText().rfind(c.shown, 0), 0u) << d.View()->EditorText();
    // Code 6 is the binary program, whose dump in the editor must not be edited, as it stands for
    // the data and is not the record itself.
    EXPECT_EQ(d.View()->isReadOnly(), c.code == 6);
    EXPECT_EQ(d.Doc()->GetAddress(), c.address);
    EXPECT_EQ(d.Doc()->GetFamilyName(), c.family);
    EXPECT_FALSE(d.Doc()->IsModified());
    EXPECT_EQ(d.Window()->windowTitle().toStdString(), std::string(c.name) + ".qvd");

    d.savePath = d.Path((std::string(c.name) + "-again.qvd").c_str());
    // Without a controller to ask, the setup is the document's own.
    if (*c.family != '\0' && c.code != 6) KeepSetup();
    d.Command(kSaveAs);
    EXPECT_EQ(DocumentHarness::Read(d.savePath), bytes) << "every byte of text, program and set";
    EXPECT_EQ(DocumentHarness::Read(path), bytes) << "the file opened is untouched";
    // Closing here makes the next case's window the only one, so Window, View and Doc cannot refer
    // to an earlier document.
    d.Command(kClose);
  }
}

TEST_F(ProgramDocumentTest, TextFilesAreImportedAndOtherFilesRefused) {
  // The three lines end in LF, in CRLF and in nothing. Import brings them all to CRLF, the last
  // line included, and the capital extension shows that case does not matter.
  DocumentHarness::Write(d.Path("prog.TXT"), "MA 1\nMR 2\r\nJP0");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("prog.TXT")));
  EXPECT_EQ(d.View()->EditorText(), "MA 1\r\nMR 2\r\nJP0\r\n");
  EXPECT_FALSE(d.Doc()->IsModified());
  EXPECT_EQ(d.Window()->windowTitle(), "prog.TXT");
  EXPECT_EQ(d.Doc()->GetFamilyName(), "KDV2xx") << "the configured family, so Send does not call it a stranger";
  EXPECT_TRUE(d.Doc()->CheckControllerFamily());

  // Mixed case in the extension is accepted here too, and a document with a known code opens even
  // when no set text follows the words.
  DocumentHarness::Write(d.Path("PROG.Qvd"), Document("JP1\r\n", 0, 5, ""));
  EXPECT_TRUE(d.documents->OpenDocument(d.Path("PROG.Qvd")));
  EXPECT_EQ(d.View()->EditorText(), "JP1\r\n");

  struct Refused {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The messages are matched as parts of the text shown, so "damaged" is enough for the last case.
  // There the record announces five data bytes and only two follow.
  const Refused refused[] = {
      {"prog.set", "JP0\r\n", "prog.set is of an unsupported file type\r\nVelantro only supports TXT and QVD files..."},
      {"noextension", "JP0\r\n", "noextension is of an unsupported file type"},
      // A binary record whose trailer was cut off: read as text it would be saved back as noise.
      {"cut.qvd", Dword(80) + std::string(CQvdFile::kBanner) + '\0' + Dword(5) + "\x01\x02", "damaged"},
  };
  for (const Refused& r : refused) {
    DocumentHarness::Write(d.Path(r.name), r.bytes);
    // Documents opened above are still there, so the count is compared before and after: a refused
    // file must not leave an empty window behind.
    const std::size_t windows = d.documents->Windows().size();
    EXPECT_FALSE(d.documents->OpenDocument(d.Path(r.name))) << r.name;
    EXPECT_EQ(d.documents->Windows().size(), windows) << r.name;
    // back() on an empty list is undefined, so the test stops here if nothing was said.
    ASSERT_FALSE(d.h.questions.Texts().empty());
    EXPECT_NE(d.h.questions.Texts().back().find(r.message), std::string::npos) << d.h.questions.Texts().back();
  }
}

// Joins the fixture with a test parameter, so one body can use both the harness and GetParam().
class DocumentBadSetLine : public ProgramDocumentTest,
                           public ::testing::WithParamInterface<testing_support::BadSetLine> {};

// The set a document carries, of either family: a line it cannot place is
// said and the rest of the set loads, and so does the program.
TEST_P(DocumentBadSetLine, IsSaidAndTheRestOfTheSetLoads) {
  struct Family {
    int code;
    const char* section;
    const char* first;
    const char* last;
  };
  // The bad line goes between two good ones. The value before it shows that what was already read
  // is kept, and the value after it shows that reading went on.
  for (const Family& f : {Family{5, "[KDV20]", "PE=9", "KP=2.5"}, Family{4, "[TQN3x]", "VM=1234", "AC=5678"}}) {
    SCOPED_TRACE(f.section);
    const std::string name = std::string("set") + std::to_string(f.code) + ".qvd";
    const std::string setText = testing_support::SetTextAround(f.section, f.first, GetParam(), f.last);
    DocumentHarness::Write(d.Path(name.c_str()), Document("MA 1\r\n", 0, f.code, setText));
    // The check below compares the whole list of messages, so those of the previous family have to
    // go first.
    d.h.questions.Clear();
    ASSERT_TRUE(d.documents->OpenDocument(d.Path(name.c_str())));
    EXPECT_EQ(d.h.questions.Texts(), std::vector<std::string>{testing_support::kUnknownCommand + GetParam().shown});
    EXPECT_EQ(d.View()->EditorText(), "MA 1\r\n");
    ASSERT_NE(d.Doc()->Parameters(), nullptr);
    // Each is a name of two letters, "=", and the value as the set shows it.
    for (const std::string line : {f.first, f.last})
      EXPECT_EQ(d.Doc()->Parameters()->Find(line.substr(0, 2))->GetText(), line.substr(3)) << line;
  }
}

// The legend becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(ProgramDocument, DocumentBadSetLine, ::testing::ValuesIn(testing_support::BadSetLines()),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(ProgramDocumentTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt) {
  // A new document gets default parameters and says so, which has to be answered before the window
  // can be used.
  d.h.questions.Expect("parameterset of this document is set to default", Answer::Ok);
  d.Command(57600);
  ASSERT_NE(d.Window(), nullptr);
  QTest::keyClicks(d.View(), "MA 5");
  EXPECT_EQ(d.Window()->windowTitle(), "Program1 (Modified)") << "at once";

  // The question comes only because the typing marked the document modified. With Cancel, the text
  // and the flag must both stay as they were.
  d.h.questions.Expect("Save changes to Program1?", Answer::Cancel);
  d.Command(kClose);
  ASSERT_EQ(d.documents->Windows().size(), 1u) << "Cancel keeps it open";
  EXPECT_EQ(d.View()->EditorText(), "MA 5");
  EXPECT_TRUE(d.Doc()->IsModified());

  // QV's own close: Cancel keeps QV running and forgets the close.
  d.h.questions.Expect("Save changes to Program1?", Answer::Cancel);
  // close() returns false when the window refuses to close. IsClosing must be reset as well, or
  // the next save would carry on with a close that the user has cancelled.
  EXPECT_FALSE(d.h.frame->close());
  EXPECT_FALSE(d.h.frame->IsClosing());

  // A later plain save closes nothing.
  d.savePath = d.Path("kept.qvd");
  KeepSetup();
  d.Command(kSave);
  // Lets posted events run, so that a close still waiting from before would take effect and show
  // up in the window count.
  QApplication::processEvents();
  ASSERT_EQ(d.documents->Windows().size(), 1u);
  EXPECT_FALSE(d.Doc()->IsModified());
  EXPECT_EQ(d.Window()->windowTitle(), "kept.qvd");
  EXPECT_TRUE(d.h.frame->isVisible() || !d.h.frame->IsClosing());
  // The file saved last stands first in the recent list.
  EXPECT_EQ(d.h.frame->RecentFiles().Files().value(0), d.savePath);

  // Yes saves, then the close goes on.
  QTest::keyClicks(d.View(), "X");
  d.h.questions.Expect("Save changes to kept.qvd?", Answer::Yes);
  // The document has its path by now, so saving on Yes asks for the setup but needs no new save
  // path.
  KeepSetup();
  d.Command(kClose);
  QApplication::processEvents();
  EXPECT_TRUE(d.documents->Windows().empty());
  // The program sits between the length and the words of the file, so it is searched for and not
  // compared with the whole content.
  EXPECT_NE(DocumentHarness::Read(d.savePath).find("MA 5X"), std::string::npos);
}

TEST_F(ProgramDocumentTest, NoNulReachesTheText) {
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  auto* pasted = new QMimeData;
  // The NUL is added as a QChar, because a C string literal would end at it.
  pasted->setText(QString("MA") + QChar(0) + "1");
  // The clipboard takes ownership of the data, so the test must not delete it.
  QApplication::clipboard()->setMimeData(pasted);
  d.View()->paste();
  // Ctrl+@ is the key that types a NUL; the event carries it as its text. With the paste before
  // it, both ways into the editor are covered.
  QKeyEvent nul(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier, QString(QChar(0)));
  QApplication::sendEvent(d.View(), &nul);
  EXPECT_EQ(d.View()->EditorText(), "MA1") << "a NUL would make the saved record binary";
}

TEST_F(ProgramDocumentTest, AnEditInAnOpenedTextMarksTheDocumentModified) {
  DocumentHarness::Write(d.Path("edit.txt"), "MA 1\r\nMA 2\r\n");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("edit.txt")));
  // Filling the editor from the file changes its text too, but that must not count as an edit by
  // the user.
  EXPECT_FALSE(d.Doc()->IsModified());
  // Lines are counted from 0, and an opened document starts with the caret on the first.
  EXPECT_EQ(d.View()->CaretLine(), 0);
  EXPECT_EQ(d.View()->EditorText(), "MA 1\r\nMA 2\r\n");
  QTest::keyClicks(d.View(), "X");
  EXPECT_TRUE(d.Doc()->IsModified());
  EXPECT_TRUE(d.Window()->windowTitle().endsWith(" (Modified)"));
}

TEST_F(ProgramDocumentTest, GotoLineMovesTheCaretOrSaysTheLineIsBeyondTheEnd) {
  DocumentHarness::Write(d.Path("three.txt"), "MA 1\r\nMA 2\r\nMA 3\r\n");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("three.txt")));
  // Asked of the view, so that the limits below follow its own way of counting the text after the
  // last line end.
  const int lines = d.View()->LineCount();
  struct Case {
    int line;
    int caret;  // -1: the message
  };
  // The cases are the first line, one in the middle, the last one that exists, and the first one
  // past it, which gives the message.
  for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{lines - 1, lines - 1}, Case{lines, -1}}) {
    d.View()->GotoLine(1);
    // The handler fills in the line number before OK is pressed. It holds c by reference, so the
    // dialog has to open within this pass of the loop.
    apptest::WhenItOpens("IDOK", [&](QWidget& dialog) {
      dialog.findChild<QLineEdit*>("id1374")->setText(QString::number(c.line));
    });
    d.Command(kGotoLine);
    if (c.caret < 0) {
      EXPECT_EQ(d.h.questions.Texts().back(), "That line number is beyond the end of your program");
      continue;
    }
    EXPECT_EQ(d.View()->CaretLine(), c.caret);
    // Had the jump selected the line, the next key typed would replace it.
    EXPECT_FALSE(d.View()->textCursor().hasSelection());
  }
}

TEST_F(ProgramDocumentTest, ACompareResultNamesAndSelectsTheFirstDifferentLine) {
  // The second line has a label, extra spaces and a comment around its instruction. None of them
  // is in the compared text, so a difference found there has to be traced back to this source
  // line.
  DocumentHarness::Write(d.Path("cmp.txt"), "MA 100\r\n:loop  WT 5 ; wait\r\nJP loop\r\n");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("cmp.txt")));
  struct Case {
    std::string controller;
    std::string message;
    QString selected;
  };
  // The same program without label and comment: the label stood on the second line, and the jump
  // to it reads "JP 2".
  const std::string own = "MA 100\r\nWT 5\r\nJP 2\r\n";
  // For "WT 6" only the instruction "WT 5" is selected, not the label or the comment beside it.
  // Where one program merely ends earlier than the other, the message says which is smaller and
  // nothing is selected.
  const Case cases[] = {
      {own, "Velantro 32 program and KDV2xx program are identical", ""},
      {"MA 100\r\nWT 6\r\nJP 2\r\n",
       "Warning: Velantro 32 program and KDV2xx program are NOT identical\r\nFirst difference has been "
       "highlighted!\r\n\r\nKDV2xx line is: \"WT 6\"",
       "WT 5"},
      {own + "JP 0\r\n", "Velantro 32 program is smaller!", ""},
      {"MA 100\r\n", "KDV2xx program is smaller!", ""},
  };
  for (const Case& c : cases) {
    // Drops the selection of the previous case, which would otherwise still be there for those
    // that expect none.
    d.View()->GotoLine(0);
    // The controller's text comes first and the document's own second; swapped, the "smaller"
    // messages would name the wrong side.
    d.Doc()->ShowCompareResult(c.controller, own);
    EXPECT_EQ(d.h.questions.Texts().back(), c.message);
    EXPECT_EQ(d.View()->textCursor().selectedText(), c.selected);
  }
}

TEST_F(ProgramDocumentTest, AFailedSaveOnCloseKeepsTheDocumentAndForgetsTheClose) {
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  QTest::keyClicks(d.View(), "MA 5");
  // The folder does not exist, so the write fails after the user has said Yes and the setup dialog
  // has been answered.
  d.savePath = d.Path("no/such/folder/lost.qvd");
  d.h.questions.Expect("Save changes to Program1?", Answer::Yes);
  KeepSetup();
  EXPECT_FALSE(d.h.frame->close());
  EXPECT_NE(d.h.questions.Texts().back().find("Unable to save"), std::string::npos);
  ASSERT_EQ(d.documents->Windows().size(), 1u);
  // The text is still unsaved, so the flag must stay; without it a later close would lose the text
  // unasked.
  EXPECT_TRUE(d.Doc()->IsModified());
  EXPECT_FALSE(d.h.frame->IsClosing()) << "the failed save ends the close";

  // The next save is only a save: it closes neither the document nor QV.
  d.savePath = d.Path("found.qvd");
  KeepSetup();
  d.Command(kSaveAs);
  // Closed windows are deleted later, by events that a test without a running event loop has to
  // deliver itself. Only then does the window count show whether something was closed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(d.documents->Windows().size(), 1u);
  EXPECT_FALSE(d.h.frame->IsClosing());
  EXPECT_FALSE(DocumentHarness::Read(d.savePath).empty());
}

// However a file is reached, it is one file: one window, one entry in the
// recent list, and a save that lands in the file itself, links left as links.
TEST_F(ProgramDocumentTest, AFileReachedThroughALinkOrAnotherSpellingOpensInItsOneWindow) {
  namespace fs = std::filesystem;
  const fs::path root = d.dir.path().toStdString();
  fs::create_directory(root / "docs");
  // The target comes first and the link second, here and in the calls below.
  fs::create_directory_symlink(root / "docs", root / "docslink");
  // The link may be made before its target exists; the file is written just below.
  fs::create_symlink(root / "docs" / "a.qvd", root / "link.qvd");
  const QString real = d.Path("docs/a.qvd");
  DocumentHarness::Write(real, Document("MA 1\r\n", 0, 5, ""));
  ASSERT_TRUE(d.documents->OpenDocument(real));
  CQVChildFrame* first = d.Window();

  // The spellings go through a linked folder, through ".." and ".", through a link to the file,
  // and through a mix: docslink/../link.qvd leads by way of docs back to the root and from there
  // to docs/a.qvd.
  const char* spellings[] = {"docslink/a.qvd", "docs/../docs/a.qvd", "docs/./a.qvd", "link.qvd", "docslink/../link.qvd"};
  for (const char* spelling : spellings) {
    SCOPED_TRACE(spelling);
    d.Command(57600);  // another window in front, so that the open has to find the first
    ASSERT_TRUE(d.documents->OpenDocument(d.Path(spelling)));
    EXPECT_EQ(d.Window(), first) << "the window of the file comes to the front";
    // The entry keeps the path under which the file was first opened. The other spelling neither
    // replaces it nor adds a second one.
    EXPECT_EQ(d.h.frame->RecentFiles().Files().value(0), real);
    EXPECT_EQ(d.h.frame->RecentFiles().Files().count(real), 1);
    EXPECT_FALSE(d.h.frame->RecentFiles().Files().contains(d.Path(spelling)));
    // Closes the blank document again, so that each pass starts with the file's window alone.
    d.documents->Windows().back()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(d.documents->Windows().size(), 1u);
  }
  EXPECT_EQ(d.Window()->windowTitle(), "a.qvd");

  // A file opened through its link saves into the file it leads to; the
  // one entry of the file in the recent list is the link now.
  d.Command(kClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("link.qvd")));
  // The caret is at the start of the opened text, so this goes in front of "MA 1".
  QTest::keyClicks(d.View(), "P=222 ");
  KeepSetup();
  d.Command(kSave);
  // A save that replaced the path with a new file would turn the link into an ordinary file and
  // leave the target unchanged.
  EXPECT_TRUE(fs::is_symlink(root / "link.qvd"));
  // The first four bytes are the record length, so the typed text starts at offset 4 and is six
  // characters long.
  EXPECT_EQ(DocumentHarness::Read(real).substr(4, 6), "P=222 ");
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{d.Path("link.qvd")});
}

// Wherever the user sees a file, a link to it is named by its own name: the
// recent list and its menu, the title, a message. Two links to one file still
// open its one window.
TEST_F(ProgramDocumentTest, ALinkIsShownByItsOwnNameNotByItsTarget) {
  namespace fs = std::filesystem;
  const fs::path root = d.dir.path().toStdString();
  fs::create_directory(root / "docs");
  DocumentHarness::Write(d.Path("docs/a.qvd"), Document("MA 1\r\n", 0, 5, ""));
  fs::create_symlink(root / "docs" / "a.qvd", root / "z.qvd");
  fs::create_symlink(root / "docs" / "a.qvd", root / "y.qvd");
  // Reading /dev/zero never comes to an end, so the refusal has to come before any read. The
  // link's name has a supported extension, so the name alone does not rule it out.
  fs::create_symlink("/dev/zero", root / "device.qvd");
  // Looks up the first entry of the recent list in the menu afresh at each call.
  const auto menuEntry = [&] { return d.h.frame->findChild<QAction*>("id57616")->text(); };

  ASSERT_TRUE(d.documents->OpenDocument(d.Path("z.qvd")));
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{d.Path("z.qvd")});
  EXPECT_TRUE(menuEntry().endsWith("/z.qvd")) << menuEntry().toStdString();
  EXPECT_EQ(d.Window()->windowTitle(), "z.qvd");
  EXPECT_EQ(d.Doc()->GetPathName(), d.Path("z.qvd"));

  ASSERT_TRUE(d.documents->OpenDocument(d.Path("y.qvd")));
  EXPECT_EQ(d.documents->Windows().size(), 1u) << "the other link leads to the open file";
  d.Command(kClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("y.qvd")));
  // The link used last replaces the earlier one, because both stand for the same file.
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{d.Path("y.qvd")}) << "one entry for the one file";

  // The next check compares the complete list, so only the refusal may be in it.
  d.h.questions.Clear();
  EXPECT_FALSE(d.documents->OpenDocument(d.Path("device.qvd")));
  EXPECT_EQ(d.h.questions.Texts(), std::vector<std::string>{"Cannot open the document \"" +
                                                            d.Path("device.qvd").toStdString() +
                                                            "\".\r\nIt is a device, not a file."});
  // A file that could not be opened is not added to the recent list.
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{d.Path("y.qvd")});
}

// Refused before it is read into memory, whichever way it comes.
TEST_F(ProgramDocumentTest, AFileLargerThanAnyDocumentIsRefusedUnread) {
  // Both extensions are tried, since a document and a text import are read in different ways.
  for (const char* name : {"huge.qvd", "huge.txt"}) {
    DocumentHarness::Write(d.Path(name), "");
    // One byte above the limit is the smallest size that must be refused. The file is grown
    // without writing its content from the test.
    std::filesystem::resize_file(d.Path(name).toStdString(), CQvdFile::kLargestDocument + 1);
    d.h.questions.Clear();
    EXPECT_FALSE(d.documents->OpenDocument(d.Path(name))) << name;
    // The same file dropped on the frame has to meet the same limit, so the message is expected
    // twice: once from the open and once from the drop.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(d.Path(name))});
    d.h.frame->OpenDroppedFiles(dropped);
    EXPECT_TRUE(d.documents->Windows().empty()) << name;
    const std::string said = "Cannot open the document \"" + d.Path(name).toStdString() +
                             "\".\r\nIt is larger than any document can be (128 MB).";
    EXPECT_EQ(d.h.questions.Texts(), (std::vector<std::string>{said, said})) << name;
    std::filesystem::remove(d.Path(name).toStdString());
  }
}

TEST_F(ProgramDocumentTest, FilesDroppedOnTheWindowOpenAndJoinTheRecentList) {
  DocumentHarness::Write(d.Path("one.txt"), "MA 1\r\n");
  DocumentHarness::Write(d.Path("two.txt"), "MA 2\r\n");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(d.Path("one.txt")), QUrl::fromLocalFile(d.Path("two.txt"))});
  EXPECT_TRUE(d.h.frame->acceptDrops());
  EXPECT_TRUE(d.h.frame->OpenDroppedFiles(files));
  ASSERT_EQ(d.documents->Windows().size(), 2u);
  // The newest comes first: two.txt was opened last, so it leads the list.
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), (QStringList{d.Path("two.txt"), d.Path("one.txt")}));
  // This is the second entry of the menu, and so one.txt. The digit after "&" is its access key,
  // and the status tip holds the full path.
  QAction* recent = d.h.frame->findChild<QAction*>("id57617");
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE(recent->text().startsWith("&2 ") && recent->text().endsWith("/one.txt")) << recent->text().toStdString();
  EXPECT_EQ(recent->statusTip(), d.Path("one.txt"));

  // A file that went away leaves the list when it is picked.
  EXPECT_TRUE(d.documents->CloseAllDocuments());
  // Both windows have to be really gone, so that the check below shows that picking the missing
  // file opened nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QFile::remove(d.Path("one.txt"));
  recent->trigger();
  EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{d.Path("two.txt")});
  EXPECT_TRUE(d.documents->Windows().empty());
}

// Two documents, the first minimised; Ctrl+Tab, or opening its file again,
// brings it forward: it shows whole, maximised where the other was, and what
// is typed next lands in it.
TEST_F(ProgramDocumentTest, AMinimisedDocumentBroughtForwardIsRestoredAndTakesTheKeys) {
  struct Case {
    const char* legend;
    std::function<void()> bring;
    bool maximised;
  };
  // ASSERT leaves only this lambda, not the test, and needs it to return nothing. Control goes
  // down first and stays down during Tab; its release goes to whatever has the focus by then,
  // since Tab may have moved it to the other document.
  const std::function<void()> ctrlTab = [] {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
  };
  const std::function<void()> openedAgain = [this] { EXPECT_TRUE(d.documents->OpenDocument(d.Path("one.txt"))); };
  const Case cases[] = {
      {"CtrlTab", ctrlTab, false},
      {"OpenedAgain", openedAgain, false},
      {"CtrlTabMaximised", ctrlTab, true},
      {"OpenedAgainMaximised", openedAgain, true},
  };
  DocumentHarness::Write(d.Path("one.txt"), "");
  DocumentHarness::Write(d.Path("two.txt"), "");
  d.h.frame->show();
  // Without an active window QApplication has no focus widget, and the keys would have nowhere to
  // go.
  QApplication::setActiveWindow(d.h.frame.get());
  for (const Case& c : cases) {
    ASSERT_TRUE(d.documents->OpenDocument(d.Path("one.txt")));
    CQVChildFrame* one = d.Window();
    ASSERT_TRUE(d.documents->OpenDocument(d.Path("two.txt")));
    CQVChildFrame* two = d.Window();
    if (c.maximised) {
      // The area is maximised: the document brought forward is, too.
      two->showMaximized();
      // Activating the first window must carry the maximised state over to it; the assertion makes
      // sure of that before the window is minimised.
      d.h.frame->MdiArea()->setActiveSubWindow(one);
      ASSERT_TRUE(one->isMaximized()) << c.legend;
    }
    // Minimising comes before the second window is activated, so that the first is not the active
    // one when it is brought forward.
    one->showMinimized();
    d.h.frame->MdiArea()->setActiveSubWindow(two);
    two->View()->setFocus();
    ASSERT_EQ(d.Window(), two) << c.legend;

    c.bring();
    EXPECT_EQ(d.Window(), one) << c.legend;
    EXPECT_FALSE(one->isMinimized()) << c.legend;
    EXPECT_EQ(one->isMaximized(), c.maximised) << c.legend;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << c.legend;
    // The keys go to the focus widget and not straight to the first view, so the text shows where
    // a user's typing would land.
    QTest::keyClicks(focus, "MA 5");
    EXPECT_EQ(one->View()->EditorText(), "MA 5") << c.legend;
    EXPECT_EQ(two->View()->EditorText(), "") << c.legend;

    // Clears the flag set by the typing, so that closing all documents does not stop to ask.
    one->Document()->SetModifiedFlag(false);
    EXPECT_TRUE(d.documents->CloseAllDocuments()) << c.legend;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ProgramDocumentTest, ProgramFlowKeepsWhatOkTakesAndDropsWhatContinueLeaves) {
  QAction* flow = d.h.frame->Command(32838);
  ASSERT_TRUE(flow->isEnabled());
  struct Case {
    const char* button;
    std::int32_t program;
  };
  // Cancel comes first: the option has to stay 0 although the box was ticked. If it were kept, the
  // click in the OK pass would untick it again and leave 0 where 1 is expected.
  for (const Case& c : {Case{"IDCANCEL", 0}, Case{"IDOK", 1}}) {
    apptest::WhenItOpens(c.button, [](QWidget& dialog) {
      dialog.findChild<QRadioButton*>("id1434")->click();  // the dialogs off, so the boxes can be ticked
      dialog.findChild<QCheckBox*>("id1366")->click();
    });
    flow->trigger();
    EXPECT_EQ(d.h.frame->GetProgramFlowOptions().values[ProgramFlowOptions::kSaveProgram], c.program) << c.button;
  }
}

TEST_F(ProgramDocumentTest, TheDocumentBarSetsTheDocumentsFamilyAndAddress) {
  DocumentHarness::Write(d.Path("fam.qvd"), Document("JP0\r\n", 0, 5, ""));
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("fam.qvd")));
  QComboBox* family = d.h.frame->DocumentBar()->Family();
  EXPECT_EQ(family->currentText(), "KDV2xx") << "the active document's family";

  family->setCurrentText("Unsupported");
  // QComboBox emits activated only for a choice made by the user, not for setCurrentText, so the
  // test sends it itself.
  emit family->activated(family->currentIndex());
  EXPECT_EQ(family->currentText(), "KDV2xx") << "its own family again";
  EXPECT_FALSE(d.Doc()->IsModified());

  d.h.questions.Expect("Are you sure you wish to change controller type?", Answer::No);
  family->setCurrentText("TQN3x");
  emit family->activated(family->currentIndex());
  EXPECT_EQ(d.Doc()->GetTypeCode(), 5) << "No changes nothing";

  d.h.questions.Expect("Are you sure you wish to change controller type?", Answer::Yes);
  d.h.questions.Expect("Default parameters has be loaded.", Answer::Ok);
  // The choice is not set again: the signal passes the box's current index, so the box must still
  // stand on TQN3x after the No.
  emit family->activated(family->currentIndex());
  EXPECT_EQ(d.Doc()->GetTypeCode(), 4);
  EXPECT_EQ(d.Doc()->GetFamilyName(), "TQN3x");
  EXPECT_TRUE(d.Doc()->IsModified());

  // Clears the flag left by the change of family, so that the address alone decides the checks
  // below.
  d.Doc()->SetModifiedFlag(false);
  d.h.frame->DocumentBar()->Address()->setText("0");
  EXPECT_FALSE(d.Doc()->IsModified()) << "the same address changes nothing";
  d.h.frame->DocumentBar()->Address()->setText("12");
  EXPECT_EQ(d.Doc()->GetAddress(), 12);
  EXPECT_TRUE(d.Doc()->IsModified());
}

TEST_F(ProgramDocumentTest, AnOpenDocumentLetsThePumpRestUntilItsTraceRuns) {
  DocumentHarness::Write(d.Path("rest.txt"), "MA 1\r\n");
  ASSERT_TRUE(d.documents->OpenDocument(d.Path("rest.txt")));
  // Gives the frame time to settle with the document open and nothing running before the pump is
  // asked.
  d.h.RunFor(50);
  EXPECT_TRUE(d.h.frame->IsPumpResting()) << "an idle editor costs no wakes";
}

struct FrameSize {
  const char* legend;
  int width, height;
};

// googletest finds this by its name and argument type and prints the legend on a failure instead
// of the raw bytes of the struct.
void PrintTo(const FrameSize& size, std::ostream* out) { *out << size.legend; }

class NewDocumentWindows : public ProgramDocumentTest, public ::testing::WithParamInterface<FrameSize> {};

// The title bars of the other document windows that a place covers.
int TitleBarsCovered(const QRect& place, const QMdiArea& area, const QWidget* except) {
  int covered = 0;
  for (const QMdiSubWindow* other : area.subWindowList()) {
    // The window being judged is in the list too and would otherwise count as covering itself.
    if (other == except) continue;
    QStyleOptionTitleBar option;
    option.initFrom(other);
    const int height = other->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, other);
    if (place.intersects(QRect(other->geometry().topLeft(), QSize(other->width(), height)))) ++covered;
  }
  return covered;
}

// Each one opens wholly inside the work area, the first at the top left, the next
// down and right of it; crowded, a window covers no more of the others' title
// bars than one of its size back at the top left would.
TEST_P(NewDocumentWindows, CascadeInsideTheWorkArea) {
  constexpr int kFileNew = 57600;
  d.h.frame->resize(GetParam().width, GetParam().height);
  d.h.frame->show();
  QApplication::processEvents();
  QWidget* viewport = d.h.frame->MdiArea()->viewport();
  const QRect area(QPoint(0, 0), viewport->size());
  ASSERT_FALSE(area.isEmpty());
  QRect first;
  // Twelve windows are enough to crowd the small work areas, so the cascade has to find places
  // again after it runs out of room.
  for (int i = 0; i < 12; ++i) {
    d.Command(kFileNew);
    QApplication::processEvents();
    const QRect placed = d.Window()->geometry();
    EXPECT_TRUE(area.contains(placed)) << "document " << i << " at " << placed.x() << "," << placed.y() << " "
                                       << placed.width() << "x" << placed.height() << " in " << area.width()
                                       << "x" << area.height();
    if (i == 0) {
      EXPECT_EQ(placed.topLeft(), area.topLeft());
      first = placed;
      continue;
    }
    const QMdiArea& mdi = *d.h.frame->MdiArea();
    // The yardstick is a window of the same size at the top left. For document 1 that covers one
    // title bar, the first window's, so the real place may cover one at most.
    EXPECT_LE(TitleBarsCovered(placed, mdi, d.Window()),
              TitleBarsCovered(QRect(area.topLeft(), placed.size()), mdi, d.Window()))
        << "document " << i;
    if (i == 1) {
      const QPoint offset = placed.topLeft() - first.topLeft();
      EXPECT_GT(offset.x(), 0);
      // Equal steps across and down make the cascade a diagonal.
      EXPECT_EQ(offset.x(), offset.y());
    }
  }
  EXPECT_EQ(d.documents->Windows().size(), 12U);
}

INSTANTIATE_TEST_SUITE_P(ProgramDocument, NewDocumentWindows,
                         ::testing::Values(FrameSize{"SmallFrame", 720, 560}, FrameSize{"TinyFrame", 380, 320}),
                         [](const auto& info) { return std::string(info.param.legend); });

class ShrunkFrame : public ProgramDocumentTest, public ::testing::WithParamInterface<FrameSize> {};

// Windows placed in a large frame stay in reach once it is made smaller: the
// scroll bars bring each one's far corner, with its title-bar buttons, into view.
TEST_P(ShrunkFrame, KeepsEveryDocumentWindowInReach) {
  constexpr int kFileNew = 57600;
  // The windows are placed while there is plenty of room, so that the shrinking afterwards leaves
  // some of them partly or wholly outside.
  d.h.frame->resize(1600, 1000);
  d.h.frame->show();
  QApplication::processEvents();
  for (int i = 0; i < 3; ++i) d.Command(kFileNew);
  d.h.frame->resize(GetParam().width, GetParam().height);
  // Handling the resize can post further events for layout and scroll bars, hence several rounds.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QMdiArea* mdi = d.h.frame->MdiArea();
  const QSize view = mdi->viewport()->size();
  for (CQVChildFrame* window : d.documents->Windows()) {
    SCOPED_TRACE(window->Document()->GetTitle().toStdString());
    // Scrolling moves the windows within the viewport, so geometry() has to be read after it and
    // gives the position as seen.
    mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->maximum());
    mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect far = window->geometry();
    // QRect::right() is the last column inside the rectangle, so in a viewport 400 wide the
    // greatest value still in view is 399. The same holds for bottom().
    EXPECT_LE(far.right(), view.width() - 1) << "right edge at " << far.right() << " of " << view.width();
    EXPECT_LE(far.bottom(), view.height() - 1) << "bottom at " << far.bottom() << " of " << view.height();
    // Back at the other end, the near corner must be in reach as well; a window left of or above
    // the scroll range would have a negative position.
    mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->minimum());
    mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->minimum());
    QApplication::processEvents();
    EXPECT_GE(window->geometry().left(), 0);
    EXPECT_GE(window->geometry().top(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramDocument, ShrunkFrame,
                         ::testing::Values(FrameSize{"Restored", 900, 640}, FrameSize{"Small", 480, 360}),
                         [](const auto& info) { return std::string(info.param.legend); });

// Texts of the preview in another language.
class Translated : public QTranslator {
public:
  // A translator with nothing loaded counts as empty, and installTranslator returns false for it,
  // which would fail the assertion in the test.
  bool isEmpty() const override { return false; }
  // A null string means that there is no translation here, so Qt goes on to the next translator
  // and in the end to the source text.
  QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override {
    return QLatin1String(source) == QLatin1String("Fit width") ? QStringLiteral("Seitenbreite") : QString();
  }
};

struct PreviewCase {
  const char* legend;
  int width, height;
  bool translated;
};

void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.legend; }

class PrintPreview : public ProgramDocumentTest, public ::testing::WithParamInterface<PreviewCase> {};

// The preview opens over most of the main window with the page as wide as it,
// so that the program can be read, in any language.
TEST_P(PrintPreview, OpensOverMostOfTheFrameWithThePageFittedToItsWidth) {
  constexpr int kFileNew = 57600, kPrintPreview = 57609;
  Translated translator;
  if (GetParam().translated) {
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  }
  // Looked up after the translator is installed, so it is "Seitenbreite" in the translated case
  // and matches the text on the dialog's button.
  const QString fitWidth = QCoreApplication::translate("QPrintPreviewDialog", "Fit width");
  d.h.frame->resize(GetParam().width, GetParam().height);
  d.h.frame->show();
  QApplication::processEvents();
  d.Command(kFileNew);
  d.View()->setPlainText("MA 100\nWT 5\nJP0\n");
  QRect shown;
  // Where the screen is smaller than the frame, the part of it on the screen.
  const QRect frame = d.h.frame->geometry() & d.h.frame->screen()->availableGeometry();
  // Stays empty if the dialog has no preview widget, and then the comparison with FitToWidth
  // fails.
  std::optional<QPrintPreviewWidget::ZoomMode> mode;
  double pageWidth = 0;  // on the screen
  bool opened = false;
  bool buttonShowsIt = false;
  // The command returns only after the dialog has closed, so what is needed from it is copied out
  // here and checked afterwards.
  apptest::WhenModalOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
    opened = true;
    // Lets the dialog finish its layout, since its size and the zoom that follows from it are read
    // next.
    QApplication::processEvents();
    shown = dialog.geometry();
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
      mode = preview->zoomMode();
      const double points = dialog.printer()->pageLayout().fullRect(QPageLayout::Point).width();
      // Points to inches to pixels, times the zoom. A page 595 points wide at 96 dpi is about 793
      // pixels, and at zoom 1.5 about 1190.
      pageWidth = points / 72 * preview->logicalDpiX() * preview->zoomFactor();
    }
    // The button is found by its text alone; if no action has that text, buttonShowsIt stays false
    // and the check fails.
    for (const QAction* action : dialog.findChildren<QAction*>()) {
      if (action->text() == fitWidth) buttonShowsIt = action->isChecked();
    }
    // Ends the modal dialog; without it the command below would not return.
    dialog.reject();
  });
  d.Command(kPrintPreview);
  // Taken out before the assertions, which may leave the test early, so that later tests see the
  // untranslated texts.
  QCoreApplication::removeTranslator(&translator);
  ASSERT_TRUE(opened);
  // Eight tenths in whole numbers: a frame 720 wide asks for at least 576.
  EXPECT_GE(shown.width(), frame.width() * 8 / 10) << shown.width() << " of " << frame.width();
  EXPECT_GE(shown.height(), frame.height() * 8 / 10) << shown.height() << " of " << frame.height();
  EXPECT_TRUE(frame.contains(shown)) << "over the main window";
  EXPECT_EQ(mode, QPrintPreviewWidget::FitToWidth);
  EXPECT_GE(pageWidth, shown.width() * 8 / 10) << "the page is as wide as the preview";
  EXPECT_TRUE(buttonShowsIt) << "the dialog's own button shows the mode";
}

INSTANTIATE_TEST_SUITE_P(ProgramDocument, PrintPreview,
                         ::testing::Values(PreviewCase{"LargeFrame", 1500, 950, false},
                                           PreviewCase{"SmallFrame", 720, 560, false},
                                           PreviewCase{"TranslatedTexts", 1500, 950, true}),
                         [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
