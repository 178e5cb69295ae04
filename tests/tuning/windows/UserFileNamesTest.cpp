// Files the user names, and the files QV derives from them, under a UTF-8
// locale: each is written under the name as typed, found again by QV's own
// dialogs, the recent list and the remembered folders, and a second save
// replaces the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextCursor>

#include "app/CFrameSettings.h"
#include "app/CMainFrame.h"
#include "app/CMessageBoxQuestions.h"
#include "app/CMyFileOpen95Dlg.h"
#include "app/FileNames.h"
#include "app/CRecentFileList.h"
#include "app/CRegistry.h"
#include "app/CSettingsStore.h"
#include "document/CQvdFile.h"
#include "document/windows/CDocumentManager.h"
#include "document/windows/CQVChildFrame.h"
#include "document/windows/CQVDoc.h"
#include "document/windows/CQVView.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/ComPorts.h"
#include "platform/ISettings.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/tuning/windows/DolvimarWizardKit.h"
#include "tuning/CProfileFile.h"
#include "tuning/windows/CKDV20DolvimarPageStart.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/CEditRecipeDlg.h"
#include "tuning/windows/CKDV20NewRCPProjectPage0.h"
#include "tuning/windows/CKDV20NewRCPProjectPage1.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"

namespace {

namespace fs = std::filesystem;
using platform::Answer;

enum Command { kFileOpen = 57601, kFileClose = 57602, kSaveAs = 57604, kSend = 1003, kProfile = 16392 };
constexpr char kFirstRecentFile[] = "id57616";

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened reads as
// empty, so a missing file shows up as a failed comparison or as round 0.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller goes on. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The file dialog of type Dialog that opens next takes path, and a question
// whether to replace it gets Yes.
template <typename Dialog = QFileDialog>
void ChooseFile(const QString& path) {
  // Call this before the click that opens the dialog: a modal dialog holds up that click until it
  // is answered, so the answer has to be waiting already.
  apptest::WhenModalOpens<Dialog>([path](Dialog& dialog) {
    // These are the conditions under which Qt asks before it replaces a file. The answer to the
    // question is set up only then, and before accept, which raises it.
    const bool asks = dialog.acceptMode() == QFileDialog::AcceptSave &&
                      !dialog.testOption(QFileDialog::DontConfirmOverwrite) && QFileInfo::exists(path);
    if (asks) {
      apptest::WhenModalOpens<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    }
    dialog.selectFile(path);
    QMetaObject::invokeMethod(&dialog, "accept");
  });
}

// The last "MA <n>" of a program: the save it came from.
int RoundOf(const std::string& program) {
  // The search runs from the end, so "MA 1\r\nMA 2\n" finds the second line, and atoi reads "2"
  // and stops at the line break. Text without such a line gives 0, which is no round, as rounds
  // start at 1.
  const std::size_t at = program.rfind("MA ");
  return at == std::string::npos ? 0 : std::atoi(program.c_str() + at + 3);
}

// Declared ahead because Place takes a UserFiles in its functions, while UserFiles takes Place as
// part of its parameter.
class UserFiles;

// One place that writes and reads a user's file through the windows.
struct Place {
  const char* legend;
  const char* extension;
  // Writes the file at path, with content of that round; the second round
  // goes over the first.
  std::function<void(UserFiles&, const QString& path, int round)> save;
  // Reads it back through the windows: the round it holds, 0 for none.
  std::function<int(UserFiles&, const QString& path, int round)> reopen;
  // The folder the frame remembers for it, or none.
  const std::string& (CFrameSettings::*remembered)() const;
};

struct Name {
  const char* legend;
  const char* utf8;
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.legend; }
void PrintTo(const Name& name, std::ostream* out) { *out << name.legend; }

// Drives the windows of a frame with no simulated controller attached, one test for each pair of
// place and name. The members are public because the functions in kPlaces, which are no part of
// the class, work through them.
class UserFiles : public ::testing::TestWithParam<std::tuple<Place, Name>> {
public:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "a UTF-8 locale";
    // One letter of two bytes and one of three must come through Qt's file name encoding
    // unchanged; otherwise the comparisons of names below would mean nothing.
    ASSERT_EQ(QFile::encodeName(QString::fromUtf8("\xC3\xA4\xE2\x82\xAC")).toStdString(), "\xC3\xA4\xE2\x82\xAC")
        << "file names are written as UTF-8";
    h.MakeFrame();
    h.frame->Settings().SetAppFolder(h.settings.AppFolder());
    documents = std::make_unique<CDocumentManager>(h.frame.get());
    h.frame->SetDocumentManager(documents.get());
    h.frame->SetParameterSheetFactory(&sheets);
    h.frame->SetProfileWindowMaker(&profiles);
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    // Counted once the scan is over, so that it holds what a resting frame keeps alive; Idle
    // measures against it.
    baseline = h.frame->Machines()->LiveCount();
    // Save As takes the path from savePath instead of opening a dialog. The asker reads the member
    // at the time of the call, so savePath must be set before the command.
    CQVDoc::SetSavePathAsker([this](QWidget*, const QString&) { return savePath; });
  }
  // GoogleTest calls this even when an ASSERT in SetUp failed, so the frame may not exist yet. The
  // wizard goes first, as it was built on the fixture's operation and dialogs.
  void TearDown() override {
    delete wizard.data();
    CQVDoc::SetSavePathAsker(nullptr);
    platform::SetQuestions(&h.questions);
    if (!h.frame) return;
    // Edits after the last save are not the test's question.
    for (CQVChildFrame* window : documents->Windows()) window->Document()->SetModifiedFlag(false);
    // The frame is parted from each object it was given before it is destroyed, and the document
    // manager is released after it.
    h.frame->SetProfileWindowMaker(nullptr);
    h.frame->SetParameterSheetFactory(nullptr);
    h.frame->SetDocumentManager(nullptr);
    h.frame.reset();
    documents.reset();
  }

