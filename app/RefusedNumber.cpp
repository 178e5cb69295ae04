/*
 * Builds and shows the warning for a number that a field cannot hold. The Say for a parameter
 * takes the name from FieldName and the limits from RangeOf, then hands both to the Say that shows
 * the message.
 */
#include "app/RefusedNumber.h"

#include <limits>

#include "parameters/CParameter.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

namespace refusednumber {

std::string FieldName(const CParameter& parameter, int index) {
  if (!parameter.IsIndexed()) return parameter.GetName();
  // The index follows the name without a space: "R" with 12 gives "R12".
  return parameter.GetName() + parametertext::FormatInt(index);
}

std::string RangeOf(const CParameter& parameter) {
  // Every type but kDouble is given the limits of int.
  if (parameter.GetType() != CParameter::kDouble) {
    return parametertext::FormatInt(std::numeric_limits<int>::min()) + " to " +
           parametertext::FormatInt(std::numeric_limits<int>::max());
  }
  // The double range as "%g" shows it, whatever the process locale.
  return "-1.79769e+308 to 1.79769e+308";
}

void Say(const std::string& field, const std::string& typed, const std::string& range) {
  platform::ShowMessage(field + ": " + parametertext::ShownLine(typed) + " is out of range.\r\nThe field takes " +
                            range + ".",
                        "Velantro32", platform::Icon::Warning);
}

void Say(const CParameter& parameter, int index, const std::string& typed) {
  Say(FieldName(parameter, index), typed, RangeOf(parameter));
}

}  // namespace refusednumber
