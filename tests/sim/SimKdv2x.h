#pragma once
#include <string>

#include "tests/sim/SimFamilyController.h"

namespace sim {

// A KDV2x servo controller (KDV20, KDV20P, ... KDV22P): PROGSTAT, MR and SD with their
// "Y" prompt, LIST ended by "ENDP"; program mode only on the "P" models. 9600 baud, 8N1.
class SimKdv2x : public SimFamilyController {
public:
  explicit SimKdv2x(const std::string& model = "KDV20P", int address = 0);

protected:
  std::string StatusLine() const override { return "Y"; }
  bool CanProgram() const override { return !Model().empty() && Model().back() == 'P'; }
  bool BaudAtOnce() const override { return true; }
  LineFormat ResetFormat() const override { return LineFormat::k8N1; }
};

}  // namespace sim
