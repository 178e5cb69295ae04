#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The words of a recipe design (params.bin) as the recipe tuning sends them.
namespace design_words {

using Words = std::array<std::int32_t, 32>;

// The filter gear factor a KDV2x takes.
constexpr std::int32_t kLowestVfactor = 1;
constexpr std::int32_t kHighestVfactor = 256;

// Word 17 scaled by the VFACTOR ratio in single precision, cut toward zero.
double ScaledGain(std::int32_t word17, float vfactorRatio);

// Why the design cannot be sent as it stands: a gain factor or a VFACTOR
// that the filter does not take (a damaged or edited params.bin); nothing
// when it can.
std::optional<std::string> Refusal(const Words& words, float vfactorRatio);

}  // namespace design_words
