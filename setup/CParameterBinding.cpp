/*
 * Translates between a parameter's value and the state of the control that shows it. A factory
 * function picks the kind and with it the meaning of arg_: an offset, a button index or a bit
 * number. Shown turns a value into a state, and Written turns a changed state back into the value
 * to store, or into nothing for a control that writes none.
 */
#include "setup/CParameterBinding.h"

#include <algorithm>
#include <utility>

CParameterBinding::CParameterBinding(int id, std::string name, Kind kind, int arg, std::vector<int> values)
    : id_(id), name_(std::move(name)), kind_(kind), arg_(arg), values_(std::move(values)) {}

CParameterBinding CParameterBinding::Edit(int id, std::string name) { return {id, std::move(name), Kind::Edit}; }

CParameterBinding CParameterBinding::List(int id, std::string name, int offset) {
  return {id, std::move(name), Kind::List, offset};
}

CParameterBinding CParameterBinding::Radio(int id, std::string name, int index, std::vector<int> values) {
  return {id, std::move(name), Kind::Radio, index, std::move(values)};
}

CParameterBinding CParameterBinding::Check(int id, std::string name) { return {id, std::move(name), Kind::Check}; }

CParameterBinding CParameterBinding::Lamp(int id, std::string name) { return {id, std::move(name), Kind::Lamp}; }

CParameterBinding CParameterBinding::BitLamp(int id, std::string name, int bit) {
  return {id, std::move(name), Kind::BitLamp, bit};
}

CParameterBinding CParameterBinding::Bit(int id, std::string name, int bit) {
  return {id, std::move(name), Kind::Bit, bit};
}

CParameterBinding CParameterBinding::ToggleBit(int id, std::string name, int bit) {
  return {id, std::move(name), Kind::ToggleBit, bit};
}

bool CParameterBinding::IsButton() const { return kind_ != Kind::Edit && kind_ != Kind::List; }

int CParameterBinding::Shown(int value) const {
  switch (kind_) {
    case Kind::Edit:
      return 0;
    case Kind::List:
      // With offset 1, value 3 shows item 2; Written adds the offset again and gives 3.
      return value - arg_;
    case Kind::Radio: {
      const auto at = std::find(values_.begin(), values_.end(), value);
      // A value outside the group ticks the first button and no other, so the group is not left
      // blank: with values 0, 2, 5 a value of 3 ticks index 0.
      if (at == values_.end()) return arg_ == 0 ? 1 : 0;
      return at - values_.begin() == arg_ ? 1 : 0;
    }
    case Kind::Check:
    case Kind::Lamp:
      return value != 0 ? 1 : 0;
    case Kind::BitLamp:
    case Kind::Bit:
    case Kind::ToggleBit:
      return (value >> arg_) & 1;
  }
  return 0;
}

std::optional<int> CParameterBinding::Written(int current, int state) const {
  const int bit = 1 << arg_;
  switch (kind_) {
    case Kind::Edit:
    case Kind::Lamp:
    case Kind::BitLamp:
      return std::nullopt;
    case Kind::List:
      return state + arg_;
    case Kind::Radio:
      // An index without a value of its own writes nothing instead of reading past the end of the
      // vector.
      if (arg_ < 0 || arg_ >= static_cast<int>(values_.size())) return std::nullopt;
      return values_[static_cast<std::size_t>(arg_)];
    case Kind::Check:
      return state != 0 ? 1 : 0;
    case Kind::Bit:
      // The other bits of the byte come from the current value: for bit 2 and current 5, ticking
      // keeps 5 and clearing gives 5 & 251 = 1.
      return state != 0 ? (current | bit) : (current & (255 - bit));
    case Kind::ToggleBit:
      // The control's state is ignored and only the current value counts, so with bit 2 a 5
      // becomes 1 and a 1 becomes 5.
      return current ^ bit;
  }
  return std::nullopt;
}
