/*
 * Checks the text report that a filter calculation writes: its layout, its special forms for
 * singular or complex systems, its date line and what happens when the file cannot be written.
 * CalculateGolden runs a fixed case whose report file is compared with a stored one, while
 * ReportOf returns the text of other samples through WriteReportText. The report also takes in the
 * shared VitalValues and the fixture's clock, so both must be set before the text is produced.
 * Failures to save are read back from the messages collected in questions_.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/FileSizeLimit.h"
#include "tests/tuning/TuneData.h"
#include "tests/tuning/TuneFixture.h"
#include "tuning/CFilter.h"

namespace tuning_test {
namespace {

// The golden case of filter_table.txt with the motor data the golden file shows.
const std::vector<float> kGoldenSamples = {20, 36, 44.4f, 49.8f, 52.93f};

// Holds the fixed inputs and the text helpers, so that a test states just the samples or the
// failure it is about.
class CFilterReport : public TuneFixture {
protected:
  // The base setup has to be called by hand, as this override replaces it. The values come after
  // it so that nothing done there can overwrite them.
  void SetUp() override {
    TuneFixture::SetUp();
    VitalValues() = AutoTuneValues{4096, 250, 125, 1};
  }
  // What the tune says when the report cannot be written for that reason.
  std::string NotSaved(int error) const {
    return "Error saving tuneresult\r\n" + ReportPath() + ": " + std::strerror(error);
  }
  static void CalculateGolden(CFilter& filter) {
    filter.Calculate(0.936f, 60, 32, MakeData(100, kGoldenSamples), true);
  }
  // Returns the text from the first match of from up to, but without, the next match of to. A
  // missing marker gives a fixed text instead of an exception from substr, and the comparison then
  // fails with a readable message.
  static std::string Section(const std::string& report, const std::string& from, const std::string& to) {
    const auto begin = report.find(from);
    const auto end = report.find(to, begin);
    if (begin == std::string::npos || end == std::string::npos) return "(section not found)";
    return report.substr(begin, end - begin);
  }
  // Uses level 0 and no prefilter, since the sections examined this way describe the fitted
  // system, which comes from the samples and the torque.
  static std::string ReportOf(const std::vector<float>& samples) {
    CFilter filter;
    filter.Calculate(0.82f, 0, 256, MakeData(100, samples), false);
    std::ostringstream text;
    filter.WriteReportText(text);
    return text.str();
  }
};

// Both files are compared whole, so a changed space or line ending fails too. No message may come
// up when the report is saved.
TEST_F(CFilterReport, MatchesTheGoldenFileInTheCurrentDirectory) {
  CFilter filter;
  CalculateGolden(filter);
  EXPECT_EQ(ReadFile(ReportPath()), ReadFile(FixturePath("tuneresult_golden.txt")));
  EXPECT_TRUE(questions_.Texts().empty());
}

TEST_F(CFilterReport, RecalculationRewritesWithTheCurrentValues) {
  CFilter filter;
  CalculateGolden(filter);
  // The report shows this value divided by 100 with one decimal: 1234 appears as 12.3, and the 250
  // from SetUp as 2.5.
  VitalValues().vitalCp = 1234;
  VitalValues().vitalMaxFreq = 2;
  CalculateGolden(filter);
  std::string expected = ReadFile(FixturePath("tuneresult_golden.txt"));
  // Old and new text are both 13 characters long, so the columns and everything after them keep
  // their places.
  expected.replace(expected.find("(CP) =    2.5"), 13, "(CP) =   12.3");
  expected.replace(expected.find("(MAXFREQ) = 1"), 13, "(MAXFREQ) = 2");
  EXPECT_EQ(ReadFile(ReportPath()), expected);
}

TEST_F(CFilterReport, SingularThirdOrderGivesItsFiveLines) {
  // The velocity settles at 50 after the first sample, which leaves the third-order fit without a
  // unique solution. The section starts at the row for 8 to show that the note follows the table
  // directly.
  const std::string report = ReportOf({20, 50, 50, 50, 50});
  EXPECT_EQ(Section(report, "   8  ", "2.order System"),
            "   8          0.00        0.00        -50.00      \r\n\r\n\r\n"
            "\r\n\r\n3.Order equation system was singular.  \r\n\r\n\r\n");
}

TEST_F(CFilterReport, ComplexPolesAndZerosChangeTheThirdOrderForm) {
  struct Case {
    const char* legend;
    std::vector<float> samples;
    const char* section;
  };
  // A pair is complex when its discriminant is negative. In the first case 1.2388^2 - 4 * 0.7144
  // is about -1.32, so the poles stay a quadratic beside the one real factor; in the second
  // 5.6633^2 - 4 * 8.1146 is about -0.39, so the numerator stays unfactored.
  const Case cases[] = {
      {"complex poles, real zeros", {23, 59, 88, 94, 102},
       "3.order System transfer function:\r\nWarning! Complex Poles \r\n\r\n"
       "V_IST     0.2300(z + 0.3340)(z + 5.0490)\r\n"
       "------ = ---------------------------------------------\r\n"
       "T_SOLL   (z + 5.0567) (z^2 - 1.2388z + 0.7144)\r\n\r\n\r\n"},
      {"real poles, complex zeros", {11, 33, 31, 43, 53},
       "3.order System transfer function:\r\nWarning! Complex zeros - Discriminant was set to zero\r\n\r\n"
       "V_IST     1.0000z^2 + 5.6633z + 8.1146\r\n"
       "------ = ---------------------------------------------\r\n"
       "T_SOLL   (z + 3.1059)(z + 1.1946)(z - 0.6373)\r\n\r\n\r\n"},
      {"both complex", {34, 30, 62, 92, 108},
       "3.order System transfer function:\r\nWarning! Complex Poles \r\n"
       "Warning! Complex zeros - Discriminant was set to zero\r\n\r\n"
       "V_IST     1.0000z^2 - 3.2434z + 4.0368\r\n"
       "------ = ---------------------------------------------\r\n"
       "T_SOLL   (z + 0.5165) (z^2 - 3.6422z + 4.6090)\r\n\r\n\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Section(ReportOf(c.samples), "3.order", "2.order System"), c.section) << c.legend;
}

TEST_F(CFilterReport, DateInTwelveHourForm) {
  struct Case {
    platform::LocalTime time;
    const char* line;
  };
  // Covers both twelves: hour 0 prints as 12 AM and hour 12 as 12 PM, while 13 becomes 1 PM.
  // Month, day and hour have no leading zero; minutes and seconds do.
  const Case cases[] = {
      {{2026, 12, 15, 9, 5, 7, 0}, "[Autotuning results date: 12/15/2026 9:05:07 AM]\r\n"},
      {{2027, 3, 4, 13, 4, 59, 0}, "[Autotuning results date: 3/4/2027 1:04:59 PM]\r\n"},
      {{2027, 1, 1, 0, 30, 0, 0}, "[Autotuning results date: 1/1/2027 12:30:00 AM]\r\n"},
      {{2027, 7, 9, 12, 0, 1, 0}, "[Autotuning results date: 7/9/2027 12:00:01 PM]\r\n"},
  };
  CFilter filter;
  CalculateGolden(filter);
  for (const Case& c : cases) {
    // The clock changes after the calculation, so the date has to be read when the text is
    // written, not when Calculate ran.
    clock_.SetLocalTime(c.time);
    std::ostringstream text;
    filter.WriteReportText(text);
    EXPECT_EQ(text.str().substr(0, text.str().find('\n') + 1), c.line);
  }
}

TEST_F(CFilterReport, UnwritableFileIsReportedAndTheCoefficientsStay) {
  // A folder in the file's place cannot be opened for writing, whoever runs the test.
  std::filesystem::create_directory(ReportPath());
  CFilter filter;
  // A report that cannot be saved costs a message, not the tune: Calculate must return normally
  // with its words in place.
  ASSERT_NO_THROW(CalculateGolden(filter));
  ASSERT_EQ(questions_.Texts().size(), 1u);
  EXPECT_EQ(questions_.Texts()[0], NotSaved(EISDIR));
  EXPECT_EQ(filter.GetPpar(17), -2035);
  EXPECT_EQ(filter.GetPpar(21), 145);
}

// As on a full disk: the same message as a file that cannot be created,
// the previous report left whole, and the calculation still done.
TEST_F(CFilterReport, AWriteThatFailsKeepsThePreviousReport) {
  { std::ofstream(ReportPath(), std::ios::binary) << "the previous report"; }
  // The limit of 100 bytes is well below the size of a report, so writing breaks off part way. The
  // verdict travels back as the return value, 0 for success, and is checked outside the limit.
  const int result = testing_support::WithFileSizeLimit(100, [this] {
    CFilter filter;
    CalculateGolden(filter);
    const bool told = questions_.Texts() == std::vector<std::string>{NotSaved(EFBIG)};
    return told && filter.GetPpar(17) == -2035 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(ReportPath()), "the previous report");
  // The distance between the two iterators is the number of entries in the folder; the report
  // itself is the one allowed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left";
}

}  // namespace
}  // namespace tuning_test
