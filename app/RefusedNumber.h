#pragma once
#include <string>

class CParameter;

// What the numeric fields say of a typed number that their value cannot hold.
namespace refusednumber {

// The field of a parameter as the user knows it: its name, with the index of a register.
std::string FieldName(const CParameter& parameter, int index = 0);

// "low to high": the numbers that the parameter's value can hold.
std::string RangeOf(const CParameter& parameter);

// The field keeps its value; the user hears which field, what was typed and what it takes.
void Say(const std::string& field, const std::string& typed, const std::string& range);

// Say for the parameter's own field.
void Say(const CParameter& parameter, int index, const std::string& typed);

}  // namespace refusednumber
