#pragma once

// The editor view in which the halt and the trace show the controller's
// program line; the program document's view implements it.
class CControllerLineView {
public:
  virtual ~CControllerLineView() = default;
  virtual void HighlightControllerLine(int controllerLine, bool dropLineMap) = 0;
};
