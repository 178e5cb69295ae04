/*
 * Runs the first wizard step, where a project file and its recipe are chosen and the files the
 * libraries read are laid out in the project folder. Two text fields mirror projectPath_ and
 * recipeName_: Show fills them and TakeFields reads them back, while recipePath_ lives in the
 * member alone. A new project and a new recipe both go through BuildProject, which copies the
 * recipe, writes the project file, then the pointer file, and last asks the library for the
 * recipe's settings. OnKillActive writes the pointer file again on Next, because a path may have
 * been typed by hand.
 */
#include "tuning/windows/CKDV20DolvimarPageStart.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/CSingleLineEdit.h"
#include "app/FileNames.h"
#include "libs/kaldren/kaldren.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CurrentFolderGuard.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "platform/RegularFileReader.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/CKDV20NewRCPProjectPage0.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

constexpr std::size_t kProjectFileRead = 100;
// The "\r\n" that BuildProject puts after the recipe path. Both places must agree, as the reader
// cuts two bytes without looking at them.
constexpr std::size_t kLineEnd = 2;

// The recipe path a project file holds: its first read less the line end.
// reason says why a file was not read.
bool ReadProjectFile(const std::string& path, std::string& recipePath, std::string* reason = nullptr) {
  platform::RegularFileReader file;
  const platform::RegularFileReader::Result result = file.ReadHead(path, kProjectFileRead);
  if (reason) *reason = file.Reason();
  // On failure recipePath is left as it was, so callers can pass the member itself and keep the
  // recipe they had.
  if (result != platform::RegularFileReader::Result::kRead) return false;
  const std::string& bytes = file.Bytes();
  // "/r/a.rcp\r\n" is 10 bytes and gives the 8 of "/r/a.rcp". A file of 0 or 1 bytes counts as
  // read and gives an empty path; the unsigned subtraction would wrap there.
  recipePath = bytes.size() < kLineEnd ? std::string() : bytes.substr(0, bytes.size() - kLineEnd);
  return true;
}

// The file that tells the libraries which project to work in.
void WritePointerFile(const std::string& projectFolderWithSlash) {
  std::string folder = projectFolderWithSlash;
  // The folder is written without its closing slash: "/p/pump/" becomes "/p/pump".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string app = dolvimar::AppFolder();
  if (!platform::AtomicFileWriter::Write(platform::PathForWriting(app, "projname.txt"), folder))
    throw std::runtime_error("projname.txt");
}

// A missing recipe or script, or a missing project folder, is passed over as
// before (the libraries or the project file say so); a copy that cannot be
// written is said, and the file there stays as it was.
void CopyIntoProject(const std::string& from, const std::string& folder, const char* name) {
  // Plain joining, so folder must already end in a slash: "/p/pump/" and "recipe.rcp" give
  // "/p/pump/recipe.rcp".
  const std::string to = folder + name;
  std::error_code error;
  if (platform::AtomicFileWriter::Copy(from, to, error)) return;
  std::error_code ignored;
  if (!std::filesystem::exists(from, ignored) || !platform::FolderExists(folder)) return;
  platform::RegularFileReader source;
  // The copy gives one error for both ends, so the source is checked on its own to tell which
  // message fits.
  if (source.Check(from) != platform::RegularFileReader::Result::kRead) {
    TellAboutFile("Failed to read \"" + from + "\"\r\n" + source.Reason());
    return;
  }
  TellAboutFile("Failed to write \"" + to + "\"\r\n" + error.message());
}

// The folder without "." or ".." steps or a trailing slash.
std::string Plain(const std::string& folder) {
  // Works on the text without asking the disk: "/d/./x/../pump/" becomes "/d/pump/", and the loop
  // then drops the slash. With the slash left on, parent_path would give the folder itself and
  // InDefaultLocation would compare the wrong level. A lone "/" is kept.
  std::string plain = std::filesystem::path(folder).lexically_normal().string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain;
}

