#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/SimFamilyController.h"
#include "tests/sim/SimPlant.h"

namespace sim {

// A KDV2x servo controller (KDV20, KDV20P, ... KDV22P): PROGSTAT, MR and SD with their
// "Y" prompt, LIST ended by "ENDP"; program mode only on the "P" models. 9600 baud, 8N1.
// Its motor stands at AP until SP sets it or SCAN moves it; SCAN answers once the move is
// recorded, and ARM answers the recording, three lines a sample, then "ARM=0".
// Its step tests answer when they are over, as the firmware's do: TUNE3=n after n samples
// of the held STIME, TUNE2 after 201, TUNE4 (the current step) after its own time.
class SimKdv2x : public SimFamilyController {
public:
  explicit SimKdv2x(const std::string& model = "KDV20P", int address = 0);

  // From now on TTQ sets the test torque, TUNE3 and DATA answer from this motor at that
  // torque and the held STIME, and TUNE4 measures its current loop.
  void SetPlant(SimPlant::Motor motor);
  // How long the current step test takes; 1 s unless set.
  void SetCurrentStepMs(std::uint64_t ms) { currentStepMs_ = ms; }

  static constexpr int kInitialisationSamples = 201;

protected:
  std::string StatusLine() const override { return "Y"; }
  bool CanProgram() const override { return !Model().empty() && Model().back() == 'P'; }
  bool BaudAtOnce() const override { return true; }
  LineFormat ResetFormat() const override { return LineFormat::k8N1; }
  std::vector<std::string> Answer(const std::string& command) override;
  std::uint64_t ReplyDelayMs() const override { return SimFamilyController::ReplyDelayMs() + answerDelayMs_; }

private:
  std::vector<std::string> TestTorque(const SimCommand& command);
  std::vector<std::string> StepTest(const SimCommand& command);
  std::vector<std::string> CurrentStepTest();
  // The time a step test takes before it answers; 0 for any other command.
  std::uint64_t StepTestMs(const std::string& command);
  std::vector<std::string> Data(const SimCommand& command) const;
  std::vector<std::string> Position(const SimCommand& command);
  std::vector<std::string> SetPosition(const SimCommand& command);
  // SCANDIST, SCANREL, SCANSN and ST, as the command list takes them, kept for SCAN.
  std::vector<std::string> ScanSetting(const SimCommand& command);
  double Kept(const std::string& name) const;
  std::vector<std::string> Scan(const SimCommand& command);
  std::vector<std::string> Recording() const;

  std::optional<SimPlant> plant_;
  int torque_ = 0;
  long long position_ = 0;
  std::map<std::string, std::string> scan_{{"SCANDIST", "0"}, {"SCANREL", "1"}, {"SCANSN", "0"}, {"ST", "1"}};
  std::vector<std::string> recording_;
  std::uint64_t answerDelayMs_ = 0;
  std::uint64_t currentStepMs_ = 1000;
};

}  // namespace sim
