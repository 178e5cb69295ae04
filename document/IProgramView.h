#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machines/CControllerLineView.h"

class CLineList;
class IProgramDocument;

// What the program transfers need of the editor view of a program
// document; the view implements it, tests record the calls.
class IProgramView : public CControllerLineView {
public:
  virtual IProgramDocument* Document() = 0;
  virtual std::string EditorText() = 0;
  virtual void SetLineMap(std::unique_ptr<CLineList> lineMap) = 0;
  // A listing as the controller gives it: numbered jumps, CR LF line ends.
  virtual void ImportControllerProgram(const std::string& listing) = 0;
  virtual void SetBinaryProgram(std::vector<std::uint8_t> program) = 0;
  virtual bool IsBinaryProgram() = 0;
  virtual const std::vector<std::uint8_t>& GetBinaryData() = 0;
  // The line map holds that controller line.
  virtual bool HasControllerLine(int controllerLine) = 0;
};