  void Command(int id) { h.frame->Command(id)->trigger(); }
  CQVChildFrame* Window() const { return documents->Active(); }
  // Each open document window may keep one machine alive beyond the baseline. With a baseline of 2
  // and one window, the wait ends at 3 or fewer.
  bool Idle() { return h.RunUntil([&] { return h.frame->Machines()->LiveCount() <= baseline + documents->Windows().size(); }, 30000); }
  // The program document's Keep Setup, whenever its question comes.
  static void KeepSetup() { apptest::ClickWhenShown("id1141"); }

  void NewProgram(int round, const QString& path) {
    documents->NewDocument();
    Window()->View()->SetEditorText("MA " + std::to_string(round) + "\r\n");
    savePath = path;
    // The click is prepared before the command, since the question comes up while the command is
    // still running.
    KeepSetup();
    Command(kSaveAs);
  }
  void AddLine(int round) {
    CQVView* view = Window()->View();
    // The new line has to be the last one, because RoundOf takes the round from the last "MA" in
    // the text.
    view->moveCursor(QTextCursor::End);
    view->insertPlainText(QString("MA %1\n").arg(round));
  }

  CKDV20Dlg* Sheet() const { return h.frame->findChild<CKDV20Dlg*>(); }
  CKDV20Dlg* OpenSheet() {
    // The command toggles, so with a sheet already open it would close it. The result is null if
    // no sheet appears in time.
    if (!Sheet()) h.frame->ToggleParameterSheet(0, 0);
    h.RunUntil([&] { return Sheet() && Sheet()->isVisible(); }, 8000);
    return Sheet();
  }
  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  static CScanDlg* Profile() {
    // The profile window is looked up among the application's top-level windows, not among the
    // frame's children.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* scan = qobject_cast<CScanDlg*>(w)) return scan;
    return nullptr;
  }
  CScanDlg* OpenProfile() {
    if (!Profile()) Command(kProfile);
    h.RunUntil([&] { return Profile() && Profile()->isVisible(); }, 5000);
    return Profile();
  }
  static QPushButton* ProfileButton(int id) { return Profile()->findChild<QPushButton*>(QStringLiteral("id%1").arg(id)); }

  CKDV20DolvimarSheet* OpenWizard() {
    // A wizard left from an earlier round is deleted outright and pending deletions are carried
    // out, so the new one starts from the stored settings and not from anything the old one held.
    delete wizard.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wizard = new CKDV20DolvimarSheet(
        operation, [](IRecipeDesignPages&) { return std::make_unique<dolvimartest::ScriptedDesign>(); }, dialogs,
        nullptr);
    // The recording operation points at the wizard now open, so this must be set again for each
    // new one.
    operation.sheet = wizard.data();
    wizard->LoadSettings();
    wizard->Show();
    return wizard.data();
  }
  template <typename W>
  W* WizardControl(int id) const {
    return wizard->findChild<W*>(QStringLiteral("id%1").arg(id));
  }
  // The app folder is joined on without a separator, so its path has to end in one for RCPLIB to
  // lie inside it.
  std::string Recipe(int round) const { return h.settings.AppFolder() + "RCPLIB/Recipe" + std::to_string(round) + ".rcp"; }

  apptest::FrameHarness h;
  std::unique_ptr<CDocumentManager> documents;
  CSetupSheetFactory sheets;
  CProfileWindowMaker profiles;
  dolvimartest::RecordingOperation operation;
  dolvimartest::ScriptedDialogs dialogs;
  // Becomes null when the wizard is deleted elsewhere, and deleting a null pointer does nothing,
  // so OpenWizard and TearDown need no check.
  QPointer<CKDV20DolvimarSheet> wizard;
  QString savePath;
  std::size_t baseline = 0;
};

