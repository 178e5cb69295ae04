#pragma once
#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class IDocumentManager;

// Start-up and exit of QV.
class CQVApp {
public:
  enum class Switch { None, RegServer, UnregServer };

  // The program documents live above the frame; the program hands in their manager.
  using DocumentsMaker = std::function<std::unique_ptr<IDocumentManager>(CMainFrame&)>;
  static int Run(int argc, char** argv, const DocumentsMaker& makeDocuments = {});
  // "RegServer" or "UnregServer" after '-' or '/', in any case, as the last argument.
  static Switch FindSwitch(int argc, char** argv);
  // Adds or removes the desktop entry and the *.qvd type; true when done.
  static bool HandleSwitch(Switch which, const std::string& programPath);
};
