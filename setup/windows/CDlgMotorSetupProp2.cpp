/*
 * Shows one centred status line while the wizard works; the page is disabled when it becomes
 * active, yet SetStatus can still change its text.
 */
#include "setup/windows/CDlgMotorSetupProp2.h"

#include <QLabel>
#include <QVBoxLayout>

CDlgMotorSetupProp2::CDlgMotorSetupProp2() : status_(new QLabel("Performing tests...", this)) {
  setWindowTitle("MTEST?");
  status_->setObjectName(QStringLiteral("id%1").arg(kStatus));
  status_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
}

void CDlgMotorSetupProp2::OnSetActive() { setEnabled(false); }

void CDlgMotorSetupProp2::SetStatus(const QString& text) { status_->setText(text); }
