#pragma once
#include <array>
#include <string>
#include <vector>

#include "tuning/CFilter.h"

namespace tuning_test {

using Data = std::array<float, CFilter::kDataSize>;

// A DATA array as the auto-tune hands it over: six values expected, the test
// torque, then the averaged samples (the sixth is never filled).
Data MakeData(float torque, const std::vector<float>& samples);

// One row of filter_table.txt: the settings, the samples and the words the
// design must give, PPAR5..27 and VPAR5..27.
struct DesignCase {
  std::string name;
  float radius = 0;
  int level = 0;
  int vfactor = 0;
  float torque = 0;
  std::vector<float> samples;
  std::vector<float> ppar;
  std::vector<float> vpar;
};

std::vector<DesignCase> LoadDesignTable();
std::string FixturePath(const std::string& name);
std::string ReadFile(const std::string& path);

}  // namespace tuning_test