// Each save returns nothing and so may use ASSERT; each reopen returns a round, and gives 0 where
// it cannot go on, which the test then reports. The second save builds on the state that the first
// reopen leaves behind.
const Place kPlaces[] = {
    {"ProgramDocument", ".qvd",
     [](UserFiles& t, const QString& path, int round) {
       if (round == 1) {
         t.NewProgram(round, path);
         return;
       }
       // Reopened, a line added, and saved as the window closes, after the question that names it.
       t.AddLine(round);
       // Real message boxes take the place of the harness's recorded questions, so that the text
       // on screen can be read. The harness's own are put back before boxes goes out of scope.
       CMessageBoxQuestions boxes(t.h.frame.get());
       platform::SetQuestions(&boxes);
       QString asked;
       apptest::WhenModalOpens<QMessageBox>([&asked](QMessageBox& box) {
         asked = box.text();
         box.button(QMessageBox::Yes)->click();
       });
       t.KeepSetup();
       t.Command(kFileClose);
       platform::SetQuestions(&t.h.questions);
       EXPECT_EQ(asked, "Save changes to " + QFileInfo(path).fileName() + "?");
       EXPECT_EQ(t.Window(), nullptr) << "closed once saved";
     },
     [](UserFiles& t, const QString& path, int round) {
       // A window still open after the save is closed first, so that the text read below comes
       // from the file and not from the editor.
       if (t.Window()) t.Command(kFileClose);
       const QString absolute = QFileInfo(path).absoluteFilePath();
       // The two rounds take different ways back to the file: the first uses the Open dialog, the
       // second the recent list.
       if (round == 1) {
         // QV's own Open dialog, in the folder of the last save.
         apptest::WhenModalOpens<QFileDialog>([path](QFileDialog& dialog) {
           EXPECT_EQ(dialog.directory().absolutePath(), QFileInfo(path).absolutePath());
           dialog.selectFile(path);
           QMetaObject::invokeMethod(&dialog, "accept");
         });
         t.Command(kFileOpen);
       } else {
         EXPECT_EQ(t.h.frame->RecentFiles().Files().value(0), absolute);
         QAction* recent = t.h.frame->findChild<QAction*>(kFirstRecentFile);
         // Without the entry nothing can be triggered, and 0 fails the comparison of rounds in the
         // test.
         if (!recent) return 0;
         // A long path is shortened in the menu; the status tip holds it whole.
         EXPECT_TRUE(recent->text().endsWith("/" + QFileInfo(path).fileName())) << recent->text().toStdString();
         EXPECT_EQ(recent->statusTip(), absolute);
         recent->trigger();
       }
       EXPECT_EQ(t.h.frame->RecentFiles().Files().value(0), absolute) << "the recent list keeps it";
       if (!t.Window()) return 0;
       EXPECT_EQ(t.Window()->windowTitle(), QFileInfo(path).fileName());
       return RoundOf(t.Window()->View()->EditorText());
     },
     &CFrameSettings::GetDocumentPath},

    // Send writes the program as it stands beside its document.
    {"DocumentBackup", ".bak",
     [](UserFiles& t, const QString& path, int round) {
       // The path names the backup. Its last four characters, ".bak", give way to ".qvd" for the
       // document: "a.bak" belongs to "a.qvd".
       const QString document = path.left(path.size() - 4) + ".qvd";
       if (round == 1) {
         t.NewProgram(round, document);
       } else {
         t.AddLine(round);
       }
       t.Command(kSend);
       // Sending goes on after the command returns, so the backup is read once the machines of the
       // send have ended.
       t.Idle();
     },
     [](UserFiles&, const QString& path, int) {
       CQvdFile::Content content;
       // A missing or damaged backup does not parse and counts as round 0.
       if (CQvdFile::Read(ReadFile(path.toUtf8().toStdString()), content) != CQvdFile::ReadResult::Ok) return 0;
       return RoundOf(content.text);
     },
     &CFrameSettings::GetDocumentPath},

    {"ParameterSet", ".set",
     [](UserFiles& t, const QString& path, int round) {
       CKDV20Dlg* sheet = t.OpenSheet();
       ASSERT_NE(sheet, nullptr);
       // The round travels as the value of this one parameter: 1 in the first file, 2 in the
       // second.
       sheet->Parameters()->Find("PE")->SetFromText(std::to_string(round));
       ChooseFile<CMyFileOpen95Dlg>(path);
       t.Click(sheet->Button(CKDV20Dlg::kSave));
     },
     [](UserFiles& t, const QString& path, int) {
       CKDV20Dlg* sheet = t.OpenSheet();
       if (!sheet) return 0;
       // Set to 0 before the file is opened; otherwise a file that failed to load would leave the
       // round just saved in place and look like a success.
       sheet->Parameters()->Find("PE")->SetFromText("0");
       ChooseFile<CMyFileOpen95Dlg>(path);
       t.Click(sheet->Button(CKDV20Dlg::kOpen));
       return std::atoi(sheet->Parameters()->Find("PE")->GetText().c_str());
     },
     &CFrameSettings::GetSetupPath},

    {"ProfileData", ".dat",
     [](UserFiles& t, const QString& path, int round) {
       ProfileBlock capture;
       // One sample is enough: its value in the first graph is the round, which the reopen step
       // reads back from the same position.
       capture.m_nSampleCount = 1;
       capture.m_anGraph1[0] = round;
       const std::string source = t.h.settings.AppFolder() + "capture.dat";
       ASSERT_TRUE(CProfileFile::Write(source, capture));
       ASSERT_NE(t.OpenProfile(), nullptr);
       // The window saves what it has loaded, so the capture is first written by the test and
       // opened through button 1170, then saved under the user's name through 1171. Each click
       // needs its own ChooseFile before it.
       ChooseFile(QString::fromUtf8(source));
       t.Click(t.ProfileButton(1170));
       ChooseFile(path);
       t.Click(t.ProfileButton(1171));
       EXPECT_EQ(t.Profile()->findChild<QLineEdit*>("id1191")->text(), QFileInfo(path).completeBaseName());
     },
     [](UserFiles& t, const QString& path, int) {
       if (!t.OpenProfile()) return 0;
       t.Click(t.ProfileButton(1173));
       ChooseFile(path);
       t.Click(t.ProfileButton(1170));
       return t.Profile()->Block().m_anGraph1[0];
     },
     &CFrameSettings::GetProfilePath},

    // The project folder and its .pro file take the name; the pointer file
    // beside the program holds the folder as the libraries open it.
    {"RecipeProject", ".pro",
     [](UserFiles& t, const QString& path, int round) {
       fs::create_directories(t.h.settings.AppFolder() + "RCPLIB");
       // Each round has a recipe file with its own text, so the copy in the project folder tells
       // which round it came from.
       WriteFile(t.Recipe(round), "recipe " + std::to_string(round));
       CKDV20DolvimarSheet* wizard = t.wizard ? t.wizard.data() : t.OpenWizard();
       // The first round creates the project through the scripted dialog. The second keeps that
       // project and gives it another recipe, which must replace recipe.rcp.
       if (round == 1) {
         t.dialogs.newProject = {path.toUtf8().toStdString(), t.Recipe(round)};
         t.Click(t.WizardControl<QPushButton>(CKDV20DolvimarPageStart::kNewProject));
       } else {
         ChooseFile(QString::fromUtf8(t.Recipe(round)));
         t.Click(t.WizardControl<QPushButton>(CKDV20DolvimarPageStart::kNewRecipe));
       }
       EXPECT_EQ(t.WizardControl<QLineEdit>(CKDV20DolvimarPageStart::kProjectPath)->text(), path);
       const std::string folder = QFileInfo(path).absolutePath().toUtf8().toStdString();
       // The pointer file holds the folder without a closing slash and without a line break, as
       // the comparison is exact.
       EXPECT_EQ(ReadFile(t.h.settings.AppFolder() + "projname.txt"), folder);
       EXPECT_EQ(ReadFile(folder + "/recipe.rcp"), "recipe " + std::to_string(round));
       wizard->reject();
     },
     [](UserFiles& t, const QString& path, int round) {
       // As the settings brought it back, then through the page's own Open.
       t.OpenWizard();
       auto* project = t.WizardControl<QLineEdit>(CKDV20DolvimarPageStart::kProjectPath);
       auto* recipe = t.WizardControl<QLineEdit>(CKDV20DolvimarPageStart::kRecipeName);
       EXPECT_EQ(project->text(), path);
       EXPECT_EQ(recipe->text(), QString("Recipe%1.rcp").arg(round));
       // Emptied so that the name read at the end can only come from the Open below, not from the
       // settings.
       recipe->clear();
       ChooseFile(path);
       t.Click(t.WizardControl<QPushButton>(CKDV20DolvimarPageStart::kOpen));
       EXPECT_EQ(project->text(), path);
       // "Recipe2.rcp" loses its first six letters, which leaves "2.rcp"; the part before the
       // first dot is 2. Other text gives 0.
       return recipe->text().startsWith("Recipe") ? recipe->text().mid(6).section('.', 0, 0).toInt() : 0;
     },
     nullptr},
};

