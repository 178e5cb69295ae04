/*
 * Drives the recipe editor and the report view through their widgets, then checks the files left
 * in a scratch project folder and the messages shown. A test puts its files in place, opens the
 * dialog, which loads its text at once, and clicks buttons found by object name. Compiling in the
 * editor saves recipe.txt, writes recipe.tmp and copies that over recipe.rcp. Add to the library
 * is enabled, and the exit button accepts, after all but the save have worked. The recorded
 * messages are compared in order, so an extra one fails a test as surely as a missing one.
 */
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "platform/Files.h"
#include "tests/tuning/windows/RecipeFolders.h"
#include "tests/app/WhenItOpens.h"
#include "tests/support/FileSizeLimit.h"
#include "tuning/windows/CDolvimarDialogs.h"
#include "tuning/windows/CEditRecipeDlg.h"
#include "tuning/windows/CReportViewDlg.h"

namespace {

// A second-order plant with an integrating filter, up to its last placed pole.
const std::string kPlaced =
    "user 1\r\n"
    "ident 2 40 1\r\n"
    "filter 2\r\n"
    "placez 1 1\r\n"
    "placep 1 -1\r\n"
    "placer 1 -1.2 0.45\r\n";
const std::string kEnd = "solve\r\nsplit 1 1\r\nend\r\n";
// Built from the two strings above at start-up, which works because globals of one source file are
// initialised from top to bottom. Keep kPlaced and kEnd before it.
const std::string kGoodScript = "; integrating filter\r\n\r\n" + kPlaced + "placer 1 -0.5\r\n" + kEnd;
// Line 7 holds a character the language does not know.
const std::string kLine7Error = kPlaced + "placer 1 -0.5 ?\r\n" + kEnd;

// Filler of a known number of lines, used to push an error down the text, to give the editor
// something to scroll, or to outgrow a file size limit.
std::string CommentLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "; note " + std::to_string(i) + "\r\n";
  return lines;
}

// Button names used below: id1261 compiles, id1259 saves without compiling, id1263 adds to the
// library and id1376 leaves the dialog.
class RecipeEditorTest : public apptest::RecipeFolders {
protected:
  std::string InProject(const char* name) const { return Project() + name; }
  // What the editor says when recipe.txt cannot be written for that reason.
  std::string NotSaved(int error) const {
    // The fixed text comes first, then the full path and the system's reason, so a test passes the
    // errno value it has provoked.
    return "This file could not be saved, please check if it's writeprotected!\r\n" + InProject("recipe.txt") + ": " +
           std::strerror(error);
  }

  // The editor shown on the project, with this recipe.txt unless none.
  CEditRecipeDlg& OpenOn(const std::string* script) {
    // A null pointer writes nothing and leaves the project as the test set it up; an empty string
    // writes an empty file, which loads without a message.
    if (script) Write(InProject("recipe.txt"), *script);
    dialog_ = std::make_unique<CEditRecipeDlg>(nullptr, Project());
    dialog_->show();
    editor = dialog_->findChild<QPlainTextEdit*>("id1262");
    EXPECT_NE(editor, nullptr);
    return *dialog_;
  }
  // A call with nullptr still takes the pointer overload, because a conversion to a pointer is
  // preferred to building a std::string.
  CEditRecipeDlg& OpenOn(const std::string& script) { return OpenOn(&script); }
  static void Click(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    // The assertion leaves this helper alone; the calling test runs on and reports its own
    // failures too.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static bool AddEnabled(QDialog& dialog) { return dialog.findChild<QPushButton*>("id1263")->isEnabled(); }

  // Belongs to the dialog and is valid only while dialog_ holds the one it was found in.
  QPlainTextEdit* editor = nullptr;

private:
  // Destroyed before the base class's members, so the dialog is gone before the scratch folder and
  // the message recorder are.
  std::unique_ptr<CEditRecipeDlg> dialog_;
};

// One compile followed through all its traces: the message, the enabled button, the temporary
// file, its copy and the saved script. The old recipe.rcp is there to prove that it gets replaced.
TEST_F(RecipeEditorTest, AGoodScriptBecomesTheProjectRecipeAndExitAcceptsEvenAfterFurtherEdits) {
  Write(InProject("recipe.rcp"), "old recipe");
  const std::string current = platform::CurrentDirectory();
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);
  EXPECT_FALSE(AddEnabled(dialog));

