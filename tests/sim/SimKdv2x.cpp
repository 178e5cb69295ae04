#include "tests/sim/SimKdv2x.h"

#include <cstdlib>

namespace sim {

SimKdv2x::SimKdv2x(const std::string& model, int address)
    : SimFamilyController(model, "KDV2x", address, LineFormat::k8N1) {
  Handle("PROGSTAT", [this](const SimCommand&) {
    return std::vector<std::string>{std::string("PROGSTAT=") + (Running() ? "1" : "0")};
  });
  Handle("EP", [this](const SimCommand& c) { return AutoStartCommand("EP", c); });
  // Both answer the prompt in the checksum mode they leave the controller in.
  Handle("MR", [this](const SimCommand&) {
    RestoreSaved();
    return std::vector<std::string>{"Y"};
  });
  Handle("SD", [this](const SimCommand&) {
    RestoreDefaults();
    return std::vector<std::string>{"Y"};
  });
  Handle("LIST", [this](const SimCommand&) {
    std::vector<std::string> lines = Program();
    lines.push_back("ENDP");
    return lines;
  });
}

void SimKdv2x::SetPlant(SimPlant::Motor motor) {
  plant_.emplace(motor);
  Handle("TTQ", [this](const SimCommand& c) { return TestTorque(c); });
  Handle("TUNE3", [this](const SimCommand& c) { return StepTest(c); });
  Handle("DATA", [this](const SimCommand& c) { return Data(c); });
}

std::vector<std::string> SimKdv2x::TestTorque(const SimCommand& command) {
  if (!command.value) return {"TTQ=" + std::to_string(torque_)};
  const std::optional<int> torque = IntValue(command, 0, 1023);
  if (!torque) return {ErrorLine(SimError::kValueOutOfRange)};
  torque_ = *torque;
  return {kAck};
}

std::vector<std::string> SimKdv2x::StepTest(const SimCommand& command) {
  // As many samples as DATA has elements.
  const std::optional<int> samples = IntValue(command, 1, 201);
  if (!samples) return {ErrorLine(SimError::kValueOutOfRange)};
  const double sampleTime = std::strtod(Store().Value("STIME").c_str(), nullptr);
  return {plant_->StepTest(torque_, *samples, sampleTime)};
}

std::vector<std::string> SimKdv2x::Data(const SimCommand& command) const {
  std::vector<std::string> lines = plant_->DataLines();
  if (!command.index) return lines;
  if (*command.index < 1 || *command.index > static_cast<int>(lines.size())) return {ErrorLine(SimError::kIndexOutOfRange)};
  return {lines[static_cast<std::size_t>(*command.index - 1)]};
}

}  // namespace sim
