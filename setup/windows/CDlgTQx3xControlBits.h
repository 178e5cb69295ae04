#pragma once
#include <array>

#include "setup/windows/CKDV20PageBase.h"
#include "setup/CTQx3xControlBitRows.h"

class COnlineEdit;
class QComboBox;
class QLabel;
class QScrollBar;

// The Control Bits page of the TQx3x sheet: ten indices of "CB" at a time,
// each a list of its named choices or, without choices, a number.
class CDlgTQx3xControlBits : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 2;
  static constexpr int kCommandPage = 2;
  static constexpr int kRows = CTQx3xControlBitRows::kRows;
  static constexpr int kBarId = 1460;

  explicit CDlgTQx3xControlBits(QWidget* parent = nullptr);
  ~CDlgTQx3xControlBits() override;

  void Refresh(bool skipProgramCheck) override;
  void OnParameter(CParameter* parameter) override;

  // The ids of row 0..9, top to bottom.
  static int EditId(int row) { return 1461 + row; }
  static int ListId(int row) { return row == 0 ? 1235 : 1245 + row; }
  static int CaptionId(int row) { return 1471 + row; }
  const CTQx3xControlBitRows& Rows() const { return rows_; }
  QScrollBar* Bar() const { return bar_; }

protected:
  void FillControls() override;
  void ShowAgain(const CParameter& parameter) override;
  void EnableControls(bool enable) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CParameter* Bits() const;
  void ShowBits(CParameter& cb);
  void FillRows(CParameter& cb);
  void FillRow(int row, CParameter& cb);
  void ShowList(int row, int index, CParameter& cb, const QString& tip);
  void Scrolled(int position);
  void Chosen(int row, int item);
  void CommitIfModified(int row);
  void Write(CParameter& cb, int index);

  CTQx3xControlBitRows rows_;
  bool positioned_ = false;
  bool enabled_ = false;
  QScrollBar* bar_;
  std::array<COnlineEdit*, kRows> edits_{};
  std::array<QComboBox*, kRows> lists_{};
  std::array<QLabel*, kRows> captions_{};
};