  Click(dialog, "id1261");

  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Success!"});
  EXPECT_TRUE(AddEnabled(dialog));
  const std::string compiled = Read(InProject("recipe.tmp"));
  EXPECT_GT(compiled.size(), 4U);
  EXPECT_EQ(Read(InProject("recipe.rcp")), compiled);
  EXPECT_EQ(Read(InProject("recipe.txt")), kGoodScript);
  // Compared with the folder noted before the dialog opened, so neither loading nor compiling may
  // leave the process in another one.
  EXPECT_EQ(platform::CurrentDirectory(), current);

  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "; more");
  // Any typing makes the compiled recipe differ from the text, so adding is off again, while the
  // earlier success still decides the dialog's result.
  EXPECT_FALSE(AddEnabled(dialog));
  Click(dialog, "id1376");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

struct ErrorCase {
  const char* legend;
  int notesAbove;
  int line;
  // The scroll bar of a QPlainTextEdit counts lines from 0, so this is the index of the top line.
  int firstShown;
};

class ErrorLine : public RecipeEditorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorLine, IsSelectedElevenLinesBelowTheTopWithTheLibrarysMessage) {
  const ErrorCase& c = GetParam();
  const std::string script = CommentLines(c.notesAbove) + kLine7Error + CommentLines(60);
  Write(InProject("recipe.rcp"), "old recipe");
  CEditRecipeDlg& dialog = OpenOn(script);

  Click(dialog, "id1261");