// Only the default place is made along with a project; any other location
// must exist already.
bool InDefaultLocation(const std::string& projectFolder) {
  if (projectFolder.empty()) return false;
  // Direct children match, deeper folders do not: with "/d/proj" as the default, "/d/proj/pump/"
  // is inside and "/d/proj/a/pump/" is not.
  return std::filesystem::path(Plain(projectFolder)).parent_path() == Plain(CKDV20NewRCPProjectPage0::DefaultLocation());
}

// X.rcp gives X.txt.
std::string ScriptOf(const std::string& recipePath) {
  // The last three characters are swapped whatever they are. The length test keeps the subtraction
  // from wrapping on a shorter path.
  return recipePath.size() < 3 ? std::string("txt") : recipePath.substr(0, recipePath.size() - 3) + "txt";
}

}  // namespace

// The sheet makes this page before its own wizard buttons, so nothing here may set the project
// text once textChanged is connected: ButtonsFor would reach buttons that do not exist yet.
CKDV20DolvimarPageStart::CKDV20DolvimarPageStart(CKDV20DolvimarSheet& sheet)
    : sheet_(sheet),
      projectField_(dolvimar::Named(new CSingleLineEdit(this, CSingleLineEdit::Letters::FileName), kProjectPath)),
      recipeField_(dolvimar::Named(new CSingleLineEdit(this, CSingleLineEdit::Letters::FileName), kRecipeName)) {
  setWindowTitle(QStringLiteral("Varnelo Tuning - Step 1"));
  recipeField_->setReadOnly(true);
  auto* open = dolvimar::Named(new QPushButton(QStringLiteral("&..."), this), kOpen);
  auto* newProject = dolvimar::Named(new QPushButton(QStringLiteral("New &Project"), this), kNewProject);
  auto* newRecipe = dolvimar::Named(new QPushButton(QStringLiteral("New &Varnelo"), this), kNewRecipe);
  auto* grid = new QGridLayout(this);
  grid->addWidget(
      dolvimar::MakeHeading(this, QStringLiteral("Open an existing Dolvimar project or create a new one.Then press 'Next'")),
      0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Project:"), this), 1, 0);
  grid->addWidget(projectField_, 1, 1);
  grid->addWidget(open, 1, 2);
  grid->addWidget(newProject, 2, 1, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("Varnelo Name"), this), 3, 0);
  grid->addWidget(recipeField_, 3, 1);
  grid->addWidget(newRecipe, 4, 1, Qt::AlignRight);
  grid->setRowStretch(5, 1);
  connect(open, &QPushButton::clicked, this, &CKDV20DolvimarPageStart::OnOpenProject);
  connect(newProject, &QPushButton::clicked, this, &CKDV20DolvimarPageStart::OnNewProject);
  connect(newRecipe, &QPushButton::clicked, this, &CKDV20DolvimarPageStart::OnNewRecipe);
  // textChanged also fires when code sets a different text, so Show updates Next just as typing
  // does.
  connect(projectField_, &QLineEdit::textChanged, this, &CKDV20DolvimarPageStart::ButtonsFor);
}

void CKDV20DolvimarPageStart::Show() {
  projectField_->setText(PathText(projectPath_));
  recipeField_->setText(PathText(recipeName_));
}

void CKDV20DolvimarPageStart::TakeFields() {
  projectPath_ = PathBytes(projectField_->text());
  recipeName_ = PathBytes(recipeField_->text());
}

// The path is kept even if the file cannot be read; the recipe's name and path then stay as they
// were, and no message is shown.
void CKDV20DolvimarPageStart::SetProjectPath(const std::string& path) {
  projectPath_ = path;
  if (ReadProjectFile(path, recipePath_)) recipeName_ = dolvimar::NameOf(recipePath_);
  Show();
}

void CKDV20DolvimarPageStart::SetRecipePath(const std::string& path) {
  // Show rewrites both fields, so a project path typed since the last Show would be lost without
  // this.
  TakeFields();
  recipePath_ = path;
  recipeName_ = dolvimar::NameOf(path);
  Show();
}

void CKDV20DolvimarPageStart::ButtonsFor(const QString& projectPath) {
  sheet_.SetWizardButtons(projectPath.isEmpty() ? 0 : CKDV20DolvimarSheet::kNext);
}

