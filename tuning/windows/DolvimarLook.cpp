/*
 * Sets fonts and text colours through Qt's own properties, splits paths at the last '/', and asks
 * for a file to open. The functions keep no state; MakeHeading colours its label through
 * SetTextColour, and TextColour reads back what that function set.
 */
#include "tuning/windows/DolvimarLook.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include "app/CFileDialog.h"
#include "app/CMainFrame.h"
#include "app/FileNames.h"
#include "platform/Files.h"

namespace dolvimar {

QLabel* MakeHeading(QWidget* page, const QString& text) {
  auto* heading = Named(new QLabel(text, page), 1319);
  QFont font(QStringLiteral("Courrier New"));
  // If the family isn't found, the hint steers Qt to a typewriter-like font.
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(15);
  heading->setFont(font);
  heading->setWordWrap(true);
  SetTextColour(heading, kGood);
  return heading;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  // The disabled group is set too, so the colour stays when a widget is switched off.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, colour);
    palette.setColor(group, QPalette::Text, colour);
  }
  widget->setPalette(palette);
}

QColor TextColour(const QWidget* widget) { return widget->palette().color(QPalette::Active, QPalette::Text); }

std::string AppFolder() {
  CMainFrame* frame = CMainFrame::Instance();
  if (frame && !frame->GetAppFolder().empty()) return frame->GetAppFolder();
  return platform::ProgramFolder() + "/";
}

// "a/b.txt" gives "a/" here and "b.txt" from NameOf; without a slash this is empty and NameOf
// returns the whole path.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> AskOpenFile(QWidget* parent, const std::string& folder, const QString& filter,
                                       const QString& suffix, bool mustExist) {
  CFileDialog dialog(parent, QString(), PathText(folder), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(suffix);
  // Cancel and an empty selection both count as no answer.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathBytes(dialog.selectedFiles().first());
}

}  // namespace dolvimar