  EXPECT_EQ(questions.Texts(),
            std::vector<std::string>{"Error in line " + std::to_string(c.line) + "\r\nInvalid character!!"});
  EXPECT_EQ(editor->textCursor().selectedText(), "placer 1 -0.5 ?");
  EXPECT_EQ(editor->textCursor().blockNumber(), c.line - 1);
  EXPECT_EQ(editor->verticalScrollBar()->value(), c.firstShown);
  // A failed compile must not touch the recipe that the project already has.
  EXPECT_EQ(Read(InProject("recipe.rcp")), "old recipe");
  EXPECT_FALSE(AddEnabled(dialog));
  EXPECT_TRUE(dialog.findChild<QPushButton*>("id1261")->isEnabled());
  Click(dialog, "id1376");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The legend becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(CEditRecipeDlg, ErrorLine,
                         ::testing::Values(ErrorCase{"NearTheTopNoScroll", 0, 7, 0},
                                           ErrorCase{"FurtherDown", 23, 30, 18}),
                         [](const auto& info) { return std::string(info.param.legend); });

struct LoadCase {
  const char* legend;
  std::string file;
  const char* shown;
  std::string saved;
};

class Loading : public RecipeEditorTest, public ::testing::WithParamInterface<LoadCase> {};

// Mixed line ends come in, the editor shows plain newlines and the save writes CR LF throughout.
// "a\r\nb\nc\r\n" is shown as "a\nb\nc\n" and saved as "a\r\nb\r\nc\r\n". A last line without an
// end gains one, but an empty file has no line and stays empty.
TEST_P(Loading, ShowsEachLineWithALineEndAndSavesTheTextAsItStands) {
  const LoadCase& c = GetParam();
  CEditRecipeDlg& dialog = OpenOn(c.file);
  EXPECT_EQ(editor->toPlainText(), c.shown);
  EXPECT_TRUE(questions.Texts().empty());
  Click(dialog, "id1259");
  EXPECT_EQ(Read(InProject("recipe.txt")), c.saved);
}

INSTANTIATE_TEST_SUITE_P(CEditRecipeDlg, Loading,
                         ::testing::Values(LoadCase{"LastLineWithoutEnd", "user 1\nident 2 40 1", "user 1\nident 2 40 1\n",
                                                    "user 1\r\nident 2 40 1\r\n"},
                                           LoadCase{"ThreeLines", "a\r\nb\nc\r\n", "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
                                           LoadCase{"Empty", "", "", ""}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(RecipeEditorTest, AMissingScriptIsSaidAndTheEditorStaysEmpty) {
  OpenOn(nullptr);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Error: The Recipe file could not be loaded."});
  EXPECT_TRUE(editor->toPlainText().isEmpty());
}

TEST_F(RecipeEditorTest, AScriptThatCannotBeSavedIsSaidAndStillCompiles) {
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);
  // The script has to be loaded first and only then give way to a directory of the same name,
  // which makes the save fail with EISDIR.
  std::filesystem::remove(InProject("recipe.txt"));
  std::filesystem::create_directory(InProject("recipe.txt"));  // cannot be written, whoever runs the test

  Click(dialog, "id1261");

  // The order matters: the failed save is reported before the compile, which goes on regardless.
  EXPECT_EQ(questions.Texts(), (std::vector<std::string>{NotSaved(EISDIR), "Success!"}));
  EXPECT_EQ(Read(InProject("recipe.rcp")), Read(InProject("recipe.tmp")));
}

// As on a full disk: the script on disk stays whole and the user hears of it.
TEST_F(RecipeEditorTest, ASaveThatCannotBeWrittenWholeLeavesTheOldScript) {
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);
  editor->setPlainText(QString::fromStdString(CommentLines(100)));
  // The 100 notes take 1090 bytes against a limit of 139, the old script's length. Writing
  // straight over the old file would leave 139 bytes of notes, which the comparison of contents
  // catches. The limit covers the click alone.
  testing_support::WithFileSizeLimitHere(kGoodScript.size(), [&] { Click(dialog, "id1259"); });
  EXPECT_EQ(Read(InProject("recipe.txt")), kGoodScript);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{NotSaved(EFBIG)});
}

TEST_F(RecipeEditorTest, TheProjectFilesAreFoundWhateverTheirCase) {
  Write(InProject("RECIPE.TXT"), kGoodScript);
  Write(InProject("RECIPE.RCP"), "old recipe");
  // Null here means that no lower-case recipe.txt is added beside the RECIPE.TXT written above.
  CEditRecipeDlg& dialog = OpenOn(nullptr);
  EXPECT_TRUE(questions.Texts().empty());

  Click(dialog, "id1261");

  // The library would go on reading a stale RECIPE.RCP beside a new recipe.rcp.
  EXPECT_EQ(Read(InProject("RECIPE.RCP")), Read(InProject("recipe.tmp")));
  // These two checks need a file system that tells case apart; otherwise both names would find the
  // capital files.
  EXPECT_FALSE(std::filesystem::exists(InProject("recipe.rcp")));
  EXPECT_FALSE(std::filesystem::exists(InProject("recipe.txt")));
}

TEST_F(RecipeEditorTest, ACompiledRecipeThatCannotBeCopiedLeavesAddOff) {
  // A directory under the target's name lets the compile succeed and makes just the copy fail.
  std::filesystem::create_directory(InProject("recipe.rcp"));
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);

  Click(dialog, "id1261");

  ASSERT_EQ(questions.Texts().size(), 1U);
  // A search from the end limited to position 0 means "starts with". The size check below then
  // asks for some reason after the prefix, without fixing its wording.
  EXPECT_EQ(questions.Texts()[0].rfind("Error in copying 'recipe.rcp' ", 0), 0U) << questions.Texts()[0];
  EXPECT_GT(questions.Texts()[0].size(), std::string("Error in copying 'recipe.rcp' ").size());
  EXPECT_FALSE(AddEnabled(dialog));
  Click(dialog, "id1376");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(RecipeEditorTest, AddToTheLibraryWritesTheScriptAndACopyOfTheProjectRecipe) {
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);
  Click(dialog, "id1261");
  // Noted after the compile, so the later comparison concerns the add step alone.
  const std::string current = platform::CurrentDirectory();

  // Has to be set up before the click that opens the file dialog.
  ChooseFile(Library() + "Fast.txt");
  Click(dialog, "id1263");

