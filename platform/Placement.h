// Where a top-level window opens. A saved place may come from a larger screen
// or a monitor that is gone; a window shown there, wholly or partly off the
// monitors, could not be reached in full by key or mouse. The rule is pure, so
// that it is tested on every build; the window system only supplies the
// rectangles and applies the result.
#pragma once

#include <span>

// A rectangle in screen pixels; right and bottom lie just outside it.
struct TScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct TScreenPoint {
  int left = 0, top = 0;
};

struct TScreenSize {
  int width = 0, height = 0;
};

// The top-left corner for a window of outer size `size` saved at `place`,
// given the work areas of all monitors (each screen less its taskbar, in any
// order). The window's far edges are computed here in 64 bits, so that any
// saved place, up to the ends of the integer range, is taken as it is. A
// window that lies wholly inside a work area keeps its place. Any other is
// moved by the least distance that puts it wholly inside one work area: the
// one it overlaps most (the first of those it overlaps equally), or when it
// overlaps none, the nearest (the first of equally near ones). When it is
// wider or taller than that area, its left or top edge meets the area's.
// Without work areas the place is kept.
TScreenPoint ReachablePlace(TScreenPoint place, TScreenSize size, std::span<const TScreenRect> workAreas);
