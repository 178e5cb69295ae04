#pragma once
#include <span>
#include <string>

// What the auto-tune needs of the Auto Tuning page that started it. The
// page implements it; tests record the calls.
class ITunePage {
public:
  static constexpr std::size_t kDataSize = 33;

  virtual ~ITunePage() = default;
  // One line of the two-line status box; line ends are dropped.
  virtual void ShowStatus(const std::string& text) = 0;
  // The DATA of a completed tune, kept for "&Recalculate filter".
  virtual void KeepData(std::span<const float, kDataSize> data) = 0;
  virtual void LoadData(std::span<float, kDataSize> data) = 0;
  virtual void EnableControls(bool enable) = 0;
};