// The letters outside ASCII take two or three bytes each. The literals are split before "e"
// because it is a hexadecimal digit, and the escape \x9F would otherwise take it in as well.
const Name kNames[] = {
    {"SpaceAndUmlauts", "my prog \xC3\xA4\xC3\xB6\xC3\xBC"},
    {"SharpS", "gr\xC3\xB6\xC3\x9F" "e"},
    {"EuroSign", "gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"},
    {"CjkLetters", "\xE9\x9B\xBB\xE6\xA9\x9F 1"},
};

// The entries of folder whose names end in extension, as the file system spells them.
std::vector<std::string> EntriesEndingIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length is tested first, since the subtraction would wrap round for a name shorter than
    // the extension. An empty extension matches each entry, which the test of the new folder uses.
    // The order of the result is the file system's.
    if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      names.push_back(name);
  }
  return names;
}

TEST_P(UserFiles, AreWrittenUnderTheNameAsTypedAndFoundAgain) {
  const auto& [place, name] = GetParam();
  // The folder takes the name too, so the remembered folder must hold it.
  const std::string folder = h.settings.AppFolder() + name.utf8;
  const std::string file = std::string(name.utf8) + place.extension;
  ASSERT_TRUE(fs::create_directories(folder));
  const QString path = QString::fromUtf8(folder + "/" + file);

  // The rounds must run in this order on one frame: the second saves over the file of the first,
  // and its reopen has to give 2, so content left from the first save is noticed.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "first save" : "second save over the first");
    place.save(*this, path, round);
    // Comparing the whole list catches a wrongly spelled name as well as a second file beside the
    // right one.
    EXPECT_EQ(EntriesEndingIn(folder, place.extension), std::vector<std::string>{file}) << "exactly one, named as typed";
    if (place.remembered) {
      EXPECT_EQ((h.frame->Settings().*place.remembered)(), folder + "/");
      // The settings are written out and loaded into a second object, so the folder has to survive
      // storage and not just stay in the frame's memory.
      h.frame->Settings().Save(1);
      CFrameSettings stored(h.settings.AppFolder());
      stored.Load();
      EXPECT_EQ((stored.*place.remembered)(), folder + "/") << "as the settings give it back";
    }
    EXPECT_EQ(place.reopen(*this, path, round), round);
  }
  // A place can give the right round and still have complained on the way, so the recorded
  // questions are searched at the end.
  for (const std::string& text : h.questions.Texts()) EXPECT_EQ(text.find("Cannot open"), std::string::npos) << text;
}

