#pragma once
#include <QPixmap>

class QDialog;

// The wiring diagrams of the connection help, drawn here.
QPixmap Rs232Wiring();
QPixmap Rs485Wiring();

// Picture, note under it, "Close" at the bottom right.
void LayOutWiringHelp(QDialog& dialog, const QPixmap& picture, const char* note);
