#pragma once
#include <array>

#include "setup/windows/CKDV20PageBase.h"

class CIndexScrollBar;
class COnlineEdit;
class QLabel;

// The User Registers page of the TQx3x sheet: forty registers of "R" in four
// columns of ten under a bar that moves in blocks of ten. The only page of a
// document's sheet, whose Get and Send carry exactly these registers.
class CDlgTQx3xUserRegisters : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 3;
  static constexpr int kCommandPage = 3;
  static constexpr int kShown = 40;
  static constexpr int kBlock = 10;
  static constexpr int kBarId = 1460;

  explicit CDlgTQx3xUserRegisters(QWidget* parent = nullptr);

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void Refresh(bool skipProgramCheck) override;
  void OnParameter(CParameter* parameter) override;

  // The field and label ids of a place 0..39, top to bottom, column by column.
  static int EditId(int place) { return place < 30 ? 1482 + place : 1514 + place; }
  static int LabelId(int place) { return place < 30 ? 1512 + place : 1524 + place; }
  // The first block shown.
  int Block() const;
  CIndexScrollBar* Bar() const { return bar_; }

protected:
  void ShowTheSet() override;
  void FillControls() override;
  void ShowAgain(const CParameter& parameter) override;
  void EnableControls(bool enable) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CParameter* Registers() const;
  void SpanRegisters();
  void ShowRows();
  void CommitIfModified(COnlineEdit* edit);

  CIndexScrollBar* bar_;
  std::array<COnlineEdit*, kShown> edits_{};
  std::array<QLabel*, kShown> labels_{};
};
