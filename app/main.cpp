#include "app/CQVApp.h"

int main(int argc, char** argv) { return CQVApp::Run(argc, argv); }
