#pragma once
#include <optional>
#include <string>
#include <string_view>

// The one text form of values: "%i" integers, "%.4f" doubles, and the
// atoi/atof reading rules, independent of the process locale.
namespace parametertext {

// atoi: leading blanks, an optional sign, decimal digits up to the first
// other character; no digits give 0. Out-of-range values saturate.
int AtoI(std::string_view text);

// Read as AtoI reads, but nothing when there are no digits or the number
// lies outside low..high: a number from outside, cut to fit, would stand
// for another.
std::optional<int> WholeNumber(std::string_view text, int low, int high);

// atof: leading blanks, sign, digits, fraction and exponent; nothing read gives 0.0.
double AtoF(std::string_view text);

// A value from outside, read as AtoF reads it, but nothing when it is not
// finite (nan, an infinity, a number past the double range): no controller
// takes such a value and its text would go on the wire.
std::optional<double> FiniteNumber(std::string_view text);

// Read as AtoI reads it (no digits give 0), but nothing when the number lies
// outside the int range or the text spells a value that is not finite.
std::optional<int> IntNumber(std::string_view text);

std::string FormatInt(int value);

// "%.4f" with a full stop as decimal point.
std::string FormatFixed4(double value);

// "%.4f" with trailing zeros cut down to one decimal: 2 gives "2.0".
std::string FormatDouble(double value);

bool EqualsNoCase(std::string_view a, std::string_view b);

// A line read from a file, as a message shows it: control bytes as \xHH
// (a NUL would end the text, a CR or a form feed break the box), and a line
// longer than a box holds cut, with its length said.
std::string ShownLine(std::string_view line);

}  // namespace parametertext
