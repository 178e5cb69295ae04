/*
 * Lets the user name a new project and choose the folder that will hold the project's own folder.
 * Init seeds both from the current project, and later edits and browsing end in ShowLocation. That
 * step refreshes the trimmed name, has the sheet enable or grey Next, and rewrites the location
 * field. GetProjectFile builds its path from a copy of that field's text, kept up to date by a
 * signal, so the path matches what the page shows.
 */
#include "tuning/windows/CKDV20NewRCPProjectPage0.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/CFileDialog.h"
#include "app/CSingleLineEdit.h"
#include "app/FileNames.h"
#include "platform/Files.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return QString::fromLatin1(text.substr(text.size() - end.size())).compare(QString::fromLatin1(end),
                                                                              Qt::CaseInsensitive) == 0;
}

// The folder that holds folder, ending in '/'; empty when there is none.
std::string ParentOf(std::string folder) {
  // Dropping the final '/' first makes the search find the separator before the last folder:
  // "/a/KDV20/old/" gives "/a/KDV20/", and so does "/a/KDV20/old".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

CKDV20NewRCPProjectPage0::CKDV20NewRCPProjectPage0(CKDV20NewRCPProjectSheet* sheet)
    : sheet_(sheet),
      name_(new CSingleLineEdit(this, CSingleLineEdit::Letters::FileName)),
      location_(new CSingleLineEdit(this, CSingleLineEdit::Letters::FileName)) {
  setWindowTitle("New Varnelo Tune Project - Step 1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dolvimar::MakeHeading(this, QStringLiteral("Select project-name and location")));
  auto* grid = new QGridLayout;
  name_->setObjectName(QStringLiteral("id%1").arg(kName));
  location_->setObjectName(QStringLiteral("id%1").arg(kLocation));
  location_->setReadOnly(true);
  auto* browse = new QPushButton("&...", this);
  browse->setObjectName(QStringLiteral("id%1").arg(kBrowse));
  browse->setFixedWidth(30);
  grid->addWidget(new QLabel("Project name:", this), 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Location:", this), 1, 0);
  grid->addWidget(location_, 1, 1);
  grid->addWidget(browse, 1, 2);
  layout->addLayout(grid);
  layout->addStretch();
  connect(name_, &QLineEdit::textChanged, this, &CKDV20NewRCPProjectPage0::OnNameChanged);
  // GetProjectFile reads this copy, so each change of the location field must reach it.
  connect(location_, &QLineEdit::textChanged, this, [this] { locationText_ = PathBytes(location_->text()); });
  connect(browse, &QPushButton::clicked, this, &CKDV20NewRCPProjectPage0::OnBrowse);
}

void CKDV20NewRCPProjectPage0::Init(const std::string& folder, const std::string& fileName) {
  // The ending is four characters long, so "Pump.PRO" becomes "Pump"; a name with another ending
  // is kept whole.
  projectName_ = EndsWithNoCase(fileName, ".pro") ? fileName.substr(0, fileName.size() - 4) : fileName;
  const std::string parent = folder.find('/') == std::string::npos ? std::string() : ParentOf(folder);
  // A new project goes beside the current one, unless that parent is unknown or does not exist.
  locationFolder_ = !parent.empty() && platform::FolderExists(parent) ? parent : DefaultLocation();
  {
    // Blocked because OnNameChanged would run ShowLocation a second time; the call below does it
    // once.
    const QSignalBlocker quiet(name_);
    name_->setText(PathText(projectName_));
  }
  ShowLocation();
}

std::string CKDV20NewRCPProjectPage0::DefaultLocation() { return platform::ProgramFolder() + "/KDV20/"; }

// The location already ends in the project's own folder: folder "/a/KDV20/" and name "pump" give
// "/a/KDV20/pump/pump.pro".
std::string CKDV20NewRCPProjectPage0::GetProjectFile() const { return locationText_ + "/" + projectName_ + ".pro"; }

void CKDV20NewRCPProjectPage0::OnSetActive() { OfferNext(); }

void CKDV20NewRCPProjectPage0::OfferNext() {
  // Surrounding spaces stay in the field but not in the project name, so a name of spaces alone
  // counts as empty and leaves Next grey.
  projectName_ = PathBytes(name_->text().trimmed());
  sheet_->SetWizardButtons(this, projectName_.empty() ? 0U : unsigned{CKDV20NewRCPProjectSheet::kNextFlag});
}

void CKDV20NewRCPProjectPage0::ShowLocation() {
  // Must come first, since it refreshes the projectName_ used in the next line.
  OfferNext();
  location_->setText(PathText(locationFolder_ + projectName_));
}

void CKDV20NewRCPProjectPage0::OnNameChanged() {
  // A separator in the name would put the project file into another folder.
  QString text = name_->text();
  const qsizetype before = text.size();
  text.remove('\\').remove('/');
  if (text.size() != before) {
    // Read before setText, which moves the cursor to the end. Pasting "a/b" leaves the caret at 3;
    // one character is removed, so it goes back to 2.
    const int caret = std::max(0, name_->cursorPosition() - static_cast<int>(before - text.size()));
    // Without the blocker setText would call this method again from within itself.
    const QSignalBlocker quiet(name_);
    name_->setText(text);
    name_->setCursorPosition(caret);
  }
  ShowLocation();
}

void CKDV20NewRCPProjectPage0::OnBrowse() {
  // Starts in the location rather than making it the current folder.
  CFileDialog dialog(this, QStringLiteral("Select a Starting Directory"), PathText(locationFolder_));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // ShowLocation appends the name directly, so the folder must end in '/'.
  locationFolder_ = PathBytes(dialog.selectedFiles().first()) + "/";
  ShowLocation();
}
