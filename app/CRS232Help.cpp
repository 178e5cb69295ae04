/*
 * The constructor does everything: it gives Rs232Wiring() and the pin note to the shared layout
 * function.
 */
#include "app/CRS232Help.h"

#include "app/WiringPictures.h"

CRS232Help::CRS232Help(QWidget* parent) : QDialog(parent) {
  setWindowTitle("RS232 Intercface Connection");
  LayOutWiringHelp(*this, Rs232Wiring(),
                   "NOTE: That pin 3 and pin 7 must be connected on the first controller, on the communication line.");
}