  EXPECT_EQ(Read(Library() + "Fast.txt"), kGoodScript);
  // The recipe takes the chosen script's name with its own extension, Fast.txt giving Fast.rcp.
  EXPECT_EQ(Read(Library() + "Fast.rcp"), Read(InProject("recipe.rcp")));
  EXPECT_EQ(platform::CurrentDirectory(), current);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Success!"});
}

// Said with the file and the system's reason, which the message alone does not give.
TEST_F(RecipeEditorTest, ALibraryScriptThatCannotBeCreatedIsSaidAndNoRecipeIsCopied) {
  struct Cause {
    const char* legend;
    bool missingFolder;  // else a full disk
    int error;
  };
  const Cause causes[] = {{"missing folder", true, ENOENT}, {"full disk", false, EFBIG}};
  CEditRecipeDlg& dialog = OpenOn(kGoodScript);
  Click(dialog, "id1261");
  for (const Cause& c : causes) {
    SCOPED_TRACE(c.legend);
    questions.Clear();
    const std::string script = Library() + "Fast.txt";
    // Clears what the previous round left. It removes the link itself, not its target, and does no
    // harm when nothing is there.
    std::filesystem::remove(script);
    // Leads into a folder that is not there, whoever runs the test.
    if (c.missingFolder) std::filesystem::create_symlink(Root() + "/missing/Fast.txt", script);

    ChooseFile(script);
    if (c.missingFolder) {
      Click(dialog, "id1263");
    } else {
      // The script is 139 bytes long, so 16 bytes let the file be created but not written whole.
      testing_support::WithFileSizeLimitHere(16, [&] { Click(dialog, "id1263"); });
    }

    EXPECT_EQ(questions.Texts(),
              std::vector<std::string>{"Failed to open file\r\n" + script + ": " + std::strerror(c.error)});
    EXPECT_FALSE(std::filesystem::exists(Library() + "Fast.rcp"));
  }
}

// Three openings on the same project. The second returns false although the first left a
// recipe.rcp, so what counts is a compile in that very dialog. The third compiles but is dismissed
// without the exit button, and that counts as no.
TEST_F(RecipeEditorTest, TheWizardLearnsWhetherACompileSucceeded) {
  Write(InProject("recipe.txt"), kGoodScript);
  CDolvimarDialogs dialogs;

  apptest::WhenModalOpens<CEditRecipeDlg>([](CEditRecipeDlg& dialog) {
    Click(dialog, "id1261");
    Click(dialog, "id1376");
  });
  EXPECT_TRUE(dialogs.EditRecipe(Project()));

  apptest::WhenModalOpens<CEditRecipeDlg>([](CEditRecipeDlg& dialog) { Click(dialog, "id1376"); });
  EXPECT_FALSE(dialogs.EditRecipe(Project()));

  apptest::WhenModalOpens<CEditRecipeDlg>([](CEditRecipeDlg& dialog) {
    Click(dialog, "id1261");
    dialog.reject();  // Esc or the close box
  });
  EXPECT_FALSE(dialogs.EditRecipe(Project()));
}

class ReportViewTest : public apptest::RecipeFolders {};

TEST_F(ReportViewTest, ShowsTheReportTheLibraryWroteInCapitals) {
  Write(Project() + "REPORT.TXT", "Recipe report\r\nKVOUT 1.0");
  CReportViewDlg dialog(nullptr, Project());
  dialog.show();
  auto* view = dialog.findChild<QPlainTextEdit*>("id1267");
  EXPECT_EQ(view->toPlainText(), "Recipe report\nKVOUT 1.0\n");
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_TRUE(questions.Texts().empty());
}

TEST_F(ReportViewTest, AMissingReportIsSaidAndTheViewStaysEmpty) {
  CDolvimarDialogs dialogs;
  // Starts as a text that the view would not show, so an empty result proves that the handler ran
  // and read the view.
  QString shown = "unset";
  apptest::WhenModalOpens<CReportViewDlg>([&shown](CReportViewDlg& dialog) {
    shown = dialog.findChild<QPlainTextEdit*>("id1267")->toPlainText();
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
  });
  // The handler above must be in place by now, since it is what closes the modal dialog.
  dialogs.ShowReport(Project());
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Error: The Report file could not be loaded."});
  EXPECT_TRUE(shown.isEmpty());
}

}  // namespace
