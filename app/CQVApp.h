#pragma once
#include <string>

// Start-up and exit of QV.
class CQVApp {
public:
  enum class Switch { None, RegServer, UnregServer };

  static int Run(int argc, char** argv);
  // "RegServer" or "UnregServer" after '-' or '/', in any case, as the last argument.
  static Switch FindSwitch(int argc, char** argv);
  // Adds or removes the desktop entry and the *.qvd type; true when done.
  static bool HandleSwitch(Switch which, const std::string& programPath);
};
