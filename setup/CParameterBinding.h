#pragma once
#include <optional>
#include <string>
#include <vector>

// How one control of a page shows one parameter and what a user's change of
// it writes: the value logic of the page binder, apart from the widgets.
class CParameterBinding {
public:
  enum class Kind {
    Edit,       // the value text
    List,       // the item index plus an offset is the value
    Radio,      // one button of a group; the first also stands for values the group does not know
    Check,      // ticked = value; a click writes 1 or 0
    Lamp,       // ticked = value; a click writes nothing
    BitLamp,    // bit k of the value; a click writes nothing
    Bit,        // bit k of the value; a click sets or clears it
    ToggleBit,  // bit k of the value; a click flips it in the set's value
  };

  static CParameterBinding Edit(int id, std::string name);
  static CParameterBinding List(int id, std::string name, int offset = 0);
  // values: the group's values in button order; index: this button's place.
  static CParameterBinding Radio(int id, std::string name, int index, std::vector<int> values);
  static CParameterBinding Check(int id, std::string name);
  static CParameterBinding Lamp(int id, std::string name);
  static CParameterBinding BitLamp(int id, std::string name, int bit);
  static CParameterBinding Bit(int id, std::string name, int bit);
  static CParameterBinding ToggleBit(int id, std::string name, int bit);

  int Id() const { return id_; }
  const std::string& Name() const { return name_; }
  Kind GetKind() const { return kind_; }
  bool IsButton() const;
  // Shows a value that the user cannot change.
  bool IsLamp() const { return kind_ == Kind::Lamp || kind_ == Kind::BitLamp; }

  // The control's state for a value: the item index, or 1 ticked / 0 not.
  int Shown(int value) const;
  // The value that the control's new state writes, given the current one;
  // nothing when the control writes nothing.
  std::optional<int> Written(int current, int state) const;

private:
  CParameterBinding(int id, std::string name, Kind kind, int arg = 0, std::vector<int> values = {});

  int id_;
  std::string name_;
  Kind kind_;
  int arg_;  // the list offset, the radio's index or the bit
  std::vector<int> values_;
};
