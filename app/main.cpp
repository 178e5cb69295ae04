#include "app/CQVApp.h"
#include "document/CDocumentManager.h"

int main(int argc, char** argv) {
  return CQVApp::Run(argc, argv, [](CMainFrame& frame) { return std::make_unique<CDocumentManager>(&frame); });
}
