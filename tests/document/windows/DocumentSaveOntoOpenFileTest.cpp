/*
 * Tries to save a document onto a file that another window holds, reaching it by its plain path,
 * through links and with dots in the path. SaveOntoOpenFile lays out the folder, the links and the
 * first window; the parameterized test then opens a second window and crosses each way of saving
 * with each spelling. The last test goes through the same spellings with one window, where the
 * save has to succeed. Throughout, KeepingSetup answers the modal question that would otherwise
 * hold up a save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/document/windows/DocumentHarness.h"

namespace {

namespace fs = std::filesystem;
using apptest::DocumentHarness;
using platform::Answer;

constexpr int kNew = 57600, kClose = 57602, kSave = 57603, kSaveAs = 57604;
constexpr int kAddress = 0;

// Low byte first: 24 becomes the bytes 24 and 0. The braces build the string from two characters,
// so a zero byte is kept and ends nothing.
std::string Word(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }
// The text's length comes first as two words, the low one leading. "MA 1\r\n" has 6 characters, so
// the file starts with 6, 0, 0, 0, then the text, then four closing words: 18 bytes in all.
std::string Program(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  return Word(static_cast<int>(n & 0xFFFF)) + Word(static_cast<int>(n >> 16)) + text + Word(24) + Word(kAddress) +
         Word(0) + Word(5);
}

// Keep Setup, whenever a save asks; a refused save never asks.
class KeepingSetup {
public:
  KeepingSetup() {
    // With interval 0 the timer fires on each pass of the event loop, including the nested loop a
    // modal dialog runs while the save command waits for it. With no dialog, or one without this
    // button, it does nothing.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (auto* keep = dialog ? dialog->findChild<QPushButton*>("id1141") : nullptr)
        QTest::mouseClick(keep, Qt::LeftButton);
    });
    timer_.start();
  }

private:
  QTimer timer_;
};

// docs/a.qvd open in a window of its own, reachable through a linked folder and a linked file.
class SaveOntoOpenFile {
public:
  bool Start() {
    if (!d.Start()) return false;
    const fs::path root = d.dir.path().toStdString();
    fs::create_directory(root / "docs");
    fs::create_directory_symlink(root / "docs", root / "docslink");
    fs::create_symlink(root / "docs" / "a.qvd", root / "link.qvd");
    real = d.Path("docs/a.qvd");
    DocumentHarness::Write(real, Program("MA 1\r\n"));
    DocumentHarness::Write(d.Path("docs/b.qvd"), Program("MA 2\r\n"));
    if (!d.documents->OpenDocument(real)) return false;
    // Remembered now, because Window() returns the active window and the tests open another.
    held = d.Window();
    return true;
  }

  DocumentHarness d;
  // Declared after the harness, so its timer is gone before the frame is torn down.
  KeepingSetup keep;
  QString real;
  CQVChildFrame* held = nullptr;
};

enum class Save { As, FirstOfUntitled, OnClose };

struct SaveCase {
  const char* legend;
  Save save;
};
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.legend; }

struct Spelling {
  const char* legend;
  const char* path;  // under the test's folder
  bool fileRemoved = false;  // the window's file is gone from the disk before the save
};
void PrintTo(const Spelling& s, std::ostream* out) { *out << s.path; }

// The order matters to SaveOntoItsOwnFile, which walks the list in one window: the removal comes
// last, and link.qvd is then the path its closing Save writes through.
const Spelling kSpellings[] = {
    {"same", "docs/a.qvd"},
    {"linked_folder", "docslink/a.qvd"},
    {"linked_file", "link.qvd"},
    {"dot_dot", "docs/../docs/a.qvd"},
    // The link leads nowhere now, yet a write through it makes the window's file again.
    {"link_to_the_removed_file", "link.qvd", true},
};

class SaveOntoAFileOpenElsewhere : public ::testing::TestWithParam<std::tuple<SaveCase, Spelling>> {
protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  SaveOntoOpenFile s;
};

// Two windows on one file would each overwrite the other's saves: the save
// is refused before anything is written, and both windows stay as they were.
TEST_P(SaveOntoAFileOpenElsewhere, IsRefusedAndChangesNothing) {
  const auto& [how, spelling] = GetParam();
  DocumentHarness& d = s.d;
  // Save As starts from a document that has a file; the other two ways need one without a path, so
  // that saving has to ask for it.
  if (how.save == Save::As) {
    ASSERT_TRUE(d.documents->OpenDocument(d.Path("docs/b.qvd")));
  } else {
    d.h.questions.Expect("set to default", Answer::Ok);
    d.Command(kNew);
  }
  CQVChildFrame* saving = d.Window();
  ASSERT_NE(saving, s.held);
  const QString path = saving->Document()->GetPathName();
  const QString title = saving->Document()->GetTitle();
  // Leaves the document modified, without which closing would have nothing to ask about.
  QTest::keyClicks(d.View(), "P=222 ");
  if (spelling.fileRemoved) fs::remove(s.real.toStdString());
  // Reads as empty when the file was just removed. The fs::exists check further down tells a
  // missing file from an empty one.
  const std::string before = DocumentHarness::Read(s.real);

  d.h.questions.Clear();
  d.savePath = d.Path(spelling.path);
  switch (how.save) {
    case Save::As:
      d.Command(kSaveAs);
      break;
    case Save::FirstOfUntitled:
      d.Command(kSave);
      break;
    case Save::OnClose:
      // The Yes leads into the save, and its refusal has to stop the close as well.
      d.h.questions.Expect("Save changes to " + title.toStdString() + "?", Answer::Yes);
      d.Command(kClose);
      break;
  }
  // Carries out pending deleteLater calls, so a window that did close would be missing from the
  // count below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_EQ(d.documents->Windows().size(), 2u) << "neither window closes";
  ASSERT_FALSE(d.h.questions.Texts().empty());
  // Named as the user gave it; the check went by the file it leads to.
  EXPECT_EQ(d.h.questions.Texts().back(), "Unable to save the document.\r\n" +
                                              QDir::cleanPath(d.savePath).toStdString() +
                                              " is open in another window.");
  EXPECT_EQ(DocumentHarness::Read(s.real), before) << "nothing is written";
  EXPECT_EQ(fs::exists(s.real.toStdString()), !spelling.fileRemoved);
  EXPECT_EQ(saving->Document()->GetPathName(), path);
  EXPECT_EQ(saving->windowTitle(), title + " (Modified)");
  EXPECT_TRUE(saving->Document()->IsModified());
  EXPECT_FALSE(d.h.frame->IsClosing());
  EXPECT_EQ(s.held->Document()->GetPathName(), s.real);
  EXPECT_EQ(s.held->windowTitle(), "a.qvd");
  EXPECT_FALSE(s.held->Document()->IsModified());
  EXPECT_EQ(s.held->View()->EditorText(), "MA 1\r\n");
  // The refused save neither drops the held file from the recent list nor enters it twice.
  EXPECT_EQ(d.h.frame->RecentFiles().Files().count(s.real), 1);
}

// Three ways times five spellings give fifteen runs, named like save_as_linked_file.
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveOntoAFileOpenElsewhere,
    ::testing::Combine(::testing::Values(SaveCase{"save_as", Save::As},
                                         SaveCase{"first_save_of_untitled", Save::FirstOfUntitled},
                                         SaveCase{"save_on_close", Save::OnClose}),
                       ::testing::ValuesIn(kSpellings)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).legend) + "_" + std::get<1>(info.param).legend;
    });

// A document saved onto its own file, however spelled, is no second window.
TEST(SaveOntoItsOwnFile, IsWrittenIntoTheOneFile) {
  SaveOntoOpenFile s;
  ASSERT_TRUE(s.Start());
  DocumentHarness& d = s.d;
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.path);
    QTest::keyClicks(d.View(), "P=222 ");
    if (spelling.fileRemoved) fs::remove(s.real.toStdString());
    d.savePath = d.Path(spelling.path);
    d.Command(kSaveAs);
    EXPECT_TRUE(d.h.questions.Texts().empty()) << d.h.questions.Texts().back();
    EXPECT_FALSE(d.Doc()->IsModified());
    // cleanPath works on the text alone: docs/../docs/a.qvd becomes docs/a.qvd, while
    // docslink/a.qvd keeps its link.
    EXPECT_EQ(d.Doc()->GetPathName(), QDir::cleanPath(d.savePath)) << "as the user named it";
    // In the last round the file was removed first, so finding the text shows that the save made
    // it again through the link.
    EXPECT_NE(DocumentHarness::Read(s.real).find("P=222 "), std::string::npos);
    // Each spelling replaces the one before it in the list.
    EXPECT_EQ(d.h.frame->RecentFiles().Files(), QStringList{QDir::cleanPath(d.savePath)}) << "one entry for the file";
  }
  QTest::keyClicks(d.View(), "MR 7 ");
  d.Command(kSave);
  EXPECT_TRUE(d.h.questions.Texts().empty()) << d.h.questions.Texts().back();
  EXPECT_NE(DocumentHarness::Read(s.real).find("MR 7 "), std::string::npos);
  // A save that put a new file in place of the path would have turned the link into a plain file.
  EXPECT_TRUE(fs::is_symlink(d.Path("link.qvd").toStdString()));
  EXPECT_EQ(d.documents->Windows().size(), 1u);
}

}  // namespace
