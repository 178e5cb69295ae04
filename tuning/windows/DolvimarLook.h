#pragma once
#include <optional>
#include <string>

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// What the recipe-tuning wizard's pages share: the heading, the state
// colours, control names and the file dialogs tests can answer.
namespace dolvimar {

inline const QColor kGood(0, 120, 0);
inline const QColor kDarkRed(128, 0, 0);
inline const QColor kRed(255, 0, 0);

// The heading static 1319 in "Courrier New", 15 points, drawn green.
QLabel* MakeHeading(QWidget* page, const QString& text);
void SetTextColour(QWidget* widget, const QColor& colour);
QColor TextColour(const QWidget* widget);

template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(QStringLiteral("id%1").arg(id));
  return widget;
}

// The program folder, ending in '/'.
std::string AppFolder();
// The part of path up to and including its last '/', and the part after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A modal file-open dialog; nothing on Cancel.
std::optional<std::string> AskOpenFile(QWidget* parent, const std::string& folder, const QString& filter,
                                       const QString& suffix, bool mustExist);

}  // namespace dolvimar