// The field, not the member: a path being typed counts as soon as it shows.
void CKDV20DolvimarPageStart::UpdateWizardButtons() { ButtonsFor(projectField_->text()); }

void CKDV20DolvimarPageStart::OnSetActive() {
  sheet_.ShowResetButton(false);
  UpdateWizardButtons();
  // The operation is told steps counted from 1, while the sheet's page indexes count from 0.
  sheet_.OnStepChanged(1);
}

// Whichever way the project became current, the libraries must work in it.
bool CKDV20DolvimarPageStart::OnKillActive() {
  TakeFields();
  if (!sheet_.CheckProjectFile(projectPath_)) return false;
  try {
    WritePointerFile(dolvimar::FolderOf(projectPath_));
  } catch (const std::exception&) {
    platform::ShowMessage("ERROR:\r\nError building Project.");
    return false;
  }
  // Last, so that the settings are read only for a project that was checked and named in the
  // pointer file.
  sheet_.Design().ReadRecipeSettings();
  return true;
}

void CKDV20DolvimarPageStart::OnOpenProject() {
  const auto chosen = dolvimar::AskOpenFile(this, dolvimar::FolderOf(PathBytes(projectField_->text())),
                                            QStringLiteral("Project (*.pro);;All (*.*)"), QStringLiteral("pro"),
                                            false);
  if (!chosen) return;
  // Kept even when the file turns out unreadable: the field then shows that path beside the old
  // recipe, and OnKillActive checks the file again before Next leaves the page.
  projectPath_ = *chosen;
  std::string reason;
  if (ReadProjectFile(projectPath_, recipePath_, &reason)) {
    recipeName_ = dolvimar::NameOf(recipePath_);
    try {
      WritePointerFile(dolvimar::FolderOf(projectPath_));
    } catch (const std::exception&) {
      platform::ShowMessage("ERROR:\r\nError building Project.");
    }
  } else {
    TellAboutFile("Invalid project file!\r\n\"" + projectPath_ + "\"\r\n" + reason);
  }
  Show();
  // Needed besides Show, which causes no textChanged when the same path is chosen again.
  UpdateWizardButtons();
}

void CKDV20DolvimarPageStart::OnNewProject() {
  // Local results, so a cancelled dialog leaves the current project and recipe untouched.
  std::string projectPath;
  std::string recipePath;
  if (!sheet_.Dialogs().RunNewProject(sheet_.GetProjectFolder(), sheet_.GetProjectFileName(),
                                      sheet_.GetRecipePath(), projectPath, recipePath)) {
    return;
  }
  projectPath_ = projectPath;
  recipePath_ = recipePath;
  try {
    recipeName_ = dolvimar::NameOf(recipePath_);
    Show();
    if (BuildProject() == Build::kNoProjectFile) return;
    UpdateWizardButtons();
  } catch (const std::exception&) {
    platform::ShowMessage("ERROR:\r\nError building Project.");
  }
}

void CKDV20DolvimarPageStart::OnNewRecipe() {
  const auto chosen = dolvimar::AskOpenFile(this, dolvimar::AppFolder() + "RCPLIB/",
                                            QStringLiteral("Varnelo (*.rcp);;All (*.*)"), QStringLiteral("rcp"), true);
  if (!chosen) return;
  // The recipe goes into the project named in the field now, which may have been typed since the
  // last Show.
  TakeFields();
  recipePath_ = *chosen;
  recipeName_ = dolvimar::NameOf(*chosen);
  Show();
  try {
    if (BuildProject() == Build::kNoProjectFile) return;
  } catch (const std::exception&) {
    platform::ShowMessage("Copying Recipe - Error");
  }
  CompareWithMeasurement();
}

