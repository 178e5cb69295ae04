#pragma once
#include <initializer_list>
#include <string>

#include "document/ProgramFlowOptions.h"

namespace flowtest {

// The given values set, every other one clear (the program-sent dialogs off).
inline ProgramFlowOptions With(std::initializer_list<ProgramFlowOptions::Index> set) {
  ProgramFlowOptions options;
  options.values.fill(0);
  for (ProgramFlowOptions::Index index : set) options.values[index] = 1;
  return options;
}

// The indices that are set, so that a failure reads as a list.
inline std::string Names(const ProgramFlowOptions& options) {
  std::string names;
  for (int i = 0; i < ProgramFlowOptions::kCount; ++i)
    if (options.values[i] != 0) names += std::to_string(i) + " ";
  return names;
}

}  // namespace flowtest
