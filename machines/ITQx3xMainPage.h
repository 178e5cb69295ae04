#pragma once
#include <string>

// The TQx3x sheet's main page as its firmware read sees it.
class ITQx3xMainPage {
public:
  virtual ~ITQx3xMainPage() = default;
  virtual void SetFirmwareText(const std::string& text) = 0;
};
