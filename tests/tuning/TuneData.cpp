/*
 * Supplies the tuning tests with input data: sample arrays, fixture files and a table of known
 * filter designs. LoadDesignTable takes each case from three consecutive lines, a head line and
 * then the ppar and vpar lines, which ReadWords checks. A wrong tag or word count there throws, so
 * a test does not run on half a case.
 */
#include "tests/tuning/TuneData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tuning_test {

// The index is not checked, so samples may hold at most kDataSize - 2 values; entries after the
// last sample stay 0.
Data MakeData(float torque, const std::vector<float>& samples) {
  Data data{};
  data[0] = 6;
  data[1] = torque;
  for (std::size_t i = 0; i < samples.size(); ++i) data[i + 2] = samples[i];
  return data;
}

std::string FixturePath(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/fixtures/tuning/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::vector<float> ReadWords(std::istringstream& line, const std::string& tag) {
  std::string word;
  line >> word;
  if (word != tag) throw std::runtime_error("filter_table.txt: expected " + tag);
  std::vector<float> values;
  // Reading stops at the first token that is not a number; indexes 5 to 27 make the 23 words
  // required below.
  for (float v; line >> v;) values.push_back(v);
  if (values.size() != 23) throw std::runtime_error("filter_table.txt: " + tag + " needs 23 words");
  return values;
}

}  // namespace

std::vector<DesignCase> LoadDesignTable() {
  std::ifstream in(FixturePath("filter_table.txt"));
  if (!in) throw std::runtime_error("filter_table.txt is missing");
  std::vector<DesignCase> cases;
  std::string text;
  while (std::getline(in, text)) {
    // Blank and comment lines are skipped only between cases, not between the three lines of one.
    if (text.empty() || text[0] == '#') continue;
    std::istringstream head(text);
    std::string tag;
    DesignCase c;
    head >> tag >> c.name >> c.radius >> c.level >> c.vfactor >> c.torque;
    for (float v; head >> v;) c.samples.push_back(v);
    std::string pparLine, vparLine;
    std::getline(in, pparLine);
    std::getline(in, vparLine);
    std::istringstream ppar(pparLine), vpar(vparLine);
    c.ppar = ReadWords(ppar, "ppar");
    c.vpar = ReadWords(vpar, "vpar");
    cases.push_back(c);
  }
  return cases;
}

}  // namespace tuning_test
