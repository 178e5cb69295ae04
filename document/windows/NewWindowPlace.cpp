/*
 * Finds a place for a new window by trying a list of top left corners in order. The first
 * candidate follows the last window, the others run down the diagonal of the area. Fitted shrinks
 * the window to the room at a corner or rejects it, and Covered rates what is left.
 */
#include "document/windows/NewWindowPlace.h"

#include <algorithm>
#include <cstddef>

namespace {

// The window at at, as large as wanted where the area lets it, no smaller
// than least; empty when it would have to be.
QRect Fitted(const QRect& area, const QPoint& at, const QSize& wanted, const QSize& least) {
  // QRect::right() is the last column inside, hence the + 1: in an area 800 wide from 0, a window
  // at 750 has 50 columns.
  const QSize room(area.right() - at.x() + 1, area.bottom() - at.y() + 1);
  const QSize size = wanted.boundedTo(room);
  if (size.width() < least.width() || size.height() < least.height()) return QRect();
  return QRect(at, size);
}

std::size_t Covered(const QRect& place, const std::vector<QRect>& titleBars) {
  return static_cast<std::size_t>(
      std::count_if(titleBars.begin(), titleBars.end(), [&](const QRect& bar) { return place.intersects(bar); }));
}

}  // namespace

QRect NewWindowPlace(const QRect& area, const QSize& wanted, const std::optional<QRect>& last, int step,
                     const std::vector<QRect>& titleBars) {
  const QSize size = wanted.boundedTo(area.size());
  const QSize least = size / 2;
  std::vector<QPoint> tries;
  if (last) tries.push_back(last->topLeft() + QPoint(step, step));
  // A step of 0 would try the same corner for ever, so the diagonal is walked only for a positive
  // step.
  for (QPoint at = area.topLeft(); step > 0 && area.contains(at); at += QPoint(step, step)) tries.push_back(at);

  QRect best;
  // One more than any place can cover, so the first place that fits becomes the best so far; on a
  // tie the earlier one stays.
  std::size_t fewest = titleBars.size() + 1;
  for (const QPoint& at : tries) {
    const QRect place = Fitted(area, at, size, least);
    if (place.isEmpty()) continue;
    const std::size_t covered = Covered(place, titleBars);
    if (covered == 0) return place;
    if (covered < fewest) {
      fewest = covered;
      best = place;
    }
  }
  return best.isEmpty() ? QRect(area.topLeft(), size) : best;
}
