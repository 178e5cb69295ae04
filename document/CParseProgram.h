#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/CLabelList.h"
#include "document/CLineList.h"

// Turns editor text into the controller program: labels and comments go,
// jumps to labels become jumps to line numbers, and a line map ties each
// controller line to its editor line.
class CParseProgram {
public:
  explicit CParseProgram(std::string editorText);
  CParseProgram(const CParseProgram&) = delete;
  CParseProgram& operator=(const CParseProgram&) = delete;
  virtual ~CParseProgram() = default;

  // Each command line followed by CR LF; empty after an error or without commands.
  std::string GetProgram() const { return result_; }
  // The caller takes the map over; null when no command line was left.
  std::unique_ptr<CLineList> GetLineList() { return std::move(lineMap_); }

private:
  void SplitCommands();
  void TrimLines();
  bool CollectLabels();
  void ResolveJumps();
  void EndLine(int& controllerLine, int editorLine);

  std::string work_;
  std::string result_;
  std::unique_ptr<CLineList> lineMap_ = std::make_unique<CLineList>();
  CLabelList labels_;
};
