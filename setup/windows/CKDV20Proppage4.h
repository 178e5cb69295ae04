#pragma once
#include <array>

#include "setup/windows/CKDV20RegisterPage.h"

class QCheckBox;
class QLabel;

// The X Registers page: eight rows of the X registers at a time, each with
// its acceleration, velocity, position and relative flag. Register 0 belongs
// to the search-zero function and cannot be edited here.
class CKDV20Proppage4 : public CKDV20RegisterPage {
  Q_OBJECT
public:
  static constexpr int kRows = 8;

  explicit CKDV20Proppage4(QWidget* parent = nullptr);

protected:
  void EnableControls(bool enable) override;
  void ShowRows() override;
  void Commit(COnlineEdit* edit) override;

private:
  // The edits of a row, in the order of their parameters' names.
  static constexpr int kEditColumns = 3;
  struct Row {
    QLabel* label = nullptr;
    std::array<COnlineEdit*, kEditColumns> edits{};
    QCheckBox* relative = nullptr;
  };

  void ApplyEnabled();
  void RelativeClicked(int row, bool checked);

  std::array<Row, kRows> rows_{};
  QLabel* searchZeroNote_;
  bool enabled_ = true;
};
