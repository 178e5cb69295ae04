/*
 * The constructor only sets the title and passes Rs485Wiring() with its note to LayOutWiringHelp.
 */
#include "app/CRS485HELP.h"

#include "app/WiringPictures.h"

CRS485HELP::CRS485HELP(QWidget* parent) : QDialog(parent) {
  setWindowTitle("RS485 Intercface Connection");
  LayOutWiringHelp(*this, Rs485Wiring(), "NOTE: Connect Terminator (pin 8) to line A (pin 4) on the last Unit on the line.");
}
