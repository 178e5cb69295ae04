#pragma once
#include <vector>

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// Tabs in rows of four, each a quarter of the header wide; the row that
// holds the selected tab lies next to the pages.
class CKDV20TabHeader : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPerRow = 4;
  static constexpr int kTabHeight = 22;

  explicit CKDV20TabHeader(QWidget* parent = nullptr);

  int AddTab(const QString& text);
  // The tabs after it move up one; the current tab stays where it was, or the
  // nearest when it was this one. Says nothing of it.
  void RemoveTab(int index);
  int Count() const { return static_cast<int>(tabs_.size()); }
  int CurrentIndex() const { return current_; }
  void SetCurrentIndex(int index);
  QAbstractButton* Tab(int index) const { return tabs_.at(static_cast<std::size_t>(index)); }
  int TabWidth() const { return (width() - 8) / kPerRow; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

signals:
  void currentChanged(int index);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  int Rows() const { return (Count() + kPerRow - 1) / kPerRow; }
  void Arrange();

  QButtonGroup* group_;
  std::vector<QAbstractButton*> tabs_;
  int current_ = -1;
};
