#include "tests/sim/SimKdv2x.h"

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

}  // namespace sim
