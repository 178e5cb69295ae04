#pragma once

// Start-up and exit of QV.
class CQVApp {
public:
  static int Run(int argc, char** argv);
};
