#pragma once
#include <string>

#include <QDialog>

class QPlainTextEdit;

// "Report.txt": the report the recipe library wrote into the folder, read only.
class CReportViewDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kReport = 1267;

  CReportViewDlg(QWidget* parent, std::string folder);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Load();

  std::string folder_;
  bool shown_ = false;
  QPlainTextEdit* report_;
};
