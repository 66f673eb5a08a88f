#include "platform/Placement.h"

#include <algorithm>
#include <cstdint>

namespace {

bool Overlap(const TScreenRect& a, const TScreenRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The gap between two spans along one axis; 0 when they overlap or touch.
int64_t Gap(int firstStart, int firstEnd, int secondStart, int secondEnd) {
  return std::max<int64_t>({0, int64_t{secondStart} - firstEnd, int64_t{firstStart} - secondEnd});
}

// The square of the shortest distance between the two rectangles; a double,
// since the square of a gap across the whole integer range does not fit 64 bits.
double SquaredDistance(const TScreenRect& a, const TScreenRect& b) {
  const auto dx = static_cast<double>(Gap(a.left, a.right, b.left, b.right));
  const auto dy = static_cast<double>(Gap(a.top, a.bottom, b.top, b.bottom));
  return dx * dx + dy * dy;
}

// The start of the span [start, end) moved as little as possible into
// [areaStart, areaEnd); the area's start when the span does not fit.
int Clamp(int start, int end, int areaStart, int areaEnd) {
  const int64_t latest = int64_t{areaEnd} - (int64_t{end} - start);
  return static_cast<int>(std::max<int64_t>(areaStart, std::min<int64_t>(start, latest)));
}

}  // namespace

TScreenPoint ReachablePlace(const TScreenRect& window, std::span<const TScreenRect> workAreas) {
  const TScreenPoint kept{window.left, window.top};
  if (workAreas.empty()) return kept;
  if (std::any_of(workAreas.begin(), workAreas.end(), [&](const TScreenRect& area) { return Overlap(window, area); }))
    return kept;
  const TScreenRect& nearest =
      *std::min_element(workAreas.begin(), workAreas.end(), [&](const TScreenRect& a, const TScreenRect& b) {
        return SquaredDistance(window, a) < SquaredDistance(window, b);
      });
  return {Clamp(window.left, window.right, nearest.left, nearest.right),
          Clamp(window.top, window.bottom, nearest.top, nearest.bottom)};
}
