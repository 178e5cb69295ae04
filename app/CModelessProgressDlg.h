#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless "Parameter transfer..." window: a message line, a bar and its
// percentage. Only its owner closes it: the owner calls Destroy and forgets
// it, and the object deletes itself. Escape and the close box do nothing.
class CModelessProgressDlg : public QDialog {
  Q_OBJECT
public:
  CModelessProgressDlg();

  // Puts the window under parent (may be null) and shows it.
  bool Create(QWidget* parent);
  // The window goes at once; the object deletes itself after.
  void Destroy();
  void SetProgress(int percent);
  void ShowOkButton(bool show);

  // The message line; the owner writes it.
  QLabel* m_Message;

  void reject() override;

private:
  QProgressBar* bar_;
  QLabel* percent_;
  QPushButton* ok_;
};
