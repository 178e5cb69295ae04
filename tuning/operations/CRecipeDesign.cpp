/*
 * Takes two recorded measurements from memory or MEASDAT2.TXT, condenses them into binned sums in
 * measdata.txt, runs the recipe library's design and reports the outcome through the wizard's
 * pages. The order of calls matters. WriteMeasurementFile sets the sample factor and the binned
 * image that RunDesign checks and uses, RunDesign sets the flags that ShowDesignFlags turns into
 * text, and it also sets the sample time that ComputeVfactor divides by. All of these steps share
 * member state, so a design belongs to whichever settings were current when the last steps ran.
 * The finished parameters come back through params.bin.
 */
#include "tuning/operations/CRecipeDesign.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "platform/RegularFileReader.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CurrentFolderGuard.h"
#include "platform/Files.h"
#include "platform/IQuestions.h"
#include "tuning/operations/IRecipeDesignPages.h"
#include "tuning/operations/LibraryWarnings.h"

namespace {

constexpr int kSamples = 200;
constexpr int kFirstSample = 8;
constexpr int kBins = 10;
// Two torques, six settings words, then 200 samples of each measurement: 408 lines in all.
constexpr int kMeasurementLines = 8 + 2 * kSamples;
constexpr int kMaxFactors = 12;  // a factor takes four words after the count
constexpr int kMaxFactorDegree = 2;
// ReadParamsFile takes four bytes for each word of params_, so this size covers at most 32 words.
constexpr std::size_t kParamsBytes = 128;
constexpr int kExceptionFlag = 0x20;

constexpr const char* kNotSolvable =
    "Error: The  equations for the System identified with this Samplefrequency can not be solved. "
    "Increasing the torqe used during the identification process, might solve the problem. ";
constexpr const char* kDesignCallFailed = "Error Calling Design Algorithm";

// One design flag and its text; error decides whether the flag fails the design or is merely
// listed with the others.
struct FlagText {
  int bit;
  const char* text;
  bool error;
};

// Texts appear in this order and can be combined: flags 0x005 list the zero warning and the closed
// loop error, and the design fails because of the second.
constexpr FlagText kFlagTexts[] = {
    {0x001, "Warning: Filter zero outside unit circle.", false},
    {0x002, "Warning: Filter pole outside unit circle.", false},
    {0x004, "Error: Closed loop pole outside unit circle.", true},
    {0x008, "Error: Open loop amplification is negative.", true},
    {0x010, "Error: Parameter out of range", true},
    {0x020, "Error: Division by Zero in ExecRecipe", true},
    {0x040, "Warning: Expected Zero not found - Change Sampletime.", false},
    {0x080, "Warning: Expected Pole not found - Change Sampletime.", false},
    {0x100, "Error: Measurement data file not found.", true},
    {0x200, "Error: Reduction of transfer function not possible - Select another recipe.", true},
    {0x400, "Error: Recipe file not found.", true},
    {0x800, "Error: Errors found in recipe file.", true},
};

// Both tables are indexed by measuredBandwidth_ and bounds-checked against the first one's size,
// so they must keep the same length.
constexpr int kBandwidthFullPwm[] = {400, 650, 1000, 1200, 1600};
constexpr int kBandwidthQuarterPwm[] = {100, 163, 250, 300, 400};

// Toward zero, held to the int range (a measurement could be anything).
std::int32_t Truncated(double value) {
  // NaN has to go first: clamp would pass it through, and converting it to an integer is
  // undefined.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp<double>(std::trunc(value), INT_MIN, INT_MAX));
}

std::int32_t Clamped(long long value) {
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Torque in percent as the files hold it, 0..1022 for 0..100 %.
long long FileTorque(std::int32_t percent) {
  // Multiplied in 64 bits before the division, so a large percent cannot overflow. 50 gives 511
  // and 33 gives 337; reading adds 0.5 after scaling back, which restores 33.
  return static_cast<long long>(percent) * 1022 / 100;
}

std::string Line(long long value) {
  return std::to_string(value) + "\r\n";
}

std::string FixedLine(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f\r\n", value);
  return text;
}

// Index 0 is left at zero. A short record leaves zeros at the end and surplus values are dropped.
// Adding 0.5 before truncating makes 12.6 into 13.
void StoreRecord(std::span<const float> record, CRecipeDesign::Measurement& measurement) {
  measurement.fill(0);
  const std::size_t count = std::min(record.size(), measurement.size());
  for (std::size_t i = 1; i < count; ++i) {
    measurement[i] = Truncated(static_cast<double>(record[i]) + 0.5);
  }
}

// Accepts both LF and CRLF endings. A newline at the very end adds no empty line, while empty
// lines in between are kept so that line positions stay true.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Leading spaces are skipped and anything after the digits is ignored, so "12 x" reads as 12. An
// empty line or a leading plus sign gives no value.
std::optional<std::int32_t> ParseInt(const std::string& line) {
  const char* first = line.data();
  const char* last = line.data() + line.size();
  while (first < last && *first == ' ') ++first;
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Held to 32 bits it would be another value: the file does not read.
  if (ec != std::errc() || end == first || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Infinity, NaN and numbers too large for a double count as unreadable, just like text without a
// number.
std::optional<double> ParseReal(const std::string& line) {
  char* end = nullptr;
  const double value = std::strtod(line.c_str(), &end);
  if (end == line.c_str() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The sum of count samples from index first, held to the int range.
std::int32_t BinSum(const CRecipeDesign::Measurement& measurement, int first, int count) {
  long long sum = 0;
  for (int k = 0; k < count; ++k) sum += measurement[first + k];
  return Clamped(sum);
}

// Writes one term of a factor, where j is its position and power its exponent. A leading z term
// carries its own sign, while later terms and constants get a separate one: coefficients 1 and
// -0.5 at degree 1 give "1.0000 z  - 0.5000". Power 0 is tested first, so a lone constant also
// shows a plus.
std::string FactorTerm(float coefficient, int j, int power) {
  const char sign = coefficient >= 0.0F ? '+' : '-';
  const double value = coefficient;
  const double magnitude = std::fabs(value);
  char text[96];
  if (power == 0) {
    std::snprintf(text, sizeof text, "%c %.4f  ", sign, magnitude);
  } else if (power == 1) {
    if (j == 0) {
      std::snprintf(text, sizeof text, "%.4f z  ", value);
    } else {
      std::snprintf(text, sizeof text, "%c %.4f z  ", sign, magnitude);
    }
  } else if (j == 0) {
    std::snprintf(text, sizeof text, "%.4f z^%i  ", value, power);
  } else {
    std::snprintf(text, sizeof text, "%c %.4f z^%i  ", sign, magnitude, power);
  }
  return text;
}

}  // namespace

// pages is kept by reference, so it must outlive this object.
CRecipeDesign::CRecipeDesign(IRecipeDesignPages& pages, std::string programFolder, RecipeLibrary library)
    : pages_(pages), programFolder_(std::move(programFolder)), library_(std::move(library)) {}

// --- The measurements and MEASDAT2.TXT ---

void CRecipeDesign::StoreMeasurement1(std::span<const float> record) {
  StoreRecord(record, measurement1_);
}

void CRecipeDesign::StoreMeasurement2(std::span<const float> record) {
  StoreRecord(record, measurement2_);
}

std::string CRecipeDesign::ProjectFile(const std::string& name) const {
  const std::string folder = pages_.ProjectFolder();
  // Without a project a bare name would land in whatever folder is current.
  if (folder.empty()) return std::string();
  return platform::PathForWriting(folder, name);
}

// Callers get no result: a failed write is shown to the user and they carry on. An empty path from
// ProjectFile counts as a failure too.
void CRecipeDesign::WriteProjectFile(const std::string& name, const std::string& text, const char* failure) const {
  const std::string path = ProjectFile(name);
  std::error_code error;
  if (!path.empty() && platform::AtomicFileWriter::Write(path, text, error)) return;
  platform::ShowFileFailure(failure, path, error);
}

// Must stay in step with ReadMeasurementText. The settings words 2 to 5 come from the first
// measurement alone, and the two zero lines hold the places of words 6 and 7, so that the samples
// begin at the ninth line.
std::string CRecipeDesign::MeasurementText() const {
  std::string text = Line(FileTorque(measurement1_[1])) + Line(FileTorque(measurement2_[1]));
  for (int index = 2; index <= 5; ++index) text += Line(measurement1_[index]);
  text += Line(0) + Line(0);
  for (const Measurement* m : {&measurement1_, &measurement2_}) {
    for (int i = kFirstSample; i < kFirstSample + kSamples; ++i) text += Line((*m)[i]);
  }
  return text;
}

void CRecipeDesign::SaveMeasurement() {
  WriteProjectFile("MEASDAT2.TXT", MeasurementText(),
                   "This file could not be saved, please check if it is writeprotected!");
}

// Leaves the sample arrays and the recipe values alone. Bandwidth index -1 makes
// GetMeasuredBandwidthHz return 0.
void CRecipeDesign::ResetMeasuredValues() {
  measuredPeakCurrent_ = 0.0F;
  measuredBandwidth_ = -1;
  measuredIntDiv_ = 1;
  measuredSampleTime_ = 0.0F;
}

// Takes the file only when all of it reads, so that a cut file never
// mixes with the measurement in memory.
bool CRecipeDesign::ReadMeasurementText(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < static_cast<std::size_t>(kMeasurementLines)) return false;
  const std::optional<double> torque1 = ParseReal(lines[0]);
  const std::optional<double> torque2 = ParseReal(lines[1]);
  std::vector<std::int32_t> values;
  for (int line = 2; line < kMeasurementLines; ++line) {
    const std::optional<std::int32_t> value = ParseInt(lines[line]);
    if (!value) return false;
    values.push_back(*value);
  }
  if (!torque1 || !torque2) return false;

  Measurement first{};
  Measurement second{};
  // The inverse of FileTorque, rounded: 511 becomes 50 percent.
  first[1] = Truncated(*torque1 * 100.0 / 1022.0 + 0.5);
  second[1] = Truncated(*torque2 * 100.0 / 1022.0 + 0.5);
  // The file holds one set of settings, so both records receive the same words 2 to 7.
  for (int index = 2; index <= 7; ++index) first[index] = second[index] = values[index - 2];
  for (int i = 0; i < kSamples; ++i) {
    first[kFirstSample + i] = values[6 + i];
    second[kFirstSample + i] = values[6 + kSamples + i];
  }
  // Members change only from here on, after every line has been parsed.
  measurement1_ = first;
  measurement2_ = second;
  measuredSampleTime_ = static_cast<float>(values[0]);
  // The recipe counts in twentieths of a millisecond, so 5 ms becomes 100.
  recipeSampleTime_ = Clamped(static_cast<long long>(values[0]) * 20);
  measuredIntDiv_ = values[1];
  // The file holds the current in hundredths: 1250 is 12.5 A.
  measuredPeakCurrent_ = static_cast<float>(values[2] / 100.0);
  measuredBandwidth_ = values[3];
  return true;
}

bool CRecipeDesign::LoadMeasurement() {
  platform::RegularFileReader in;
  if (in.Read(ProjectFile("MEASDAT2.TXT")) == platform::RegularFileReader::Result::kRead &&
      ReadMeasurementText(in.Bytes())) {
    return true;
  }
  // A missing or unreadable file clears the measured settings, but samples already in memory stay.
  ResetMeasuredValues();
  return false;
}

CRecipeDesign::MeasData CRecipeDesign::BinMeasurements(float sampleFactor, const Measurement& first,
                                                       const Measurement& second) {
  const double f = sampleFactor;
  MeasData data{};
  data[1] = first[1];
  data[2] = second[1];
  // Sample time scaled by the factor, in twentieths of a millisecond: 4 ms at 0.5 gives 40.
  data[3] = Truncated(first[2] * f * 20.0 + 0.5);
  data[4] = first[3];
  data[5] = first[4];
  data[6] = first[5];
  data[7] = Truncated(f * 100.0 + 0.5);
  data[8] = first[7];
  // Ten bins of n samples must stay within the 200 samples.
  const int n = std::clamp(Truncated(f * 20.0 + 0.5), 0, kSamples / kBins);
  for (int bin = 0; bin < kBins; ++bin) {
    data[9 + bin] = BinSum(first, kFirstSample + bin * n, n);
    data[9 + kBins + bin] = BinSum(second, kFirstSample + bin * n, n);
  }
  return data;
}

void CRecipeDesign::BuildMeasurementImage(float sampleFactor) {
  measData_ = BinMeasurements(sampleFactor, measurement1_, measurement2_);
}

// --- The measured values against the settings ---

int CRecipeDesign::GetMeasuredBandwidthHz() const {
  // An index outside the table, including the reset value -1, reads as 0 Hz.
  if (measuredBandwidth_ < 0 || measuredBandwidth_ >= static_cast<int>(std::size(kBandwidthFullPwm))) return 0;
  return measuredIntDiv_ == 1 ? kBandwidthFullPwm[measuredBandwidth_] : kBandwidthQuarterPwm[measuredBandwidth_];
}

// The floats are compared exactly, so sample time and peak current must be the very same values as
// on the pages, not merely close.
bool CRecipeDesign::MeasurementMatchesSettings() const {
  return measuredSampleTime_ == pages_.LongestSampleTime() && measuredIntDiv_ == pages_.IntDiv() &&
         measuredPeakCurrent_ == pages_.PeakCurrent() && GetMeasuredBandwidthHz() == pages_.BandwidthHz();
}

// --- The recipe ---

void CRecipeDesign::ReadRecipeSettings() {
  // What the library does not reach stays as the pages have it.
  std::int32_t user = pages_.UserAccess();
  std::int32_t order = pages_.SystemOrder();
  std::int32_t sampleTime = recipeSampleTime_;
  std::int32_t intDiv = recipeIntDiv_;
  {
    // The inner scope restores the previous folder before the pages are called. If the folder
    // cannot be entered, the library is skipped and the values go back unchanged.
    const platform::CurrentFolderGuard folder(programFolder_);
    if (folder.Entered()) library_.userMeasParm(&user, &order, &sampleTime, &intDiv);
  }
  recipeSampleTime_ = sampleTime;
  recipeIntDiv_ = intDiv;
  pages_.SetSystemOrder(order);
  pages_.SetUserAccess(user);
  recipeSampleTimeMs_ = static_cast<float>(recipeSampleTime_ / 20);
}

// --- The design ---

float CRecipeDesign::GetSampleFactor(int index) const {
  // An index outside the table means the full factor 1.0; SweepSampleFactors relies on this for
  // its tenth step.
  constexpr float kFactors[] = {0.3F, 0.35F, 0.4F, 0.45F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F};
  if (index < 0 || index >= static_cast<int>(std::size(kFactors))) return 1.0F;
  return kFactors[index];
}

// Writes words 1 to 28 in order, one per line, with words 5 and 7 as decimals.
std::string CRecipeDesign::MeasDataText() const {
  std::string text = Line(FileTorque(measData_[1])) + Line(FileTorque(measData_[2]));
  text += Line(measData_[3]) + Line(measData_[4]);
  // The integer division drops the hundredths: 1250 is written as 12.000000.
  text += FixedLine(static_cast<double>(measData_[5] / 100));
  text += Line(measData_[6]);
  text += FixedLine(measData_[7] / 100.0);
  for (int word = 8; word <= 28; ++word) text += Line(measData_[word]);
  return text;
}

void CRecipeDesign::WriteMeasurementFile() {
  sampleFactor_ = GetSampleFactor(pages_.SampleFactorIndex());
  const double period = static_cast<double>(pages_.LongestSampleTime()) * sampleFactor_;
  // The period is in milliseconds, so 2 ms at factor 0.5 gives 1000 Hz. A zero period gives 0
  // instead of a division by zero.
  sampleFrequency_ = period > 0.0 ? Truncated(1000.0 / period) : 0;
  BuildMeasurementImage(sampleFactor_);
  WriteProjectFile("measdata.txt", MeasDataText(), "This file could not be saved, please check if it's writeprotected!");
}

void CRecipeDesign::RunDesign() {
  const double prefilter = pages_.UsePrefilter() ? pages_.PrefilterValue() / 200.0 : 0.0;
  // Cleared before the early returns, so that ShowDesignFlags cannot present an earlier design's
  // flags as this one's.
  designRan_ = false;
  // Word 9 is the first bin of the first measurement; when it is zero the library is not called
  // and the user can only go back.
  if (measData_[9] == 0) {
    pages_.SetInfoText(kNotSolvable);
    pages_.OfferBackOnly();
    return;
  }
  sampleTimeMs_ = pages_.LongestSampleTime() * sampleFactor_;
  const std::int32_t outLoopDiv = Truncated(sampleTimeMs_ * 20.0 + 0.5);
  const std::int32_t intDiv = pages_.IntDiv();
  // Undoes what ComputeVfactor or CheckParamsVfactor left from an earlier design, so each design
  // starts from the same factor.
  vfactor_ = 256;

  const platform::CurrentFolderGuard folder(programFolder_);
  if (!folder.Entered()) {
    platform::ShowMessage(kDesignCallFailed);
    return;
  }
  library_warnings::Forget(programFolder_);
  // Both passes use identical arguments, and only the flags of the second are kept.
  for (int run = 0; run < 2; ++run) {
    char line[128];
    std::snprintf(line, sizeof line, "Exec_Recipe(%i,%i,%f,1,%i)\r\n", outLoopDiv, intDiv, prefilter, vfactor_);
    pages_.Log(line);
    designFlags_ = library_.execRecipe(outLoopDiv, intDiv, static_cast<float>(prefilter), 1.0F, vfactor_) & 0xFFFF;
  }
  designRan_ = true;
  // The message appears only when this flag stands alone; combined with others it is reported by
  // ShowDesignFlags.
  if (designFlags_ == kExceptionFlag) platform::ShowMessage(library_warnings::WithReason(kDesignCallFailed, programFolder_));
}

// Returns true when no error flag is set; warnings are listed but do not fail the design.
bool CRecipeDesign::ShowDesignFlags() {
  // A design that called nothing keeps its own text and never passes.
  if (!designRan_) return false;
  std::string text;
  bool passed = true;
  for (const FlagText& flag : kFlagTexts) {
    if ((designFlags_ & flag.bit) == 0) continue;
    text += std::string(flag.text) + "\r\n";
    if (flag.error) passed = false;
  }
  pages_.SetInfoText(text.empty() ? "No Errors\nNo Warnings" : text);
  return passed;
}

// Word 0 is the number of factors; each then takes four words, a degree and up to three
// coefficients from the highest power down. Clamping the count to 12 and the degree to 2 keeps the
// last read at word 48, the end of the array. A negative degree gives an empty line.
std::string CRecipeDesign::FormatFactors(const Factors& factors) {
  std::string text = "\r\n";
  const int count = std::clamp(factors[0], 0, kMaxFactors);
  for (int k = 0; k < count; ++k) {
    const int degree = std::clamp(factors[1 + 4 * k], -1, kMaxFactorDegree);
    for (int j = 0; j <= degree; ++j) {
      // The integer words carry the bit patterns of floats, so they are reinterpreted, not
      // converted.
      text += FactorTerm(std::bit_cast<float>(factors[2 + 4 * k + j]), j, degree - j);
    }
    text += "\r\n";
  }
  return text;
}

void CRecipeDesign::IdentifySystem() {
  // The library leaves the arrays as they were when it fails.
  Factors numerator{};
  Factors denominator{};
  const std::int32_t order = pages_.SystemOrder();
  {
    const platform::CurrentFolderGuard folder(programFolder_);
    if (folder.Entered()) library_.sysIdent(order, numerator.data(), denominator.data());
  }
  const int access = pages_.UserAccess();
  // The library call is made at every access level; only levels 2 and 3 get to see the result.
  if (access != 2 && access != 3) return;
  pages_.SetZerosText(FormatFactors(numerator));
  pages_.SetPolesText(FormatFactors(denominator));
}

// Needs the sampleTimeMs_ of the last RunDesign. The ratio is old factor over new, so going from
// 256 to 128 gives 2.0; a repeat call with unchanged settings gives 1.0.
void CRecipeDesign::ComputeVfactor() {
  const int old = vfactor_;
  const double vmax = static_cast<std::uint32_t>(pages_.MaxVelocity());
  const double pr = static_cast<std::uint32_t>(pages_.PR());
  const double denominator = pr * vmax * 4.0 * sampleTimeMs_ * 20.0;
  // No PR, VMAX or sample time is as large a factor as there can be.
  const double factor = denominator > 0.0 ? (2457568542720.0 / denominator + 1.0) / 2.0 : 256.0;
  // Keeps the factor within 1 to 256, so the division below never meets zero. Anything outside,
  // even a result below 1, becomes 256.
  vfactor_ = factor >= 1.0 && factor < 257.0 ? static_cast<int>(factor) : 256;
  vfactorRatio_ = static_cast<float>(old) / static_cast<float>(vfactor_);
}

bool CRecipeDesign::ReadParamsFile() {
  platform::RegularFileReader in;
  if (in.ReadHead(ProjectFile("params.bin"), kParamsBytes) != platform::RegularFileReader::Result::kRead) {
    platform::ShowMessage("Could not open params.bin file");
    return false;
  }
  std::array<unsigned char, kParamsBytes> bytes{};
  std::copy(in.Bytes().begin(), in.Bytes().end(), bytes.begin());
  // A short file is refused before params_ is touched, so the previous parameters survive whole.
  if (in.Bytes().size() < bytes.size()) {
    platform::ShowMessage("Could not read params.bin file: it holds fewer than 128 bytes");
    return false;
  }
  for (std::size_t w = 0; w < params_.size(); ++w) {
    std::uint32_t word = 0;
    // Builds each word from its lowest byte first, whatever the host's byte order: bytes 1, 2, 0,
    // 0 give 513.
    for (int b = 3; b >= 0; --b) word = (word << 8) | bytes[4 * w + static_cast<std::size_t>(b)];
    params_[w] = static_cast<std::int32_t>(word);
  }
  return true;
}

// The result is dropped: after a failure the user has seen a message and params_ still holds the
// earlier values.
void CRecipeDesign::ReadParams() {
  ReadParamsFile();
}

void CRecipeDesign::CheckParamsVfactor() {
  // Only a params.bin read now speaks for this design.
  if (!ReadParamsFile()) return;
  // Word 29 of the file takes precedence over the computed factor; vfactorRatio_ is not
  // recalculated here.
  if (params_[29] != vfactor_) vfactor_ = params_[29];
}

// Tries all ten factors and sets bit i for each that passes, so passes at indexes 2 and 4 give
// 0x14. Each round overwrites measdata.txt, and afterwards the page's index and the design state
// are those of index 9, so a chosen factor has to be designed again.
void CRecipeDesign::SweepSampleFactors() {
  std::uint16_t mask = 0;
  for (int i = 0; i < 10; ++i) {
    pages_.SetSampleFactorIndex(i);
    WriteMeasurementFile();
    RunDesign();
    if (ShowDesignFlags()) mask = static_cast<std::uint16_t>(mask | (1U << i));
  }
  pages_.SetFactorMask(mask);
}
