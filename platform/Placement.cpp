#include "platform/Placement.h"

#include <algorithm>
#include <cstdint>

namespace {

// A span [start, end) along one axis, wide enough for a window's far edge
// beyond the integer range.
struct TSpan {
  int64_t start, end;
};

// The window's and an area's spans along each axis.
struct TBox {
  TSpan x, y;
};

TBox WindowBox(TScreenPoint place, TScreenSize size) {
  return {{place.left, int64_t{place.left} + size.width}, {place.top, int64_t{place.top} + size.height}};
}
TBox AreaBox(const TScreenRect& area) { return {{area.left, area.right}, {area.top, area.bottom}}; }

bool Within(TSpan inner, TSpan outer) { return outer.start <= inner.start && inner.end <= outer.end; }
bool Inside(const TBox& inner, const TBox& outer) { return Within(inner.x, outer.x) && Within(inner.y, outer.y); }

// The length of the overlap of two spans; 0 when they do not.
uint64_t Shared(TSpan a, TSpan b) {
  const int64_t length = std::min(a.end, b.end) - std::max(a.start, b.start);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The area the two boxes share, in square pixels: an area's side is below
// 2^32, so the product fits 64 unsigned bits.
uint64_t SharedArea(const TBox& a, const TBox& b) { return Shared(a.x, b.x) * Shared(a.y, b.y); }

// The gap between two spans; 0 when they overlap or touch.
int64_t Gap(TSpan a, TSpan b) { return std::max<int64_t>({0, b.start - a.end, a.start - b.end}); }

// The square of the shortest distance between the two boxes; a double, since
// the square of a gap across the whole integer range does not fit 64 bits.
double SquaredDistance(const TBox& a, const TBox& b) {
  const auto dx = static_cast<double>(Gap(a.x, b.x));
  const auto dy = static_cast<double>(Gap(a.y, b.y));
  return dx * dx + dy * dy;
}

// The start of the span moved as little as possible into the area's span;
// the area's start when the span does not fit. Either lies in the area, so
// the result is an int.
int Clamp(TSpan span, TSpan area) {
  const int64_t latest = area.end - (span.end - span.start);
  return static_cast<int>(std::max(area.start, std::min(span.start, latest)));
}

}  // namespace

TScreenPoint ReachablePlace(TScreenPoint place, TScreenSize size, std::span<const TScreenRect> workAreas) {
  if (workAreas.empty()) return place;
  const TBox window = WindowBox(place, size);
  if (std::any_of(workAreas.begin(), workAreas.end(),
                  [&](const TScreenRect& area) { return Inside(window, AreaBox(area)); }))
    return place;
  // Both searches keep the first of equal candidates: max_element and
  // min_element answer the first of equal elements.
  const TScreenRect* target =
      &*std::max_element(workAreas.begin(), workAreas.end(), [&](const TScreenRect& a, const TScreenRect& b) {
        return SharedArea(window, AreaBox(a)) < SharedArea(window, AreaBox(b));
      });
  if (SharedArea(window, AreaBox(*target)) == 0) {
    target = &*std::min_element(workAreas.begin(), workAreas.end(), [&](const TScreenRect& a, const TScreenRect& b) {
      return SquaredDistance(window, AreaBox(a)) < SquaredDistance(window, AreaBox(b));
    });
  }
  const TBox area = AreaBox(*target);
  return {Clamp(window.x, area.x), Clamp(window.y, area.y)};
}
