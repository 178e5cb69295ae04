#pragma once
#include "platform/ISettings.h"

// The core's read access to the user's settings store (the port paths).
class CSettingsStore : public platform::ISettings {
public:
  std::optional<std::string> ReadString(const std::string& key) override;
};
