#pragma once
#include <string>

#include "document/CLabelList.h"

// Turns a program listing read back from a controller into editor text:
// every numbered jump gets a generated label, whose line is inserted
// before its target.
class CParseControllerProgram {
public:
  explicit CParseControllerProgram(std::string listing);
  CParseControllerProgram(const CParseControllerProgram&) = delete;
  CParseControllerProgram& operator=(const CParseControllerProgram&) = delete;
  virtual ~CParseControllerProgram() = default;

  std::string GetText() const { return result_; }

  void AddJump(int target, bool subroutine);

private:
  void LabelJumps(const std::string& listing);
  void Layout();

  std::string result_;
  CLabelList labels_;
};
