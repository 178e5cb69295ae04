/*
 * Drives the wizard's sheet through button clicks, key presses and direct calls, then checks what
 * that leaves behind: project files, the projname.txt pointer, stored settings, the page reached,
 * the messages shown and the calls made to the operation and the design. The answers are scripted,
 * so order matters: stored settings go in before Open, which loads them, and a dialog's answer is
 * laid down before the click that asks for it. The projects live under a temporary root, whose app
 * subfolder serves as the program folder. Parameterised suites run one test body over a table of
 * cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include "platform/CurrentFolderGuard.h"
#include "tests/tuning/windows/DolvimarWizardKit.h"
#include "tests/app/WhenItOpens.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OddFiles.h"
#include "tuning/windows/CKDV20DolvimarPage2.h"
#include "tuning/windows/CKDV20DolvimarPage3.h"
#include "tuning/windows/CKDV20DolvimarPage4.h"
#include "tuning/windows/CKDV20DolvimarPageStart.h"

namespace {

using namespace dolvimartest;
using Sheet = CKDV20DolvimarSheet;
using Start = CKDV20DolvimarPageStart;

// The file dialog that opens next takes this path.
void ChooseFile(const std::string& path) {
  // The handler is registered before the click, because a modal dialog keeps the click from
  // returning until something closes it. The path is captured by value since the handler runs
  // after this function has returned.
  apptest::WhenModalOpens<QFileDialog>([path](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(path));
    // QFileDialog makes accept protected while QDialog leaves it public, so the call goes through
    // the base. It is virtual, so the file dialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();
  });
}

class DolvimarSheetTest : public WizardFixture {
protected:
  // The shipped recipe in the program's recipe library: USER 1, IDENT 2 40 1.
  std::string Recipe() {
    // Each call writes the recipe and its script afresh and returns the same path, so a test may
    // call this again inside an expectation to name the file.
    const std::string path = App() + "/RCPLIB/Standard.rcp";
    fs::copy_file(QV_BUILD_PROGRAM_DIR "/RCPLIB/Standard.rcp", path, fs::copy_options::overwrite_existing);
    WriteFile(App() + "/RCPLIB/Standard.txt", "user 1\n");
    return path;
  }
  void NewProject(const std::string& projectPath) {
    // The answer is a pair of project path and recipe path. It stays in place after the click, so
    // a second click on New Project would get the same answer.
    dialogs.newProject = {{projectPath, Recipe()}};
    Click(Start::kNewProject);
  }
  // A missing pointer file reads as an empty string. The comparisons are exact, so the pointer
  // holds the folder with no slash or line ending after it.
  std::string Pointer() { return ReadFile(App() + "/projname.txt"); }
};

TEST_F(DolvimarSheetTest, NewProjectMakesItsFolderFilesAndPointerAndReadsTheRecipe) {
  Open();
  // The folder above the project's own has to exist already; the wizard makes just the Motor1
  // level here.
  fs::create_directories(Root() + "/Tune");
  const std::string project = Root() + "/Tune/Motor1/Motor1.pro";
  NewProject(project);
  EXPECT_TRUE(fs::is_directory(Root() + "/Tune/Motor1"));
  EXPECT_EQ(ReadFile(project), Recipe() + "\r\n");
  EXPECT_EQ(ReadFile(Root() + "/Tune/Motor1/recipe.rcp"), ReadFile(Recipe()));
  EXPECT_EQ(Pointer(), Root() + "/Tune/Motor1");
  // The access level is still 0 when the files are copied. The 1 expected below comes from the
  // recipe, which is read afterwards.
  EXPECT_FALSE(fs::exists(Root() + "/Tune/Motor1/recipe.txt")) << "user access 0 copies no script";
  // The library's answers for the shipped recipe.
  EXPECT_EQ(sheet->UserAccess(), 1);
  // A first start shows order 3, so the 2 proves that the recipe's value reached the sheet.
  EXPECT_EQ(sheet->SystemOrder(), 2);
  EXPECT_EQ(design->recipeSampleTime, 40);
  // The sample time is counted in twentieths of a millisecond: 40 / 20 = 2.0 ms.
  EXPECT_EQ(design->recipeSampleTimeMs, 2.0F);
  EXPECT_EQ(design->recipeIntDiv, 1);
  EXPECT_EQ(platform::CurrentDirectory(), previousFolder) << "the library call leaves the current folder";
  EXPECT_EQ(Find<QLineEdit>(Start::kProjectPath)->text().toStdString(), project);
  EXPECT_EQ(Find<QLineEdit>(Start::kRecipeName)->text(), "Standard.rcp");
  EXPECT_TRUE(Offered(Sheet::kNextButton));
  EXPECT_TRUE(questions.Texts().empty());
}

TEST_F(DolvimarSheetTest, UserAccessThreeCopiesTheScriptToo) {
  Open();
  // Set after Open, which would load the stored level over it, and before the click that decides
  // whether the script is copied.
  sheet->SetUserAccess(3);
  fs::create_directories(Root() + "/Tune");
  NewProject(Root() + "/Tune/Motor1/Motor1.pro");
  EXPECT_EQ(ReadFile(Root() + "/Tune/Motor1/recipe.txt"), "user 1\n");
}

TEST_F(DolvimarSheetTest, TheNewProjectWizardStartsOnTheCurrentProject) {
  Open();
  sheet->PageStart()->SetProjectPath(Project("Motor1", "/lib/Soft.rcp"));
  // No answer is scripted, so the dialog reports a cancel, yet it still records what it was
  // offered. The folder is offered with its closing slash, so folder and file name join back into
  // the full path.
  Click(Start::kNewProject);  // cancelled: nothing changes
  ASSERT_EQ(dialogs.offered.size(), 1U);
  EXPECT_EQ(dialogs.offered[0].folder, Root() + "/Tune/Motor1/");
  EXPECT_EQ(dialogs.offered[0].fileName, "Motor1.pro");
  EXPECT_EQ(dialogs.offered[0].recipePath, "/lib/Soft.rcp");
  EXPECT_FALSE(fs::exists(App() + "/projname.txt"));
}

TEST_F(DolvimarSheetTest, AMissingLocationFailsToOpenTheProjectFile) {
  Open();
  // Two levels are missing here, nowhere and Motor1, and neither may be created on the way to the
  // failure.
  NewProject(Root() + "/nowhere/Motor1/Motor1.pro");
  EXPECT_TRUE(questions.Saw("Failed to open Projectfile!"));
  EXPECT_FALSE(fs::exists(Root() + "/nowhere"));
  EXPECT_FALSE(fs::exists(App() + "/projname.txt"));
  // 0 is the value the scripted design starts with, so it shows that nothing was stored there.
  EXPECT_EQ(design->recipeSampleTime, 0) << "the recipe's settings are not read";
}

TEST_F(DolvimarSheetTest, ANewProjectInTheDefaultPlaceMakesThePlaceFirst) {
  Open();
  // The check proves that the KDV20 folder is absent beforehand. Under the program folder the
  // wizard creates this missing level itself, unlike the missing location in the test above.
  ASSERT_FALSE(fs::exists(App() + "/KDV20"));
  const std::string project = App() + "/KDV20/Motor1/Motor1.pro";
  NewProject(project);
  EXPECT_EQ(ReadFile(project), Recipe() + "\r\n");
  EXPECT_EQ(Pointer(), App() + "/KDV20/Motor1");
  EXPECT_TRUE(questions.Texts().empty());
}

// A new project over an old one, as on a full disk: whichever file cannot be
// written whole stays as it was, and the user hears of it.
struct UnwrittenCase {
  const char* name;
  int limitPastRoot;  // the size limit less the length of the test folder's path; below 0: 2 bytes
  // These two flags say whether the file holds its new bytes afterwards; false means the old
  // content has to be intact.
  bool recipeReplaced;
  bool projectReplaced;
  std::vector<std::string> said;  // the beginnings of what is said, in order
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const UnwrittenCase& c, std::ostream* os) { *os << c.name; }

class Unwritten : public DolvimarSheetTest, public ::testing::WithParamInterface<UnwrittenCase> {};

TEST_P(Unwritten, LeavesTheOldFileWholeAndSaysSo) {
  const UnwrittenCase& c = GetParam();
  Open();
  fs::create_directories(Root() + "/Tune");
  const std::string project = Root() + "/Tune/Motor1/Motor1.pro";
  // The first project is made without a limit, so there are complete old files to compare with.
  NewProject(project);
  const std::string oldRecipe = ReadFile(Root() + "/Tune/Motor1/recipe.rcp");
  const std::string oldProject = ReadFile(project);
  const std::string oldPointer = Pointer();
  // The new recipe is 3 bytes, the new project file the root and 8, the new pointer the root and 12.
  const std::string recipe = Root() + "/r.rcp";
  WriteFile(recipe, "rcp");
  dialogs.newProject = {{project, recipe}};
  // The project file is the root, "/r.rcp" (6) and a line ending (2), so root + 8. With root + 4
  // the 3-byte recipe fits and the project file does not. With root + 8 the project file just fits
  // and the pointer, root + 12, does not.
  const std::size_t limit = c.limitPastRoot < 0 ? 2 : Root().size() + static_cast<std::size_t>(c.limitPastRoot);
  // The limit covers the click alone. The test's own files are written before it, and the
  // comparisons run after it.
  testing_support::WithFileSizeLimitHere(limit, [&] { Click(Start::kNewProject); });

  EXPECT_EQ(ReadFile(Root() + "/Tune/Motor1/recipe.rcp"), c.recipeReplaced ? "rcp" : oldRecipe);
  EXPECT_EQ(ReadFile(project), c.projectReplaced ? recipe + "\r\n" : oldProject);
  // Both projects use the same folder, so the pointer's text is the same before and after. A file
  // cut short or emptied would differ.
  EXPECT_EQ(Pointer(), oldPointer);
  // This has to stop the test on a mismatch, because the loop below indexes the messages by the
  // expected count.
  ASSERT_EQ(questions.Texts().size(), c.said.size());
  for (std::size_t i = 0; i < c.said.size(); ++i) {
    // The word "recipe" in the table stands for a message with the full path in it, which is known
    // only at run time because the root is temporary.
    const std::string expected = c.said[i] == "recipe" ? "Failed to write \"" + Root() + "/Tune/Motor1/recipe.rcp\"\r\n"
                                                       : c.said[i];
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // Whatever follows the expected beginning is left open.
    EXPECT_EQ(questions.Texts()[i].rfind(expected, 0), 0U) << questions.Texts()[i];
  }
  // A write that failed may not leave its temporary file beside the old one.
  for (const auto& entry : fs::directory_iterator(Root() + "/Tune/Motor1"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A limit of 2 bytes stops the recipe and the longer project file alike, so that case expects two
// messages, the recipe's first.
INSTANTIATE_TEST_SUITE_P(
    CKDV20DolvimarPageStart, Unwritten,
    ::testing::Values(UnwrittenCase{"Recipe", -1, false, false, {"recipe", "Failed to open Projectfile!"}},
                      UnwrittenCase{"ProjectFile", 4, true, false, {"Failed to open Projectfile!"}},
                      UnwrittenCase{"Pointer", 8, true, true, {"ERROR:\r\nError building Project."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fault: opening a project left the libraries in the last project made.
TEST_F(DolvimarSheetTest, ReopeningAProjectReadsItBackAndPointsTheLibraryAtIt) {
  Open();
  fs::create_directories(Root() + "/Tune");
  NewProject(Root() + "/Tune/Motor1/Motor1.pro");
  NewProject(Root() + "/Tune/Motor2/Motor2.pro");
  // Motor2 was made last, so the pointer starts on the wrong project for what follows.
  ASSERT_EQ(Pointer(), Root() + "/Tune/Motor2");

  // Opening Motor1 has to move the pointer back, although no file of the project is created anew.
  ChooseFile(Root() + "/Tune/Motor1/Motor1.pro");
  Click(Start::kOpen);
  EXPECT_EQ(Find<QLineEdit>(Start::kProjectPath)->text().toStdString(), Root() + "/Tune/Motor1/Motor1.pro");
  EXPECT_EQ(sheet->GetRecipePath(), Recipe());
  EXPECT_EQ(Find<QLineEdit>(Start::kRecipeName)->text(), "Standard.rcp");
  EXPECT_EQ(Pointer(), Root() + "/Tune/Motor1");

  // A typed path counts the same once the page is left.
  Find<QLineEdit>(Start::kProjectPath)->setText(QString::fromStdString(Root() + "/Tune/Motor2/Motor2.pro"));
  Click(Sheet::kNextButton);
  EXPECT_EQ(Pointer(), Root() + "/Tune/Motor2");
  // One call in total: making two projects and opening one add none to the count, and leaving the
  // start page adds the one.
  EXPECT_EQ(design->Count("ReadRecipeSettings"), 1);
  EXPECT_EQ(sheet->CurrentStep(), 1);
}

TEST_F(DolvimarSheetTest, AProjectFileThatCannotBeReadKeepsTheStartPage) {
  Open();
  ChooseFile(Root() + "/none.pro");
  Click(Start::kOpen);
  EXPECT_TRUE(questions.Saw("Invalid project file!"));
  // The path stays in the field even though the file was refused, so Next is offered and has to
  // refuse it again by itself.
  EXPECT_EQ(Find<QLineEdit>(Start::kProjectPath)->text().toStdString(), Root() + "/none.pro");
  Click(Sheet::kNextButton);
  EXPECT_TRUE(questions.Saw("Failed to open Projectfile!"));
  EXPECT_EQ(sheet->CurrentStep(), 0);
  EXPECT_EQ(design->Count("ReadRecipeSettings"), 0);
  EXPECT_FALSE(fs::exists(App() + "/projname.txt"));
}

class OddProjectFile : public DolvimarSheetTest, public ::testing::WithParamInterface<testing_support::OddFile> {};

// Chosen by the project's open, or kept and taken on Next: refused by name, never waited on.
TEST_P(OddProjectFile, IsRefusedByNameAndKeepsTheStartPage) {
  const testing_support::OddFile& odd = GetParam();
  Open();
  testing_support::OddFileFolder place(odd.legend);
  // The file is made inside a folder belonging to the case, so its full path can be matched in the
  // messages.
  const std::string path = (place / "odd.pro").string();
  odd.make(path);
  // Set up before the clicks, so a pipe that blocks the open shows up as a failed expectation
  // below.
  const testing_support::PipeWatchdog watchdog(path);
  // The messages are compared as a whole list, so anything said while opening the sheet is dropped
  // first.
  questions.Clear();
  ChooseFile(path);
  // Both clicks run as the user the case asks for, while the file itself is made beforehand,
  // outside that switch.
  testing_support::AsCaseUser(odd, [&] {
    Click(Start::kOpen);
    Click(Sheet::kNextButton);
  });
  EXPECT_FALSE(watchdog.HadToUnblock()) << "the open waited on the pipe";
  // Both messages end alike: a line ending, the quoted path, another line ending and the case's
  // reason.
  const std::string named = "\r\n\"" + path + "\"\r\n" + odd.reason;
  EXPECT_EQ(questions.Texts(),
            (std::vector<std::string>{"Invalid project file!" + named, "Failed to open Projectfile!" + named}));
  EXPECT_EQ(sheet->CurrentStep(), 0);
  EXPECT_EQ(design->Count("ReadRecipeSettings"), 0);
}

INSTANTIATE_TEST_SUITE_P(DolvimarSheet, OddProjectFile, ::testing::ValuesIn(testing_support::OddFilesADialogChooses()),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(DolvimarSheetTest, AProjectFileOfOneByteOrNoneHoldsNoRecipe) {
  Open();
  // A project file ends with a two-byte line ending, so a file of zero or one byte is shorter than
  // the ending alone and has no recipe path to give.
  for (const std::string bytes : {"", "x"}) {
    WriteFile(Root() + "/p.pro", bytes);
    sheet->PageStart()->SetProjectPath(Root() + "/p.pro");
    EXPECT_EQ(sheet->GetRecipePath(), "") << "'" << bytes << "'";
  }
  // A bare name has no separator to split at: the folder comes out empty and the whole text is the
  // file name.
  sheet->PageStart()->SetProjectPath("Motor1.pro");
  EXPECT_EQ(sheet->GetProjectFolder(), "");
  EXPECT_EQ(sheet->GetProjectFileName(), "Motor1.pro");
}

TEST_F(DolvimarSheetTest, TheStartPageOffersNextOnlyWithAProjectPath) {
  Open();
  EXPECT_FALSE(Offered(Sheet::kNextButton));
  EXPECT_FALSE(Offered(Sheet::kBackButton));
  QTest::keyClicks(Find<QLineEdit>(Start::kProjectPath), "a");
  EXPECT_TRUE(Offered(Sheet::kNextButton));
  // The operation hears of steps counted from 1, while CurrentStep counts from 0. Opening reports
  // the first step once, and typing a path adds no report.
  EXPECT_EQ(operation.steps, std::vector<int>{1});
}

// Next follows the project field whoever touches the buttons: the page on
// activation, the field as it is edited, the operation as it switches the
// wizard off and on around its controller exchanges.
class NextOnTheStartPage : public DolvimarSheetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NextOnTheStartPage, IsOfferedOnlyWithAProjectPath) {
  const bool project = GetParam();
  // The setting goes in before Open, so the field is filled while the settings load and not by an
  // edit.
  PutSetting("RECIPEPROJECTPATH", project ? QString::fromStdString(Project("Kept")) : QString());
  Open();
  EXPECT_EQ(Offered(Sheet::kNextButton), project) << "opened";
  sheet->EnableWizard(false);
  EXPECT_FALSE(Offered(Sheet::kNextButton)) << "while the operation talks to the controller";
  sheet->EnableWizard(true);
  EXPECT_EQ(Offered(Sheet::kNextButton), project) << "the operation is idle again";
  // With an empty field there is no way past the start page, so the trip to the second page and
  // back is for the filled case.
  if (project) {
    Click(Sheet::kNextButton);
    ASSERT_EQ(sheet->CurrentStep(), 1);
    Click(Sheet::kBackButton);
    EXPECT_TRUE(Offered(Sheet::kNextButton)) << "back on the start page";
  }
  QLineEdit* field = Find<QLineEdit>(Start::kProjectPath);
  // From here both cases follow the same path, whatever the field held at first.
  field->clear();
  EXPECT_FALSE(Offered(Sheet::kNextButton)) << "the field emptied";
  // Switching the wizard on again must look at the field anew; restoring the earlier button state
  // would offer Next with no path.
  sheet->EnableWizard(true);
  EXPECT_FALSE(Offered(Sheet::kNextButton)) << "the field emptied, the operation idle";
  QTest::keyClicks(field, "x.pro");
  EXPECT_TRUE(Offered(Sheet::kNextButton)) << "a path typed";
  sheet->EnableWizard(true);
  EXPECT_TRUE(Offered(Sheet::kNextButton)) << "a path typed, the operation idle";
  EXPECT_TRUE(questions.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(CKDV20DolvimarPageStart, NextOnTheStartPage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FilledProject" : "EmptyProject"; });

// The page keys of a sheet move a wizard only as far as its buttons would.
struct WizardKeyCase {
  const char* legend;
  bool project;
  // Both from and to are CurrentStep values, so 0 is the start page. Where they are equal, the key
  // has to be ignored.
  int from;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int to;
};

void PrintTo(const WizardKeyCase& c, std::ostream* os) { *os << c.legend; }

class WizardKeys : public DolvimarSheetTest, public ::testing::WithParamInterface<WizardKeyCase> {};

TEST_P(WizardKeys, TurnThePageAsNextAndBackWould) {
  const WizardKeyCase& c = GetParam();
  PutSetting("RECIPEPROJECTPATH", c.project ? QString::fromStdString(Project("Keys")) : QString());
  Open();
  // GoTo always puts in a project path of its own, which would spoil the case that starts without
  // one, so page 0 is left as opened.
  if (c.from > 0) GoTo(c.from);
  ASSERT_EQ(sheet->CurrentStep(), c.from);
  QApplication::setActiveWindow(sheet);
  // The key goes to the focused control, as a user's would, and to the project field if nothing
  // has the focus.
  QWidget* target = sheet->focusWidget() ? sheet->focusWidget() : Find<QLineEdit>(Start::kProjectPath);
  QTest::keyClick(target, c.key, c.modifiers);
  EXPECT_EQ(sheet->CurrentStep(), c.to);
  if (c.from == 0 && c.to == 1) {
    // A key that turned the page by itself would skip the work done on leaving the start page;
    // this call shows it was done, and just once.
    EXPECT_EQ(design->Count("ReadRecipeSettings"), 1) << "left as Next leaves it";
  }
  EXPECT_TRUE(questions.Texts().empty());
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// One press moves one page: from 2, Ctrl+PageUp lands on 1 and not on the start page.
INSTANTIATE_TEST_SUITE_P(
    CKDV20DolvimarSheet, WizardKeys,
    ::testing::Values(WizardKeyCase{"CtrlTabIsNext", true, 0, Qt::Key_Tab, kCtrl, 1},
                      WizardKeyCase{"CtrlPageDownIsNext", true, 0, Qt::Key_PageDown, kCtrl, 1},
                      WizardKeyCase{"NoNextWithoutAProject", false, 0, Qt::Key_Tab, kCtrl, 0},
                      WizardKeyCase{"NoBackOnTheFirstPage", true, 0, Qt::Key_PageUp, kCtrl, 0},
                      WizardKeyCase{"CtrlShiftTabIsBack", true, 1, Qt::Key_Tab, kCtrlShift, 0},
                      WizardKeyCase{"CtrlPageUpIsBack", true, 2, Qt::Key_PageUp, kCtrl, 1}),
    [](const auto& info) { return std::string(info.param.legend); });

// Without a project path there is no file to name after the text.
TEST_F(DolvimarSheetTest, ANewRecipeWithoutAProjectNamesNoFile) {
  Open();
  sheet->PageStart()->SetProjectPath("");
  ChooseFile(Recipe());
  {
    // The recipe copy lands in the current folder: not the one the tests run in.
    const platform::CurrentFolderGuard scratch(Root());
    // Stops the test if the folder was not entered, since the copy would otherwise land where the
    // tests run. The guard's scope ends right after the click.
    ASSERT_TRUE(scratch.Entered());
    Click(Start::kNewRecipe);
  }
  // back() on an empty list is undefined, so this has to end the test. Messages before the last
  // one are not pinned.
  ASSERT_FALSE(questions.Texts().empty());
  EXPECT_EQ(questions.Texts().back(), "Failed to open Projectfile!");
}

struct RecipeCase {
  const char* legend;
  bool loaded;
  // Twentieths of a millisecond: 40 is 2 ms, and 100 is 5 ms.
  int measuredTwentieths;
  int measuredIntDiv;
  const char* said;  // "" for nothing
};

class NewRecipe : public DolvimarSheetTest, public ::testing::WithParamInterface<RecipeCase> {};

// The recipe says 40/20 = 2 ms and IntDiv 1.
TEST_P(NewRecipe, ComparesTheRecipeWithTheStoredMeasurement) {
  const RecipeCase& c = GetParam();
  Open();
  // This project file first names /r/Standard.rcp, so finding Recipe() in it after the click
  // proves that it was rewritten.
  sheet->PageStart()->SetProjectPath(Project("Motor1"));
  // The stored measurement is scripted before the click, because the comparison takes place during
  // it.
  design->loaded = c.loaded;
  design->measuredSampleTimeTwentieths = c.measuredTwentieths;
  design->measuredIntDiv = c.measuredIntDiv;
  ChooseFile(Recipe());
  Click(Start::kNewRecipe);
  EXPECT_EQ(ReadFile(Root() + "/Tune/Motor1/Motor1.pro"), Recipe() + "\r\n");
  EXPECT_EQ(Pointer(), Root() + "/Tune/Motor1");
  // Tests the first character, so an empty text means that no message may appear.
  if (*c.said) {
    ASSERT_EQ(questions.Texts().size(), 1U);
    EXPECT_EQ(questions.Texts()[0], c.said);
  } else {
    EXPECT_TRUE(questions.Texts().empty());
  }
}

// The texts are compared whole, spacing included: the sample time warning reads "file(5 ms)" alone
// and "file (5 ms)" when the IntDiv warning follows it.
INSTANTIATE_TEST_SUITE_P(
    CKDV20DolvimarPageStart, NewRecipe,
    ::testing::Values(
        RecipeCase{"NoMeasurement", false, 0, 1, "No systems has yet been identified"},
        RecipeCase{"Matching", true, 40, 1, ""},
        RecipeCase{"SampleTime", true, 100, 1,
                   "Warning: Longest sampletime in Varnelo (2 ms) doesn't match Longest sampletime in measurement "
                   "file(5 ms)"},
        RecipeCase{"IntDiv", true, 40, 4, "Warning: IntDiv in Varnelo (1) doesn't match IntDiv in measurement file (4)"},
        RecipeCase{"Both", true, 100, 4,
                   "Warning: Longest sampletime in Varnelo (2 ms) doesn't match Longest sampletime in measurement "
                   "file (5 ms)\r\nWarning: IntDiv in Varnelo (1) doesn't match IntDiv in measurement file (4)"}),
    [](const auto& info) { return std::string(info.param.legend); });

// Settings

TEST_F(DolvimarSheetTest, AFirstStartShowsTheDefaults) {
  Open();
  EXPECT_EQ(sheet->SystemOrder(), 3);
  EXPECT_EQ(sheet->UserAccess(), 0);
  EXPECT_EQ(sheet->MaxVelocity(), 4500);
  CKDV20DolvimarPage3& page3 = *sheet->Page3();
  EXPECT_TRUE(page3.GetUseCurrentFilter());
  EXPECT_EQ(page3.GetTorque1(), 100);
  EXPECT_FALSE(page3.GetTorque1Check());
  EXPECT_EQ(page3.GetTorque2(), 50);
  EXPECT_FALSE(page3.GetTorque2Check());
  EXPECT_EQ(sheet->GetLongestSampleTime(), 1.0F);
  CKDV20DolvimarPage4& page4 = *sheet->Page4();
  EXPECT_TRUE(page4.GetUsePrefilter());
  EXPECT_EQ(page4.GetPrefilterValue(), 75);
  // Index 9 is the last of the ten factors.
  EXPECT_EQ(page4.GetSampleFactorIndex(), 9);
  EXPECT_TRUE(page4.GetEnableRecipe());
  EXPECT_EQ(page4.GetFactorMask(), 0);
  EXPECT_EQ(sheet->GetProjectFile(), "");
}

// A setting the wizard could not have left shows its default.
TEST_F(DolvimarSheetTest, ASettingTheWizardCouldNotHaveLeftShowsItsDefault) {
  PutSetting("VMAX", "99999999999999");  // past the int range: not cut to 32 bits
  // Text that is no number falls back to the default level, 0.
  PutSetting("USERACCESS", "two");
  PutSetting("USECURRENTFILTER", 0);     // a tick the user can clear stays clear
  // A tick is stored as 0 or 1. Taking any nonzero number as set would show it ticked, so an
  // unticked box proves the default was used.
  PutSetting("TORQUECHECK", 5);
  PutSetting("SAMPLEFACTOR", 12);        // there are ten factors
  // Cut to 16 bits, 70000 would become 4464, so a mask of 0 shows the default and not a shortened
  // value.
  PutSetting("REDGREENREGISTER", 70000);
  PutSetting("PREFILTERVAL", -3);        // a number its field holds stays
  Open();
  EXPECT_EQ(sheet->MaxVelocity(), 4500);
  EXPECT_EQ(sheet->UserAccess(), 0);
  EXPECT_FALSE(sheet->Page3()->GetUseCurrentFilter());
  EXPECT_FALSE(sheet->Page3()->GetTorque1Check());
  EXPECT_EQ(sheet->Page4()->GetSampleFactorIndex(), 9);
  EXPECT_EQ(sheet->Page4()->GetFactorMask(), 0);
  EXPECT_EQ(sheet->Page4()->GetPrefilterValue(), -3);
}

TEST_F(DolvimarSheetTest, TheSecondSystemOrderWinsAndBothAreWrittenEqual) {
  PutSetting("SYSORDER", 5);
  PutSetting("SYSORDERRADIO", 2);
  PutSetting("SEND2PPAR", 7);
  PutSetting("LONGESTSAMPLETIME", 15);
  PutSetting("TORQUEVAL", 300);
  Open();
  EXPECT_EQ(sheet->SystemOrder(), 2);
  // Only the low byte of the stored torque is kept: 300 - 256 = 44.
  EXPECT_EQ(sheet->Page3()->GetTorque1(), 300 & 0xFF);
  // Cancel writes the settings too, which is what lets the values be read back below.
  Click(Sheet::kCancelButton);
  EXPECT_EQ(Setting("SYSORDER"), 2);
  EXPECT_EQ(Setting("SYSORDERRADIO"), 2);
  // The 7 comes back as it was put in, not turned into 1. SEND2VPAR was never put in, so its 1 is
  // the default being written.
  EXPECT_EQ(Setting("SEND2PPAR"), 7);
  EXPECT_EQ(Setting("SEND2VPAR"), 1);
  EXPECT_EQ(Setting("LONGESTSAMPLETIME"), 15);
}

enum class Closing { kCancel, kFinish, kCloseBox, kEscape };

class Closes : public DolvimarSheetTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(Closes, SavesEverySettingAndEndsTheOperationWithoutSending) {
  Open();
  // GoTo replaces the project path with its own, so it has to run before the path that the test
  // expects to find saved.
  if (GetParam() == Closing::kFinish) GoTo(4);
  sheet->PageStart()->SetProjectPath(Project("Motor1"));
  sheet->SetUserAccess(2);
  sheet->Page4()->SetFactorMask(0x3F0);
  switch (GetParam()) {
    case Closing::kCancel: Click(Sheet::kCancelButton); break;
    case Closing::kFinish:
      sheet->EnableWizard(true);
      Click(Sheet::kFinishButton);
      break;
    case Closing::kCloseBox: sheet->close(); break;
    case Closing::kEscape: QTest::keyClick(sheet, Qt::Key_Escape); break;
  }
  // The recording operation answers Abort by calling DestroyWindow on the sheet. That call may not
  // lead to a second Abort.
  EXPECT_EQ(operation.aborts, 1);
  EXPECT_TRUE(operation.sends.empty());
  EXPECT_FALSE(sheet->isVisible());
  std::unique_ptr<QSettings> store = CRegistry::Store();
  EXPECT_EQ(store->value("RCPSHEET/RECIPEPROJECTPATH").toString().toStdString(), Root() + "/Tune/Motor1/Motor1.pro");
  EXPECT_EQ(store->value("RCPSHEET/RECIPEPATH").toString(), "/r/Standard.rcp");
  EXPECT_EQ(Setting("USERACCESS"), 2);
  EXPECT_EQ(Setting("REDGREENREGISTER"), 0x3F0);
  // These were not touched by the test, so they show that defaults are written out along with the
  // changed values.
  EXPECT_EQ(Setting("VMAX"), 4500);
  EXPECT_EQ(Setting("PREFILTERVAL"), 75);
  EXPECT_EQ(Setting("ENABLERECIPE"), 1);
  // The window goes once the event loop runs.
  QPointer<CKDV20DolvimarSheet> watched = sheet;
  // Delivers the pending deletion directly, with no event loop running. The QPointer turns null
  // when the sheet is destroyed, and the fixture's own delete then has nothing left to do.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

INSTANTIATE_TEST_SUITE_P(CKDV20DolvimarSheet, Closes,
                         ::testing::Values(Closing::kCancel, Closing::kFinish, Closing::kCloseBox, Closing::kEscape));

TEST_F(DolvimarSheetTest, TheResetButtonOnlySaysItIsDeactivated) {
  Open();
  sheet->ShowResetButton(true);
  Click(Sheet::kReset);
  EXPECT_TRUE(questions.Saw("Reset Deactivated..."));
  // The operation is neither stopped, sent parameters nor asked to identify.
  EXPECT_EQ(operation.aborts, 0);
  EXPECT_TRUE(operation.sends.empty());
  EXPECT_TRUE(operation.identifications.empty());
}

TEST_F(DolvimarSheetTest, TheOperationSwitchesTheWizardOffAndOnByStep) {
  Open();
  GoTo(1);
  sheet->EnableWizard(false);
  // The sheet as a whole is disabled, and Next and Back with it.
  EXPECT_FALSE(sheet->isEnabled());
  EXPECT_FALSE(Button(Sheet::kNextButton)->isEnabled());
  EXPECT_FALSE(Button(Sheet::kBackButton)->isEnabled());
  sheet->EnableWizard(true);
  EXPECT_TRUE(sheet->isEnabled());
  EXPECT_TRUE(Offered(Sheet::kBackButton));
  EXPECT_TRUE(Offered(Sheet::kNextButton));
  Click(Sheet::kNextButton);
  // GoTo had set this to true. It is cleared after the third page is reached, and the next
  // EnableWizard has to ask the design again.
  design->matches = false;
  sheet->EnableWizard(true);
  EXPECT_TRUE(Offered(Sheet::kBackButton));
  EXPECT_FALSE(Offered(Sheet::kNextButton)) << "step 3 without a matching identification";
}

TEST_F(DolvimarSheetTest, AnEndedOperationIsCalledNoMore) {
  Open();
  sheet->DestroyWindow();
  EXPECT_FALSE(sheet->isVisible());
  // The sheet object still exists here because its deletion has not been delivered, so it can be
  // called; it just passes nothing on.
  sheet->SendParameters(true, true, false);
  sheet->OnStepChanged(2);
  EXPECT_TRUE(operation.sends.empty());
  // The single 1 dates from Open, so the change to step 2 was not reported.
  EXPECT_EQ(operation.steps, std::vector<int>{1});
}

}  // namespace
