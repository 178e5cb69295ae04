#pragma once
#include <QLabel>

// A text that opens its target (a web or mail address) when clicked: blue and
// underlined, purple once it opened, with the hand cursor. An empty target
// takes the text itself.
class CStaticLink : public QLabel {
  Q_OBJECT
public:
  explicit CStaticLink(const QString& target = {}, QWidget* parent = nullptr);

  const QString& Target() const { return target_; }
  bool IsVisited() const { return visited_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  void ShowColour();

  QString target_;
  bool visited_ = false;
};
