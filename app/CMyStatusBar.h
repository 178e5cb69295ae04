#pragma once
#include <array>
#include <string>

#include <QPixmap>
#include <QStatusBar>

class CActivityPicture;
class QLabel;

// The frame's status bar: the message pane, the activity picture that moves
// every 250 ms, and the caret line, model, address and checksum panes.
class CMyStatusBar : public QStatusBar {
  Q_OBJECT
public:
  explicit CMyStatusBar(QWidget* parent = nullptr);

  void SetMessage(const QString& text);
  QString Message() const;
  // Moves the activity picture on; the fourth is followed by the first.
  void NextPicture();
  int PictureIndex() const { return pictureIndex_; }

  void SetLine(int line);
  void SetModel(const std::string& model);
  void SetAddress(int address);
  void SetChecksum(bool on);

private:
  QLabel* AddPane(const char* name, const QString& sizingText, const QString& tooltip);

  std::array<QPixmap, 4> pictures_;
  int pictureIndex_ = 0;
  QLabel* message_;
  CActivityPicture* activity_;
  QLabel* line_;
  QLabel* model_;
  QLabel* address_;
  QLabel* checksum_;
};
