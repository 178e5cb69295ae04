/*
 * Builds a dialog that lists the checks for failed communication, offers the two wiring diagrams
 * and closes through its default button. The constructor lays everything out from top to bottom,
 * and the click handlers run the diagram dialogs.
 */
#include "app/CINTERFACEHELP.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CRS232Help.h"
#include "app/CRS485HELP.h"
#include "app/DialogButtons.h"

namespace {

const char* const kChecks[] = {
    "If the communications fails, check following:",
    "1) Is the right interface type selected (RS232/RS485) ?",
    "2) Correct Controller address ?",
    "3) Right Serial COM port selected (1- 8) ?",
    "4) Inteface cable. Is the right pins connected to the right wires ? Check diagram",
    "5) Check power on the controller, is it appropriate ?",
    "6) Is the controller type correct ?",
};

// The button starts without a parent and gets one through its layout, at once if that layout
// already sits in a widget.
QPushButton* AddButton(QLayout& layout, const char* text, const char* name) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  layout.addWidget(button);
  return button;
}

}  // namespace

CINTERFACEHELP::CINTERFACEHELP(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Communications Help");
  auto* layout = new QVBoxLayout(this);
  for (const char* line : kChecks) layout->addWidget(new QLabel(line));

  auto* diagrams = new QGroupBox("Diagrams");
  auto* row = new QHBoxLayout(diagrams);
  // The diagram dialog lives on the stack: exec blocks until it is closed, and then it is
  // destroyed.
  connect(AddButton(*row, "RS232", "id1437"), &QPushButton::clicked, this, [this] { CRS232Help(this).exec(); });
  connect(AddButton(*row, "RS485", "id3"), &QPushButton::clicked, this, [this] { CRS485HELP(this).exec(); });
  row->addStretch();
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addWidget(diagrams);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  QPushButton* close = AddButton(*bottom, "Close", "IDOK");
  SetDefaultButton(*this, *close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Only here do the bottom row and its Close button become part of the dialog.
  layout->addLayout(bottom);
}
