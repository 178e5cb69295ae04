#pragma once
#include <string>
#include <system_error>

class CParameters;

// Parameter-set text files (*.set and the last offline setup) read into and
// written from a set.
class CSetTextFile {
public:
  enum class Load { kLoaded, kCannotOpen, kCannotRead };

  // A file that cannot be read whole, or is no regular file, leaves the set
  // as it was; reason then says why, as a sentence.
  static Load Read(const std::string& path, CParameters& set, std::string* reason = nullptr);
  // The old file stays untouched when the new one cannot be written whole.
  static bool Write(const std::string& path, const CParameters& set, bool shortForm);
  static bool Write(const std::string& path, const CParameters& set, bool shortForm, std::error_code& error);
};
