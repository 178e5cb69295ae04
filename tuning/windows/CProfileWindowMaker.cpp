#include "tuning/windows/CProfileWindowMaker.h"

#include <QApplication>

#include "app/CMainFrame.h"
#include "tuning/windows/CFlwErrDlg.h"
#include "tuning/windows/CProfileProgressDlg.h"
#include "tuning/windows/CScanDlg.h"

// Owned by the main window, so that it stays above it as the sheets do.
std::unique_ptr<IScanWindow> CProfileWindowMaker::CreateScanWindow() {
  return std::make_unique<CScanDlg>(CMainFrame::Instance());
}

std::unique_ptr<IProfileProgress> CProfileWindowMaker::CreateProgressWindow(IScanWindow& parent) {
  return std::make_unique<CProfileProgressDlg>(dynamic_cast<QWidget*>(&parent));
}

int CProfileWindowMaker::AskFollowingError(int limit) {
  CFlwErrDlg dialog(limit, QApplication::activeWindow());
  return dialog.Ask();
}
