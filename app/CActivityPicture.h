#pragma once
#include <array>

#include <QPixmap>
#include <QWidget>

// The status bar's activity picture. It moves on four times a second for the
// whole session, so a move repaints the picture alone: no new icon, no layout.
class CActivityPicture : public QWidget {
  Q_OBJECT
public:
  CActivityPicture(const std::array<QPixmap, 4>& pictures, QWidget* parent = nullptr);

  void Show(int index);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::array<QPixmap, 4> pictures_;
  int shown_ = 0;
};
