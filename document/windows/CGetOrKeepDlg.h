#pragma once
#include <QDialog>

// The modal question of the document's save: get the setup from the
// controller or keep the program's own. exec() gives kGetSetup,
// kKeepSetup or kCancel (also for Escape and the close box).
class CGetOrKeepDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kCancel = 2;
  static constexpr int kKeepSetup = 7;
  static constexpr int kGetSetup = 8;

  explicit CGetOrKeepDlg(QWidget* parent = nullptr);

  void reject() override { done(kCancel); }
};
