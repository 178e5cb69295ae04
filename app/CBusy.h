#pragma once
#include <cstdint>

class QWidget;

// Busy pointer over a window while its work runs: the wait cursor, or the
// application-starting cursor when only that kind of work is going on.
// The owner derives from it as an extra base and brackets its work with
// SetBusy and ClearBusy of the same kind.
class CBusy {
public:
  // owner outlives this part of itself; it may still be under construction.
  explicit CBusy(QWidget* owner);
  virtual ~CBusy();
  CBusy(const CBusy&) = delete;
  CBusy& operator=(const CBusy&) = delete;

  void SetBusy(bool appStarting);
  void ClearBusy(bool appStarting);
  // Puts the busy cursor on the owner; false, setting nothing, when no work runs.
  bool OnSetCursor();

private:
  void NudgeCursor();

  QWidget* owner_;
  std::uint8_t waitCount_ = 0;
  std::uint8_t appStartingCount_ = 0;
};
