#include "tuning/operations/AnswerNumbers.h"

#include <cstdlib>

namespace answer_numbers {

std::optional<int> NumberAfterEquals(const std::string& answer, const std::string& value, int low, int high) {
  const std::size_t equals = answer.find('=');
  const std::string text = equals == std::string::npos ? value : answer.substr(equals + 1);
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || number < low || number > high) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace answer_numbers
