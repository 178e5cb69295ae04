#pragma once
#include <array>
#include <cstdint>

// The recipe-tuning operation as its wizard reaches it: the wizard never
// talks to the controller, it asks the operation.
class IDolvimarOperation {
public:
  using Params = std::array<std::int32_t, 32>;

  virtual ~IDolvimarOperation() = default;
  // The wizard moved to step 1..5.
  virtual void OnStepChanged(int step) = 0;
  virtual void StartIdentification(bool fixedTorque, int torque1Percent, bool secondTorque, int torque2Percent,
                                   bool useCurrentFilter, bool initialise) = 0;
  virtual void SendParameters(const Params& params, float vfactorRatio, float sampleFactor, float sampleTime,
                              bool sendPPAR, bool sendVPAR, bool save) = 0;
  // The wizard closed: the operation ends now when idle, else at its next answer.
  virtual void Abort() = 0;
};
