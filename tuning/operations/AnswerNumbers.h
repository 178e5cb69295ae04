#pragma once
#include <optional>
#include <string>

// Whole numbers in a controller's answers, taken only when they fit what
// they stand for: cut to a smaller type they would pick something else.
namespace answer_numbers {

// MAXFREQ indexes the five bandwidths 0..4.
constexpr int kHighestBandwidthIndex = 4;

// The whole number after "=" (the value when the answer has none), read as
// atol reads it; nothing when there is no number or it lies outside
// low..high.
std::optional<int> NumberAfterEquals(const std::string& answer, const std::string& value, int low, int high);

}  // namespace answer_numbers