CKDV20DolvimarPageStart::Build CKDV20DolvimarPageStart::BuildProject() {
  const std::string folder = dolvimar::FolderOf(projectPath_);
  std::error_code ignored;
  // create_directory makes one level, so the default location must be there before a project
  // folder inside it. A failure to make the project folder is ignored here, because writing the
  // project file then fails and is reported.
  if (InDefaultLocation(folder)) platform::CreateFolder(CKDV20NewRCPProjectPage0::DefaultLocation());
  if (!folder.empty()) std::filesystem::create_directory(folder, ignored);
  CopyIntoProject(recipePath_, folder, "recipe.rcp");
  std::error_code error;
  // The file names the recipe where it was chosen, not the copy made above.
  if (!platform::AtomicFileWriter::Write(projectPath_, recipePath_ + "\r\n", error)) {
    // Without a path there is no file to name.
    if (projectPath_.empty()) error.clear();
    platform::ShowFileFailure("Failed to open Projectfile!", projectPath_, error);
    return Build::kNoProjectFile;
  }
  if (sheet_.UserAccess() == 3) CopyIntoProject(ScriptOf(recipePath_), folder, "recipe.txt");
  // Must come before ReadSettingsFromLibrary, or the library would still be led to the previous
  // project.
  WritePointerFile(folder);
  ReadSettingsFromLibrary();
  return Build::kBuilt;
}

// The library finds the project through the pointer file in the current folder.
void CKDV20DolvimarPageStart::ReadSettingsFromLibrary() {
  // The library gets the addresses of these copies, so they start with the present values; one it
  // leaves alone is stored back unchanged.
  std::int32_t user = sheet_.UserAccess();
  std::int32_t order = sheet_.SystemOrder();
  std::int32_t sampleTime = sheet_.Design().GetRecipeSampleTime();
  std::int32_t intDiv = sheet_.Design().GetRecipeIntDiv();
  {
    // The current folder belongs to the whole process, so this block holds nothing but the library
    // call.
    const platform::CurrentFolderGuard inProgramFolder(dolvimar::AppFolder());
    UserMeasParm(&user, &order, &sampleTime, &intDiv);
  }
  sheet_.SetUserAccess(user);
  sheet_.SetSystemOrder(order);
  sheet_.Design().SetRecipeSampleTime(sampleTime);
  // Sample times count twentieths of a millisecond. The division is done in whole numbers before
  // the cast, so 40 gives 2.0 and 50 gives 2.0 too.
  sheet_.Design().SetRecipeSampleTimeMs(static_cast<float>(sampleTime / 20));
  sheet_.Design().SetRecipeIntDiv(intDiv);
}

void CKDV20DolvimarPageStart::CompareWithMeasurement() {
  IRecipeDesign& design = sheet_.Design();
  // Read before LoadMeasurement, so that loading cannot change the recipe's side of the
  // comparison.
  const int recipeSampleTime = design.GetRecipeSampleTime();
  const int recipeIntDiv = design.GetRecipeIntDiv();
  if (!design.LoadMeasurement()) {
    platform::ShowMessage("No systems has yet been identified");
    return;
  }
  const int measuredSampleTime = design.GetRecipeSampleTime();
  const int measuredIntDiv = design.GetMeasuredIntDiv();
  // Compared in twentieths of a millisecond, while the messages divide by 20: 60 in the recipe
  // against 40 measured is told as 3 ms and 2 ms.
  const bool timeDiffers = measuredSampleTime != recipeSampleTime;
  const bool intDivDiffers = measuredIntDiv != recipeIntDiv;
  const std::string time = "Warning: Longest sampletime in Varnelo (" + std::to_string(recipeSampleTime / 20) +
                           " ms) doesn't match Longest sampletime in measurement file";
  const std::string times = std::to_string(measuredSampleTime / 20) + " ms)";
  const std::string intDiv = "Warning: IntDiv in Varnelo (" + std::to_string(recipeIntDiv) +
                             ") doesn't match IntDiv in measurement file (" + std::to_string(measuredIntDiv) + ")";
  if (timeDiffers && intDivDiffers) {
    platform::ShowMessage(time + " (" + times + "\r\n" + intDiv);
  } else if (timeDiffers) {
    platform::ShowMessage(time + "(" + times);
  } else if (intDivDiffers) {
    platform::ShowMessage(intDiv);
  }
}
