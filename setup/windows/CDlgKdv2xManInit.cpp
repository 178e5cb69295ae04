/*
 * Shows nine texts in a form and takes them back on OK. The stored fields, not the edits, are what
 * callers set and read: exec copies them into the edits and accept copies the edits back. The
 * dialog therefore has to be run through exec for the edits to match the fields.
 */
#include "setup/windows/CDlgKdv2xManInit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"
#include "app/FileNames.h"

namespace {

struct FieldRow {
  int edit;
  const char* label;
};

// The order matters: entry i labels field i + 1. The ids cannot stand in for the position, as they
// skip 1542.
constexpr FieldRow kRows[CDlgKdv2xManInit::kFields] = {
    {1537, "Initialization Current (% of peak)"},
    {1538, "Minimum Time (ms)"},
    {1539, "Maximum Time (ms)"},
    {1540, "Max Pulses/sample to stabilize"},
    {1541, "Max Pos. error during test"},
    {1543, "Proportional gain"},
    {1544, "Dissipation"},
    {1545, "Integration"},
    {1546, "Initialization time (ms)"},
};

}  // namespace

CDlgKdv2xManInit::CDlgKdv2xManInit(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Mixed Field Setup");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    edits_[i] = new CSingleLineEdit(this);
    edits_[i]->setObjectName(QString("id%1").arg(kRows[i].edit));
    edits_[i]->setMaximumWidth(80);
    form->addRow(kRows[i].label, edits_[i]);
  }
  layout->addLayout(form);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("IDOK");
  SetDefaultButton(*this, *ok);
  connect(ok, &QPushButton::clicked, this, &CDlgKdv2xManInit::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

int CDlgKdv2xManInit::exec() {
  // Filled at each run, so text typed before an earlier cancel does not come back.
  for (std::size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(Latin1Text(fields_[i]));
  return QDialog::exec();
}

void CDlgKdv2xManInit::accept() {
  // Stored before the base class closes the dialog, so that the new fields are in place when it
  // signals acceptance.
  for (std::size_t i = 0; i < edits_.size(); ++i) fields_[i] = Latin1Bytes(edits_[i]->text());
  QDialog::accept();
}
