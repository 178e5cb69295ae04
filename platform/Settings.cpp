/*
 * Keeps the process-wide settings store as a replaceable pointer; until one is installed, and
 * after nullptr, every key reads as absent.
 */
#include "platform/ISettings.h"

namespace platform {

namespace {

class EmptySettings : public ISettings {
public:
  std::optional<std::string> ReadString(const std::string&) override { return std::nullopt; }
};

EmptySettings emptySettings;
ISettings* current = &emptySettings;

}  // namespace

ISettings& Settings() { return *current; }

void SetSettings(ISettings* settings) { current = settings ? settings : &emptySettings; }

}  // namespace platform
