#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "tuning/operations/IRecipeDesign.h"
#include "tuning/operations/RecipeLibrary.h"

class IRecipeDesignPages;

// The recipe-tuning wizard's shared design state and its calls into the
// recipe-tuning library. Each library call runs with the program folder
// current, since the library finds its project through projname.txt there;
// the folder that was current comes back after the call.
class CRecipeDesign : public IRecipeDesign {
public:
  // Words of each array of identified factors.
  static constexpr int kFactorWords = 49;
  using Factors = std::array<std::int32_t, kFactorWords>;
  // Index 1..207 used.
  using Measurement = std::array<std::int32_t, 208>;
  // Words 1..28 used.
  using MeasData = std::array<std::int32_t, 29>;

  CRecipeDesign(IRecipeDesignPages& pages, std::string programFolder,
                RecipeLibrary library = RecipeLibrary::Kaldren());

  void StoreMeasurement1(std::span<const float> record) override;
  void StoreMeasurement2(std::span<const float> record) override;
  void SaveMeasurement() override;
  bool LoadMeasurement() override;
  void BuildMeasurementImage(float sampleFactor) override;

  void SetMeasuredSampleTime(float ms) override { measuredSampleTime_ = ms; }
  float GetMeasuredSampleTime() const override { return measuredSampleTime_; }
  void SetMeasuredIntDiv(int intDiv) override { measuredIntDiv_ = intDiv; }
  int GetMeasuredIntDiv() const override { return measuredIntDiv_; }
  void SetMeasuredPeakCurrent(float amperes) override { measuredPeakCurrent_ = amperes; }
  float GetMeasuredPeakCurrent() const override { return measuredPeakCurrent_; }
  void SetMeasuredBandwidth(int index) override { measuredBandwidth_ = index; }
  int GetMeasuredBandwidthHz() const override;
  bool MeasurementMatchesSettings() const override;

  void ReadRecipeSettings() override;
  void SetRecipeSampleTime(int twentiethsMs) override { recipeSampleTime_ = twentiethsMs; }
  int GetRecipeSampleTime() const override { return recipeSampleTime_; }
  void SetRecipeSampleTimeMs(float ms) override { recipeSampleTimeMs_ = ms; }
  float GetRecipeSampleTimeMs() const override { return recipeSampleTimeMs_; }
  void SetRecipeIntDiv(int intDiv) override { recipeIntDiv_ = intDiv; }
  int GetRecipeIntDiv() const override { return recipeIntDiv_; }

  float GetSampleFactor(int index) const override;
  void WriteMeasurementFile() override;
  void RunDesign() override;
  bool ShowDesignFlags() override;
  void IdentifySystem() override;
  void ComputeVfactor() override;
  void CheckParamsVfactor() override;
  void ReadParams() override;
  void SweepSampleFactors() override;

  const Params& GetParams() const override { return params_; }
  float GetVfactorRatio() const override { return vfactorRatio_; }
  float GetChosenSampleFactor() const override { return sampleFactor_; }

  // The binned image of the measurements for a sample factor.
  static MeasData BinMeasurements(float sampleFactor, const Measurement& first, const Measurement& second);
  // The identified factors as the design page shows them, one line each.
  static std::string FormatFactors(const Factors& factors);

  const MeasData& GetMeasData() const { return measData_; }
  int GetVfactor() const { return vfactor_; }
  int GetSampleFrequency() const { return sampleFrequency_; }

private:
  std::string ProjectFile(const std::string& name) const;
  // Says failure, then the file and the system's reason, when name cannot be written.
  void WriteProjectFile(const std::string& name, const std::string& text, const char* failure) const;
  std::string MeasurementText() const;
  bool ReadMeasurementText(const std::string& text);
  void ResetMeasuredValues();
  std::string MeasDataText() const;
  bool ReadParamsFile();

  IRecipeDesignPages& pages_;
  std::string programFolder_;
  RecipeLibrary library_;

  Measurement measurement1_{};
  Measurement measurement2_{};
  MeasData measData_{};
  Params params_{};
  float sampleFactor_ = 1.0F;
  float sampleTimeMs_ = 0.0F;
  int sampleFrequency_ = 0;
  int vfactor_ = 256;
  float vfactorRatio_ = 1.0F;
  int designFlags_ = 0;
  // False when the last RunDesign called nothing: its flags are not this design's.
  bool designRan_ = false;

  int recipeSampleTime_ = 0;
  int recipeIntDiv_ = 1;
  float recipeSampleTimeMs_ = 0.0F;

  float measuredPeakCurrent_ = 0.0F;
  int measuredBandwidth_ = -1;
  int measuredIntDiv_ = 1;
  float measuredSampleTime_ = 0.0F;
};
