#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include <QDialog>
#include <QPoint>
#include <QStringList>

class CControllerBus;
class CDoskeyEdit;
class CTermEdit;
class QListWidget;
class QMenu;
class QTimer;

// The modeless "Controller Status" window: what the controllers send
// unasked, and a command line to the current controller with its answers.
// It lives as long as the main frame and is only shown and hidden.
class CStatusDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kMaxLines = 10000;
  static constexpr int kTabWidth = 8;
  // Lines that come faster than this are listed together, once a frame.
  static constexpr int kFrameMs = 100;

  CStatusDlg(CControllerBus* bus, QWidget* parent);
  ~CStatusDlg() override;

  void AddOutput(const QString& text);
  void SetAddress(std::uint8_t address);
  void FocusCommandLine();
  // The list shows once the window has first opened; before, typed lines are not listed.
  bool IsOutputShown() const;

  void CopyLine();
  void CopySelection();
  void CopyAll();
  void ClearAll();
  void CutAll();
  // The list's menu for a point on the screen; none outside the list.
  std::unique_ptr<QMenu> ContextMenuAt(const QPoint& global);

  // The list with every line that came, those held for the frame's end too.
  QListWidget* Output();
  CDoskeyEdit* CommandLine() const { return commandLine_; }
  CTermEdit* Terminal() const { return terminal_; }

  static QString ExpandTabs(QString line);

public slots:
  void reject() override;

signals:
  void visibilityChanged(bool visible);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ArrangeControls();
  void OnListKey(const QKeyEvent& key);
  QString Lines(bool selectedOnly);
  std::optional<QString> LineAt(const QPoint& point) const;
  void CopyToClipboard(const QString& text);
  void List(const QStringList& lines);
  void ListHeld();
  void EndFrame();

  CTermEdit* terminal_ = nullptr;
  CDoskeyEdit* commandLine_ = nullptr;
  QListWidget* output_ = nullptr;
  int commandLineHeight_ = 0;
  bool initialised_ = false;
  bool scrollPending_ = false;
  QTimer* frame_ = nullptr;
  QStringList held_;
  std::optional<QString> contextLine_;
};
