#pragma once
#include <string>

#include "tuning/ProfileBlock.h"

// The profile data file (*.dat, and "KDV20/LastProfile" beside the
// program): 54,068 bytes of converted values, little-endian.
class CProfileFile {
public:
  static constexpr std::size_t kFileBytes = 54068;
  static constexpr const char* kCannotWrite = "Failed to open file";
  static constexpr const char* kWrongLength = "Failed to open data file";

  enum class ReadResult { Ok, CannotOpen, WrongLength };

  // False, with an existing file left as it was, when it cannot be written.
  static bool Write(const std::string& path, const ProfileBlock& block);
  // The block changes only when the result is Ok.
  static ReadResult Read(const std::string& path, ProfileBlock& block);
};
