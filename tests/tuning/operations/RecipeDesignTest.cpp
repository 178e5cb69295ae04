/*
 * Exercises CRecipeDesign on real files in a temporary project, with the real recipe library or,
 * where an outcome has to be forced, a scripted one. Settings go in and texts come out through
 * RecordingPages; messages are caught by ScriptedQuestions. A typical test stores two measurement
 * records, writes measdata.txt, runs the design and then checks flags, log, files and the number
 * of library calls. That order matters, because the later steps work from the file and from the
 * state the earlier ones left. The fixture also checks that library calls run in the program
 * folder and that the starting folder is current again at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "libs/kaldren/kaldren.h"
#include "libs/quelt/quelt.h"
#include "platform/Files.h"
#include "tests/libs/kaldren/KaldrenRecipes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedQuestions.h"
#include "tuning/operations/CRecipeDesign.h"
#include "tuning/operations/IRecipeDesignPages.h"

namespace {

namespace fs = std::filesystem;

// QV_SOURCE_DIR has to be a string literal, since it is joined to the path at compile time. The
// closing slash lets a file name be appended directly.
const std::string kFixtures = QV_SOURCE_DIR "/tests/fixtures/tuning/recipedesign/";
// Compared whole with the text on the page, so every character counts, including the double space
// and the one at the end.
const std::string kNotSolvable =
    "Error: The  equations for the System identified with this Samplefrequency can not be solved. "
    "Increasing the torqe used during the identification process, might solve the problem. ";

using kaldren_test::Lines;
using kaldren_test::ReadText;
using kaldren_test::WriteText;


// Plays the design pages. The getters hand out plain fields that a test may change between calls,
// and the text setters append to vectors, so a test sees how many texts came and in which order.
// With the defaults, a longest sample time of 1 ms, factor index 9 and IntDiv 1, a design runs
// with OutLoopDiv 20.
struct RecordingPages : IRecipeDesignPages {
  std::string ProjectFolder() const override { return projectFolder; }
  int IntDiv() const override { return intDiv; }
  float PeakCurrent() const override { return peakCurrent; }
  int BandwidthHz() const override { return bandwidthHz; }
  int SystemOrder() const override { return systemOrder; }
  void SetSystemOrder(int order) override { systemOrder = order; }
  int UserAccess() const override { return userAccess; }
  void SetUserAccess(int level) override { userAccess = level; }
  int MaxVelocity() const override { return maxVelocity; }
  int PR() const override { return pr; }
  float LongestSampleTime() const override { return longestSampleTime; }
  int SampleFactorIndex() const override { return sampleFactorIndex; }
  // Stores the index as well as listing it: SampleFactorIndex answers with the new value, while
  // indexesSet keeps the path a sweep took.
  void SetSampleFactorIndex(int index) override {
    sampleFactorIndex = index;
    indexesSet.push_back(index);
  }
  bool UsePrefilter() const override { return usePrefilter; }
  int PrefilterValue() const override { return prefilterValue; }
  void SetInfoText(const std::string& text) override { infoTexts.push_back(text); }
  void SetZerosText(const std::string& text) override { zerosTexts.push_back(text); }
  void SetPolesText(const std::string& text) override { polesTexts.push_back(text); }
  void SetFactorMask(std::uint16_t mask) override { masks.push_back(mask); }
  void OfferBackOnly() override { ++backOnly; }
  void Log(const std::string& line) override { log.push_back(line); }

  std::string projectFolder;
  int intDiv = 1;
  float peakCurrent = 2.5F;
  int bandwidthHz = 1000;
  int systemOrder = 2;
  int userAccess = 2;
  int maxVelocity = 3000;
  int pr = 4096;
  float longestSampleTime = 1.0F;
  int sampleFactorIndex = 9;
  bool usePrefilter = true;
  int prefilterValue = 75;
  std::vector<int> indexesSet;
  std::vector<std::string> infoTexts;
  std::vector<std::string> zerosTexts;
  std::vector<std::string> polesTexts;
  std::vector<std::uint16_t> masks;
  int backOnly = 0;
  std::vector<std::string> log;
};

// The test's two measurements (the ones the fixture script computes from):
// header, then samples of 2.5 i and 100 - 1.25 i.
std::vector<float> Record1() {
  // Eight header values precede the samples, so sample i sits at index 8 + i. The header holds
  // torque 37 %, sample time 2 ms, IntDiv 4, peak current in hundredths of an ampere and bandwidth
  // index 1; after a save and a load the design gives them back as 37, 2.0, 4, 2.5 and 163 Hz.
  std::vector<float> record{0, 37, 2, 4, 250, 1, 1234, 0};
  for (int i = 0; i < 200; ++i) record.push_back(static_cast<float>(i) * 2.5F);
  return record;
}

std::vector<float> Record2() {
  // The 77s differ from the first record's values, so a field taken from the wrong record stands
  // out. The samples fall from 100 to -148.75, which brings negative values into the files as
  // well.
  std::vector<float> record{0, 100, 77, 77, 77, 77, 77, 0};
  for (int i = 0; i < 200; ++i) record.push_back(100.0F - static_cast<float>(i) * 1.25F);
  return record;
}

// Step responses of the plant (0.5 z + 0.25) / ((z - 1)(z - 0.5)) at the ten
// bin instants of sample factor 1.0, each bin spread over its 20 samples.
// At 100 % and 39 % (1022 and 398) the differences of the first four bins,
// all that an order-2 identification reads, are exact.
std::vector<float> PlantRecord(int torquePercent) {
  std::vector<float> record{0, static_cast<float>(torquePercent), 1, 1, 250, 2, 0, 0};
  // All operands are int, so the fraction is cut before the conversion to double: 100 gives 1022,
  // and 39 gives 39858 / 100 = 398.
  const double height = torquePercent * 1022 / 100;
  const double b0 = 0.5, b1 = 0.25, a1 = -1.5, a2 = 0.5;
  double previous = 0.0, beforePrevious = 0.0;
  for (int k = 1; k <= 10; ++k) {
    // The plant's difference equation for a step that begins at k = 0: the b0 input counts from k
    // = 1 and the b1 input, one instant older, from k = 2. At height 1022 the first values are
    // 511, 1533, 2810.5 and 4215.75.
    const double y = -a1 * previous - a2 * beforePrevious + b0 * height + (k >= 2 ? b1 * height : 0.0);
    beforePrevious = previous;
    previous = y;
    const long long sum = std::llround(y);
    // Each sample gets the whole part and the first ones get one more until the remainder is used
    // up, so the 20 samples add up to the bin's value again. For 511 that is eleven samples of 26
    // and nine of 25, 286 + 225.
    for (int s = 0; s < 20; ++s) record.push_back(static_cast<float>(sum / 20 + (s < sum % 20 ? 1 : 0)));
  }
  return record;
}

class RecipeDesignTest : public ::testing::Test {
protected:
  // Process id and running number keep test processes that run side by side, and tests within one
  // process, out of each other's files. A leftover folder of the same name is deleted before the
  // new one is made.
  RecipeDesignTest() {
    static int serial = 0;
    root_ = fs::temp_directory_path() / ("qv_recipedesign_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(++serial));
    fs::remove_all(root_);
    fs::create_directories(Program());
    fs::create_directories(Project());
    // The library finds the project through this file in the program folder. Tests delete it to
    // make the library's own lookups fail.
    WriteText(Program() / "projname.txt", Project().string() + "\r\n");
    pages.projectFolder = Project().string() + "/";
    start_ = fs::current_path();
  }
  ~RecipeDesignTest() override {
    // Checked before the folder is set back, so a design that leaves the process elsewhere fails
    // its own test and the next one still starts from start_.
    EXPECT_EQ(fs::current_path(), start_);
    std::error_code ignored;
    // The process has to leave the temporary tree before it is deleted. The overloads with an
    // error code keep a failure here from throwing out of the destructor.
    fs::current_path(start_, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path Program() const { return root_ / "prog"; }
  fs::path Project() const { return root_ / "Motor1"; }

  // The library itself, every call counted and checked to run in the program folder.
  RecipeLibrary Counted(RecipeLibrary library = RecipeLibrary::Kaldren()) {
    auto inProgram = [this] {
      ++calls;
      EXPECT_EQ(fs::current_path(), Program());
    };
    return RecipeLibrary{
        [=](std::int32_t order, std::int32_t* num, std::int32_t* den) {
          inProgram();
          return library.sysIdent(order, num, den);
        },
        [=](std::int32_t* user, std::int32_t* order, std::int32_t* time, std::int32_t* intDiv) {
          inProgram();
          return library.userMeasParm(user, order, time, intDiv);
        },
        [=](std::int32_t out, std::int32_t intDiv, float prefilter, float overflow, std::int32_t gear1) {
          inProgram();
          return library.execRecipe(out, intDiv, prefilter, overflow, gear1);
        }};
  }

  // A library whose design answers flags chosen from its arguments.
  RecipeLibrary Scripted(std::function<std::uint16_t(std::int32_t outLoopDiv)> flags) {
    RecipeLibrary library = RecipeLibrary::Kaldren();
    library.execRecipe = [=](std::int32_t out, std::int32_t, float, float, std::int32_t) { return flags(out); };
    return Counted(library);
  }

  // Turns the script text into the project's recipe.rcp. A script error fails the test with the
  // parser's message, but ASSERT_TRUE returns from this helper only, so the calling test carries
  // on.
  void PutRecipe(const std::string& script) {
    std::int32_t line = 0;
    char message[QueltErrorTextSize + 1] = {};
    ASSERT_TRUE(ParseFile(script.c_str(), (Project() / "recipe.rcp").c_str(), &line, message)) << message;
  }

  void StoreTestMeasurements(CRecipeDesign& design) {
    const std::vector<float> first = Record1();
    const std::vector<float> second = Record2();
    design.StoreMeasurement1(first);
    design.StoreMeasurement2(second);
  }

  // The two torques give step heights 1022 and 398. Halves and quarters round up alike in both
  // records, so their difference, a step of 624, is exact in the first bins: 312, 936, 1716 and
  // 2574.
  void StorePlant(CRecipeDesign& design) {
    const std::vector<float> first = PlantRecord(100);
    const std::vector<float> second = PlantRecord(39);
    design.StoreMeasurement1(first);
    design.StoreMeasurement2(second);
  }

  // The design page's Design.
  bool Design(CRecipeDesign& design) {
    design.WriteMeasurementFile();
    design.RunDesign();
    design.IdentifySystem();
    design.CheckParamsVfactor();
    design.ComputeVfactor();
    return design.ShowDesignFlags();
  }

  RecordingPages pages;
  testing_support::ScriptedQuestions questions;
  int calls = 0;

private:
  fs::path root_;
  fs::path start_;
};

// --- MEASDAT2.TXT and measdata.txt ---

TEST_F(RecipeDesignTest, SavedMeasurementMatchesTheHandComputedFile) {
  CRecipeDesign design(pages, Program().string(), Counted());
  StoreTestMeasurements(design);
  design.SaveMeasurement();
  EXPECT_EQ(ReadText(Project() / "MEASDAT2.TXT"), ReadText(kFixtures + "MEASDAT2.TXT"));
  EXPECT_EQ(calls, 0);
}

TEST_F(RecipeDesignTest, LoadedMeasurementGivesBackTorquesSamplesAndMeasuredValues) {
  fs::copy_file(kFixtures + "MEASDAT2.TXT", Project() / "MEASDAT2.TXT");
  CRecipeDesign design(pages, Program().string(), Counted());
  ASSERT_TRUE(design.LoadMeasurement());
  // The torques are checked as percent in the image, which is built from the loaded values. 378 *
  // 100 / 1022 is 36.99, so a conversion that merely cut the fraction would give 36.
  design.BuildMeasurementImage(1.0F);
  EXPECT_EQ(design.GetMeasData()[1], 37);   // 378 in the file
  EXPECT_EQ(design.GetMeasData()[2], 100);  // 1022
  EXPECT_EQ(design.GetMeasuredSampleTime(), 2.0F);
  // The recipe counts its sample time in twentieths of a millisecond, so 2 ms is 40.
  EXPECT_EQ(design.GetRecipeSampleTime(), 40);
  EXPECT_EQ(design.GetMeasuredIntDiv(), 4);
  EXPECT_EQ(design.GetMeasuredPeakCurrent(), 2.5F);
  EXPECT_EQ(design.GetMeasuredBandwidthHz(), 163);  // index 1 at IntDiv 4

  // The samples came back too: the same files come out again.
  fs::remove(Project() / "MEASDAT2.TXT");
  design.SaveMeasurement();
  EXPECT_EQ(ReadText(Project() / "MEASDAT2.TXT"), ReadText(kFixtures + "MEASDAT2.TXT"));
  pages.longestSampleTime = 2.0F;
  pages.sampleFactorIndex = 4;
  design.WriteMeasurementFile();
  EXPECT_EQ(ReadText(Project() / "measdata.txt"), ReadText(kFixtures + "measdata_05.txt"));
}

TEST_F(RecipeDesignTest, WithoutASecondMeasurementTheFileStillHas408Lines) {
  CRecipeDesign design(pages, Program().string(), Counted());
  const std::vector<float> first = Record1();
  design.StoreMeasurement1(first);
  design.StoreMeasurement2({});
  design.SaveMeasurement();
  const std::vector<std::string> lines = Lines(ReadText(Project() / "MEASDAT2.TXT"));
  ASSERT_EQ(lines.size(), 408U);
  EXPECT_EQ(lines[0], "378");
  EXPECT_EQ(lines[1], "0");
  EXPECT_EQ(lines[6], "0");
  EXPECT_EQ(lines[7], "0");
  EXPECT_EQ(lines[9], "3");  // 2.5 + 0.5
  for (std::size_t i = 208; i < 408; ++i) EXPECT_EQ(lines[i], "0") << "line " << i + 1;
}

// The binned image for three factors; the peak current goes out in whole amperes.
TEST_F(RecipeDesignTest, MeasurementFileMatchesTheHandComputedFileForEachFactor) {
  struct Case {
    int index;
    const char* file;
    int frequency;
  };
  // The frequency is 1000 / (longest sample time * factor), cut to whole hertz. 2 ms at factor
  // 0.35 is 0.7 ms, and 1428.57 becomes 1428; factors 0.5 and 1.0 give 1000 and 500.
  const Case cases[] = {{1, "measdata_035.txt", 1428}, {4, "measdata_05.txt", 1000}, {9, "measdata_10.txt", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CRecipeDesign design(pages, Program().string(), Counted());
    StoreTestMeasurements(design);
    pages.longestSampleTime = 2.0F;
    pages.sampleFactorIndex = c.index;
    design.WriteMeasurementFile();
    EXPECT_EQ(ReadText(Project() / "measdata.txt"), ReadText(kFixtures + c.file));
    EXPECT_EQ(design.GetSampleFrequency(), c.frequency);
    EXPECT_FLOAT_EQ(design.GetChosenSampleFactor(), design.GetSampleFactor(c.index));
  }
  // This reads the file of the last case: 2.5 A is cut to 2 and printed with six decimals.
  EXPECT_EQ(Lines(ReadText(Project() / "measdata.txt"))[4], "2.000000");
  EXPECT_EQ(calls, 0);
}

TEST_F(RecipeDesignTest, SampleFactorsByIndex) {
  CRecipeDesign design(pages, Program().string(), Counted());
  const float factors[] = {0.3F, 0.35F, 0.4F, 0.45F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F, 1.0F};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(design.GetSampleFactor(i), factors[i]) << i;
  // An index just outside 0 to 9, on either side, falls back to factor 1.0.
  EXPECT_EQ(design.GetSampleFactor(-1), 1.0F);
  EXPECT_EQ(design.GetSampleFactor(10), 1.0F);
}

// A longest sample time of 0 gives no sample frequency instead of a division by zero.
TEST_F(RecipeDesignTest, NoSampleTimeGivesNoSampleFrequency) {
  CRecipeDesign design(pages, Program().string(), Counted());
  StoreTestMeasurements(design);
  pages.longestSampleTime = 0.0F;
  design.WriteMeasurementFile();
  EXPECT_EQ(design.GetSampleFrequency(), 0);
}

// Each is said with the file and the system's reason, when there is a file.
TEST_F(RecipeDesignTest, FilesThatCannotBeWrittenAreSaidAndLeaveNothingElsewhere) {
  struct Case {
    const char* name;
    std::string folder;
    bool blocked;  // a file stands where the folder should be
    std::size_t sizeLimit;
    int error;  // 0: no file to name
  };
  const std::string gone = (Project() / "gone").string();
  const Case cases[] = {{"missing folder", gone + "/", false, 0, ENOENT},
                        {"a file in the folder's place", gone + "/", true, 0, ENOTDIR},
                        {"full disk", Project().string() + "/", false, 16, EFBIG},
                        {"no project", "", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    questions.Clear();
    // Takes away the file that the blocked case puts there, so the folder's state depends on the
    // current case alone.
    fs::remove_all(gone);
    if (c.blocked) WriteText(gone, "in the way");
    pages.projectFolder = c.folder;
    CRecipeDesign design(pages, Program().string(), Counted());
    StoreTestMeasurements(design);
    const auto write = [&] {
      design.SaveMeasurement();
      design.WriteMeasurementFile();
    };
    if (c.sizeLimit) {
      // Both files are longer than 16 bytes, so the limit stops them on the way. The folder check
      // further down expects that no cut file stays behind.
      testing_support::WithFileSizeLimitHere(c.sizeLimit, write);
    } else {
      write();
    }
    const auto said = [&](const std::string& text, const char* file) {
      return c.error ? text + "\r\n" + c.folder + file + ": " + std::strerror(c.error) : text;
    };
    // The texts come in the order of the two calls in write, and their wording differs: "it is"
    // for MEASDAT2.TXT, "it's" for measdata.txt. The whole list is compared, so a failed first
    // save must not keep the second file from being tried and reported.
    EXPECT_EQ(questions.Texts(),
              (std::vector<std::string>{
                  said("This file could not be saved, please check if it is writeprotected!", "MEASDAT2.TXT"),
                  said("This file could not be saved, please check if it's writeprotected!", "measdata.txt")}));
    for (const fs::directory_entry& entry : fs::directory_iterator(Project()))
      EXPECT_EQ(entry.path(), fs::path(gone)) << "nothing else in the project";
    // With an empty project folder a bare file name would land in the current folder, hence this
    // search, which ignores case.
    EXPECT_TRUE(platform::FindNoCase(fs::current_path().string(), "measdata.txt").empty());
  }
}

// A missing, cut or garbled MEASDAT2.TXT resets the measured values and
// leaves the measurement in memory as it was.
TEST_F(RecipeDesignTest, UnreadableMeasurementFilesResetTheMeasuredValues) {
  const std::string good = ReadText(kFixtures + "MEASDAT2.TXT");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> put;
  };
  // Cutting the text at the last sample, -148, leaves 407 of the 408 lines. The other damaged
  // files keep their number of lines and spoil a single value.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}},
      {"one line short", [&](const fs::path& p) { WriteText(p, good.substr(0, good.rfind("-148\r\n"))); }},
      {"a word in a sample", [&](const fs::path& p) {
         // The line ends on both sides pin the match to a whole line, sample 196 of the first
         // record (2.5 * 196 = 490). They belong to the 7 characters replaced, so the new text
         // brings its own.
         std::string text = good;
         WriteText(p, text.replace(text.find("\r\n490\r\n"), 7, "\r\nabc\r\n"));
       }},
      // Held to 32 bits it would be measured as another sample.
      {"a sample past 32 bits", [&](const fs::path& p) {
         // 4294967786 is 2^32 + 490: wrapped to 32 bits it would turn back into the original 490
         // and the damage would go unnoticed.
         std::string text = good;
         WriteText(p, text.replace(text.find("\r\n490\r\n"), 7, "\r\n4294967786\r\n"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Project() / "MEASDAT2.TXT");
    c.put(Project() / "MEASDAT2.TXT");
    CRecipeDesign design(pages, Program().string(), Counted());
    StoreTestMeasurements(design);
    // These differ from the values expected after the failed load, so the checks below show a real
    // reset and not an untouched start.
    design.SetMeasuredSampleTime(5.0F);
    design.SetMeasuredIntDiv(4);
    design.SetMeasuredPeakCurrent(3.0F);
    design.SetMeasuredBandwidth(2);
    EXPECT_FALSE(design.LoadMeasurement());
    EXPECT_EQ(design.GetMeasuredSampleTime(), 0.0F);
    EXPECT_EQ(design.GetMeasuredIntDiv(), 1);
    EXPECT_EQ(design.GetMeasuredPeakCurrent(), 0.0F);
    EXPECT_EQ(design.GetMeasuredBandwidthHz(), 0);
    fs::remove(Project() / "MEASDAT2.TXT");
    // Saving shows what is still in memory. A load that had cleared or shortened the records
    // before failing would produce other lines here.
    design.SaveMeasurement();
    EXPECT_EQ(ReadText(Project() / "MEASDAT2.TXT"), good);
  }
  // A failed load is told by the return value alone, without a message.
  EXPECT_TRUE(questions.Texts().empty());
}

// --- Measured values against the settings ---

TEST_F(RecipeDesignTest, MeasuredBandwidthByIndexAndIntDiv) {
  struct Case {
    int intDiv, index, hz;
  };
  // Indexes 0 to 4 stand for 400, 650, 1000, 1200 and 1600 Hz at IntDiv 1. At IntDiv 4 each
  // becomes a quarter, rounded to the nearest, so 650 / 4 = 162.5 gives 163. IntDiv 2 also gives
  // the quarter: 250 for index 2, not 500. Indexes -1 and 5 lie outside the table and give 0.
  const Case cases[] = {{1, 0, 400},  {1, 1, 650},  {1, 4, 1600}, {4, 0, 100}, {4, 1, 163},
                        {4, 2, 250},  {4, 3, 300},  {4, 4, 400},  {2, 2, 250}, {1, -1, 0},
                        {4, 5, 0},    {1, 3, 1200}, {1, 2, 1000}};
  CRecipeDesign design(pages, Program().string(), Counted());
  for (const Case& c : cases) {
    design.SetMeasuredIntDiv(c.intDiv);
    design.SetMeasuredBandwidth(c.index);
    EXPECT_EQ(design.GetMeasuredBandwidthHz(), c.hz) << "IntDiv " << c.intDiv << " index " << c.index;
  }
}

TEST_F(RecipeDesignTest, MeasurementMatchesOnlyWhenAllFourSettingsAgree) {
  struct Case {
    const char* name;
    std::function<void(RecordingPages&)> change;
    bool matches;
  };
  const Case cases[] = {
      {"all equal", [](RecordingPages&) {}, true},
      {"sample time", [](RecordingPages& p) { p.longestSampleTime = 3.0F; }, false},
      {"IntDiv", [](RecordingPages& p) { p.intDiv = 1; }, false},
      {"peak current", [](RecordingPages& p) { p.peakCurrent = 2.51F; }, false},
      {"bandwidth shown as 650", [](RecordingPages& p) { p.bandwidthHz = 650; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from settings that agree with the measured values and changes at most one
    // of them, so a comparison left out of the design would show as a wrong match.
    RecordingPages settings;
    settings.longestSampleTime = 2.0F;
    settings.intDiv = 4;
    settings.peakCurrent = 2.35F;
    settings.bandwidthHz = 163;
    c.change(settings);
    CRecipeDesign design(settings, Program().string(), Counted());
    design.SetMeasuredSampleTime(2.0F);
    design.SetMeasuredIntDiv(4);
    // Made from hundredths, the form the record header uses, and still has to match the 2.35 of
    // the settings, although that number has no exact binary form.
    design.SetMeasuredPeakCurrent(static_cast<float>(235 / 100.0));
    design.SetMeasuredBandwidth(1);
    EXPECT_EQ(design.MeasurementMatchesSettings(), c.matches);
  }
}

// --- The recipe's settings ---

TEST_F(RecipeDesignTest, RecipeSettingsComeFromTheLibrary) {
  // The ident line carries order 4, sample time 45 and IntDiv 4. The user level is changed to 3,
  // which differs from the page's starting value of 2, so the test can tell that it was set.
  std::string script = kaldren_test::DesignRecipe("ident 4 45 4");
  PutRecipe(script.replace(script.find("user 7"), 6, "user 3"));
  CRecipeDesign design(pages, Program().string(), Counted());
  design.ReadRecipeSettings();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pages.userAccess, 3);
  EXPECT_EQ(pages.systemOrder, 4);
  EXPECT_EQ(design.GetRecipeSampleTime(), 45);
  // 45 / 20 is 2.25 ms.
  EXPECT_EQ(design.GetRecipeSampleTimeMs(), 2.0F);  // whole ms
  EXPECT_EQ(design.GetRecipeIntDiv(), 4);
}

// Without projname.txt the library sets nothing: the pages keep their values.
TEST_F(RecipeDesignTest, RecipeSettingsTheLibraryCannotReadLeaveThePagesAsTheyWere) {
  fs::remove(Program() / "projname.txt");
  pages.userAccess = 1;
  pages.systemOrder = 3;
  CRecipeDesign design(pages, Program().string(), Counted());
  design.SetRecipeSampleTime(60);
  design.SetRecipeIntDiv(4);
  design.ReadRecipeSettings();
  // The library is called all the same; its failure is what leaves the values alone. The 60 set
  // above remains and reads as 60 / 20 = 3 ms.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pages.userAccess, 1);
  EXPECT_EQ(pages.systemOrder, 3);
  EXPECT_EQ(design.GetRecipeSampleTime(), 60);
  EXPECT_EQ(design.GetRecipeSampleTimeMs(), 3.0F);
  EXPECT_EQ(design.GetRecipeIntDiv(), 4);
}

// --- The design on the library ---

TEST_F(RecipeDesignTest, DesignOfAKnownPlantPassesAndShowsItsFactors) {
  PutRecipe(kaldren_test::DesignRecipe("ident 2 20 1"));
  CRecipeDesign design(pages, Program().string(), Counted());
  StorePlant(design);
  EXPECT_TRUE(Design(design));
  EXPECT_EQ(pages.infoTexts.back(), "No Errors\nNo Warnings");
  // One design calls the library twice with the same arguments, hence two equal lines. OutLoopDiv
  // is 1 ms * 20 * factor 1.0 = 20, and the prefilter is the page's 75 / 200 = 0.375.
  EXPECT_EQ(pages.log, (std::vector<std::string>(2, "Exec_Recipe(20,1,0.375000,1,256)\r\n")));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(design.GetParams()[0], 0);
  EXPECT_EQ(design.GetParams()[29], 256);
  EXPECT_EQ(design.GetVfactor(), 256);
  // The gear word the library wrote and the VFACTOR computed from the settings are both 256, so
  // their ratio is 1.
  EXPECT_EQ(design.GetVfactorRatio(), 1.0F);
  EXPECT_TRUE(questions.Texts().empty());

  // The plant's numerator 0.5 z + 0.25 is 0.5 (z + 0.5), and the factor is shown with its leading
  // coefficient brought to 1. The gain does not appear in the text.
  EXPECT_EQ(pages.zerosTexts, (std::vector<std::string>{"\r\n1.0000 z  + 0.5000  \r\n"}));
  // The poles in the library's order.
  const std::string poles[] = {"\r\n1.0000 z  - 0.5000  \r\n1.0000 z  - 1.0000  \r\n",
                               "\r\n1.0000 z  - 1.0000  \r\n1.0000 z  - 0.5000  \r\n"};
  ASSERT_EQ(pages.polesTexts.size(), 1U);
  EXPECT_TRUE(pages.polesTexts[0] == poles[0] || pages.polesTexts[0] == poles[1]) << pages.polesTexts[0];
}

// The flags as the library gives them: a warning passes, an exception fails.
TEST_F(RecipeDesignTest, FlagsOfTheLibraryAreShownAsTexts) {
  struct Case {
    const char* name;
    std::string model;
    float longestSampleTime;
    int intDiv;
    std::string text;
    bool passes;
    bool callFailed;
  };
  const Case cases[] = {
      {"expected zero not found", "expectz 1 0.6 0.01\n", 1.0F, 1,
       "Warning: Expected Zero not found - Change Sampletime.\r\n", true, false},
      // 20000 x 4 exceeds what the dividers may multiply to.
      {"dividers too large", "", 1000.0F, 4, "Error: Division by Zero in ExecRecipe\r\n", false, true},
  };
  // The library's own reason stands in its warnings file; the failed call says it.
  const std::string failedCall =
      "Error Calling Design Algorithm\r\n\r\nWARNERR.TXT:\r\nERROR:  OutLoopDiv * IntDiv = 80000 OUTSIDE 1 TO 65535";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    questions.Clear();
    PutRecipe(kaldren_test::DesignRecipe("ident 2 20 1", c.model));
    // 1000 ms at factor 1.0 makes OutLoopDiv 1000 * 20 = 20000. Times IntDiv 4 this is the 80000
    // that the library's reason names, above its limit of 65535.
    pages.longestSampleTime = c.longestSampleTime;
    pages.intDiv = c.intDiv;
    CRecipeDesign design(pages, Program().string(), Counted());
    StorePlant(design);
    design.WriteMeasurementFile();
    design.RunDesign();
    EXPECT_EQ(design.ShowDesignFlags(), c.passes);
    EXPECT_EQ(pages.infoTexts.back(), c.text);
    EXPECT_EQ(questions.Saw("Error Calling Design Algorithm"), c.callFailed);
    if (c.callFailed) {
      EXPECT_EQ(questions.Texts(), std::vector<std::string>{failedCall});
    }
  }
}

// Flags the library cannot be made to give, through a scripted design.
TEST_F(RecipeDesignTest, FlagsShowTheirTextsInOrderAndErrorsFail) {
  struct Case {
    std::uint16_t flags;
    std::string text;
    bool passes;
    bool callFailed;
  };
  // 0x001, 0x002, 0x040 and 0x080 are warnings and let the design pass; the other bits in the
  // table fail it, also next to a warning as in 0x801. The texts follow the bits from the lowest
  // up. The failed-call message appears when 0x020 stands alone; 0x030 shows both texts on the
  // page without it.
  const Case cases[] = {
      {0x000, "No Errors\nNo Warnings", true, false},
      {0x041,
       "Warning: Filter zero outside unit circle.\r\nWarning: Expected Zero not found - Change Sampletime.\r\n", true,
       false},
      {0x082, "Warning: Filter pole outside unit circle.\r\nWarning: Expected Pole not found - Change Sampletime.\r\n",
       true, false},
      {0x008, "Error: Open loop amplification is negative.\r\n", false, false},
      {0x004, "Error: Closed loop pole outside unit circle.\r\n", false, false},
      {0x010, "Error: Parameter out of range\r\n", false, false},
      {0x020, "Error: Division by Zero in ExecRecipe\r\n", false, true},
      {0x030, "Error: Parameter out of range\r\nError: Division by Zero in ExecRecipe\r\n", false, false},
      {0x100, "Error: Measurement data file not found.\r\n", false, false},
      {0x200, "Error: Reduction of transfer function not possible - Select another recipe.\r\n", false, false},
      {0x400, "Error: Recipe file not found.\r\n", false, false},
      {0x801, "Warning: Filter zero outside unit circle.\r\nError: Errors found in recipe file.\r\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    questions.Clear();
    calls = 0;
    CRecipeDesign design(pages, Program().string(), Scripted([&](std::int32_t) { return c.flags; }));
    StorePlant(design);
    design.WriteMeasurementFile();
    design.RunDesign();
    // The second call is made whatever flags the first one returned.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(design.ShowDesignFlags(), c.passes);
    EXPECT_EQ(pages.infoTexts.back(), c.text);
    EXPECT_EQ(questions.Saw("Error Calling Design Algorithm"), c.callFailed);
  }
}

// Word 9 zero: the equations cannot be solved; no call, and the flags of an
// earlier design neither replace the text nor pass.
TEST_F(RecipeDesignTest, EmptyFirstBinOffersBackOnlyWithoutCallingTheLibrary) {
  CRecipeDesign design(pages, Program().string(), Scripted([](std::int32_t) { return 0; }));
  StorePlant(design);
  design.WriteMeasurementFile();
  design.RunDesign();
  ASSERT_TRUE(design.ShowDesignFlags());
  calls = 0;
  // Without a first record its bins are all 0. The second record is still stored, but it does not
  // make up for that.
  design.StoreMeasurement1({});
  design.WriteMeasurementFile();
  design.RunDesign();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(pages.backOnly, 1);
  EXPECT_EQ(pages.infoTexts.back(), kNotSolvable);
  EXPECT_FALSE(design.ShowDesignFlags());
  EXPECT_EQ(pages.infoTexts.back(), kNotSolvable);
  // Both lines belong to the first design; the one that was stopped logs nothing.
  EXPECT_EQ(pages.log.size(), 2U);
}

TEST_F(RecipeDesignTest, PrefilterGoesToTheLibraryAndTheLog) {
  struct Case {
    bool use;
    int value;
    float prefilter;
    const char* line;
  };
  // The page's value is divided by 200, so 75 gives 0.375 and 200 gives 1.0. With the prefilter
  // switched off the value is ignored and 0 goes out. OutLoopDiv is 1 ms * 20 * factor 0.5 = 10.
  const Case cases[] = {{true, 75, 0.375F, "Exec_Recipe(10,4,0.375000,1,256)\r\n"},
                        {true, 200, 1.0F, "Exec_Recipe(10,4,1.000000,1,256)\r\n"},
                        {false, 75, 0.0F, "Exec_Recipe(10,4,0.000000,1,256)\r\n"}};
  for (const Case& c : cases) {
    pages.log.clear();
    pages.usePrefilter = c.use;
    pages.prefilterValue = c.value;
    pages.intDiv = 4;
    pages.sampleFactorIndex = 4;
    std::vector<float> seen;
    RecipeLibrary library = RecipeLibrary::Kaldren();
    library.execRecipe = [&](std::int32_t, std::int32_t, float prefilter, float overflow, std::int32_t) {
      seen.push_back(prefilter);
      EXPECT_EQ(overflow, 1.0F);
      return std::uint16_t{0};
    };
    CRecipeDesign design(pages, Program().string(), Counted(library));
    StorePlant(design);
    design.WriteMeasurementFile();
    design.RunDesign();
    EXPECT_EQ(seen, (std::vector<float>(2, c.prefilter)));
    EXPECT_EQ(pages.log, (std::vector<std::string>(2, c.line)));
  }
}

// --- The identified plant ---

TEST_F(RecipeDesignTest, FactorsArePrintedTermByTerm) {
  using Factors = CRecipeDesign::Factors;
  // Factors holds a count and then groups of four words: the degree and up to three coefficients
  // from the highest power down, stored as the bits of a float. A first-order factor leaves its
  // fourth word unused, hence the 0 in the middle of "two factors".
  auto bits = [](float c) { return std::bit_cast<std::int32_t>(c); };
  struct Case {
    const char* name;
    Factors factors;
    std::string text;
  };
  // A count of 1000, and degree words that hold the bits of 0.25 and so read as huge integers. The
  // printing has to stop at twelve groups and treat each degree as 2.
  Factors garbage{};
  garbage.fill(bits(0.25F));
  garbage[0] = 1000;
  std::string garbageText = "\r\n";
  for (int k = 0; k < 12; ++k) garbageText += "0.2500 z^2  + 0.2500 z  + 0.2500  \r\n";
  const Case cases[] = {
      {"z - 0.5", {1, 1, bits(1.0F), bits(-0.5F)}, "\r\n1.0000 z  - 0.5000  \r\n"},
      {"none", {0}, "\r\n"},
      {"second order", {1, 2, bits(1.0F), bits(-1.5F), bits(0.5F)}, "\r\n1.0000 z^2  - 1.5000 z  + 0.5000  \r\n"},
      {"negative lead", {1, 1, bits(-2.0F), bits(1.0F)}, "\r\n-2.0000 z  + 1.0000  \r\n"},
      {"degree 0", {1, 0, bits(2.0F)}, "\r\n+ 2.0000  \r\n"},
      {"two factors", {2, 1, bits(1.0F), bits(0.6F), 0, 1, bits(1.0F), bits(-1.0F)},
       "\r\n1.0000 z  + 0.6000  \r\n1.0000 z  - 1.0000  \r\n"},
      {"negative count", {-3, 1, bits(1.0F), bits(-0.5F)}, "\r\n"},
      {"count and degrees beyond the words", garbage, garbageText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRecipeDesign::FormatFactors(c.factors), c.text) << c.name;
  }
}

// The library leaves the arrays as they were when it fails; they were zero.
TEST_F(RecipeDesignTest, FailedIdentificationShowsNoFactors) {
  struct Case {
    const char* name;
    int order;
    bool measurement;
  };
  // Order 2 reads four bins, so order 6 would need twelve, and factor 1.0 yields ten. The page's
  // default user access of 2 is needed here, since otherwise no text would be shown at all.
  const Case cases[] = {{"no measurement file", 2, false}, {"order beyond the measurement", 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pages.zerosTexts.clear();
    pages.polesTexts.clear();
    pages.systemOrder = c.order;
    // A file left by an earlier case would let the identification succeed where none is expected.
    fs::remove(Project() / "measdata.txt");
    CRecipeDesign design(pages, Program().string(), Counted());
    StorePlant(design);
    if (c.measurement) design.WriteMeasurementFile();
    design.IdentifySystem();
    EXPECT_EQ(pages.zerosTexts, (std::vector<std::string>{"\r\n"}));
    EXPECT_EQ(pages.polesTexts, (std::vector<std::string>{"\r\n"}));
  }
}

TEST_F(RecipeDesignTest, FactorsAreShownOnlyAtUserAccessTwoAndThree) {
  CRecipeDesign design(pages, Program().string(), Counted());
  StorePlant(design);
  design.WriteMeasurementFile();
  for (int access = 0; access <= 4; ++access) {
    pages.zerosTexts.clear();
    pages.polesTexts.clear();
    pages.userAccess = access;
    design.IdentifySystem();
    const bool shown = access == 2 || access == 3;
    EXPECT_EQ(pages.zerosTexts.size(), shown ? 1U : 0U) << access;
    EXPECT_EQ(pages.polesTexts.size(), shown ? 1U : 0U) << access;
  }
  // The library is asked at all five levels; the access level decides about the showing alone.
  EXPECT_EQ(calls, 5);
}

// --- VFACTOR and params.bin ---

std::string ParamsBytes(const std::array<std::int32_t, 32>& words, std::size_t size = 128) {
  std::string bytes;
  for (std::int32_t word : words) {
    const auto u = static_cast<std::uint32_t>(word);
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xFF);
  }
  return bytes.substr(0, size);
}

TEST_F(RecipeDesignTest, VfactorFromPrVmaxAndSampleTime) {
  struct Case {
    const char* name;
    int pr, vmax;
    float longestSampleTime;
    int vfactor;
  };
  // At 1 ms the numbers follow 256000 / (PR * VMAX / 60000), held to at most 256. For PR 40000 and
  // VMAX 3000 that is 256000 / 2000 = 128; PR 4096 gives 256000 / 204.8 = 1250. A result of 0 and
  // inputs of 0 fall back to 256, which keeps the ratio's divisor from being 0.
  const Case cases[] = {
      {"1250 held to 256", 4096, 3000, 1.0F, 256},
      {"128", 40000, 3000, 1.0F, 128},
      {"computed 0", 1000000, 100000, 1.0F, 256},
      {"PR taken unsigned", -1, 3000, 1.0F, 256},
      {"no PR", 0, 3000, 1.0F, 256},
      {"no VMAX", 4096, 0, 1.0F, 256},
      {"no sample time", 4096, 3000, 0.0F, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pages.pr = c.pr;
    pages.maxVelocity = c.vmax;
    pages.longestSampleTime = c.longestSampleTime;
    // The scripted design writes no params.bin, so the VFACTOR before the computation is 256 and
    // the ratio is 256 over the new one, 2.0 for 128.
    CRecipeDesign design(pages, Program().string(), Scripted([](std::int32_t) { return 0; }));
    StorePlant(design);
    design.WriteMeasurementFile();
    design.RunDesign();
    design.ComputeVfactor();
    EXPECT_EQ(design.GetVfactor(), c.vfactor);
    EXPECT_FLOAT_EQ(design.GetVfactorRatio(), 256.0F / static_cast<float>(c.vfactor));
  }
}

TEST_F(RecipeDesignTest, ParamsAreReadAndTheirGearBecomesTheVfactor) {
  std::array<std::int32_t, 32> words{};
  // Each word has its own size and the signs alternate, 7, -1007, 2007 and so on, so swapped
  // words, a wrong byte order or a lost sign would show. Word 29 is then overwritten with the
  // gear.
  for (int w = 0; w < 32; ++w) words[w] = (w % 2 ? -1 : 1) * (w * 1000 + 7);
  words[29] = 64;
  // The name is in capitals here and in small letters in the next test; the design has to find the
  // file either way.
  WriteText(Project() / "PARAMS.BIN", ParamsBytes(words));
  pages.pr = 40000;  // the automatic VFACTOR is 128
  CRecipeDesign design(pages, Program().string(), Scripted([](std::int32_t) { return 0; }));
  StorePlant(design);
  design.WriteMeasurementFile();
  design.RunDesign();
  design.CheckParamsVfactor();
  EXPECT_EQ(design.GetParams(), words);
  EXPECT_EQ(design.GetVfactor(), 64);
  design.ComputeVfactor();
  EXPECT_EQ(design.GetVfactor(), 128);
  // The ratio is the VFACTOR before the computation over the one after it: 64 / 128.
  // CheckParamsVfactor therefore has to run before ComputeVfactor.
  EXPECT_FLOAT_EQ(design.GetVfactorRatio(), 0.5F);
  EXPECT_TRUE(questions.Texts().empty());
}

// A missing or short params.bin is said; the words and the VFACTOR stay.
TEST_F(RecipeDesignTest, UnreadableParamsKeepThePreviousWords) {
  std::array<std::int32_t, 32> words{};
  words.fill(5);
  words[29] = 32;
  WriteText(Project() / "params.bin", ParamsBytes(words));
  CRecipeDesign design(pages, Program().string(), Counted());
  design.ReadParams();
  ASSERT_EQ(design.GetParams(), words);
  struct Case {
    const char* name;
    std::function<void()> put;
    const char* message;
  };
  // In the short file the missing byte belongs to word 31, so gear 64 in word 29 is complete. It
  // still must not be taken over, neither into the words nor as the VFACTOR.
  std::array<std::int32_t, 32> other{};
  other[29] = 64;
  const Case cases[] = {
      {"missing", [&] { fs::remove(Project() / "params.bin"); }, "Could not open params.bin file"},
      {"127 bytes", [&] { WriteText(Project() / "params.bin", ParamsBytes(other, 127)); },
       "Could not read params.bin file: it holds fewer than 128 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    questions.Clear();
    c.put();
    const int vfactor = design.GetVfactor();
    design.CheckParamsVfactor();
    EXPECT_EQ(design.GetParams(), words);
    EXPECT_EQ(design.GetVfactor(), vfactor);
    EXPECT_EQ(questions.Texts(), (std::vector<std::string>{c.message}));
  }
}

// --- The sweep ---

TEST_F(RecipeDesignTest, SweepMarksTheFactorsWhoseDesignPassed) {
  // Passes at factors 0.4, 0.6 and 1.0 (OutLoopDiv 8, 12, 20 at 1 ms).
  auto flags = [](std::int32_t outLoopDiv) -> std::uint16_t {
    return outLoopDiv == 8 || outLoopDiv == 12 || outLoopDiv == 20 ? 0x040 : 0x004;
  };
  CRecipeDesign design(pages, Program().string(), Scripted(flags));
  StorePlant(design);
  design.SweepSampleFactors();
  // Ten factors with two calls each.
  EXPECT_EQ(calls, 20);
  // Bit i stands for factor index i, so indexes 2, 5 and 9 give 0x004 + 0x020 + 0x200 = 0x224. The
  // mask is handed over once, after the last factor.
  EXPECT_EQ(pages.masks, (std::vector<std::uint16_t>{0x224}));
  EXPECT_EQ(pages.indexesSet, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(pages.sampleFactorIndex, 9);
  EXPECT_EQ(pages.infoTexts.back(), "Warning: Expected Zero not found - Change Sampletime.\r\n");
  ASSERT_EQ(pages.log.size(), 20U);
  EXPECT_EQ(pages.log[0], "Exec_Recipe(6,1,0.375000,1,256)\r\n");
  EXPECT_EQ(pages.log[19], "Exec_Recipe(20,1,0.375000,1,256)\r\n");
}

// Factors whose first bin is empty call nothing and are never marked.
TEST_F(RecipeDesignTest, SweepLeavesUnmarkedTheFactorsWithAnEmptyFirstBin) {
  CRecipeDesign design(pages, Program().string(), Scripted([](std::int32_t) { return 0; }));
  std::vector<float> first = PlantRecord(100);
  // A bin is as wide as OutLoopDiv, 20 * factor samples at 1 ms. Factors 0.3 and 0.35 find zeros
  // alone in their first bin, while factor 0.4, with 8 samples, already reaches one that is not 0.
  for (int i = 8; i < 15; ++i) first[i] = 0.0F;  // the first 7 samples: bins of 6 and 7 are empty
  const std::vector<float> second = PlantRecord(39);
  design.StoreMeasurement1(first);
  design.StoreMeasurement2(second);
  design.SweepSampleFactors();
  // Eight factors are left with two calls each, and their bits 2 to 9 make 0x3FC. Each of the two
  // skipped factors offers Back once.
  EXPECT_EQ(calls, 16);
  EXPECT_EQ(pages.masks, (std::vector<std::uint16_t>{0x3FC}));
  EXPECT_EQ(pages.backOnly, 2);
}

TEST_F(RecipeDesignTest, SweepOnTheLibraryCallsItTwentyTimes) {
  PutRecipe(kaldren_test::DesignRecipe("ident 2 20 1"));
  CRecipeDesign design(pages, Program().string(), Counted());
  StorePlant(design);
  design.SweepSampleFactors();
  EXPECT_EQ(calls, 20);
  ASSERT_EQ(pages.masks.size(), 1U);
  EXPECT_TRUE(pages.masks[0] & 0x200) << pages.masks[0];  // factor 1.0 is the known plant
  // Which of the other factors pass is left open here, but no bit above the ten factors may be
  // set.
  EXPECT_EQ(pages.masks[0] & ~0x3FF, 0);
}

// --- The current folder ---

// Every call, whether the library finds its files or not, leaves the
// folder that was current; a program folder that cannot be entered calls nothing.
TEST_F(RecipeDesignTest, EveryLibraryCallLeavesTheCurrentFolderAsItWas) {
  const fs::path before = fs::current_path();
  for (bool projectName : {true, false}) {
    SCOPED_TRACE(projectName ? "with projname.txt" : "without");
    // The file stays deleted from here on, so the round without it has to come second.
    if (!projectName) fs::remove(Program() / "projname.txt");
    CRecipeDesign design(pages, Program().string(), Counted());
    StorePlant(design);
    design.ReadRecipeSettings();
    EXPECT_EQ(fs::current_path(), before);
    design.WriteMeasurementFile();
    design.RunDesign();
    EXPECT_EQ(fs::current_path(), before);
    design.IdentifySystem();
    EXPECT_EQ(fs::current_path(), before);
    design.SweepSampleFactors();
    EXPECT_EQ(fs::current_path(), before);
  }
  questions.Clear();
  calls = 0;
  // The folder named here does not exist, so changing into it fails before the library is reached.
  CRecipeDesign lost(pages, (Program() / "gone").string(), Counted());
  StorePlant(lost);
  lost.ReadRecipeSettings();
  lost.WriteMeasurementFile();
  lost.RunDesign();
  lost.IdentifySystem();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(lost.ShowDesignFlags());
  // Reading the settings and identifying the system fail silently; the one message comes from
  // RunDesign and has no library reason attached.
  EXPECT_EQ(questions.Texts(), (std::vector<std::string>{"Error Calling Design Algorithm"}));
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
