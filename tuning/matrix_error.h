#pragma once
#include <stdexcept>
#include <string>

namespace math {

// Thrown by the matrix routines; what() names the routine and the fault.
class matrix_error : public std::logic_error {
public:
  explicit matrix_error(const std::string& text) : std::logic_error(text) {}
  matrix_error(const matrix_error& other) = default;
  ~matrix_error() override = default;
};

}  // namespace math
