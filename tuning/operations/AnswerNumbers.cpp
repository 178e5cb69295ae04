/*
 * Picks the text after the first "=" and range-checks it: with 0..4, "MAXFREQ=3" gives 3 and
 * "MAXFREQ=7" gives nothing.
 */
#include "tuning/operations/AnswerNumbers.h"

#include "parameters/ParameterText.h"

namespace answer_numbers {

std::optional<int> NumberAfterEquals(const std::string& answer, const std::string& value, int low, int high) {
  const std::size_t equals = answer.find('=');
  const std::string text = equals == std::string::npos ? value : answer.substr(equals + 1);
  return parametertext::WholeNumber(text, low, high);
}

}  // namespace answer_numbers
