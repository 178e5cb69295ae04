#pragma once
#include <array>

#include <QDialog>

#include "document/CProgramFlowRules.h"
#include "document/ProgramFlowOptions.h"

class QCheckBox;
class QRadioButton;

// The modal "Program Flow" dialog: what the program send does after the
// program (or, with the dialogs on, asks instead). "Continue (No Action)"
// is Cancel: Options() then gives back the values that were set.
class CProgFlowDlg : public QDialog {
  Q_OBJECT
public:
  explicit CProgFlowDlg(QWidget* parent = nullptr);

  void SetOptions(const ProgramFlowOptions& options);
  ProgramFlowOptions Options() const { return options_; }

  void accept() override;
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  struct Box {
    ProgramFlowOptions::Index index;
    QCheckBox* box;
  };
  QCheckBox* MakeBox(ProgramFlowOptions::Index index, int id, const char* text);
  void OnClicked(ProgramFlowOptions::Index index);
  void Read();
  void Write();

  ProgramFlowOptions given_;
  ProgramFlowOptions options_;
  CProgramFlowRules rules_{options_};
  std::array<Box, 10> boxes_{};
  int boxCount_ = 0;
  QRadioButton* disable_;
  QRadioButton* enable_;
};
