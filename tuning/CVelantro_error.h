#pragma once
#include <string>

// A filter calculation that could not be completed; catchers go by the type alone.
class CVelantro_error {
public:
  explicit CVelantro_error(const std::string& /*description*/) {}
  virtual ~CVelantro_error() = default;
};
