#pragma once
#include <array>

#include "setup/windows/CKDV20RegisterPage.h"

class QLabel;

// The User Registers page: thirty rows of the register "R" at a time, each
// written to its register as soon as it is edited.
class CKDV20Proppage3 : public CKDV20RegisterPage {
  Q_OBJECT
public:
  static constexpr int kRows = 30;

  explicit CKDV20Proppage3(QWidget* parent = nullptr);

protected:
  void EnableControls(bool enable) override;
  void ShowRows() override;
  void Commit(COnlineEdit* edit) override;

private:
  std::array<QLabel*, kRows> labels_{};
  std::array<COnlineEdit*, kRows> edits_{};
};
