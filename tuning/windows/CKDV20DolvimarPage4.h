#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <QWidget>

class CKDV20DolvimarSheet;
class COnlineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// Step 4 of the recipe-tuning wizard: how the filter is designed from the
// identified plant (sample-time factor, prefilter, order without a recipe),
// the plant's zeros and poles, the design's errors and a pass mark for each
// sample-time factor. It runs the sheet's design steps in a fixed order.
class CKDV20DolvimarPage4 : public QWidget {
  Q_OBJECT
public:
  enum Id {
    kSampleFrequency = 1230, kLongestSampleTime = 1254, kZeros = 1210, kPoles = 1211, kInfo = 1253,
    kEnableRecipe = 1351, kUsePrefilter = 1250, kPrefilterValue = 1252, kSlider = 1251, kAdvanced = 1305,
    kShowReport = 1263, kEditRecipe = 1258, kZerosLabel = 1302, kPolesLabel = 1303, kDiagram = 1092,
    kFirstOrder = 1353, kFirstMark = 1358
  };
  static constexpr int kFactorIds[10] = {1224, 1225, 1226, 1227, 1228, 1219, 1218, 1217, 1006, 1005};
  static constexpr int kCorrections[5] = {0, 25, 50, 75, 100};

  explicit CKDV20DolvimarPage4(CKDV20DolvimarSheet& sheet);

  void SetZerosText(const std::string& text);
  void SetPolesText(const std::string& text);
  // Green when it says there is nothing wrong, else red.
  void SetInfoText(const std::string& text);
  void SetFactorMask(std::uint16_t mask);
  std::uint16_t GetFactorMask() const { return factorMask_; }
  // -1: none chosen. Shown at the next show of the page's data.
  void SetSampleFactorIndex(int index) { sampleFactorIndex_ = index; }
  int GetSampleFactorIndex() const { return sampleFactorIndex_; }
  void SetEnableRecipe(bool on);
  bool GetEnableRecipe() const;
  void SetUsePrefilter(bool on);
  bool GetUsePrefilter() const;
  void SetPrefilterValue(int value);
  int GetPrefilterValue() const;
  int CorrectionPercent() const { return correctionPercent_; }

  void FirstDisplay();
  void OnSetActive();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Design();
  void OnSampleFactor();
  void OnEnableRecipe();
  void EnableRecipeRule();
  void OnSystemOrder();
  void OnUsePrefilter();
  void OnSliderMoved(int value);
  void OnAdvanced();
  void OnEditRecipe();
  void OnShowReport();
  void ApplyUserAccess();
  void TakeData();
  void ShowData();

  CKDV20DolvimarSheet& sheet_;
  COnlineEdit* sampleFrequency_;
  COnlineEdit* longestSampleTime_;
  QLabel* zeros_;
  QLabel* poles_;
  QLabel* info_;
  QCheckBox* enableRecipe_;
  QCheckBox* usePrefilter_;
  COnlineEdit* prefilterValue_;
  QSlider* slider_;
  std::array<QRadioButton*, 10> factors_{};
  std::array<QLabel*, 10> marks_{};
  std::array<QRadioButton*, 5> orders_{};
  QPushButton* advanced_;
  QPushButton* showReport_;
  QPushButton* editRecipe_;
  QLabel* zerosLabel_;
  QLabel* polesLabel_;
  QWidget* diagram_;
  int sampleFactorIndex_ = -1;
  int systemOrderIndex_ = 2;
  int correctionPercent_ = 100;
  std::uint16_t factorMask_ = 0;
  int lastSliderValue_ = 0;
};
