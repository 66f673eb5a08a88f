#include "platform/Placement.h"

#include <algorithm>
#include <cstdint>

namespace {

bool Inside(const TScreenRect& inner, const TScreenRect& outer) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// The length of the overlap of two spans along one axis; 0 when they do not.
uint64_t Shared(int firstStart, int firstEnd, int secondStart, int secondEnd) {
  const int64_t length = int64_t{std::min(firstEnd, secondEnd)} - std::max(firstStart, secondStart);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The area the two rectangles share, in square pixels: each side is below
// 2^32, so the product fits 64 unsigned bits.
uint64_t SharedArea(const TScreenRect& a, const TScreenRect& b) {
  return Shared(a.left, a.right, b.left, b.right) * Shared(a.top, a.bottom, b.top, b.bottom);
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
  if (std::any_of(workAreas.begin(), workAreas.end(), [&](const TScreenRect& area) { return Inside(window, area); }))
    return kept;
  // Both searches keep the first of equal candidates: max_element and
  // min_element answer the first of equal elements.
  const TScreenRect* target = &*std::max_element(
      workAreas.begin(), workAreas.end(),
      [&](const TScreenRect& a, const TScreenRect& b) { return SharedArea(window, a) < SharedArea(window, b); });
  if (SharedArea(window, *target) == 0) {
    target = &*std::min_element(workAreas.begin(), workAreas.end(), [&](const TScreenRect& a, const TScreenRect& b) {
      return SquaredDistance(window, a) < SquaredDistance(window, b);
    });
  }
  return {Clamp(window.left, window.right, target->left, target->right),
          Clamp(window.top, window.bottom, target->top, target->bottom)};
}
