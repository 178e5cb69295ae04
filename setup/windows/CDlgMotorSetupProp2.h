#pragma once
#include <QWidget>

class QLabel;

// "MTEST?": what the wizard is doing while the motor is tested.
class CDlgMotorSetupProp2 : public QWidget {
  Q_OBJECT
public:
  enum Id { kStatus = 1536 };

  CDlgMotorSetupProp2();
  // Greyed while it shows: the user only watches.
  void OnSetActive();
  void SetStatus(const QString& text);

private:
  QLabel* status_;
};
