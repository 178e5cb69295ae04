#pragma once
#include <string>

// The TQx3x sheet's errors page as its error read sees it.
class ITQx3xErrorsPage {
public:
  virtual ~ITQx3xErrorsPage() = default;
  virtual void OnReadProgress(int step) = 0;
  virtual void ShowErrors(const std::string& history, const std::string& current) = 0;
};
