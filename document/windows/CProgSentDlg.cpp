/*
 * Shows a short text in a modal box that accepts itself. The constructor sets up a single-shot
 * timer of kShowMs, and showEvent starts it, so the time runs from the showing and not from the
 * construction.
 */
#include "document/windows/CProgSentDlg.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/DialogUnits.h"

CProgSentDlg::CProgSentDlg(QWidget* parent, const QString& text) : QDialog(parent), timer_(new QTimer(this)) {
  setWindowTitle(QStringLiteral("Velantro32"));
  auto* label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("id1308"));
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  setMinimumSize(DialogUnits(*this, 140, 40));
  timer_->setObjectName(QStringLiteral("closeTimer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kShowMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    timer_->stop();
    accept();
  });
}

void CProgSentDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  timer_->start();
}
