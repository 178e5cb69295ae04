/*
 * Builds a word-wrapped, styled label that belongs to the page passed as its parent.
 */
#include "tuning/DolvimarHeading.h"

#include <QLabel>

QLabel* DolvimarHeading(const QString& text, QWidget* page) {
  auto* heading = new QLabel(text, page);
  heading->setObjectName("id1319");
  heading->setWordWrap(true);
  QFont font("Courrier New");
  // Steers Qt to a typewriter face when the named family is not found.
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(15);
  heading->setFont(font);
  QPalette colours = heading->palette();
  colours.setColor(QPalette::WindowText, QColor(0, 120, 0));
  heading->setPalette(colours);
  return heading;
}
