#pragma once
#include <QSize>

class QWidget;

// Window sizes given in dialog units: a quarter of the average character
// width across, an eighth of the character height down, in the widget's font.
QSize DialogUnits(const QWidget& widget, int x, int y);
