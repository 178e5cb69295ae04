#pragma once
#include <cstdint>

// What the KDV20 sheet does for its pages: the progress strip, the modified
// mark of a document, the document's address, the busy cursor, and hearing
// that an online page could not be read.
class IKDV20Sheet {
public:
  virtual ~IKDV20Sheet() = default;
  // slot 1..8; 100 empties the slot again.
  virtual void SetPageProgress(int slot, int percent) = 0;
  virtual void SetModified(bool modified) = 0;
  virtual void SetAddress(std::uint8_t address) = 0;
  // appStarting: the app-starting cursor, else the wait cursor.
  virtual void SetBusy(bool appStarting) = 0;
  virtual void ClearBusy(bool appStarting) = 0;
  // An online page's read failed: the sheet goes as its own read would.
  virtual void PageFailed() = 0;
};
