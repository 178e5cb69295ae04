#pragma once
#include <cstdint>
#include <string>

// What the recipe design reads of the wizard's pages and shows on them.
// The wizard sheet implements it over its settings, identification and
// design pages; tests record it.
class IRecipeDesignPages {
public:
  virtual ~IRecipeDesignPages() = default;

  // The current project's folder, ending in '/' (empty when there is none).
  virtual std::string ProjectFolder() const = 0;

  // Settings page.
  virtual int IntDiv() const = 0;
  virtual float PeakCurrent() const = 0;
  virtual int BandwidthHz() const = 0;
  virtual int SystemOrder() const = 0;
  virtual void SetSystemOrder(int order) = 0;
  virtual int UserAccess() const = 0;
  virtual void SetUserAccess(int level) = 0;
  virtual int MaxVelocity() const = 0;
  virtual int PR() const = 0;

  // Identification page, ms.
  virtual float LongestSampleTime() const = 0;

  // Design page.
  virtual int SampleFactorIndex() const = 0;  // -1 when none was chosen
  virtual void SetSampleFactorIndex(int index) = 0;
  virtual bool UsePrefilter() const = 0;
  virtual int PrefilterValue() const = 0;  // 0..200
  virtual void SetInfoText(const std::string& text) = 0;
  virtual void SetZerosText(const std::string& text) = 0;
  virtual void SetPolesText(const std::string& text) = 0;
  virtual void SetFactorMask(std::uint16_t mask) = 0;
  // The wizard offers Back alone: the design cannot go on.
  virtual void OfferBackOnly() = 0;

  // A line for the communication log.
  virtual void Log(const std::string& line) = 0;
};
