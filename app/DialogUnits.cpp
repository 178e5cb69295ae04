/*
 * Turns a size in dialog units into pixels, measured by the widget's own font.
 */
#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

QSize DialogUnits(const QWidget& widget, int x, int y) {
  const QFontMetrics metrics(widget.font());
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Adding 1 before halving rounds to nearest: 390 pixels give 15, then 8.
  const int baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
  const int baseY = metrics.height();
  return {x * baseX / 4, y * baseY / 8};
}
