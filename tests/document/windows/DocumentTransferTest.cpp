/*
 * Drives document transfers (send, get, compare, run, trace, and saves that fetch the setup) end
 * to end through the real main window, against controllers simulated on a test line. The pattern
 * is to attach a simulator, call Start, script the expected questions, trigger a command, pump the
 * test clock until a condition or idle, and then inspect the simulator, the document and the
 * message texts. Questions must be scripted before the command that raises them, because they are
 * asked while it runs. The fixture's harness holds the state the steps share: the line, the main
 * window, the open documents and the scripted answers. Parameterized suites vary the close, the
 * moment or the firmware, and their tables state what the controller must hold afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/CDocumentBar.h"
#include "document/CQvdFile.h"
#include "document/ProgramFlowOptions.h"
#include "link/CTQx3xController.h"
#include "tests/document/windows/DocumentHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using apptest::DocumentHarness;
using platform::Answer;

// The same program in the two forms the tests compare: as the controller lists it, and as the
// document's text with CR LF after each line. Change both together.
const std::vector<std::string> kLines = {"MA=100", "WT=50", "MR=5"};
const std::string kProgram = "MA=100\r\nWT=50\r\nMR=5\r\n";

// Answers the transfer windows as they open: nothing more to send or get,
// no action after the send, and the self-closing notice closes at once.
class ModalAnswerer {
public:
  // A zero interval makes the timer fire on each turn of the event loop, nested loops of modal
  // windows included, so a window can be answered while the code that opened it is still blocked.
  // The captured this stays valid because the timer is a member and its connection dies with it.
  ModalAnswerer() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }
  // Titles in the order the windows came up, kept so that a test can check afterwards that a given
  // window appeared.
  std::vector<QString> seen;

private:
  // Inside this class the name Answer means this method, not the platform enum imported above. A
  // window is handled once: the next tick that still finds it active returns early, so a slow
  // close doesn't lead to a second click.
  void Answer() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || window == last_) return;
    last_ = window;
    seen.push_back(window->windowTitle());
    // Restarting the notice's own timer at 0 ends its wait through its normal path, with no button
    // pressed.
    if (auto* notice = window->findChild<QTimer*>("closeTimer")) {
      notice->start(0);
      return;
    }
    // The order of the tests decides: id1347 is looked for first, then id6, and a window with
    // neither gets IDOK. Both special cases press IDCANCEL, which declines the extra work but lets
    // the transfer itself stand.
    const char* button = window->findChild<QPushButton*>("id1347") ? "IDCANCEL"  // the program-sent question
                         : window->findChild<QPushButton*>("id6")  ? "IDCANCEL"  // what to send or get with it
                                                                   : "IDOK";
    // A window without the chosen button is left open, though its title has been recorded.
    if (auto* push = window->findChild<QPushButton*>(button)) push->click();
  }

  QTimer timer_;
  // Compared by address only and never dereferenced, so it may outlive the window it points to.
  QWidget* last_ = nullptr;
};

class DocumentTransferTest : public ::testing::Test {
protected:
  void Start() { ASSERT_TRUE(d.Start()); }
  // Commands are refreshed first so that the button's enabled state matches the present document.
  // The enabled check matters because clicking a disabled button does nothing, and a test would
  // then wait for a transfer that never began. A failed ASSERT here leaves only this helper, not
  // the test that called it.
  void Click(int id) {
    d.h.frame->UpdateCommands();
    auto* button = d.h.frame->DocumentBar()->findChild<QPushButton*>(QString("id%1").arg(id));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
  }
  // A saved *.qvd document of the family, opened.
  void Open(const char* name, const std::string& record, int code) {
    // Builds the file by hand: the record's length in four bytes, low byte first, then the record,
    // then eight closing bytes with code in the seventh. kProgram has 8 + 7 + 6 = 21 characters,
    // so its file starts with 21, 0, 0, 0. Only the two low length bytes are filled in, which
    // limits a record to 65535 bytes. The tests pass code 5 with text programs and 4 with binary
    // ones.
    const std::string bytes = std::string{static_cast<char>(record.size()), static_cast<char>(record.size() >> 8), 0, 0} +
                              record + std::string{24, 0, 0, 0, 0, 0, static_cast<char>(code), 0};
    DocumentHarness::Write(d.Path(name), bytes);
    ASSERT_TRUE(d.documents->OpenDocument(d.Path(name)));
  }
  // Counts whole entries equal to text, not entries containing it, so an address prefix or
  // checksum suffix has to be part of the argument.
  int Received(const std::string& text) const {
    return static_cast<int>(std::count(d.h.line.Received().begin(), d.h.line.Received().end(), text));
  }
  // Needs at least one question or message to have been shown, since back() on an empty list is
  // undefined.
  const std::string& LastMessage() const { return d.h.questions.Texts().back(); }
  // A new document "MA 5" whose next save gets the setup, as offered, and writes name.
  void NewDocumentSavedWithSetup(const char* name) {
    // Command 57600 opens the new document and raises this question while it runs, so the answer
    // is queued first.
    d.h.questions.Expect("set to default", Answer::Ok);
    d.Command(57600);
    QTest::keyClicks(d.View(), "MA 5");
    // The path is set now, but nothing is saved yet. The two handlers below wait for the save's
    // windows, the inner one being registered only once the outer window is up.
    d.savePath = d.Path(name);
    // "&Get Setup", then what to get: as offered.
    apptest::WhenItOpens("id1142", [](QWidget&) { apptest::WhenItOpens("id6", [](QWidget&) {}); });
  }
  // Saves the active document as the close of the main window or as Save does.
  void SaveBy(bool close) {
    if (close) {
      d.h.questions.Expect("Save changes to Program", Answer::Yes);
      // The first close is refused because the save still has to read the parameters. The close
      // resumes by itself when the save ends well, and is called off when it doesn't.
      EXPECT_FALSE(d.h.frame->close());
    } else {
      d.Command(57603);
    }
  }
  // The save ended unwritten, and a close that waited for it is called off.
  void ExpectSaveCalledOff(std::size_t documents) {
    EXPECT_EQ(d.h.frame->ProgressWindow(), nullptr) << "the progress window closes";
    EXPECT_FALSE(QFile::exists(d.savePath)) << "nothing is written";
    EXPECT_FALSE(d.h.frame->IsClosing()) << "a close that waited for the save is called off";
    // Closed windows are deleted through posted events. Flushing these first means that a window
    // closed by mistake is missing from the count below instead of lingering in it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(d.documents->Windows().size(), documents) << "the documents stay open";
    EXPECT_TRUE(d.Doc()->IsModified());
    // The read must also have given up the controller at address 0, or later transfers would find
    // it locked.
    EXPECT_FALSE(d.h.frame->Bus()->FindController(0)->IsLockedAgainst(nullptr));
  }

  DocumentHarness d;
};

// One program makes the whole round: document to controller, controller to a new document, then
// two compares. Each stage uses what the previous one left in the simulator, so their order can't
// be changed.
TEST_F(DocumentTransferTest, SendGetAndCompareATextProgram) {
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  ModalAnswerer answers;
  Open("prog.QVD", kProgram, 5);
  CQVChildFrame* sent = d.Window();

  Click(1003);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(kdv.Program(), kLines) << "line by line in program mode";
  EXPECT_FALSE(kdv.InProgramMode());
  // The backup takes the document's name with the extension .bak, and must match the document as
  // it would be serialized now.
  EXPECT_EQ(DocumentHarness::Read(d.Path("prog.bak")), d.Doc()->Serialize())
      << "the backup beside it, with the editor's text";

  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  Click(1004);
  ASSERT_TRUE(d.RunUntilIdle());
  // The text that comes back has a tab before each line, so it isn't equal to kProgram even though
  // the program is the same.
  EXPECT_EQ(d.View()->EditorText(), "\tMA=100\r\n\tWT=50\r\n\tMR=5\r\n") << "got back into the new document";
  EXPECT_NE(std::find(answers.seen.begin(), answers.seen.end(), "Get With Program"), answers.seen.end());

  // The fetched document is dropped unsaved and its window really deleted, then the first document
  // is activated, because the compare below works on the active one.
  d.h.questions.Expect("Save changes to Program1?", Answer::No);
  d.documents->Active()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  d.h.frame->MdiArea()->setActiveSubWindow(sent);
  Click(32903);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(LastMessage(), "Velantro 32 program and KDV2xx program are identical");

  // Only the second line differs from the controller's, so the compare has to pass over MA=100,
  // stop at WT=60 and quote the controller's WT=50.
  d.View()->SetEditorText("MA=100\r\nWT=60\r\nMR=5\r\n");
  Click(32903);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(LastMessage(),
            "Warning: Velantro 32 program and KDV2xx program are NOT identical\r\nFirst difference has been "
            "highlighted!\r\n\r\nKDV2xx line is: \"WT=50\"");
  EXPECT_EQ(d.View()->textCursor().selectedText(), "WT=60");
  EXPECT_EQ(kdv.Program(), kLines) << "the compare puts the controller's program back";
}

// A new document takes what Get Program fetches: modified only when that changed its text.
TEST_F(DocumentTransferTest, GetProgramMarksTheDocumentModifiedOnlyWhenItsTextChanged) {
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  ModalAnswerer answers;
  struct Case {
    const char* legend;
    std::vector<std::string> listing;
    bool modified;
  };
  // A new document starts with no text, so an empty listing leaves it as it was and it stays
  // unmodified. Each round opens another document, and the checks look at the active one, which is
  // the newest.
  for (const Case& c : {Case{"an empty listing", {}, false}, Case{"a listing", kLines, true}}) {
    SCOPED_TRACE(c.legend);
    kdv.SetProgram(c.listing);
    d.h.questions.Expect("set to default", Answer::Ok);
    d.Command(57600);
    Click(1004);
    ASSERT_TRUE(d.RunUntilIdle());
    EXPECT_EQ(d.Doc()->IsModified(), c.modified);
    EXPECT_EQ(d.Window()->windowTitle().endsWith(" (Modified)"), c.modified) << d.Window()->windowTitle().toStdString();
  }
}

// The 200 values step by 7 modulo 256: 128, 135, up to 254 at index 18, then 5 at index 19. They
// are all different, include 0 at index 128, and many exceed 127, so lost eighth bits, text
// handling that stops at a zero and swapped bytes would all show.
std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> image;
  for (int i = 0; i < 200; ++i) image.push_back(static_cast<std::uint8_t>(i * 7 + 0x80));
  return image;
}

// Lays out the record that Open wraps: banner, a zero byte, the image's length low byte first,
// then the raw bytes. For 200 bytes the length field is 200, 0, 0, 0. This is the image's own
// length, separate from the record length that Open puts in front, and it too carries only 16
// bits.
std::string BinaryRecord(const std::vector<std::uint8_t>& image) {
  const std::size_t size = image.size();
  return std::string(CQvdFile::kBanner) + '\0' +
         std::string{static_cast<char>(size), static_cast<char>(size >> 8), 0, 0} +
         std::string(image.begin(), image.end());
}

TEST_F(DocumentTransferTest, ABinaryProgramGoesByteByByteWithItsSums) {
  sim::SimTQx3x tq("TQN31", 0);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  Open("image.qvd", BinaryRecord(Image()), 4);
  ASSERT_TRUE(d.View()->IsBinaryProgram());
  // The enabled state read below is only brought up to date by this call.
  d.h.frame->UpdateCommands();
  EXPECT_FALSE(d.h.frame->Command(32856)->isEnabled()) << "no trace of a binary program";

  // The simulated line starts without 8 data bits, which raw bytes need, so the send asks before
  // it changes the port.
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  Click(1003);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(tq.ProgramImage(), Image());
  EXPECT_EQ(Received("RX32=200"), 1) << "the count before the bytes";
}

TEST_F(DocumentTransferTest, ABinaryDocumentIsComparedWithTheControllersProgram) {
  sim::SimTQx3x tq("TQN31", 0);
  tq.SetProgramImage(Image());
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  Open("image.qvd", BinaryRecord(Image()), 4);

  d.h.questions.Expect("Program will be retrieved in a non-editable binary format", Answer::Ok);
  // No ends the get before it reaches the question about data bits, which is why that answer is
  // queued only for the compare further down.
  d.h.questions.Expect("Document is not empty", Answer::No);
  Click(1004);
  // One open document accounts for one live machine above the baseline, and two documents for two,
  // as checked at the end of this test. A transfer that had started would show up as one more.
  EXPECT_EQ(d.h.frame->Machines()->LiveCount(), d.baseline + 1) << "No leaves the document alone";

  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  Click(32903);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(LastMessage(), "TQN31 and Velantro 32 programs are identical");

  // A KDV2xx document is not for this controller.
  Open("kdv.qvd", kProgram, 5);
  Click(1003);
  // The family is checked before anything is sent, so the message is there as soon as the click
  // returns and no clock has to run.
  EXPECT_EQ(LastMessage(), "Unexpected controller family!\r\n\r\nExpected family:\t\"KDV2xx\"\r\nFound:\tTQN31\t\"TQN3x\"");
  EXPECT_EQ(d.h.frame->Machines()->LiveCount(), d.baseline + 2) << "nothing was started";
}

struct UploadCase {
  std::uint8_t address;
  bool checksum;
  const char* written;  // the upload command on the wire
};

class DocumentBinaryGetTest : public DocumentTransferTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(DocumentBinaryGetTest, GetsTheControllersProgramAndComparesItAsIdentical) {
  const UploadCase c = GetParam();
  sim::SimTQx3x tq("TQN31", c.address);
  tq.SetChecksumMode(c.checksum);
  tq.SetProgramImage(Image());
  d.h.line.Attach(tq);
  Start();
  // The controller has to be on the line before Start, since right after it the bus already knows
  // which family sits at the address.
  ASSERT_EQ(d.h.frame->Bus()->GetFamily(c.address), "TQN3x");
  ModalAnswerer answers;
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  // The new document must have picked up the controller's address, or the get below would ask the
  // wrong one.
  ASSERT_EQ(d.Doc()->GetAddress(), c.address);

  d.h.questions.Expect("Program will be retrieved in a non-editable binary format", Answer::Ok);
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  Click(1004);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_FALSE(d.h.questions.Saw("Checksum error"));
  ASSERT_TRUE(d.View()->IsBinaryProgram()) << "the program opens read-only in the document";
  EXPECT_EQ(d.View()->GetBinaryData(), Image());
  // The count and the program are both asked for with the same command text, so two hits mean both
  // requests went out, each with the right prefix and checksum.
  EXPECT_EQ(Received(c.written), 2) << "the count, then the program";

  // No further answer about data bits is queued, because the get has already switched the port.
  Click(32903);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(LastMessage(), "TQN31 and Velantro 32 programs are identical");
}

// With checksums on, the command ends in the low byte of the sum of its characters, in hex. MR1=4
// adds up to 77 + 82 + 49 + 61 + 52 = 321, which leaves 65, or 41 in hex, hence MR1=441. The
// address digit 3 adds 51, giving 372, which leaves 116, or 74 in hex, hence 3MR1=474.
INSTANTIATE_TEST_SUITE_P(AnyAddress, DocumentBinaryGetTest,
                         ::testing::Values(UploadCase{0, false, "MR1=4"}, UploadCase{0, true, "MR1=441"},
                                           UploadCase{3, false, "3MR1=4"}, UploadCase{3, true, "3MR1=474"}),
                         [](const ::testing::TestParamInfo<UploadCase>& info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, so both varying fields go in, as in
                           // Address3WithChecksum. to_string promotes the 8-bit address to int and
                           // prints it as a number.
                           return "Address" + std::to_string(info.param.address) +
                                  (info.param.checksum ? "WithChecksum" : "");
                         });

TEST_F(DocumentTransferTest, TheDocumentBarRunsHaltsResetsAndTraces) {
  sim::SimKdv2x kdv("KDV20P", 0);
  kdv.SetProgram(kLines);
  d.h.line.Attach(kdv);
  Start();
  Open("run.qvd", kProgram, 5);
  d.h.frame->UpdateCommands();
  EXPECT_EQ(d.h.frame->DocumentBar()->findChild<QPushButton*>("id1001")->text(), "Halt");

  Click(1000);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_TRUE(kdv.Running());
  Click(1001);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_FALSE(kdv.Running());

  // A trace keeps going until something stops it, so the test runs the clock for a fixed time
  // instead of waiting for idle.
  Click(32856);
  d.h.RunFor(500);
  d.h.frame->UpdateCommands();
  EXPECT_TRUE(d.h.frame->DocumentBar()->findChild<QPushButton*>("id32856")->isChecked());
  QTest::keyClick(d.View(), Qt::Key_Right);  // typing stops the trace
  d.h.RunFor(500);
  d.h.frame->UpdateCommands();
  EXPECT_FALSE(d.h.frame->DocumentBar()->findChild<QPushButton*>("id32856")->isChecked());

  Click(32858);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(Received("RESET"), 1);
}

// Every way of closing a document while a transfer changes the controller's
// program. While lines go in the close asks first, No the default: No lets the
// transfer run to its end and keeps the document (and QV) open, Yes stops it.
// Amid a binary program's bytes, which cannot be cut, it asks too, saying how
// long is left, and Yes waits for the store. While the controller stores a
// whole program the close waits for the store. Every stop says which program
// the controller is left with, and a compare that stops with the controller's
// former program in QV alone offers it in a new document before the close goes
// on.
enum class CloseBy { FileClose, CloseBox, QVClose, Exit };

// The order counts: Binary and Compare below test ranges of these values. The compare phases must
// stay together, and the binary ones must stay last, starting with BinaryBeforeTheBytes.
enum class During {
  TextSendLines,
  SendWithParametersParameters,
  CompareFirstSend,
  CompareBetweenSends,
  CompareSecondSend,
  BinaryBeforeTheBytes,
  BinarySizeIn,
  BinaryProgramBytes,
  BinaryStoring,
  BinaryOldFirmware,
  BinaryOldFirmwareHeldRefusal,
};

// What the simulated controller holds.
enum class Holds { Former, PartOfDocument, Document, PartOfFormer };

const char* const kStopQuestion = "A program is being sent to the controller!\r\nDo you wish to stop the transfer?";
// 140 of the 200 bytes are left when the close comes.
const char* const kBytesQuestion = "The program is going into the controller: 8 s left.\r\nClose once it is stored?";

// One row of the table: the moment at which the close comes, and everything that must follow from
// it. A phase is reached in StartAndReach, and its outcome is judged by the test body and
// ExpectHolds.
struct Phase {
  During during;
  const char* name;
  bool asks;
  Holds stopped;      // after the close went on
  // Read only in rows that ask, since a close that doesn't ask can't be answered No.
  Holds ranToItsEnd;  // after No
  const char* says;    // after the close went on; "" for nothing
  bool offersFormer;
  // Only the phase amid the raw bytes replaces this, because there the transfer can't be cut and
  // the question is a different one.
  const char* question = kStopQuestion;
};

// The texts for a stopped transfer share their first line, which the test also searches for on its
// own. kStored lacks it, so a send that ran to its end can be told from a stopped one.
const char* const kIncomplete = "Program transfer stopped!\r\nThe controller now holds an incomplete program.";
const char* const kWhole = "Program transfer stopped!\r\nThe controller now holds the whole Velantro 32 program.";
const char* const kPartOfFormer = "Program transfer stopped!\r\nThe controller now holds part of its former program.";
const char* const kStored = "Program sent and saved in EEPROM";

// Take CompareFirstSend: on Yes the controller is left with the first lines of the document, the
// incomplete text is shown and the former program is offered. On No the compare finishes and puts
// the former program back, so the controller ends with Former.
const Phase kPhases[] = {
    {During::TextSendLines, "TextSendLines", true, Holds::PartOfDocument, Holds::Document, kIncomplete, false},
    {During::SendWithParametersParameters, "SendWithParametersParameters", false, Holds::Document, Holds::Document,
     kWhole, false},
    {During::CompareFirstSend, "CompareFirstSend", true, Holds::PartOfDocument, Holds::Former, kIncomplete, true},
    {During::CompareBetweenSends, "CompareBetweenSends", false, Holds::Document, Holds::Former, kWhole, true},
    {During::CompareSecondSend, "CompareSecondSend", true, Holds::PartOfFormer, Holds::Former, kPartOfFormer, true},
    {During::BinaryBeforeTheBytes, "BinaryBeforeTheBytes", false, Holds::Former, Holds::Document, "", false},
    {During::BinarySizeIn, "BinarySizeIn", true, Holds::PartOfDocument, Holds::Document, kIncomplete, false},
    {During::BinaryProgramBytes, "BinaryProgramBytes", true, Holds::Document, Holds::Document, kStored, false,
     kBytesQuestion},
    {During::BinaryStoring, "BinaryStoring", false, Holds::Document, Holds::Document, kStored, false},
    {During::BinaryOldFirmware, "BinaryOldFirmware", false, Holds::Former, Holds::Former,
     "Program transfer stopped!\r\nThe controller keeps its former program.", false},
    {During::BinaryOldFirmwareHeldRefusal, "BinaryOldFirmwareHeldRefusal", false, Holds::Former, Holds::Former,
     "Program transfer stopped!\r\nThe controller keeps its former program.", false},
};

struct CloseDuring {
  Phase phase;
  CloseBy by;
  bool stop;  // the answer, when the close asks
};

bool Binary(During during) { return during >= During::BinaryBeforeTheBytes; }
// Needs both bounds, as text sends come before the compare phases and binary ones after them.
bool Compare(During during) { return during >= During::CompareFirstSend && during <= During::CompareSecondSend; }

// NumberedLines("MA=", 40) gives MA=0 to MA=39. The lines are all different, so a missing one
// can't go unnoticed, and finding MA=39 later shows that the listing arrived to its end.
std::vector<std::string> NumberedLines(const char* command, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(command + std::to_string(i));
  return lines;
}

// Byte i is i * step + 1 modulo 256: with step 7 that is 1, 8, 15, up to 253 at index 36, then 4.
// With an odd step the pattern repeats only after 256 bytes, which also fills the large images.
std::vector<std::uint8_t> Bytes(int count, int step) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i * step + 1));
  return bytes;
}

// The sizes are compared first, so std::equal never reads past the end of whole. The complete
// program fails the test, while an empty part passes it.
bool ProperPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() < whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A binary Get Program into a document that holds a program, ended early.
struct BinaryGetEnd {
  const char* name;
  int bytes;
  unsigned sumBits;
  // The count block is longer than 1 byte but not longer than 100. A limit of 1 therefore stops
  // the count itself, and a limit of 100 lets it through and stops the program block after it.
  std::size_t cutAfter;  // the first upload longer than this stops there; 0: none stops
  bool escape;           // Escape in the progress window amid the program block
  const char* said;      // the start of the last message
};

class BinaryGetEnds : public DocumentTransferTest, public ::testing::WithParamInterface<BinaryGetEnd> {};

// The document already holds Image while the controller holds other bytes, so anything written
// into the document before the get had succeeded would show.
TEST_P(BinaryGetEnds, SayWhyAndLeaveTheDocumentAsItWas) {
  const BinaryGetEnd& c = GetParam();
  sim::SimTQx3x tq("TQN31", 0);
  tq.SetProgramImage(Bytes(c.bytes, 7));
  tq.SetSumBits(c.sumBits);
  if (c.cutAfter > 0) tq.CutUploadAfter(c.cutAfter);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  Open("image.qvd", BinaryRecord(Image()), 4);
  d.h.questions.Expect("Program will be retrieved in a non-editable binary format", Answer::Ok);
  d.h.questions.Expect("Document is not empty", Answer::Yes);
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  Click(1004);
  if (c.escape) {
    // The first MR1=4 asks for the count and the second for the program. In this row the upload
    // also stops after 100 bytes, so the block is still incomplete when Escape arrives.
    ASSERT_TRUE(d.h.RunUntil([&] { return Received("MR1=4") == 2; }, 20000)) << "the program block is asked for";
    auto* bar = d.h.frame->findChild<QProgressBar*>("id1402");
    ASSERT_NE(bar, nullptr);
    // The key goes to the window that holds the bar, because that is where Escape is handled, not
    // in the bar.
    QTest::keyClick(bar->window(), Qt::Key_Escape);
  }
  ASSERT_TRUE(d.RunUntilIdle());
  // rfind with position 0 tests only the start of the message, as the checksum text goes on with
  // the values received.
  EXPECT_EQ(LastMessage().rfind(c.said, 0), 0u) << LastMessage();
  EXPECT_EQ(d.View()->GetBinaryData(), Image()) << "the document keeps its program";
  EXPECT_FALSE(d.Doc()->IsModified());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(d.h.frame->findChild<QProgressBar*>("id1402"), nullptr) << "the progress window is gone";
}

// In the mismatch row the 800 bytes add up to 101424, which is 35888 when kept in 16 bits but only
// 48 in 8 bits. Sums of 16 and 32 bits are accepted, as the next suite shows, so 8 bits is the
// width that must be reported.
INSTANTIATE_TEST_SUITE_P(
    DocumentTransferTest, BinaryGetEnds,
    ::testing::Values(
        BinaryGetEnd{"CutCountBlock", 22000, 32, 1, false,
                     "Could not get program, since the controller did not respond."},
        BinaryGetEnd{"CutProgramBlock", 22000, 16, 100, false,
                     "Could not get program, since the controller did not respond."},
        BinaryGetEnd{"ProgramSumMismatch", 800, 8, 0, false, "Checksum error during get program\r\nReceived: "},
        BinaryGetEnd{"EscapeAmidTheProgramBlock", 22000, 32, 100, true,
                     "Program transfer stopped!\r\nThe controller keeps its former program."}),
    [](const ::testing::TestParamInfo<BinaryGetEnd>& info) { return std::string(info.param.name); });

// The largest program a TQx3x announces in its two count bytes, and a large
// one, from firmware that sums in 16 bits and from firmware that sums in 32.
class WholeBinaryGet : public DocumentTransferTest,
                       public ::testing::WithParamInterface<std::tuple<int, unsigned>> {};

// Has to pass for both sum widths with no setting that tells the program which one the firmware
// uses.
TEST_P(WholeBinaryGet, ArrivesWholeInTheDocument) {
  const auto [bytes, sumBits] = GetParam();
  const std::vector<std::uint8_t> image = Bytes(bytes, 7);
  sim::SimTQx3x tq("TQN31", 0);
  tq.SetProgramImage(image);
  tq.SetSumBits(sumBits);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  d.h.questions.Expect("Program will be retrieved in a non-editable binary format", Answer::Ok);
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  Click(1004);
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_FALSE(d.h.questions.Saw("Checksum error"));
  ASSERT_TRUE(d.View()->IsBinaryProgram());
  EXPECT_EQ(d.View()->GetBinaryData(), image);
}

// Yields four tests. Even the smaller image adds up to more than 2.7 million, far above 65535, so
// its 16-bit and 32-bit sums really differ and both ways of checking are exercised.
INSTANTIATE_TEST_SUITE_P(DocumentTransferTest, WholeBinaryGet,
                         ::testing::Combine(::testing::Values(22000, 65535), ::testing::Values(16u, 32u)),
                         [](const ::testing::TestParamInfo<std::tuple<int, unsigned>>& info) {
                           return std::to_string(std::get<0>(info.param)) + "BytesSummedIn" +
                                  std::to_string(std::get<1>(info.param)) + "Bits";
                         });

class ClosingWhileAProgramChanges : public DocumentTransferTest, public ::testing::WithParamInterface<CloseDuring> {
protected:
  // The two text programs have no line in common, and the two images differ in length as well as
  // content, so ExpectHolds can't take one for the other.
  const std::vector<std::string> former = NumberedLines("MA=", 40);
  const std::vector<std::string> document = NumberedLines("MR=", 40);
  const std::vector<std::uint8_t> formerImage = Bytes(150, 3);
  const std::vector<std::uint8_t> documentImage = Bytes(200, 7);

  // The first two ways close only the document, and the last two close the main window with
  // everything in it. The test tells these groups apart through quits.
  void Close(CloseBy by) {
    switch (by) {
      case CloseBy::FileClose:
        d.Command(57602);
        return;
      case CloseBy::CloseBox:
        d.Window()->close();
        return;
      case CloseBy::QVClose:
        d.h.frame->close();
        return;
      case CloseBy::Exit:
        d.Command(57665);
        return;
    }
  }
  std::string Text(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
  bool Heard(const std::string& line) const { return Received(line) > 0; }
  // Starts the transfer; true once it is where the row closes.
  bool StartAndReach(During during, const sim::SimKdv2x& kdv, sim::SimTQx3x& tq);
  void ExpectHolds(Holds holds, const sim::SimKdv2x& kdv, const sim::SimTQx3x& tq) const;
};

bool ClosingWhileAProgramChanges::StartAndReach(During during, const sim::SimKdv2x& kdv, sim::SimTQx3x& tq) {
  if (Binary(during)) {
    Open("image.qvd", BinaryRecord(documentImage), 4);
    Click(1003);
    switch (during) {
      case During::BinaryBeforeTheBytes:
        // This command goes out before the size and the bytes, so a close at this point still
        // finds the former program untouched.
        return d.h.RunUntil([&] { return Heard("RX31=32768"); }, 20000);
      case During::BinarySizeIn:
        return d.h.RunUntil([&] { return Heard("RX31=32800"); }, 20000);
      case During::BinaryProgramBytes:
        // Exactly 60 of the 200 bytes must be in, since the seconds quoted in the question depend
        // on the 140 left. The command is checked too, so that the size is taken from the
        // program's own download.
        return d.h.RunUntil([&] { return Heard("RX32=200") && tq.LastDownload().size() == 60; }, 60000);
      case During::BinaryStoring:
        // The reset comes after the bytes, while the controller stores what it received.
        return d.h.RunUntil([&] { return Heard("RESET"); }, 60000);
      case During::BinaryOldFirmware:
        // The send waits for the answer to its bare CR; it comes late, after the close.
        return d.h.RunUntil(
            [&] {
              if (!d.h.questions.Saw("does not support binary program transfer")) return false;
              // Done inside the condition so that the delay starts the moment the message is seen.
              // It happens once, because the condition then returns true and the wait ends.
              tq.SetLate(500);
              return true;
            },
            20000);
      case During::BinaryOldFirmwareHeldRefusal:
        if (!d.h.RunUntil([&] { return Heard("CB22=10"); }, 20000)) return false;
        // Its "Y" is in and waits behind the two size bytes, 51 ms apart.
        d.h.RunFor(40);
        return true;
      default:
        return true;
    }
  }
  if (during == During::SendWithParametersParameters) {
    ProgramFlowOptions options;
    // Switches the follow-up windows off and the setup on, so the parameters follow the program
    // without anyone having to choose. It is set before the click, so it applies to this transfer.
    options.values[ProgramFlowOptions::kDialogs] = 0;
    options.values[ProgramFlowOptions::kSendSetup] = 1;
    d.h.frame->SetProgramFlowOptions(options);
  }
  Open("long.qvd", Text(document), 5);
  Click(Compare(during) ? 32903 : 1003);
  // With more than 3 of the 40 lines in and program mode still on, the program is surely partial
  // and a good way from its end.
  const auto sending = [&] { return kdv.InProgramMode() && kdv.Program().size() > 3; };
  switch (during) {
    case During::SendWithParametersParameters: {
      // Some parameters are in after the program.
      std::optional<std::size_t> exitAt;
      return d.h.RunUntil(
          [&] {
            const std::size_t heard = d.h.line.Received().size();
            if (!exitAt && Heard("EXIT")) exitAt = heard;
            return exitAt && heard > *exitAt + 3;
          },
          60000);
    }
    case During::CompareBetweenSends:
      // A compare lists the former program, sends the document, lists again and then sends the
      // former program back. The second LIST therefore marks the gap between the two sends.
      return d.h.RunUntil([&] { return Received("LIST") == 2; }, 60000);
    case During::CompareSecondSend:
      // The first send satisfies sending() as well, so only the second LIST shows that this is the
      // former program going back in.
      return d.h.RunUntil([&] { return Received("LIST") == 2 && sending(); }, 60000);
    default:
      return d.h.RunUntil(sending, 60000);
  }
}

// Takes the kind of program from the test's parameter, and so judges only the simulator that the
// row used.
void ClosingWhileAProgramChanges::ExpectHolds(Holds holds, const sim::SimKdv2x& kdv, const sim::SimTQx3x& tq) const {
  if (Binary(GetParam().phase.during)) {
    const std::vector<std::uint8_t> image = tq.ProgramImage();
    switch (holds) {
      case Holds::Former:
        EXPECT_EQ(image, formerImage);
        return;
      case Holds::Document:
        EXPECT_EQ(image, documentImage);
        return;
      default:
        // Reached for a program that is partly in. The size alone would also fit the finished
        // document, so the content has to differ as well.
        EXPECT_EQ(image.size(), documentImage.size()) << "the new size is in";
        EXPECT_NE(image, documentImage);
        return;
    }
  }
  switch (holds) {
    case Holds::Former:
      EXPECT_EQ(kdv.Program(), former);
      return;
    case Holds::Document:
      EXPECT_EQ(kdv.Program(), document);
      return;
    case Holds::PartOfDocument:
      EXPECT_TRUE(ProperPrefix(kdv.Program(), document)) << ::testing::PrintToString(kdv.Program());
      return;
    case Holds::PartOfFormer:
      EXPECT_TRUE(ProperPrefix(kdv.Program(), former)) << ::testing::PrintToString(kdv.Program());
      return;
  }
}

TEST_P(ClosingWhileAProgramChanges, AsksWhileItGoesInAndSaysWhatTheControllerHolds) {
  const CloseDuring c = GetParam();
  const Phase& p = c.phase;
  // Both controllers are created but only one is attached. The other stays untouched, so the
  // closing checks on both can run in each row.
  sim::SimKdv2x kdv("KDV20P", 0);
  sim::SimTQx3x tq("TQN31", 0);
  kdv.SetProgram(former);
  tq.SetProgramImage(formerImage);
  const bool oldFirmware =
      p.during == During::BinaryOldFirmware || p.during == During::BinaryOldFirmwareHeldRefusal;
  if (oldFirmware) {
    // Already at 8 data bits, so no port change and no scan after it; the
    // firmware answers the download switch as any command.
    tq.Reply("BAUD", {"BAUD=6"});
    tq.Reply("CB22=10", {"Y"});
  }
  if (Binary(p.during)) {
    // Late answers stretch the transfer, so that the clock can be stopped inside the short phases.
    tq.SetLate(20);
    d.h.line.Attach(tq);
  } else {
    kdv.SetLate(20);
    d.h.line.Attach(kdv);
  }
  Start();
  ModalAnswerer answers;
  const std::string question = p.question;
  // The close goes through when it doesn't ask or when it is answered Yes. Everything after the
  // wait divides on this value.
  const bool closes = !p.asks || c.stop;
  if (Binary(p.during) && !oldFirmware) {
    d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  }
  if (p.asks && c.stop) d.h.questions.Expect(question, Answer::Yes);
  // No is given by pressing Enter, which proves that it is the default and not merely one of the
  // buttons.
  if (p.asks && !c.stop) d.h.questions.ExpectEnter(question);
  const bool quits = c.by == CloseBy::QVClose || c.by == CloseBy::Exit;
  // Only a compare that is really stopped leaves the former program nowhere but in QV. After No
  // the compare puts it back itself and nothing is offered.
  if (closes && p.offersFormer) {
    d.h.questions.Expect("Open the controller's former program in a new document?", Answer::Yes);
    // The close of QV asks for the new document too: its listing is kept in a file.
    d.savePath = d.Path("former.qvd");
    if (quits) {
      d.h.questions.Expect("Save changes to Program1?", Answer::Yes);
      apptest::ClickWhenShown("id1141");  // "&Keep Setup"
    }
  }

  ASSERT_TRUE(StartAndReach(p.during, kdv, tq)) << "the transfer reached the phase";
  Close(c.by);
  // A close that didn't have to wait has only posted the deletion of its window, so it is carried
  // out before anything is counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (p.asks) {
    EXPECT_EQ(d.h.questions.DefaultOf(question), Answer::No);
  }
  EXPECT_EQ(d.h.questions.Saw(question), p.asks) << "asks only while lines or bytes go in";
  if (p.during == During::BinaryProgramBytes) {
    EXPECT_FALSE(d.h.questions.Saw(kStopQuestion)) << "the bytes are never stopped";
  }
  // A close that waited goes on inside a step: its window goes after it.
  ASSERT_TRUE(d.h.RunUntil(
      [&] {
        // The deletion has to be repeated on each turn, because a close that waited for the store
        // posts it at some point during this loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.Idle();
      },
      90000));
  // Runs on past idle, so that a late answer or a leftover step would do its harm before the
  // checks and not after them.
  d.h.RunFor(500);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(kdv.InProgramMode()) << "program mode is left";
  // After a reset the controller is being found again.
  if (const auto* driver = dynamic_cast<const CTQx3xController*>(d.h.frame->Bus()->FindController(0))) {
    EXPECT_FALSE(driver->InSingleByteMode()) << "later commands go out whole";
  }
  EXPECT_EQ(tq.RawBytesWanted(), 0u) << "no download is left waiting for bytes";

  if (!closes) {
    ExpectHolds(p.ranToItsEnd, kdv, tq);
    EXPECT_FALSE(d.h.questions.Saw("Program transfer stopped!"));
    ASSERT_EQ(d.documents->Windows().size(), 1u) << "the document stays open";
    EXPECT_FALSE(d.h.frame->IsClosing()) << "QV goes on running";
    EXPECT_EQ(std::count(d.h.questions.Texts().begin(), d.h.questions.Texts().end(), question), 1) << "asked once";
    return;
  }
  ExpectHolds(p.stopped, kdv, tq);
  // Checked in both directions: the stored message must appear in the rows that name it and must
  // be absent from all others.
  EXPECT_EQ(d.h.questions.Saw(kStored), std::string(p.says) == kStored) << "the store runs to its end";
  const std::string says = p.says;
  EXPECT_EQ(d.h.questions.Saw("Program transfer stopped!"), says.rfind("Program transfer stopped!", 0) == 0)
      << "nothing calls a whole program incomplete";
  // An empty text means that the close must be silent, which the two checks before this one have
  // already enforced.
  if (!says.empty()) {
    EXPECT_TRUE(d.h.questions.Saw(says)) << ::testing::PrintToString(d.h.questions.Texts());
  }
  EXPECT_EQ(d.h.frame->IsClosing(), quits);
  if (!p.offersFormer) {
    EXPECT_TRUE(d.documents->Windows().empty());
    return;
  }
  // The former program is not lost with the document.
  if (quits) {
    // On quitting, the new document with the former program has closed too, so its text is looked
    // for in the saved file. MA=39 is its last line and shows that the listing is complete.
    EXPECT_TRUE(d.documents->Windows().empty());
    EXPECT_NE(DocumentHarness::Read(d.savePath).find("MA=39"), std::string::npos);
    return;
  }
  // The one window left is the new document, not the one that was closed. It must count as
  // modified, or it could be closed later without a question and the program lost.
  ASSERT_EQ(d.documents->Windows().size(), 1u);
  EXPECT_NE(d.View()->EditorText().find("MA=39"), std::string::npos);
  EXPECT_TRUE(d.Doc()->IsModified());
}

// Five phases ask and get both answers, and six don't and get one row each. With four ways to
// close, that makes 5 * 4 * 2 + 6 * 4 = 64 tests.
std::vector<CloseDuring> Closes() {
  std::vector<CloseDuring> rows;
  for (const Phase& phase : kPhases)
    for (const CloseBy by : {CloseBy::FileClose, CloseBy::CloseBox, CloseBy::QVClose, CloseBy::Exit})
      for (const bool stop : {true, false}) {
        // Without a question there is no answer to vary. The row with stop set to true is the one
        // kept.
        if (!phase.asks && !stop) continue;
        rows.push_back({phase, by, stop});
      }
  return rows;
}

// GoogleTest finds this by argument lookup. Without it a failing row would be printed as the raw
// bytes of the struct.
void PrintTo(const CloseDuring& c, std::ostream* os) { *os << c.phase.name; }

std::string CloseName(const ::testing::TestParamInfo<CloseDuring>& info) {
  // Indexed by the value of CloseBy, so it must keep the order of that enum. A full name reads
  // TextSendLines_CloseBoxNo, and the answer is left out where nothing is asked.
  const char* names[] = {"FileClose", "CloseBox", "QVClose", "Exit"};
  const CloseDuring& c = info.param;
  return std::string(c.phase.name) + "_" + names[static_cast<int>(c.by)] + (c.phase.asks ? (c.stop ? "Yes" : "No") : "");
}

INSTANTIATE_TEST_SUITE_P(EveryClose, ClosingWhileAProgramChanges, ::testing::ValuesIn(Closes()), CloseName);

// A box that stays up while the test clock runs, a second a turn, reading
// its text anew each turn until it has none.
class LiveBox : public platform::IQuestions {
public:
  // Takes the place of the scripted answers for as long as it lives, and the destructor puts them
  // back. It must therefore be destroyed before the harness it refers to.
  LiveBox(testing_support::ScriptedQuestions& scripted, apptest::FrameHarness& h) : scripted_(scripted), h_(h) {
    platform::SetQuestions(this);
  }
  ~LiveBox() override { platform::SetQuestions(&scripted_); }

  // Ordinary questions still go to the script, so expectations queued there keep working while
  // this box is installed.
  Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
             platform::Icon icon) override {
    return scripted_.Ask(text, caption, buttons, icon);
  }
  Answer AskLive(const std::function<std::string()>& text, const std::string&, platform::Buttons, platform::Icon,
                 Answer, Answer moot) override {
    // An empty text means the question has lost its point, and the loop then returns moot as if
    // the box had closed itself. Running the clock inside the call lets the transfer go on behind
    // the open box. The limit of 60 turns keeps a text that never empties from hanging the test.
    for (std::string now = text(); !now.empty() && shown.size() < 60; now = text()) {
      shown.push_back(now);
      h_.RunFor(1000);
    }
    return moot;
  }
  std::vector<std::string> shown;

private:
  testing_support::ScriptedQuestions& scripted_;
  apptest::FrameHarness& h_;
};

// Left open amid the bytes, the close's question counts the seconds down, and
// goes once they are in: the close then waits for the store and goes on.
TEST_F(DocumentTransferTest, ACloseQuestionLeftOpenAmidTheBytesCountsDownAndGoesOnceTheyAreIn) {
  sim::SimTQx3x tq("TQN31", 0);
  tq.SetLate(20);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  const std::vector<std::uint8_t> image = Bytes(200, 7);
  Open("image.qvd", BinaryRecord(image), 4);
  Click(1003);
  ASSERT_TRUE(d.h.RunUntil([&] { return Received("RX32=200") > 0 && tq.LastDownload().size() == 60; }, 60000));

  // Installed only now, so the question about data bits has already been answered by the script.
  LiveBox box(d.h.questions, d.h);
  // Returns only after the box has gone, as its whole countdown runs inside this call.
  d.Window()->close();
  // At least two texts are needed, or the comparison below would have nothing to compare and would
  // pass without proof.
  ASSERT_GE(box.shown.size(), 2u);
  EXPECT_EQ(box.shown.front(), "The program is going into the controller: 8 s left.\r\nClose once it is stored?");
  for (std::size_t i = 1; i < box.shown.size(); ++i)
    EXPECT_NE(box.shown[i], box.shown[i - 1]) << "the seconds count down";
  ASSERT_TRUE(d.h.RunUntil(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.Idle();
      },
      90000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.documents->Windows().empty()) << "the close went on";
  EXPECT_EQ(tq.ProgramImage(), image);
}

// Once the last line is in and program mode is left, the follow-up steps
// (here the saves) leave a whole program behind: a close asks nothing.
TEST_F(DocumentTransferTest, AClosedAfterTheLastLineAsksNothing) {
  sim::SimKdv2x kdv("KDV20P", 0);
  kdv.SetLate(20);
  d.h.line.Attach(kdv);
  Start();
  ProgramFlowOptions options;
  options.values[ProgramFlowOptions::kDialogs] = 0;
  options.values[ProgramFlowOptions::kSaveProgram] = 1;
  d.h.frame->SetProgramFlowOptions(options);
  Open("saved.qvd", kProgram, 5);
  Click(1003);
  // Catches the gap between leaving program mode and the end of the saves. The late answers keep
  // the follow-up steps outstanding at this point.
  ASSERT_TRUE(d.h.RunUntil([&] { return !kdv.InProgramMode() && kdv.Program() == kLines; }, 20000));

  d.Command(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.documents->Windows().empty());
  EXPECT_FALSE(d.h.questions.Saw("A program is being sent")) << "nothing to stop";
  // With the document gone, the transfer must still wind down to idle by itself.
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_EQ(kdv.Program(), kLines);
}

// The current address can leave the document's: the family that counts is the
// one of the controller that the transfer goes to.
TEST_F(DocumentTransferTest, TheFamilyCheckLooksAtTheControllerTheTransferGoesTo) {
  sim::SimKdv2x kdv("KDV20P", 1);
  sim::SimTQx3x tq("TQN31", 3);
  tq.SetFormat(sim::LineFormat::k8N1);  // one line format for both
  d.h.line.Attach(kdv);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  Open("kdv.qvd", kProgram, 5);
  // The document belongs to address 1, where a fitting KDV2xx sits, while the current address is
  // 3. A check made at the document's own address would pass and let the program go to the wrong
  // controller.
  d.Doc()->SetAddress(1);
  d.h.frame->SetCurrentAddress(3);
  ASSERT_EQ(d.h.frame->Bus()->GetFamily(1), "KDV2xx");
  ASSERT_EQ(d.h.frame->Bus()->GetFamily(3), "TQN3x");
  const int commands[] = {1003, 32903};  // Send, Compare
  for (const int command : commands) {
    SCOPED_TRACE(command);
    // Cleared in each round, so that the second command can't pass on the message left by the
    // first.
    d.h.questions.Clear();
    const std::size_t heard = d.h.line.Received().size();
    Click(command);
    ASSERT_FALSE(d.h.questions.Texts().empty());
    EXPECT_EQ(LastMessage(), "Unexpected controller family!\r\n\r\nExpected family:\t\"KDV2xx\"\r\nFound:\tTQN31\t\"TQN3x\"");
    // Gives a transfer started in spite of the message time to put something on the line before
    // the counts are compared.
    d.h.RunFor(2000);
    EXPECT_EQ(d.h.line.Received().size(), heard) << "nothing goes to the controller";
  }
  EXPECT_TRUE(tq.ProgramImage().empty());
  EXPECT_TRUE(tq.Program().empty());
}

TEST_F(DocumentTransferTest, ClosingTheDocumentWhileItsGetProgramReadsTheParametersStopsTheRead) {
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  // The setup comes with the program.
  apptest::WhenModalOpens<QDialog>([](QDialog& choice) {
    // This window is answered here and not by a ModalAnswerer, which would cancel it and so leave
    // out the parameters the test depends on. The box must be ticked before the button is pressed,
    // as that closes the window.
    if (auto* setup = choice.findChild<QCheckBox*>("id1169")) setup->setChecked(true);
    QTest::mouseClick(choice.findChild<QPushButton*>("id6"), Qt::LeftButton);
  });
  Click(1004);
  ASSERT_TRUE(d.h.RunUntil([&] { return Received("PR") > 0; }, 20000)) << "the parameters are being read";
  // A little more time puts the close in the middle of the read and not at its very first command.
  d.h.RunFor(30);
  d.Window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(d.documents->Windows().empty());
  ASSERT_TRUE(d.RunUntilIdle()) << "the read ends with its document";
  // Idle alone doesn't prove that the read has stopped for good, so the number of commands must
  // also stay the same for another two seconds.
  const std::size_t heard = d.h.line.Received().size();
  d.h.RunFor(2000);
  EXPECT_EQ(d.h.line.Received().size(), heard) << "nothing more goes to the controller";
  EXPECT_FALSE(d.h.frame->Bus()->FindController(0)->IsLockedAgainst(nullptr));
}

TEST_F(DocumentTransferTest, GetSetupSavesOnceTheParametersAreInAndThenTheCloseGoesOn) {
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  NewDocumentSavedWithSetup("with-setup.qvd");
  d.h.questions.Expect("Save changes to Program1?", Answer::Yes);
  EXPECT_FALSE(d.h.frame->close()) << "the close waits for the parameters";
  // Reading a file that doesn't exist gives an empty string here, so this holds both for no file
  // and for an empty one.
  EXPECT_TRUE(DocumentHarness::Read(d.savePath).empty()) << "nothing is written before they are in";
  ASSERT_TRUE(d.h.RunUntil([&] { return !DocumentHarness::Read(d.savePath).empty(); }, 60000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(d.documents->Windows().empty()) << "the document closed after its save";
  EXPECT_TRUE(d.h.frame->IsClosing());
  const std::string file = DocumentHarness::Read(d.savePath);
  // The text starts after the four length bytes at the front of the file, in the same layout that
  // Open writes.
  EXPECT_EQ(file.substr(4, 4), "MA 5");
  EXPECT_NE(file.find("[KDV20]"), std::string::npos) << "the set read from the controller travels with it";
  EXPECT_GT(Received("PR"), 0) << "read from the controller";
}

// The family changed while a Get Setup save reads the parameters: the read goes
// with the set, and the save must end as a cancelled one, whether Save or the
// close of the main window started it.
class SaveWhoseSetIsReplaced : public DocumentTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveWhoseSetIsReplaced, EndsUnwrittenClosesItsProgressAndSaysSo) {
  const bool byClose = GetParam();
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  NewDocumentSavedWithSetup("replaced.qvd");
  SaveBy(byClose);
  // The first PR shows that the read is under way, so the change of type below hits the save in
  // the middle.
  ASSERT_TRUE(d.h.RunUntil([&] { return Received("PR") > 0; }, 20000)) << "the parameters are being read";
  ASSERT_NE(d.h.frame->ProgressWindow(), nullptr);
  d.h.questions.Expect("Are you sure you wish to change controller type?", Answer::Yes);
  // Replaces the parameter set that the running read is filling. The read can't finish after that,
  // and the save waiting for it has to be ended explicitly.
  d.Doc()->ChangeControllerType("TQN3x");
  ASSERT_TRUE(d.RunUntilIdle());
  d.h.RunFor(2000);
  EXPECT_TRUE(d.h.questions.Saw("Parameter Retrieval Aborted\r\nSave cancelled..."));
  ExpectSaveCalledOff(1);
}

INSTANTIATE_TEST_SUITE_P(StartedBy, SaveWhoseSetIsReplaced, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Close" : "Save"; });

// While a Get Setup save reads the parameters, another window opens the file,
// or the name becomes a link to a file another window holds: the save is
// refused once they are in, or the two windows would overwrite each other.
struct MeanwhileCase {
  const char* legend;
  const char* held;  // the file another window holds
  bool linked;       // the name becomes a link to it, else that window opens the name
};
void PrintTo(const MeanwhileCase& c, std::ostream* out) { *out << c.legend; }

class GetSetupSaveMeanwhile : public DocumentTransferTest, public ::testing::WithParamInterface<MeanwhileCase> {};

// The check for another window must come after the parameters are in, since the file is taken only
// while they are being read. Passing the check at the start of the save wouldn't be enough.
TEST_P(GetSetupSaveMeanwhile, OntoAFileAnotherWindowHoldsIsRefused) {
  const MeanwhileCase& c = GetParam();
  sim::SimKdv2x kdv("KDV20P", 0);
  d.h.line.Attach(kdv);
  Start();
  // The linked case needs its holder open before the save begins, as only the link is made later.
  // In the other case the holder opens the save's own name while the read runs.
  if (c.linked) Open(c.held, "MA 1\r\n", 5);
  CQVChildFrame* holder = c.linked ? d.Window() : nullptr;
  NewDocumentSavedWithSetup("meanwhile.qvd");
  // Kept because opening the other window below changes which one is active.
  CQVChildFrame* saving = d.Window();
  d.Command(57603);
  ASSERT_TRUE(d.h.RunUntil([&] { return Received("PR") > 0; }, 20000)) << "the parameters are being read";
  if (c.linked) {
    ASSERT_TRUE(QFile::link(d.Path(c.held), d.savePath));
  } else {
    Open(c.held, "MA 1\r\n", 5);
    holder = d.Window();
  }
  // Taken before the save can end, as the reference for showing that the file wasn't touched.
  const std::string held = DocumentHarness::Read(d.Path(c.held));
  ASSERT_TRUE(d.RunUntilIdle());
  d.h.RunFor(2000);

  // Named as the user gave it, though the check went by the file it leads to.
  EXPECT_TRUE(d.h.questions.Saw("Unable to save the document.\r\n" + d.savePath.toStdString() +
                                " is open in another window."));
  EXPECT_EQ(DocumentHarness::Read(d.Path(c.held)), held) << "nothing is written";
  EXPECT_EQ(QFileInfo(d.savePath).isSymLink(), c.linked) << "the link stays";
  EXPECT_EQ(d.h.frame->ProgressWindow(), nullptr);
  ASSERT_EQ(d.documents->Windows().size(), 2u);
  // The refused save must not leave its name behind either: the document stays unnamed and
  // modified, so the user can save it elsewhere.
  EXPECT_TRUE(saving->Document()->GetPathName().isEmpty());
  EXPECT_TRUE(saving->Document()->IsModified());
  EXPECT_FALSE(holder->Document()->IsModified()) << "the window that holds it is untouched";
}

INSTANTIATE_TEST_SUITE_P(DocumentTransferTest, GetSetupSaveMeanwhile,
                         ::testing::Values(MeanwhileCase{"OpenedInAnotherWindow", "meanwhile.qvd", false},
                                           MeanwhileCase{"LinkedToAFileAnotherWindowHolds", "other.qvd", true}),
                         [](const ::testing::TestParamInfo<MeanwhileCase>& info) { return std::string(info.param.legend); });

// The controller answers one value of a Get Setup save with a warning alone:
// the read ends as failed, and the save and the close that waited for it say
// that they were called off.
class SaveWhoseReadFails : public DocumentTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveWhoseReadFails, EndsUnwrittenAndSaysSo) {
  const bool byClose = GetParam();
  sim::SimKdv2x kdv("KDV20P", 0);
  // The simulator then answers PRM with W3:Value clipped and no value, which the read has to treat
  // as a failure.
  kdv.WarningOnlyFor("PRM", 3, "Value clipped");
  d.h.line.Attach(kdv);
  Start();
  d.h.questions.Expect("set to default", Answer::Ok);
  d.Command(57600);
  // A second document with unsaved text is open, so a close that is called off has to leave both
  // standing, hence the 2 at the end.
  QTest::keyClicks(d.View(), "MO 2");
  NewDocumentSavedWithSetup("warned.qvd");
  SaveBy(byClose);
  ASSERT_TRUE(d.h.RunUntil([&] { return d.h.questions.Saw("Save cancelled"); }, 30000))
      << "the save says it ended; said: " << ::testing::PrintToString(d.h.questions.Texts());
  ASSERT_TRUE(d.RunUntilIdle());
  EXPECT_TRUE(d.h.questions.Saw("'PRM' resulted in the following:\r\nWarning: 'W3:Value clipped'"));
  const std::string& last = d.h.questions.Texts().back();
  EXPECT_NE(last.find("Save cancelled"), std::string::npos) << last;
  // The exit is mentioned exactly when the main window's close started the save. A plain save must
  // not speak of an exit.
  EXPECT_EQ(last.find("Exit cancelled") != std::string::npos, byClose) << last;
  ExpectSaveCalledOff(2);
}

INSTANTIATE_TEST_SUITE_P(StartedBy, SaveWhoseReadFails, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Close" : "Save"; });

// A user's click on the close box and a key in another document, as the X
// server delivers them, reach the windows amid a binary program's bytes; the
// close asks, and on Yes goes on once the whole program is stored.
TEST_F(DocumentTransferTest, ABinarySendTakesTheWindowSystemsClicksAndKeysAmidItsBytes) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "only an X server gives input as a user does";
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  ASSERT_FALSE(xdotool.isEmpty()) << "xdotool gives the X server a user's input";
  sim::SimTQx3x tq("TQN31", 0);
  d.h.line.Attach(tq);
  Start();
  ModalAnswerer answers;
  CMainFrame* frame = d.h.frame.get();
  frame->resize(1600, 1000);
  frame->show();
  Open("notes.qvd", kProgram, 5);
  CQVChildFrame* notes = d.Window();
  const std::vector<std::uint8_t> image = Bytes(300, 7);
  Open("image.qvd", BinaryRecord(image), 4);
  CQVChildFrame* binary = d.Window();
  // Tiling keeps both windows uncovered, so the pointer can reach the close box of one while the
  // other has the focus.
  frame->MdiArea()->tileSubWindows();
  d.h.questions.Expect("OK to set it to 8 databits?", Answer::Yes);
  // Only the start of the question is given, because the seconds in it depend on when the click is
  // handled.
  d.h.questions.Expect("The program is going into the controller", Answer::Yes);
  Click(1003);
  ASSERT_TRUE(d.h.RunUntil([&] { return Received("RX32=300") > 0; }, 20000))
      << ::testing::PrintToString(d.h.line.Received()) << ::testing::PrintToString(d.h.questions.Texts());

  // The keys go to the notes; the pointer rests on the image's close box.
  frame->MdiArea()->setActiveSubWindow(notes);
  notes->View()->setFocus();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame, 60000)) << "the frame became active within 60 s";
  // Worked out after the tiling and activation, as the position is in screen coordinates and would
  // be stale if a window moved later.
  const QPoint closeBox = binary->mapToGlobal(apptest::TitleBarPart(*binary, QStyle::SC_TitleBarCloseButton));
  // Blocks until the tool has finished, and no Qt events are handled meanwhile. The key and the
  // click are thus already queued when the transfer goes on.
  ASSERT_EQ(QProcess::execute(xdotool, {"mousemove", QString::number(closeBox.x()), QString::number(closeBox.y()),
                                        "key", "x", "click", "1"}),
            0);
  // The program's bytes: they follow the second download switch.
  const auto bytesIn = [&] { return Received("CB22=10") == 2 ? tq.LastDownload().size() : 0; };
  // The input waits in the window system's queue until the bytes are going.
  ASSERT_TRUE(d.h.RunUntil([&] { return bytesIn() > 0; }, 20000));

  // Turns null when the window is deleted, which is how the test sees that the close has gone
  // through.
  const QPointer<CQVChildFrame> closing(binary);
  const QPointer<QProgressBar> bar = frame->findChild<QProgressBar*>("id1402");
  ASSERT_NE(bar, nullptr);
  std::optional<std::size_t> typedAt;
  std::optional<std::size_t> askedAt;
  ASSERT_TRUE(d.h.RunUntil(
      [&] {
        // Delivers the waiting X events between steps of the simulated clock. Without it the click
        // and the key might not be seen until the bytes were all in.
        QCoreApplication::processEvents();
        if (!typedAt && notes->View()->EditorText().find('x') != std::string::npos) {
          // Notes how many of the 300 bytes were in when the letter arrived. Only the first
          // sighting counts, so later turns can't raise the figure.
          typedAt = bytesIn();
        }
        if (!askedAt && d.h.questions.Saw("The program is going into the controller")) askedAt = bytesIn();
        return askedAt && typedAt;
      },
      30000))
      << "the click and the key were handled";
  EXPECT_LT(*typedAt, image.size()) << "the key before the last byte";
  EXPECT_LT(*askedAt, image.size()) << "the close before the last byte";
  EXPECT_TRUE(closing) << "the window waits for the store";

  std::optional<int> barAtHalf;
  ASSERT_TRUE(d.h.RunUntil(
      [&] {
        QCoreApplication::processEvents();
        // Half of 300 is 150 bytes, where the bar should read 50. The bar is checked for null
        // because its window may already be gone, and if the halfway point is missed the value
        // stays empty and the comparison below fails.
        if (bytesIn() == image.size() / 2 && !barAtHalf && bar) barAtHalf = bar->value();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !closing;
      },
      60000))
      << "the close goes on once the program is stored";
  EXPECT_EQ(barAtHalf, 50) << "the bar moves meanwhile";
  EXPECT_EQ(tq.ProgramImage(), image) << "the whole program";
  EXPECT_TRUE(d.h.questions.Saw(kStored));
  ASSERT_EQ(d.documents->Windows().size(), 1u);
  EXPECT_EQ(d.Window(), notes);
}

}  // namespace
