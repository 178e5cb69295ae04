/*
 * Pins down how CSortedList and CRegister behave at their edges. A CSortedList keeps texts by
 * ascending key, with a cursor for walking it and a separate selection. A CRegister keeps values
 * by index and answers a default where it has none; in a list register an entry's value is the key
 * selected in the list it owns, which ties the two classes together.
 */
#include <gtest/gtest.h>

#include <memory>

#include "parameters/CParameter.h"
#include "parameters/CRegister.h"
#include "parameters/CSortedList.h"

namespace {

// Walking moves the list's own cursor, which is why the list isn't const, and leaves it past the
// end. An entry with an empty text would end the walk early.
std::vector<std::pair<int, std::string>> Walk(CSortedList& list) {
  std::vector<std::pair<int, std::string>> seen;
  for (std::string text = list.GetFirstText(); !text.empty(); text = list.GetNextText()) {
    seen.emplace_back(list.GetCursorKey(), text);
  }
  return seen;
}

using Entries = std::vector<std::pair<int, std::string>>;

TEST(CSortedList, KeepsKeysInOrderAndTheFirstTextOfAKey) {
  CSortedList list;
  list.Insert(5, "five");
  list.Insert(1, "one");
  list.Insert(3, "three");
  // A key that is already present keeps its text, so "again" is dropped and three entries remain.
  list.Insert(3, "again");
  EXPECT_EQ(Walk(list), (Entries{{1, "one"}, {3, "three"}, {5, "five"}}));
  EXPECT_EQ(list.GetNextText(), "") << "past the end stays empty";
  EXPECT_EQ(list.GetCursorKey(), 0);
}

TEST(CSortedList, SelectionByKeyAndByText) {
  CSortedList list;
  EXPECT_EQ(list.GetSelectedKey(), 0);
  EXPECT_EQ(list.GetSelectedText(), "");
  EXPECT_EQ(list.GetFirstText(), "");
  list.Insert(1, "one");
  list.Insert(5, "five");
  list.SelectKey(3);  // missing: added with an empty text, selected
  EXPECT_EQ(list.GetSelectedKey(), 3);
  EXPECT_EQ(list.GetSelectedText(), "");
  list.SelectText("five");
  EXPECT_EQ(list.GetSelectedKey(), 5);
  // With keys 1, 3 and 5, the new 4 pushes the selected 5 from third to fourth place. A selection
  // kept as a bare position would now name "four".
  list.Insert(4, "four");  // inserting keeps the selection on its entry
  EXPECT_EQ(list.GetSelectedText(), "five");
  list.SelectText("FIVE");
  EXPECT_EQ(list.GetSelectedKey(), 0) << "text selection is exact; no match selects nothing";
  list.GetFirstText();
  list.Insert(0, "zero");  // the cursor stays on its entry too
  EXPECT_EQ(list.GetCursorKey(), 1);
}

// Key 0 is also the answer for no selection. Copying by selecting that key would add an entry, as
// SelectKey does for a missing key, so the copy has to carry over the absence itself.
TEST(CSortedList, CopyKeepsSelectionOrItsAbsence) {
  CSortedList unselected;
  unselected.Insert(1, "one");
  unselected.Insert(2, "two");
  CSortedList copy(&unselected);
  EXPECT_EQ(Walk(copy), (Entries{{1, "one"}, {2, "two"}})) << "no (0, \"\") choice appears";
  EXPECT_EQ(copy.GetSelectedText(), "");

  unselected.SelectKey(2);
  CSortedList selected(&unselected);
  EXPECT_EQ(selected.GetSelectedText(), "two");
  selected.SelectKey(1);
  EXPECT_EQ(unselected.GetSelectedKey(), 2);

  CSortedList none(nullptr);
  EXPECT_EQ(none.GetFirstText(), "");
}

TEST(CRegister, AnswersTheDefaultWithoutAnEntry) {
  CRegister ints(CParameter::kInteger, 7);
  EXPECT_EQ(ints.GetIntAt(3), 7);
  ints.SetIntAt(3, 4);
  EXPECT_EQ(ints.GetIntAt(3), 4);
  ints.SetNameAt(5, "Five");
  EXPECT_EQ(ints.GetIntAt(5), 0) << "an entry made for its name holds 0";
  EXPECT_EQ(ints.GetNameAt(5), "Five");
  EXPECT_EQ(ints.GetNameAt(6), "");
  // The entries are 3 and 5. Asking for the name at 6 has not created one.
  EXPECT_EQ(ints.GetCount(), 2);

  CRegister doubles(CParameter::kDouble, 2.5);
  EXPECT_EQ(doubles.GetDoubleAt(1), 2.5);
  // Text is read as far as it forms a number: "1.25x" gives 1.25, and " 12.9" in an integer
  // register skips the space and gives 12.
  doubles.SetFromTextAt(1, "1.25x");
  EXPECT_EQ(doubles.GetDoubleAt(1), 1.25);
  ints.SetFromTextAt(8, " 12.9");
  EXPECT_EQ(ints.GetIntAt(8), 12);
  EXPECT_EQ(ints.GetListAt(8), nullptr);
}

TEST(CRegister, ListEntriesSelectInTheirOwnList) {
  CSortedList fallback;
  fallback.SelectKey(9);
  CRegister lists(CParameter::kList, &fallback);
  auto own = std::make_unique<CSortedList>();
  own->Insert(1, "on");
  // The list moves into the register, which owns it from here on, while the fallback above is only
  // pointed to.
  lists.SetListAt(2, std::move(own));
  lists.SetIntAt(2, 1);
  EXPECT_EQ(lists.GetIntAt(2), 1);
  EXPECT_EQ(lists.GetListAt(2)->GetSelectedText(), "on");
  EXPECT_EQ(lists.GetIntAt(4), 9) << "no entry: the default list's key";
  lists.SetIntAt(4, 3);  // an entry without a list of its own holds no value
  EXPECT_EQ(lists.GetListAt(4), nullptr);
  EXPECT_EQ(lists.GetIntAt(4), 9);

  CRegister copy(lists);
  copy.SetIntAt(2, 5);
  EXPECT_EQ(lists.GetIntAt(2), 1) << "each entry's list is copied";
  EXPECT_EQ(copy.GetIntAt(2), 5);
  EXPECT_EQ(copy.GetIntAt(7), 9) << "the copy shares the default";
  EXPECT_EQ(copy.GetFirstIndex(), 2);
  // Index 4 exists because SetIntAt made an entry there, although that entry still answers with
  // the default's key.
  EXPECT_EQ(copy.GetNextIndex(2), 4);
}

}  // namespace