// Five places with four names make twenty tests, with names such as "ParameterSet_EuroSign".
INSTANTIATE_TEST_SUITE_P(EveryPlace, UserFiles, ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::ValuesIn(kNames)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).legend) + "_" + std::get<1>(info.param).legend;
                         });

// TEST_F runs this without a parameter, so GetParam must not be called in its tests. The fixture's
// windows and helpers are what it is derived for.
class UnwritableUserFiles : public UserFiles {};

// A file the disk refuses is named with the system's reason on a line after
// the window's own text, which alone would call every failure one cause.
TEST_F(UnwritableUserFiles, AreNamedWithTheReason) {
  struct Save {
    const char* legend;
    const char* file;  // in the program folder
    const char* text;
    std::function<void(UnwritableUserFiles&, const QString& path)> save;
  };
  const Save saves[] = {
      {"parameter set", "chosen/unwritable.set", "This file could not be saved, please check if it's writeprotected!",
       [](UnwritableUserFiles& t, const QString& path) {
         ChooseFile<CMyFileOpen95Dlg>(path);
         t.Click(t.OpenSheet()->Button(CKDV20Dlg::kSave));
       }},
      {"profile data", "chosen/unwritable.dat", "Failed to open file",
       [](UnwritableUserFiles& t, const QString& path) {
         ASSERT_NE(t.OpenProfile(), nullptr);
         ChooseFile(path);
         t.Click(t.ProfileButton(1171));
       }},
      // The offline sheet keeps its set for the next start as it closes.
      {"last offline setup", "KDV20/lastKDV20Setup", "Error saving setup",
       [](UnwritableUserFiles& t, const QString&) {
         t.Click(t.OpenSheet()->Button(CKDV20Dlg::kClose));
         // The closed sheet is deleted at once, so that OpenSheet makes a new one for the next
         // cause instead of finding this one.
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
       }},
      {"recipe project", "project/unwritable.pro", "Failed to open Projectfile!",
       [](UnwritableUserFiles& t, const QString& path) {
         fs::create_directories(t.h.settings.AppFolder() + "RCPLIB");
         WriteFile(t.Recipe(1), "recipe 1");
         t.OpenWizard();
         t.dialogs.newProject = {path.toUtf8().toStdString(), t.Recipe(1)};
         t.Click(t.WizardControl<QPushButton>(CKDV20DolvimarPageStart::kNewProject));
       }},
  };
  struct Cause {
    const char* legend;
    bool blocked;  // a file stands where the folder should be
    // In bytes; 0 means that no limit is set.
    std::size_t sizeLimit;
    int error;
  };
  // A file limited to 16 bytes makes a longer write fail with EFBIG, so each save in the table has
  // to write more than that. A path that leads through a plain file fails with ENOTDIR.
  const Cause causes[] = {
      {"full disk", false, 16, EFBIG},
      {"a file in the folder's place", true, 0, ENOTDIR},
  };
  for (const Save& save : saves) {
    for (const Cause& cause : causes) {
      SCOPED_TRACE(std::string(save.legend) + ", " + cause.legend);
      const std::string path = h.settings.AppFolder() + save.file;
      const std::string folder = fs::path(path).parent_path().string();
      // Removes a folder or a plain file alike. Two saves share the folder "chosen", and the
      // blocked cause of the first leaves a file there that would stop the next one from creating
      // it.
      fs::remove_all(folder);
      if (cause.blocked) {
        WriteFile(folder, "in the way");
      } else {
        fs::create_directories(folder);
      }
      // Emptied for each run, so that the last message read below cannot be one from an earlier
      // cause.
      h.questions.Clear();
      const auto run = [&] { save.save(*this, QString::fromUtf8(path)); };
      if (cause.sizeLimit) {
        // The limit covers the save alone; the test's own files and folders are made outside it.
        testing_support::WithFileSizeLimitHere(cause.sizeLimit, run);
      } else {
        run();
      }
      ASSERT_FALSE(h.questions.Texts().empty());
      // The message is the window's text, a line break, the full path, a colon and the system's
      // reason, compared as a whole.
      EXPECT_EQ(h.questions.Texts().back(), std::string(save.text) + "\r\n" + path + ": " + std::strerror(cause.error));
      // A file cut short by the limit must be gone as well, so a failed save leaves nothing under
      // the chosen name.
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

// Ctrl+V of pasted after typed in the name field of the file dialog that
// opens next, then OK. A name that kept a line break is not accepted, as an
// open dialog would only say it finds no such file.
void PasteIntoNameField(const QString& typed, const QString& pasted) {
  apptest::WhenModalOpens<QFileDialog>([typed, pasted](QFileDialog& dialog) {
    // This is the object name of the line edit in Qt's own file dialog. If it is not there the
    // dialog is rejected, since the click that opened it would otherwise never return.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!name) {
      ADD_FAILURE() << "no name field";
      dialog.reject();
      return;
    }
    // The user pastes into the field that has the focus.
    QApplication::setActiveWindow(&dialog);
    name->setFocus();
    // setText leaves the caret at the end, so the paste follows the typed folder.
    name->setText(typed);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    // The press leaves Ctrl as the keyboard state; this release, sent without modifiers, clears it
    // for what follows.
    QTest::keyRelease(name, Qt::Key_V);
    // The clipboard belongs to the whole application, so the pasted text is not left there for a
    // later step.
    QApplication::clipboard()->clear();
    if (name->text().contains('\n') || name->text().contains('\r')) {
      ADD_FAILURE() << "the name keeps a line break: " << name->text().toStdString();
      dialog.reject();
      return;
    }
    QMetaObject::invokeMethod(&dialog, "accept");
  });
}

class PastedFileNames : public UserFiles {
public:
  // The path of folder's only entry ending in extension, else what it holds.
  static std::string Saved(const std::string& folder, const std::string& extension) {
    // With any other number of entries the result lists them, as in "entries: [a.set] [b.set]".
    // That never equals the expected path, and the failure message then shows what was written.
    const std::vector<std::string> names = EntriesEndingIn(folder, extension);
    if (names.size() == 1) return folder + "/" + names.front();
    std::string all = "entries:";
    for (const std::string& name : names) all += " [" + name + "]";
    return all;
  }
  static auto SavedAs(const char* extension) {
    // The lambda keeps the pointer and not the text, so the extension must outlive it, as a string
    // literal does.
    return [extension](PastedFileNames&, const std::string& folder) { return Saved(folder, extension); };
  }
  CKDV20NewRCPProjectSheet& ProjectSheet() {
    fs::create_directories(h.settings.AppFolder() + "Tune/Motor1");
    auto sheet = std::make_unique<CKDV20NewRCPProjectSheet>("Hej", nullptr, 0);
    sheet->Init(h.settings.AppFolder() + "Tune/Motor1/", "Motor1.pro", "");
    sheet->show();
    // Taken before the unique_ptr is moved into window. The sheet itself stays where it is, so the
    // reference holds until window is reset.
    CKDV20NewRCPProjectSheet& shown = *sheet;
    window = std::move(sheet);
    return shown;
  }
  static QPushButton* ButtonOf(QWidget& window, int id) {
    return window.findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
  }

  // Owns the recipe editor or project sheet that a row opens. Rows that work through the frame
  // leave it null.
  std::unique_ptr<QWidget> window;
};

// Every file dialog QV opens takes of a name pasted into it only its first
// line, at the caret and with every letter, and the place uses that path.
TEST_F(PastedFileNames, TakeTheFirstLineOfAPasteWithEveryLetter) {
  // Save dialogs get a path that does not exist yet; open dialogs need their file or folder made
  // beforehand, or they would refuse the name.
  enum class Made { kNothing, kFile, kFolder };
  struct Row {
    const char* legend;
    // The paste's first line, to go in the row's folder.
    std::string name;
    // What the dialog opens, made beforehand.
    Made made;
    // Shows the place and has it open its file dialog, with paste set for it.
    std::function<void(PastedFileNames&, const std::function<void()>& paste)> ask;
    // The path the place took, given the row's folder.
    std::function<std::string(PastedFileNames&, const std::string& folder)> used;
  };
  const std::string letters = "\xC3\xA4\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD";
  const Row rows[] = {
      {"document Save As", letters + " prog.qvd", Made::kNothing,
       [](PastedFileNames& t, const auto& paste) {
         // The fixture's asker would answer in place of the dialog that this row is about, so it
         // is removed and the real one opens.
         CQVDoc::SetSavePathAsker(nullptr);
         t.documents->NewDocument();
         t.Window()->View()->SetEditorText("MA 1\r\n");
         t.KeepSetup();
         paste();
         t.Command(kSaveAs);
       },
       SavedAs(".qvd")},
      {"document Open", letters + " prog.txt", Made::kFile,
       [](PastedFileNames& t, const auto& paste) {
         // The document of the row before may still be open. It is closed so that the window
         // looked at afterwards can only be the one opened here.
         if (t.Window()) t.Command(kFileClose);
         paste();
         t.Command(kFileOpen);
       },
       [](PastedFileNames& t, const std::string&) {
         return t.Window() ? PathBytes(t.Window()->Document()->GetPathName()) : std::string("no document");
       }},
      {"parameter set Save", letters + " set.set", Made::kNothing,
       [](PastedFileNames& t, const auto& paste) {
         CKDV20Dlg* sheet = t.OpenSheet();
         ASSERT_NE(sheet, nullptr);
         paste();
         t.Click(sheet->Button(CKDV20Dlg::kSave));
       },
       SavedAs(".set")},
      {"profile Save", letters + " profile.dat", Made::kNothing,
       [](PastedFileNames& t, const auto& paste) {
         const std::string capture = t.h.settings.AppFolder() + "capture.dat";
         ProfileBlock block;
         block.m_nSampleCount = 1;
         ASSERT_TRUE(CProfileFile::Write(capture, block));
         ASSERT_NE(t.OpenProfile(), nullptr);
         ChooseFile(QString::fromUtf8(capture));
         t.Click(t.ProfileButton(1170));
         // This row opens two file dialogs in turn. The paste is set up after the first has been
         // answered, or it would go to the capture file's dialog.
         paste();
         t.Click(t.ProfileButton(1171));
       },
       SavedAs(".dat")},
      {"recipe editor Save As", letters + " recipe.txt", Made::kNothing,
       [](PastedFileNames& t, const auto& paste) {
         const std::string project = t.h.settings.AppFolder() + "project/";
         fs::create_directories(project);
         fs::copy_file(std::string(QV_SOURCE_DIR) + "/data/rcplib/Standard.txt", project + "recipe.txt");
         t.window = std::make_unique<CEditRecipeDlg>(nullptr, project);
         t.window->show();
         t.Click(ButtonOf(*t.window, CEditRecipeDlg::kCompile));
         // The editor adds a recipe to the library only once it has compiled, so a disabled button
         // here means the standard script failed and no dialog would open.
         ASSERT_TRUE(ButtonOf(*t.window, CEditRecipeDlg::kAddToLibrary)->isEnabled()) << "compiled";
         paste();
         t.Click(ButtonOf(*t.window, CEditRecipeDlg::kAddToLibrary));
       },
       [](PastedFileNames&, const std::string& folder) {
         const std::string script = Saved(folder, ".txt");
         // The last four characters, ".txt", are exchanged for ".rcp", so "a.txt" must have
         // "a.rcp" next to it.
         EXPECT_EQ(Saved(folder, ".rcp"), script.substr(0, script.size() - 4) + ".rcp") << "its recipe beside";
         return script;
       }},
      {"new project's location", letters + " folder", Made::kFolder,
       [](PastedFileNames& t, const auto& paste) {
         CKDV20NewRCPProjectSheet& sheet = t.ProjectSheet();
         paste();
         t.Click(ButtonOf(sheet, CKDV20NewRCPProjectPage0::kBrowse));
       },
       [](PastedFileNames& t, const std::string&) {
         std::string project, recipe;
         static_cast<CKDV20NewRCPProjectSheet&>(*t.window).GetResult(project, recipe);
         const std::string motor = "/Motor1/Motor1.pro";
         // The sheet adds the motor's folder and project file to the location, and these are taken
         // off again: "/x/new/Motor1/Motor1.pro" gives "/x/new". A shorter result is returned
         // whole, as the subtraction would wrap.
         return project.size() > motor.size() ? project.substr(0, project.size() - motor.size()) : project;
       }},
      {"new project's recipe", letters + " recipe.rcp", Made::kFile,
       [](PastedFileNames& t, const auto& paste) {
         CKDV20NewRCPProjectSheet& sheet = t.ProjectSheet();
         t.Click(ButtonOf(sheet, 12324));
         paste();
         t.Click(ButtonOf(sheet, CKDV20NewRCPProjectPage1::kBrowse));
       },
       [](PastedFileNames& t, const std::string&) {
         std::string project, recipe;
         static_cast<CKDV20NewRCPProjectSheet&>(*t.window).GetResult(project, recipe);
         return recipe;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.legend);
    // Each row has a folder named after its legend, so Saved finds no files of another row.
    const std::string folder = h.settings.AppFolder() + row.legend;
    ASSERT_TRUE(fs::create_directories(folder));
    const std::string path = folder + "/" + row.name;
    if (row.made == Made::kFile) WriteFile(path, "MA 1\r\n");
    if (row.made == Made::kFolder) fs::create_directory(path);
    // The field holds the folder and a slash before the paste. If just the first line is taken,
    // the result is exactly the path expected below.
    row.ask(*this, [&] {
      PasteIntoNameField(QString::fromUtf8(folder + "/"), QString::fromUtf8(row.name) + "\r\nsecond line\nthird\r\n");
    });
    EXPECT_EQ(row.used(*this, folder), path);
    // The row's window is destroyed here, before the next row opens its own.
    window.reset();
  }
}

// A folder made in a file dialog is named in its list; a paste there keeps
// its first line too.
TEST_F(PastedFileNames, ANewFolderTakesTheFirstLineOfAPaste) {
  const std::string folder = h.settings.AppFolder() + "folders";
  ASSERT_TRUE(fs::create_directories(folder));
  const std::string name = "\xC3\xA4\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD new";
  std::string edited;
  apptest::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromUtf8(folder));
    QApplication::setActiveWindow(&dialog);
    if (auto* make = dialog.findChild<QAbstractButton*>("newFolderButton")) QTest::mouseClick(make, Qt::LeftButton);
    // Qt opens an editor on the new folder's name and gives it the focus, which is how it is found
    // here. Without one the dialog is rejected, so that the click that opened it can return.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) {
      ADD_FAILURE() << "no name of the new folder in edit";
      dialog.reject();
      return;
    }
    // Removes the name Qt suggests, so that the text afterwards is the paste alone.
    editor->clear();
    QApplication::clipboard()->setText(QString::fromUtf8(name) + "\r\nsecond line\n");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(editor, Qt::Key_V);
    QApplication::clipboard()->clear();
    // Read before Return is pressed, because the editor closes once the name is confirmed.
    edited = editor->text().toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    // Nothing is to be saved, but the folder already exists on disk and stays when the dialog is
    // cancelled.
    dialog.reject();
  });
  // The click returns when the dialog has closed, so edited is filled in by the time it is
  // compared.
  Click(OpenSheet()->Button(CKDV20Dlg::kSave));
  EXPECT_EQ(edited, name);
  // The empty extension lists all that the folder holds: one entry, with no folder left under the
  // suggested name.
  EXPECT_EQ(EntriesEndingIn(folder, ""), std::vector<std::string>{name});
}

