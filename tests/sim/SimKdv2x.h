#pragma once
#include <optional>
#include <string>

#include "tests/sim/SimFamilyController.h"
#include "tests/sim/SimPlant.h"

namespace sim {

// A KDV2x servo controller (KDV20, KDV20P, ... KDV22P): PROGSTAT, MR and SD with their
// "Y" prompt, LIST ended by "ENDP"; program mode only on the "P" models. 9600 baud, 8N1.
class SimKdv2x : public SimFamilyController {
public:
  explicit SimKdv2x(const std::string& model = "KDV20P", int address = 0);

  // From now on TTQ sets the test torque, and TUNE3 and DATA answer from this motor at that
  // torque and the held STIME.
  void SetPlant(SimPlant::Motor motor);

protected:
  std::string StatusLine() const override { return "Y"; }
  bool CanProgram() const override { return !Model().empty() && Model().back() == 'P'; }
  bool BaudAtOnce() const override { return true; }
  LineFormat ResetFormat() const override { return LineFormat::k8N1; }

private:
  std::vector<std::string> TestTorque(const SimCommand& command);
  std::vector<std::string> StepTest(const SimCommand& command);
  std::vector<std::string> Data(const SimCommand& command) const;

  std::optional<SimPlant> plant_;
  int torque_ = 0;
};

}  // namespace sim
