/*
 * Shows the report text in a read-only view with a single Exit button. The constructor only builds
 * the window; the file is read when it is first shown, and later showings keep that text.
 */
#include "tuning/windows/CReportViewDlg.h"

#include <utility>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/RecipeTextFile.h"

CReportViewDlg::CReportViewDlg(QWidget* parent, std::string folder)
    : QDialog(parent), folder_(std::move(folder)), report_(new QPlainTextEdit(this)) {
  setWindowTitle("Report.txt");
  setFont(QFont("Courier", 10));
  report_->setObjectName(QStringLiteral("id%1").arg(kReport));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(report_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  SetDefaultButton(*this, *EndButton(*this, *row, "IDOK", "&Exit", Accepted));
  layout->addLayout(row);
  resize(640, 480);
}

void CReportViewDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the window is shown again, so without this flag the text and
  // the cursor position would be reset.
  if (shown_) return;
  shown_ = true;
  Load();
  report_->moveCursor(QTextCursor::Start);
  report_->setFocus();
}

void CReportViewDlg::Load() {
  // The library names its report in capitals; names match without regard to case.
  const auto text = recipe_text::ReadLines(platform::PathForWriting(folder_, "report.txt"));
  if (!text) {
    platform::ShowMessage("Error: The Report file could not be loaded.");
    return;
  }
  // Latin-1 gives one character for each byte, so no input can fail to decode.
  report_->setPlainText(QString::fromLatin1(*text));
}
