/*
 * Simulates the commands in which a KDV2x differs from its family, as handlers registered by
 * command name with the base controller. A command first passes Answer, which works out how long a
 * step test would take; ReplyDelayMs later adds that time to the reply. The store judges the
 * values written to it, while the position, test torque, scan settings and last recording are kept
 * here. The step test handlers are there only once SetPlant has supplied a motor.
 */
#include "tests/sim/SimKdv2x.h"

#include <cmath>
#include <cstdlib>

#include "tests/sim/SimScanMove.h"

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
  Handle("AP", [this](const SimCommand& c) { return Position(c); });
  Handle("SP", [this](const SimCommand& c) { return SetPosition(c); });
  // scan_ has its defaults before this body runs, so its keys name the commands to register: a
  // setting added to the map gets its handler here.
  for (const auto& [name, value] : scan_) Handle(name, [this](const SimCommand& c) { return ScanSetting(c); });
  Handle("SCAN", [this](const SimCommand& c) { return Scan(c); });
  Handle("ARM", [this](const SimCommand&) { return Recording(); });
}

// The delay is set anew before the handler runs, so the time of one scan can't carry over to the
// next command. Scan overwrites it from within its handler, which is why this assignment must come
// first.
std::vector<std::string> SimKdv2x::Answer(const std::string& command) {
  // A test's own answer for a step test still comes when the test is over.
  answerDelayMs_ = StepTestMs(command);
  return SimFamilyController::Answer(command);
}

std::uint64_t SimKdv2x::StepTestMs(const std::string& command) {
  const double sampleTime = std::strtod(Store().Value("STIME").c_str(), nullptr);
  const auto samples = [sampleTime](long long n) {
    // A count or sample time that makes no test adds no time; the negated comparison also catches
    // a NaN. With STIME=1.50, TUNE2 takes 201 * 1.5 = 301.5 ms, rounded to 302.
    if (n < 1 || n > 201 || !(sampleTime > 0.0)) return std::uint64_t{0};
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(n) * sampleTime));
  };
  if (command == "TUNE4") return currentStepMs_;
  if (command == "TUNE2") return samples(kInitialisationSamples);
  if (command.rfind("TUNE3=", 0) == 0) return samples(std::strtoll(command.c_str() + 6, nullptr, 10));
  return 0;
}

void SimKdv2x::SetPlant(SimPlant::Motor motor) {
  // The handlers below use plant_ unchecked, so the motor must be in place before a command can
  // reach them. A second call replaces the motor but keeps torque_.
  plant_.emplace(motor);
  Handle("TTQ", [this](const SimCommand& c) { return TestTorque(c); });
  Handle("TUNE3", [this](const SimCommand& c) { return StepTest(c); });
  Handle("DATA", [this](const SimCommand& c) { return Data(c); });
  Handle("TUNE4", [this](const SimCommand&) { return CurrentStepTest(); });
}

std::vector<std::string> SimKdv2x::CurrentStepTest() {
  SimPlant::CurrentLoop loop;
  loop.intDiv = Store().Value("CB", 2) == "1" ? 4 : 1;
  loop.bandwidthCode = std::atoi(Store().Value("MAXFREQ").c_str()) + 1;
  const int pairs = std::atoi(Store().Value("POL").c_str()) / 2;
  const int counts = 4 * std::atoi(Store().Value("PR").c_str());
  // PR=4000 makes 16000 counts; with POL=8 there are 4 pairs, so 4000 counts each. A POL below 2
  // gives no pair, and the undivided count avoids a division by zero.
  loop.encoderCounts = pairs > 0 ? counts / pairs : counts;
  plant_->CurrentStepTest(loop);
  return {kAck};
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
  // Elements count from 1, so index 1 is lines[0]; with no lines, any index is refused.
  if (*command.index < 1 || *command.index > static_cast<int>(lines.size())) return {ErrorLine(SimError::kIndexOutOfRange)};
  return {lines[static_cast<std::size_t>(*command.index - 1)]};
}

// A write to AP goes to the store alone and moves nothing: a read gives position_, which SP and
// SCAN change.
std::vector<std::string> SimKdv2x::Position(const SimCommand& command) {
  if (command.value) return Store().Answer(command);
  return {"AP=" + std::to_string(position_)};
}

std::vector<std::string> SimKdv2x::SetPosition(const SimCommand& command) {
  std::vector<std::string> reply = Store().Answer(command);
  if (command.value && reply == std::vector<std::string>{kAck})
    position_ = std::strtoll(command.value->c_str(), nullptr, 10);
  return reply;
}

std::vector<std::string> SimKdv2x::ScanSetting(const SimCommand& command) {
  if (!command.value) return {command.name + "=" + scan_[command.name]};
  std::vector<std::string> reply = Store().Answer(command);
  // Kept as the text that was sent, and only once the store has accepted it: a refused value
  // leaves the earlier one for SCAN.
  if (reply == std::vector<std::string>{kAck}) scan_[command.name] = *command.value;
  return reply;
}

double SimKdv2x::Kept(const std::string& name) const { return std::strtod(scan_.at(name).c_str(), nullptr); }

// The whole move is worked out at once: position_ and the recording already hold its outcome when
// the handler returns, and only the answer is held back. A refused channel value leaves both
// untouched.
std::vector<std::string> SimKdv2x::Scan(const SimCommand& command) {
  const std::optional<int> channels = IntValue(command, 0, 15);
  if (!channels) return {ErrorLine(SimError::kValueOutOfRange)};
  SimScanMove::Setup setup;
  setup.start = position_;
  setup.distance = static_cast<long long>(Kept("SCANDIST"));
  setup.relative = Kept("SCANREL") != 0.0;
  setup.velocity = std::strtod(Store().Value("VM").c_str(), nullptr);
  setup.acceleration = std::strtod(Store().Value("AC").c_str(), nullptr);
  setup.samples = static_cast<int>(Kept("SCANSN"));
  setup.sampleTimeMs = Kept("ST");
  setup.channels = *channels;
  const SimScanMove move(setup);
  recording_ = move.SampleLines();
  position_ = move.End();
  answerDelayMs_ = move.DurationMs();
  return {kAck};
}

// The recording is copied, not used up, so ARM can be repeated until the next accepted SCAN
// replaces it.
std::vector<std::string> SimKdv2x::Recording() const {
  std::vector<std::string> lines = recording_;
  lines.push_back("ARM=0");
  return lines;
}

}  // namespace sim
