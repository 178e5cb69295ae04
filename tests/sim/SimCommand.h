#pragma once
#include <functional>
#include <optional>
#include <string>

namespace sim {

// One command line as a controller reads it: a name, an optional index, an optional value.
struct SimCommand {
  std::string name;
  std::optional<int> index;
  std::optional<std::string> value;
};

enum class SimError { kUnknownCommand, kIndexOutOfRange, kValueOutOfRange };

// The controller's numbered error line, "E10:Unknown command" and the like.
std::string ErrorLine(SimError error);

// Splits "XA12=5" into XA, 12 and 5. A head that is itself a name (isName) keeps its
// digits: "TUNE2" is a name, "MS1" is MS with index 1.
SimCommand ParseCommand(const std::string& text, const std::function<bool(const std::string&)>& isName);

}  // namespace sim
