#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "machines/CLifetime.h"

// The recipe-tuning wizard as its operation reaches it: the settings and
// identification pages' values, the test list and the stored measurement.
class IDolvimarSheet {
public:
  virtual ~IDolvimarSheet() = default;

  // The settings of the last session, then the window shown.
  virtual void LoadSettings() = 0;
  virtual void Show() = 0;
  // Off while the operation talks to the controller.
  virtual void EnableWizard(bool on) = 0;

  virtual void ShowTestList() = 0;
  virtual void AddTestRow(const std::string& name, const std::string& status) = 0;
  // The status of row, or of the last row when last.
  virtual void SetTestStatus(int row, const std::string& status, bool last) = 0;

  virtual void SetPeakCurrent(float amperes) = 0;
  virtual float GetPeakCurrent() const = 0;
  virtual void SetPR(int pr) = 0;
  virtual int GetPR() const = 0;
  virtual void SetPOL(int pol) = 0;
  virtual int GetPOL() const = 0;
  virtual void SetIntDiv(int intDiv) = 0;  // 1 or 4
  virtual int GetIntDiv() const = 0;
  virtual void SetTDIR(std::uint8_t direction) = 0;
  virtual std::uint8_t GetTDIR() const = 0;
  virtual void SetBandwidthIndex(int index) = 0;  // the controller's MAXFREQ
  virtual int GetBandwidthIndex() const = 0;
  // The identification page's longest sample time, ms.
  virtual float GetLongestSampleTime() const = 0;

  // A measurement record (index 0..207, samples from 8); an empty record
  // stores a measurement of zeros.
  virtual void StoreMeasurement1(std::span<const float> record) = 0;
  virtual void StoreMeasurement2(std::span<const float> record) = 0;
  virtual void SaveMeasurement() = 0;
  virtual void BuildMeasurementImage(float sampleFactor) = 0;
  virtual void SetMeasuredSampleTime(float ms) = 0;
  virtual void SetMeasuredIntDiv(int intDiv) = 0;
  virtual void SetMeasuredPeakCurrent(float amperes) = 0;
  virtual void SetMeasuredBandwidth(int index) = 0;
  // Refreshes the identification page, sweeps the sample factors and says so.
  virtual void OnIdentificationDone() = 0;

  // The operation ends: the window goes, and the sheet with it once it is
  // gone; it calls the operation no more.
  virtual void DestroyWindow() = 0;

  // Ends as the wizard goes, however it goes: its operation holds it guarded.
  const CLifetime& SheetLifetime() const { return lifetime_; }

private:
  CLifetime lifetime_;
};

inline const CLifetime& LifetimeOf(const IDolvimarSheet* sheet) { return sheet->SheetLifetime(); }
