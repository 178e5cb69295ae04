#pragma once
#include <cstdint>
#include <functional>

// The three calls the recipe design makes into the recipe-tuning library,
// so that tests can count or replace them.
struct RecipeLibrary {
  std::function<std::uint16_t(std::int32_t order, std::int32_t* numerator, std::int32_t* denominator)> sysIdent;
  std::function<std::int32_t(std::int32_t* user, std::int32_t* order, std::int32_t* longestSampleTime,
                             std::int32_t* intDiv)>
      userMeasParm;
  std::function<std::uint16_t(std::int32_t outLoopDiv, std::int32_t intDiv, float prefilter, float overflow,
                              std::int32_t gear1)>
      execRecipe;

  // The library itself.
  static RecipeLibrary Kaldren();
};
