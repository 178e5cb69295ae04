#include "app/CQVApp.h"

#include <QApplication>

int CQVApp::Run(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
