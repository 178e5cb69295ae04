/*
 * Maps a port number to a device path, taking the first source that gives a non-empty text.
 */
#include "platform/ComPorts.h"

#include <cstdlib>

#include "platform/ISettings.h"

namespace platform {

std::string ComPortPath(int number) {
  const std::string name = "COM" + std::to_string(number);
  if (const char* env = std::getenv(("QV_" + name).c_str()); env && *env) return env;
  if (auto setting = Settings().ReadString("PORTS/" + name); setting && !setting->empty()) return *setting;
  // Ports count from 1 but ttyS devices from 0, so 3 gives /dev/ttyS2.
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace platform
