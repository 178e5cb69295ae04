/*
 * Drives the two-page wizard for a new project through its real widgets, with files and folders
 * under a scratch root. A test builds a sheet, hands Init the current project's folder, file name
 * and recipe, then types, pastes, clicks or presses page keys. Page 0 holds the name and the
 * location, page 1 the recipe, and the buttons on offer depend on both. Results are read from the
 * fields, from GetResult, or from the call that runs the sheet modally.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/tuning/windows/RecipeFolders.h"
#include "tests/app/WhenItOpens.h"
#include "tuning/windows/CDolvimarDialogs.h"
#include "tuning/windows/CKDV20NewRCPProjectPage0.h"
#include "tuning/windows/CKDV20NewRCPProjectPage1.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"

namespace {

// Widgets go by the object name "id" plus their number, so 12324 finds "id12324". findChild gives
// null when no such object exists, so pass only ids the sheet has.
QPushButton* Button(QWidget& sheet, int id) {
  return sheet.findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
}
QLineEdit* Edit(QWidget& sheet, const char* name) { return sheet.findChild<QLineEdit*>(name); }

class NewRCPProjectSheetTest : public apptest::RecipeFolders {
protected:
  // Puts a recipe into the library before the test body runs, so that tests can choose
  // Standard.rcp or pass it to Init.
  NewRCPProjectSheetTest() { Write(Library() + "Standard.rcp", "compiled"); }

  // Which of Back, Next and Finish show, and which of those are enabled.
  static std::string Offered(CKDV20NewRCPProjectSheet& sheet) {
    std::string offered;
    for (auto [id, name] : {std::pair{12323, "Back"}, {12324, "Next"}, {12325, "Finish"}}) {
      QPushButton* button = Button(sheet, id);
      // isVisibleTo asks whether the button would show along with the sheet, so a hidden button is
      // left out even before the sheet is on screen. With Back disabled, Next enabled and Finish
      // hidden the result is "Back(off) Next".
      if (!button->isVisibleTo(&sheet)) continue;
      offered += std::string(offered.empty() ? "" : " ") + name + (button->isEnabled() ? "" : "(off)");
    }
    return offered;
  }
  // The location field holds the whole path with the project's name at its end, not just the
  // folder above it.
  static std::string Location(CKDV20NewRCPProjectSheet& sheet) {
    return Edit(sheet, "id1237")->text().toStdString();
  }
};

struct InitCase {
  // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
  // digits or underscores.
  const char* legend;
  std::string folder;  // under the scratch root; "-" for none
  const char* fileName;
  const char* name;
  std::string location;  // under the scratch root
};

class Offers : public NewRCPProjectSheetTest, public ::testing::WithParamInterface<InitCase> {};

// The offered location is the parent of the current project's folder plus the name without its
// extension: "/Tune/Motor1/" and "Motor1.pro" give "/Tune/" and "Motor1". Where that parent does
// not exist, the program's KDV20 folder takes its place.
TEST_P(Offers, TheNameAndTheFolderAboveTheCurrentProject) {
  const InitCase& c = GetParam();
  // Makes "/Tune" exist as a parent, while "/Gone" is never created and so brings out the
  // fallback.
  std::filesystem::create_directories(Root() + "/Tune/x");
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(c.folder == "-" ? std::string() : Root() + c.folder, c.fileName, "");
  sheet.show();
  EXPECT_EQ(Edit(sheet, "id1240")->text().toStdString(), c.name);
  EXPECT_EQ(Location(sheet), Root() + c.location + c.name);
  // An empty name leaves Next disabled, since page 0 is complete only with a name.
  EXPECT_EQ(Offered(sheet), *c.name ? "Back(off) Next" : "Back(off) Next(off)");
}

INSTANTIATE_TEST_SUITE_P(
    CKDV20NewRCPProjectPage0, Offers,
    ::testing::Values(InitCase{"NoCurrentProject", "-", "", "", "/prog/KDV20/"},
                      InitCase{"CurrentProject", "/Tune/Motor1/", "Motor1.pro", "Motor1", "/Tune/"},
                      InitCase{"FolderWithoutTrailingSlash", "/Tune/Motor1", "Motor1.pro", "Motor1", "/Tune/"},
                      InitCase{"ExtensionInCapitals", "/Tune/x/", "x.PRO", "x", "/Tune/"},
                      InitCase{"VanishedLocation", "/Gone/Motor1/", "Motor1.pro", "Motor1", "/prog/KDV20/"}),
    [](const auto& info) { return std::string(info.param.legend); });

// "Motor1" alone has no parent part to offer, so the location falls back to the program's folder
// while the name is still taken from the file.
TEST_F(NewRCPProjectSheetTest, AFolderWithoutASlashOffersTheProgramFolder) {
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init("Motor1", "Motor1.pro", "");
  EXPECT_EQ(Location(sheet), Program() + "/KDV20/Motor1");
}

struct NameCase {
  const char* legend;
  const char* typed;
  const char* shown;
  // Expected cursor position after the last key. A dropped separator must not move it: "a", "\",
  // "b" leaves "ab" with the caret at 2.
  int caret;
};

class Name : public NewRCPProjectSheetTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Name, LosesItsSeparatorsAndTheLocationFollows) {
  const NameCase& c = GetParam();
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", "");
  sheet.show();
  QLineEdit* name = Edit(sheet, "id1240");
  // Init has already filled in "Motor1", which would otherwise stand before the typed text.
  name->clear();
  QTest::keyClicks(name, c.typed);
  EXPECT_EQ(name->text().toStdString(), c.shown);
  EXPECT_EQ(name->cursorPosition(), c.caret);
  // With nothing but separators typed, the name is empty and the location ends in "/Tune/".
  EXPECT_EQ(Location(sheet), Root() + "/Tune/" + c.shown);
  EXPECT_EQ(Offered(sheet), *c.shown ? "Back(off) Next" : "Back(off) Next(off)");
}

INSTANTIATE_TEST_SUITE_P(CKDV20NewRCPProjectPage0, Name,
                         ::testing::Values(NameCase{"Backslash", "a\\b", "ab", 2}, NameCase{"Slash", "a/b", "ab", 2},
                                           NameCase{"OnlySeparators", "\\/", "", 0},
                                           NameCase{"Plain", "Motor2", "Motor2", 6}),
                         [](const auto& info) { return std::string(info.param.legend); });

// A name is a file name: of a paste only its first line, but every letter, as
// the file system keeps any.
TEST_F(NewRCPProjectSheetTest, APastedNameKeepsItsFirstLineAndEveryLetter) {
  struct Case {
    const char* legend;
    QString pasted;
    QString shown;
  };
  const Case cases[] = {
      {"several lines", "Motor2\r\nsecond\r\n", "Motor2"},
      {"lone line feeds", "Motor2\nsecond", "Motor2"},
      {"letters past Latin-1", QString::fromUtf8("M\u00e4\u20ac\u4e2d"), QString::fromUtf8("M\u00e4\u20ac\u4e2d")},
  };
  // One sheet serves all the cases, so each case clears the name before it pastes.
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", "");
  sheet.show();
  QLineEdit* name = Edit(sheet, "id1240");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    name->clear();
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    // Released without a modifier, so that Ctrl does not stay behind as the application's keyboard
    // state for later input.
    QTest::keyRelease(name, Qt::Key_V);
    EXPECT_EQ(name->text(), c.shown);
    EXPECT_EQ(Edit(sheet, "id1237")->text(), QString::fromStdString(Root() + "/Tune/") + c.shown);
  }
  // The clipboard belongs to the whole application, so the last paste is removed before other
  // tests run.
  QApplication::clipboard()->clear();
}

TEST_F(NewRCPProjectSheetTest, TheProjectFileLiesInAFolderOfItsNameAtTheLocation) {
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", Library() + "Standard.rcp");
  sheet.show();
  // The blanks around the name must not reach the path: "  Motor2 " gives the folder "Motor2" and
  // the file "Motor2.pro" in it.
  Edit(sheet, "id1240")->setText("  Motor2 ");
  std::string project, recipe;
  sheet.GetResult(project, recipe);
  EXPECT_EQ(project, Root() + "/Tune/Motor2/Motor2.pro");
  // The recipe given to Init comes back although page 1 was never opened.
  EXPECT_EQ(recipe, Library() + "Standard.rcp");
}

TEST_F(NewRCPProjectSheetTest, TheLocationBrowserStartsAtTheLocationAndSetsIt) {
  std::filesystem::create_directories(Root() + "/Other");
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", "");
  sheet.show();
  QString startedIn;
  const std::string current = platform::CurrentDirectory();
  // Set up before the click, because the dialog opens and closes within it. The handler writes to
  // startedIn, which must therefore outlive the click.
  apptest::WhenModalOpens<QFileDialog>([this, &startedIn](QFileDialog& dialog) {
    startedIn = dialog.directory().absolutePath();
    dialog.setDirectory(QString::fromStdString(Root() + "/Other"));
    // QFileDialog declares accept as protected, so the slot is called by name through the
    // meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QTest::mouseClick(Button(sheet, 1236), Qt::LeftButton);
  // Browsing begins in the folder that will hold the project, without the project's name. After
  // the choice the name is appended again, giving "/Other/Motor1".
  EXPECT_EQ(startedIn.toStdString(), Root() + "/Tune");
  EXPECT_EQ(Location(sheet), Root() + "/Other/Motor1");
  // Browsing must leave the process's current directory alone, as relative paths elsewhere depend
  // on it.
  EXPECT_EQ(platform::CurrentDirectory(), current);
  std::string project, recipe;
  sheet.GetResult(project, recipe);
  EXPECT_EQ(project, Root() + "/Other/Motor1/Motor1.pro");
}

TEST_F(NewRCPProjectSheetTest, FinishIsOfferedOnlyWithARecipe) {
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", "");
  sheet.show();
  QTest::mouseClick(Button(sheet, 12324), Qt::LeftButton);
  ASSERT_EQ(sheet.CurrentPage(), 1);
  // On page 1 Finish stands where Next was. Until a recipe is chosen even Back is disabled, so the
  // page can be left neither way by its buttons.
  EXPECT_EQ(Offered(sheet), "Back(off) Finish(off)");

  // The file is settled before the click on id1216 asks for it. The field then shows the bare file
  // name, not its path.
  ChooseFile(Library() + "Standard.rcp");
  QTest::mouseClick(Button(sheet, 1216), Qt::LeftButton);
  EXPECT_EQ(Edit(sheet, "id1371")->text(), "Standard.rcp");
  EXPECT_EQ(Offered(sheet), "Back Finish");

  QTest::mouseClick(Button(sheet, 12323), Qt::LeftButton);
  EXPECT_EQ(sheet.CurrentPage(), 0);
  EXPECT_EQ(Offered(sheet), "Back(off) Next");
}

// The page keys of a sheet turn this wizard only where its buttons are offered.
TEST_F(NewRCPProjectSheetTest, ThePageKeysGoOnAndBackAsNextAndBackWould) {
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  sheet.Init(Project(), "Motor1.pro", "");
  sheet.show();
  // Qt matches window-wide shortcuts only in the active window, so the sheet is activated before
  // keys are sent.
  QApplication::setActiveWindow(&sheet);
  QLineEdit* name = Edit(sheet, "id1240");
  name->clear();
  // Ctrl+Tab stands for Next and is refused while Next is disabled; the same key works once a name
  // is typed.
  QTest::keyClick(name, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet.CurrentPage(), 0) << "no name, no Next";
  QTest::keyClicks(name, "Motor1");
  QTest::keyClick(name, Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(sheet.CurrentPage(), 1);
  QWidget* recipe = Edit(sheet, "id1371");
  QTest::keyClick(recipe, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(sheet.CurrentPage(), 1) << "Back is not offered without a recipe";
  ChooseFile(Library() + "Standard.rcp");
  QTest::mouseClick(Button(sheet, 1216), Qt::LeftButton);
  QApplication::setActiveWindow(&sheet);  // the file dialog had it
  // Ctrl+Shift+Tab goes back, as Ctrl+PageUp would, now that the recipe has enabled Back.
  QTest::keyClick(recipe, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(sheet.CurrentPage(), 0);
}

TEST_F(NewRCPProjectSheetTest, TheRecipeOfTheCurrentProjectIsOfferedAtOnce) {
  // The last argument is the page to start on: 1 opens the recipe page without a click on Next.
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 1);
  sheet.Init(Project(), "Motor1.pro", Library() + "Standard.rcp");
  sheet.show();
  EXPECT_EQ(Edit(sheet, "id1371")->text(), "Standard.rcp");
  EXPECT_EQ(Offered(sheet), "Back Finish");
}

TEST_F(NewRCPProjectSheetTest, TheWizardGetsTheNewProjectOnFinishAndNothingOnCancel) {
  CDolvimarDialogs dialogs;
  std::string project = "unset", recipe = "unset";
  // Runs while RunNewProject is waiting on the modal sheet, so it has to be registered first. It
  // walks the whole path: name, Next, recipe, Finish.
  apptest::WhenModalOpens<CKDV20NewRCPProjectSheet>([this](CKDV20NewRCPProjectSheet& sheet) {
    EXPECT_EQ(sheet.windowTitle(), "Hej");
    Edit(sheet, "id1240")->setText("Motor2");
    QTest::mouseClick(Button(sheet, 12324), Qt::LeftButton);
    ChooseFile(Library() + "Standard.rcp");
    QTest::mouseClick(Button(sheet, 1216), Qt::LeftButton);
    QTest::mouseClick(Button(sheet, 12325), Qt::LeftButton);
  });
  EXPECT_TRUE(dialogs.RunNewProject(Project(), "Motor1.pro", "", project, recipe));
  EXPECT_EQ(project, Root() + "/Tune/Motor2/Motor2.pro");
  EXPECT_EQ(recipe, Library() + "Standard.rcp");

  // Both strings are reset so that any write by a cancelled run would show. This run also starts
  // with a recipe, which must not be handed back either.
  project = recipe = "unset";
  apptest::WhenModalOpens<CKDV20NewRCPProjectSheet>(
      [](CKDV20NewRCPProjectSheet& sheet) { QTest::mouseClick(Button(sheet, 2), Qt::LeftButton); });
  EXPECT_FALSE(dialogs.RunNewProject(Project(), "Motor1.pro", Library() + "Standard.rcp", project, recipe));
  EXPECT_EQ(project, "unset");
  EXPECT_EQ(recipe, "unset");
}

// The pages exist and are styled from construction on, so neither Init nor show is needed.
TEST_F(NewRCPProjectSheetTest, EveryPageHasItsGreenHeading) {
  CKDV20NewRCPProjectSheet sheet("Hej", nullptr, 0);
  for (QWidget* page : {static_cast<QWidget*>(sheet.Page0()), static_cast<QWidget*>(sheet.Page1())}) {
    auto* heading = page->findChild<QLabel*>("id1319");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0, 120, 0));
    // pointSize is -1 for a font sized in pixels, so the heading's size must be set in points.
    EXPECT_EQ(heading->font().pointSize(), 15);
  }
}

}  // namespace
