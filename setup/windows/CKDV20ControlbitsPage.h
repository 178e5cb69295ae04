/*
 * Declares a page that maps ten fixed rows onto a longer list of elements, with one scroll offset
 * shared by drawing, enabling and clicks.
 */
#pragma once
#include <array>

#include "setup/CControlBitRows.h"
#include "setup/windows/CKDV20PageBase.h"

class QCheckBox;
class QLabel;
class QScrollBar;

// The on/off elements of "CB" on the KDV20 sheet, ten rows at a time under a scroll bar.
class CKDV20ControlbitsPage : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 6;
  static constexpr int kCommandPage = 6;

  explicit CKDV20ControlbitsPage(QWidget* parent = nullptr);

  void OnParameter(CParameter* parameter) override;

  int TopOffset() const { return top_; }

protected:
  void ShowTheSet() override;
  unsigned CountExpected() override;
  void FillControls() override;
  void EnableControls(bool enable) override;

private:
  void Build();
  CParameter* Bits() const;
  void CountElements();
  void Scrolled(int action);
  void RowClicked(int row);

  CControlBitRows rows_;
  // The offset from which a row's element is computed. FillControls clamps it to the current count
  // before it draws.
  int top_ = 0;
  std::array<QCheckBox*, CControlBitRows::kRows> boxes_{};
  std::array<QLabel*, CControlBitRows::kRows> captions_{};
  QScrollBar* bar_ = nullptr;
};
