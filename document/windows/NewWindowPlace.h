#pragma once
#include <optional>
#include <vector>

#include <QRect>
#include <QSize>

// Where a new document window goes in area: down and right of the last one
// by step, as a multiple-document frame cascades them, but never over
// another window's title bar, so that every window can still be clicked
// forward. When the cascade runs out of room it goes on from the top left at
// the first place clear of the title bars, the window made smaller down to
// half the wanted size to fit; where no place is clear, it takes the one over
// the fewest title bars. Never larger than the area.
QRect NewWindowPlace(const QRect& area, const QSize& wanted, const std::optional<QRect>& last, int step,
                     const std::vector<QRect>& titleBars);
