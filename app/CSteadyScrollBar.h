#pragma once
#include <QPixmap>
#include <QRect>
#include <QScrollBar>

class QStyleOptionSlider;

// A scroll bar that keeps its last picture and shows it again while it looks
// the same. Its list lays itself out for every few lines that come in, and each
// layout paints both bars anew; drawing a tall bar hands its fills to a pool of
// threads and waits on them, which cost more than listing the lines.
class CSteadyScrollBar : public QScrollBar {
public:
  explicit CSteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  struct Look {
    QSize size;
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    int state = 0;
    qint64 palette = 0;
    bool operator==(const Look&) const = default;
  };
  Look LookOf(const QStyleOptionSlider& option) const;
  bool Untouched() const;

  QPixmap picture_;
  Look pictured_;
  bool pictureValid_ = false;
};
