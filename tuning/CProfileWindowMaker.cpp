/*
 * Creates the concrete tuning dialogs behind their interfaces, so callers need not know the
 * classes.
 */
#include "tuning/CProfileWindowMaker.h"

#include <QApplication>

#include "tuning/CFlwErrDlg.h"
#include "tuning/CProfileProgressDlg.h"
#include "tuning/CScanDlg.h"

std::unique_ptr<IScanWindow> CProfileWindowMaker::CreateScanWindow() { return std::make_unique<CScanDlg>(); }

std::unique_ptr<IProfileProgress> CProfileWindowMaker::CreateProgressWindow(IScanWindow& parent) {
  // The cast crosses from the interface to the widget side and gives null for a parent that is no
  // QWidget.
  return std::make_unique<CProfileProgressDlg>(dynamic_cast<QWidget*>(&parent));
}

int CProfileWindowMaker::AskFollowingError(int limit) {
  CFlwErrDlg dialog(limit, QApplication::activeWindow());
  return dialog.Ask();
}
