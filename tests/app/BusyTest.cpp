/*
 * Checks the cursor that CBusy puts on its owner: the wait cursor (false) wins over the
 * app-starting one (true), each kind has its own count, and surplus clears or an early end leave
 * the right pointer behind.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QWidget>

#include "app/CBusy.h"

namespace {

// The owner's cursor as the user sees it: Arrow when it has none of its own.
Qt::CursorShape Shown(const QWidget& owner) {
  // cursor() alone would not tell an owner's own cursor from an inherited one; the attribute does.
  return owner.testAttribute(Qt::WA_SetCursor) ? owner.cursor().shape() : Qt::ArrowCursor;
}

TEST(CBusy, TheWaitCursorWinsAndTheCountsNest) {
  QWidget owner;
  CBusy busy(&owner);
  EXPECT_FALSE(busy.OnSetCursor());
  busy.SetBusy(true);
  EXPECT_EQ(Shown(owner), Qt::BusyCursor);
  busy.SetBusy(false);
  busy.SetBusy(false);
  EXPECT_EQ(Shown(owner), Qt::WaitCursor);
  // Two waits were set, so the first clear leaves one and the second uncovers the app-starting
  // cursor beneath.
  busy.ClearBusy(false);
  EXPECT_EQ(Shown(owner), Qt::WaitCursor) << "one wait still runs";
  busy.ClearBusy(false);
  EXPECT_EQ(Shown(owner), Qt::BusyCursor);
  EXPECT_TRUE(busy.OnSetCursor());
  busy.ClearBusy(true);
  EXPECT_EQ(Shown(owner), Qt::ArrowCursor);
  EXPECT_FALSE(busy.OnSetCursor());
}

TEST(CBusy, ClearingWhatWasNotSetLeavesTheCursorAlone) {
  QWidget owner;
  CBusy busy(&owner);
  // The owner's own cursor shows whether a surplus clear resets anything: if it did, the arrow
  // would appear.
  owner.setCursor(Qt::CrossCursor);
  busy.ClearBusy(false);
  busy.ClearBusy(true);
  EXPECT_EQ(Shown(owner), Qt::CrossCursor);
  busy.SetBusy(true);
  busy.ClearBusy(false);  // the other kind: nothing to clear
  EXPECT_EQ(Shown(owner), Qt::BusyCursor);
}

TEST(CBusy, GoingAwayInTheMiddleOfWorkRestoresThePointer) {
  QWidget owner;
  auto busy = std::make_unique<CBusy>(&owner);
  busy->SetBusy(false);
  busy->SetBusy(false);
  busy->SetBusy(true);
  // Three calls are still open here, two waits and one app-starting; the destructor has to undo
  // them all at once.
  busy.reset();
  EXPECT_EQ(Shown(owner), Qt::ArrowCursor);
}

}  // namespace
