/*
 * Checks how a binding translates between a parameter's integer and the state of one dialog
 * control, in both directions. Written takes the current value and the control's new state and
 * gives the value to store, or nothing for kinds that write no number. Shown goes the other way,
 * from the value to an item index or a tick. The kind chosen by the factory function decides the
 * rule, and bit kinds touch only their own bit of a shared value.
 */
#include <gtest/gtest.h>

#include <optional>

#include "setup/CParameterBinding.h"

namespace {

using B = CParameterBinding;

struct Click {
  const char* what;
  B binding;
  int current;
  int state;  // the control's new state: item index, or 1 ticked / 0 cleared
  // Empty when the user's change yields no number to write, which is different from writing 0.
  std::optional<int> written;
};

TEST(ParameterBindingTest, AUserChangeWritesTheValueOfItsKind) {
  // A toggle flips its bit and ignores the state: 5 is binary 101, and flipping bit 2 leaves 1. A
  // plain bit follows the state instead, so ticking bit 1 of 2 keeps 2.
  const Click clicks[] = {
      {"OUT 5, click output 3", B::ToggleBit(1276, "OUT", 2), 5, 0, 1},
      {"OUT 0, click output 8", B::ToggleBit(1300, "OUT", 7), 0, 1, 128},
      {"OUT flips the set's bit whatever the button shows", B::ToggleBit(1272, "OUT", 0), 1, 1, 0},
      {"INAL 255, clear box 8", B::Bit(1331, "INAL", 7), 255, 0, 127},
      {"INAL 0, tick box 1", B::Bit(1324, "INAL", 0), 0, 1, 1},
      {"INAL, tick a box already set", B::Bit(1325, "INAL", 1), 2, 1, 2},
      {"Digital input: second item", B::List(1332, "DIF", 1), 1, 1, 2},
      {"Search mode: second item", B::List(1181, "ZM"), 0, 1, 1},
      {"Pulse In: last item", B::List(1220, "PIF"), 1, 7, 7},
      {"POS of NEG/POS", B::Radio(1185, "ZD", 1, {-1, 1}), -1, 1, 1},
      {"NEG of NEG/POS", B::Radio(1184, "ZD", 0, {-1, 1}), 1, 1, -1},
      {"mode radio 5", B::Radio(1295, "MO", 5, {0, 1, 2, 3, 4, 5}), 2, 1, 5},
      {"Checksum ticked", B::Check(1012, "CHS"), 0, 1, 1},
      {"ZR cleared", B::Check(1186, "ZR"), 1, 0, 0},
      {"the HM lamp writes nothing", B::Lamp(1189, "HM"), 0, 1, std::nullopt},
      {"an IN lamp writes nothing", B::BitLamp(1256, "IN", 0), 0, 1, std::nullopt},
      {"an edit writes its text, not a number", B::Edit(1182, "ZA"), 3, 0, std::nullopt},
  };
  for (const Click& c : clicks) EXPECT_EQ(c.binding.Written(c.current, c.state), c.written) << c.what;
}

struct Show {
  const char* what;
  B binding;
  int value;
  int shown;
};

TEST(ParameterBindingTest, AValueShowsAsItsControlState) {
  // A list subtracts its base, so value 2 with base 1 selects item 1. A radio button is ticked
  // when the value equals its own entry; a value outside the group ticks the first button, as ZD 0
  // ticks NEG.
  const Show shows[] = {
      {"Digital input 1 selects the first item", B::List(1332, "DIF", 1), 1, 0},
      {"Digital input 2 selects the second", B::List(1332, "DIF", 1), 2, 1},
      {"Pos. Err 7 selects item 7", B::List(1146, "PE"), 7, 7},
      {"ZD 1 ticks POS", B::Radio(1185, "ZD", 1, {-1, 1}), 1, 1},
      {"ZD 1 clears NEG", B::Radio(1184, "ZD", 0, {-1, 1}), 1, 0},
      {"ZD 0 is none of the group's: NEG", B::Radio(1184, "ZD", 0, {-1, 1}), 0, 1},
      {"ZD 0 leaves POS clear", B::Radio(1185, "ZD", 1, {-1, 1}), 0, 0},
      {"HML 1 ticks PNP", B::Radio(1187, "HML", 1, {0, 1}), 1, 1},
      {"HML 7 ticks NPN", B::Radio(1188, "HML", 0, {0, 1}), 7, 1},
      {"a lamp shows any non-zero value ticked", B::Lamp(1189, "HM"), 3, 1},
      {"Checksum 0", B::Check(1012, "CHS"), 0, 0},
      {"OUT 5: output 1", B::ToggleBit(1272, "OUT", 0), 5, 1},
      {"OUT 5: output 2", B::ToggleBit(1274, "OUT", 1), 5, 0},
      {"OUT 5: output 3", B::ToggleBit(1276, "OUT", 2), 5, 1},
      {"INAL 127: box 8", B::Bit(1331, "INAL", 7), 127, 0},
      {"IN 128: input 8", B::BitLamp(1270, "IN", 7), 128, 1},
      {"IN 128: input 7", B::BitLamp(1268, "IN", 6), 128, 0},
  };
  for (const Show& s : shows) EXPECT_EQ(s.binding.Shown(s.value), s.shown) << s.what;
}

}  // namespace
