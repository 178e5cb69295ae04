#pragma once
#include <array>
#include <string>

#include <QWidget>

class CKDV20DolvimarSheet;
class COnlineEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// Step 3 of the recipe-tuning wizard: starts the identification, shows its
// tasks, holds the torques and the longest sample time, and compares the
// stored identification with the settings and the recipe, row by row in
// green (equal) or dark red.
class CKDV20DolvimarPage3 : public QWidget {
  Q_OBJECT
public:
  enum Id {
    kInitialize = 1256, kTaskList = 1431, kCurrentFilter = 1255, kTorque1Check = 1232, kTorque2Check = 1231,
    kInfo = 1284, kTorque1 = 1229, kTorque2 = 1283, kIdentify = 1043, kSampleTimeLabel = 1301,
    kTorque1Label = 1264, kTorque2Label = 1265
  };
  enum Row { kPeakRow, kFilterRow, kIntDivRow, kSampleTimeRow };
  enum Column { kLast, kSetting, kRecipe };
  static constexpr int kSampleTimes[] = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30};

  explicit CKDV20DolvimarPage3(CKDV20DolvimarSheet& sheet);

  void SetLongestSampleTime(int ms);
  int GetLongestSampleTime() const { return longestSampleTime_; }
  void SetTorque1(int percent);
  int GetTorque1() const;
  void SetTorque2(int percent);
  int GetTorque2() const;
  void SetTorque1Check(bool on);
  bool GetTorque1Check() const;
  void SetTorque2Check(bool on);
  bool GetTorque2Check() const;
  void SetUseCurrentFilter(bool on);
  bool GetUseCurrentFilter() const;

  void SetMeasuredPeakCurrent(float amperes);
  void SetMeasuredBandwidth(int hz);
  void SetMeasuredIntDiv(int intDiv);
  void SetMeasuredSampleTime(int ms);

  void ShowTaskList();
  void AddTask(const std::string& task, const std::string& status);
  void SetTaskStatus(int row, const std::string& status, bool last);
  void SetTaskText(int n, const std::string& text);
  void SetStatusText(int n, const std::string& text);

  void RefreshComparison();
  // The INFO line, the wizard buttons and the row colours from the stored measurement.
  void UpdateIdentificationState();

  void FirstDisplay();
  void OnSetActive();

  QLineEdit* Field(Row row, Column column) const { return fields_[row][column]; }
  // The default first torque, percent, for a longest sample time.
  static int DefaultTorque(int ms);

private:
  void OnTorque1Rule();
  void OnTorque2Rule();
  void OnIdentify();
  void ColourRows();
  void ShowStaticText(QLabel* label, int n, int column, const std::string& text);
  void EnableChoices(bool sampleTimes, bool others);

  CKDV20DolvimarSheet& sheet_;
  QCheckBox* initialize_;
  QTreeWidget* tasks_;
  std::array<std::array<QLineEdit*, 3>, 4> fields_{};
  QCheckBox* currentFilter_;
  QCheckBox* torque1Check_;
  QCheckBox* torque2Check_;
  QLabel* info_;
  std::array<QLabel*, 7> taskTexts_{};
  std::array<QLabel*, 7> statusTexts_{};
  COnlineEdit* torque1_;
  COnlineEdit* torque2_;
  std::array<QRadioButton*, 10> sampleTimes_{};
  QLabel* sampleTimeLabel_;
  QLabel* torque1Label_;
  QLabel* torque2Label_;
  int longestSampleTime_ = 0;
  bool displayed_ = false;
};
