/*
 * Hands the target to the desktop when the left button goes down, and marks the link visited only
 * if that succeeds; a failure beeps and leaves the colour alone.
 */
#include "app/CStaticLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {

const QColor kUnvisited(0, 0, 255);
const QColor kVisited(128, 0, 128);

}  // namespace

CStaticLink::CStaticLink(const QString& target, QWidget* parent) : QLabel(parent), target_(target) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
  ShowColour();
}

void CStaticLink::ShowColour() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, visited_ ? kVisited : kUnvisited);
  setPalette(colours);
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  // Looked up at the press, not in the constructor, so a text set later still counts. Once taken,
  // it stays the target even if the text changes.
  if (target_.isEmpty()) target_ = text();
  if (target_.isEmpty()) return;
  if (!QDesktopServices::openUrl(QUrl(target_))) {
    QApplication::beep();
    return;
  }
  visited_ = true;
  ShowColour();
  update();
}
