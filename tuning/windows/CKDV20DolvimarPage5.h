#pragma once
#include <QWidget>

class CKDV20DolvimarSheet;
class QCheckBox;
class QPushButton;

// Step 5 of the recipe-tuning wizard: sends the designed filter to the
// position filter, the velocity filter or both, saved or not.
class CKDV20DolvimarPage5 : public QWidget {
  Q_OBJECT
public:
  enum Id {
    kPositionFilter = 1347, kVelocityFilter = 1348, kSend = 1003, kSendAndSave = 1004, kProfile = 1005,
    kTest = 1006
  };

  explicit CKDV20DolvimarPage5(CKDV20DolvimarSheet& sheet);

  void OnSetActive();

private:
  void Send(bool save);

  CKDV20DolvimarSheet& sheet_;
  QCheckBox* position_;
  QCheckBox* velocity_;
  QPushButton* send_;
  QPushButton* sendAndSave_;
  QPushButton* profile_;
  QPushButton* test_;
};
