/*
 * Shows how far a parameter transfer has come, in a window that leaves the rest of the program
 * usable. It is constructed without a parent; Create then places and shows it, SetProgress and the
 * public message label feed it, and Destroy ends it.
 */
#include "app/CModelessProgressDlg.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"
#include "app/DialogUnits.h"

CModelessProgressDlg::CModelessProgressDlg()
    : m_Message(new QLabel(this)), bar_(new QProgressBar(this)), percent_(new QLabel(this)),
      ok_(new QPushButton(QStringLiteral("Ok"), this)) {
  setWindowTitle(QStringLiteral("Parameter transfer..."));
  setModal(false);
  m_Message->setObjectName(QStringLiteral("id1033"));
  m_Message->setWordWrap(true);
  m_Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_Message->setFixedHeight(DialogUnits(*this, 0, 30).height());
  bar_->setObjectName(QStringLiteral("id1030"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  percent_->setObjectName(QStringLiteral("id1032"));
  percent_->setAlignment(Qt::AlignCenter);
  ok_->setObjectName(QStringLiteral("id1034"));
  SetDefaultButton(*this, *ok_);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  const QSize margin = DialogUnits(*this, 7, 7);
  layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
  layout->addWidget(m_Message);
  layout->addWidget(bar_);
  layout->addWidget(percent_);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  setFixedSize(DialogUnits(*this, 235, 92));
}

bool CModelessProgressDlg::Create(QWidget* parent) {
  // Passing the flags keeps this a window of its own; without them setParent would make it a child
  // drawn inside parent. setParent also hides the widget, so show has to follow.
  setParent(parent, windowFlags());
  show();
  return true;
}

void CModelessProgressDlg::Destroy() {
  // The deletion waits for the event loop, so a handler of this window's own signals can still
  // finish after calling Destroy.
  hide();
  deleteLater();
}

void CModelessProgressDlg::SetProgress(int percent) {
  // QProgressBar ignores a value outside its range; cut to 100, a 130 fills the bar instead of
  // leaving it where it was.
  bar_->setValue(std::clamp(percent, bar_->minimum(), bar_->maximum()));
  percent_->setText(QStringLiteral("%1% Complete").arg(percent));
}

void CModelessProgressDlg::ShowOkButton(bool show) {
  ok_->setEnabled(show);
  ok_->setVisible(show);
}

// Escape and the close box end here; only the owner ends this window.
void CModelessProgressDlg::reject() {}
