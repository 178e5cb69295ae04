#pragma once
#include <array>
#include <cstdint>
#include <span>

// The wizard's shared design state and its calls into the recipe-tuning
// library: the stored measurements, the library's measurement file, the
// design, the identified plant and the design result. It reads and shows
// page values through IRecipeDesignPages.
class IRecipeDesign {
public:
  using Params = std::array<std::int32_t, 32>;

  virtual ~IRecipeDesign() = default;

  // Measurements (record index 0..207; empty: zeros).
  virtual void StoreMeasurement1(std::span<const float> record) = 0;
  virtual void StoreMeasurement2(std::span<const float> record) = 0;
  // MEASDAT2.TXT in the project folder.
  virtual void SaveMeasurement() = 0;
  virtual bool LoadMeasurement() = 0;
  virtual void BuildMeasurementImage(float sampleFactor) = 0;

  // The values of the stored measurement.
  virtual void SetMeasuredSampleTime(float ms) = 0;
  virtual float GetMeasuredSampleTime() const = 0;
  virtual void SetMeasuredIntDiv(int intDiv) = 0;
  virtual int GetMeasuredIntDiv() const = 0;
  virtual void SetMeasuredPeakCurrent(float amperes) = 0;
  virtual float GetMeasuredPeakCurrent() const = 0;
  virtual void SetMeasuredBandwidth(int index) = 0;  // -1 when none
  virtual int GetMeasuredBandwidthHz() const = 0;
  virtual bool MeasurementMatchesSettings() const = 0;

  // The recipe's own values, read with its settings.
  virtual void ReadRecipeSettings() = 0;
  virtual void SetRecipeSampleTime(int twentiethsMs) = 0;
  virtual int GetRecipeSampleTime() const = 0;
  virtual void SetRecipeSampleTimeMs(float ms) = 0;
  virtual float GetRecipeSampleTimeMs() const = 0;
  virtual void SetRecipeIntDiv(int intDiv) = 0;
  virtual int GetRecipeIntDiv() const = 0;

  // The design.
  virtual float GetSampleFactor(int index) const = 0;
  virtual void WriteMeasurementFile() = 0;
  virtual void RunDesign() = 0;
  // False when an error flag is set.
  virtual bool ShowDesignFlags() = 0;
  virtual void IdentifySystem() = 0;
  virtual void ComputeVfactor() = 0;
  virtual void CheckParamsVfactor() = 0;
  virtual void ReadParams() = 0;
  virtual void SweepSampleFactors() = 0;

  // What the send takes of the design.
  virtual const Params& GetParams() const = 0;
  virtual float GetVfactorRatio() const = 0;
  virtual float GetChosenSampleFactor() const = 0;
};
