#pragma once
#include <optional>
#include <string>

namespace platform {

// Read access to the user's settings store for the core; the application
// backs it with its settings, tests with a map.
class ISettings {
public:
  virtual ~ISettings() = default;
  // key is "GROUP/NAME", e.g. "PORTS/COM3"
  virtual std::optional<std::string> ReadString(const std::string& key) = 0;
};

ISettings& Settings();
void SetSettings(ISettings* settings);  // nullptr restores the empty store

}  // namespace platform
