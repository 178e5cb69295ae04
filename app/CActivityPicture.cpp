/*
 * Paints one of four pictures centred in the widget; Show picks it and asks for a repaint only
 * when the index changes.
 */
#include "app/CActivityPicture.h"

#include <QPainter>
#include <QStyle>

CActivityPicture::CActivityPicture(const std::array<QPixmap, 4>& pictures, QWidget* parent)
    : QWidget(parent), pictures_(pictures) {}

// index must be 0 to 3, as paintEvent uses it on the array as it is.
void CActivityPicture::Show(int index) {
  if (index == shown_) return;
  shown_ = index;
  update();
}

QSize CActivityPicture::sizeHint() const { return pictures_[0].deviceIndependentSize().toSize(); }

void CActivityPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& picture = pictures_[static_cast<std::size_t>(shown_)];
  style()->drawItemPixmap(&painter, rect(), Qt::AlignCenter, picture);
}
