#pragma once
#include <string>
#include <system_error>

#include "tuning/ProfileBlock.h"

// The profile data file (*.dat, and "KDV20/LastProfile" beside the
// program): 54,068 bytes of converted values, little-endian.
class CProfileFile {
public:
  static constexpr std::size_t kFileBytes = 54068;
  static constexpr const char* kCannotWrite = "Failed to open file";
  static constexpr const char* kWrongLength = "Failed to open data file";
  static constexpr const char* kOutOfRange = "Failed to open data file\r\nIt holds a time or a sample out of range";
  // The scale boxes hold 32-bit integers, and Auto Scale rounds a bound up
  // by at most half its size before it may widen it by a twentieth: every
  // time and sample shown stays within this, so every bound fits the boxes.
  static constexpr float kLargestShown = 1e9f;

  enum class ReadResult { Ok, CannotOpen, WrongLength, OutOfRange };

  // False, with an existing file left as it was, when it cannot be written.
  static bool Write(const std::string& path, const ProfileBlock& block);
  static bool Write(const std::string& path, const ProfileBlock& block, std::error_code& error);
  // The block changes only when the result is Ok. A time (a NaN aside) or
  // a plotted sample beyond kLargestShown is out of range. reason says,
  // as a sentence, why a file could not be opened.
  static ReadResult Read(const std::string& path, ProfileBlock& block, std::string* reason = nullptr);
};