// The port's device comes from the settings as the file system's bytes.
TEST(PortDevicePath, FromTheSettingsIsTheFileSystemsBytes) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  // Keeps the value written below in settings made for this test.
  apptest::ScratchSettings scratch;
  const char* device = "/dev/serial/by-id/usb-\xC3\x9F\xE2\x82\xAC\xE9\x9B\xBB";
  CRegistry::Store()->setValue("PORTS/COM4", QString::fromUtf8(device));
  ::unsetenv("QV_COM4");
  CSettingsStore store;
  platform::SetSettings(&store);
  EXPECT_EQ(platform::ComPortPath(4), device);
  // The store is a local object, so the process-wide pointer to it is cleared before the test
  // ends.
  platform::SetSettings(nullptr);
}

// A message that names a file shows the name as typed; any other keeps its bytes as Latin-1.
TEST(MessageBoxText, ShowsFileNamesAsTypedAndControllerBytesAsLatin1) {
  // The text is given as bytes and the expected result as Qt's string, so that the conversion
  // between them is what gets compared.
  struct Case {
    const char* legend;
    bool namesAFile;
    std::string text;
    QString shown;
  };
  // The three bytes after the slashes would be a single letter in UTF-8 and have to appear as
  // three in Latin-1. In both kinds of message a CR LF pair becomes one line feed, and so does a
  // CR alone in the last case.
  const Case cases[] = {
      {"file name", true, "Cannot open the document \"/tmp/gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.qvd\".",
       QString::fromUtf8("Cannot open the document \"/tmp/gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.qvd\".")},
      {"cjk name", true, "Save changes to \xE9\x9B\xBB\xE6\xA9\x9F.qvd?", QString::fromUtf8("Save changes to \xE9\x9B\xBB\xE6\xA9\x9F.qvd?")},
      {"name and line ends", true, "Failed to write \"\xC3\xA4\"\r\nNo space", QString::fromUtf8("Failed to write \"\xC3\xA4\"\nNo space")},
      // The same bytes could be read as UTF-8; a controller's are Latin-1 all the same.
      {"controller bytes", false, "KDV2xx line is: \"MA 100 // \xE9\xB5\xA0\"", QString::fromLatin1("KDV2xx line is: \"MA 100 // \xE9\xB5\xA0\"")},
      {"controller line ends", false, "one\r\ntwo\rthree", "one\ntwo\nthree"},
  };
  CMessageBoxQuestions boxes;
  platform::SetQuestions(&boxes);
  for (const Case& c : cases) {
    QString shown;
    // Set up before the message is raised, which returns only after OK has been clicked; by then
    // shown holds the text.
    apptest::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
      shown = box.text();
      box.button(QMessageBox::Ok)->click();
    });
    if (c.namesAFile) {
      TellAboutFile(c.text);
    } else {
      platform::ShowMessage(c.text);
    }
    EXPECT_EQ(shown, c.shown) << c.legend;
  }
  // The boxes are local to the test, so they are taken out of the process-wide place before they
  // go.
  platform::SetQuestions(nullptr);
}

}  // namespace
