// Where the window opens: a saved place that shows the whole window is kept,
// any other is moved wholly onto the monitor it overlaps most, or else onto
// the nearest one.
#include "platform/Placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The work areas of a 1024 x 768 main monitor with a taskbar of 40 pixels
// along its bottom, and of a second monitor to its left, reaching higher.
constexpr TScreenRect kMain{0, 0, 1024, 728};
constexpr TScreenRect kLeft{-1280, -296, 0, 728};

// The dialog's outer size.
constexpr int kWidth = 271, kHeight = 213;

// A window saved at a place, with its outer size.
struct TSavedWindow {
  TScreenPoint place;
  TScreenSize size;
};

TSavedWindow WindowAt(int left, int top) { return {{left, top}, {kWidth, kHeight}}; }
// A window that covers exactly the rectangle r.
TSavedWindow Covering(const TScreenRect& r) { return {{r.left, r.top}, {r.right - r.left, r.bottom - r.top}}; }

struct TPlacementCase {
  const char* name;
  TSavedWindow window;
  std::vector<TScreenRect> workAreas;
  TScreenPoint expected;
};

void ExpectPlaces(const std::vector<TPlacementCase>& cases) {
  for (const TPlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TScreenPoint place = ReachablePlace(c.window.place, c.window.size, c.workAreas);
    EXPECT_EQ(place.left, c.expected.left);
    EXPECT_EQ(place.top, c.expected.top);
  }
}

TEST(Placement, KeepsAPlaceWhollyInsideAWorkArea) {
  ExpectPlaces({
      {"on the main monitor", WindowAt(100, 100), {kMain, kLeft}, {100, 100}},
      {"on the monitor at negative coordinates", WindowAt(-1000, -200), {kMain, kLeft}, {-1000, -200}},
      {"in the main monitor's far corner, to the pixel",
       WindowAt(1024 - kWidth, 728 - kHeight),
       {kLeft, kMain},
       {1024 - kWidth, 728 - kHeight}},
      {"in the left monitor's top left corner", WindowAt(-1280, -296), {kMain, kLeft}, {-1280, -296}},
      {"exactly the size of the work area", Covering(kMain), {kLeft, kMain}, {0, 0}},
      {"no monitor known", WindowAt(3000, 2000), {}, {3000, 2000}},
  });
}

TEST(Placement, MovesAPartlyShownWindowWhollyOntoTheMonitorItOverlapsMost) {
  ExpectPlaces({
      {"one pixel past the right edge", WindowAt(1024 - kWidth + 1, 100), {kMain}, {1024 - kWidth, 100}},
      {"past the right edge and over the taskbar", WindowAt(900, 700), {kMain}, {1024 - kWidth, 728 - kHeight}},
      {"one row above the taskbar", WindowAt(100, 727), {kMain}, {100, 728 - kHeight}},
      {"above the main monitor's top edge", WindowAt(500, -10), {kMain, kLeft}, {500, 0}},
      {"mostly on the main monitor, across to the left one", WindowAt(-100, 300), {kMain, kLeft}, {0, 300}},
      {"mostly on the left monitor, the main one listed first", WindowAt(-200, 300), {kMain, kLeft}, {-kWidth, 300}},
      {"mostly on the left monitor, above the main one's top", WindowAt(-100, -200), {kMain, kLeft}, {-kWidth, -200}},
      {"larger than the work area it overlaps", Covering({-100, -100, 1500, 1000}), {kMain}, {0, 0}},
  });
}

TEST(Placement, MovesAWindowThatShowsNothingOntoTheNearestWorkArea) {
  ExpectPlaces({
      {"far right", WindowAt(3000, 200), {kMain, kLeft}, {1024 - kWidth, 200}},
      {"below", WindowAt(300, 2000), {kMain, kLeft}, {300, 728 - kHeight}},
      {"far right and below", WindowAt(3000, 2000), {kMain, kLeft}, {1024 - kWidth, 728 - kHeight}},
      {"just past the right edge, touching it", WindowAt(1024, 10), {kMain}, {1024 - kWidth, 10}},
      {"far left, onto the left monitor", WindowAt(-5000, 100), {kMain, kLeft}, {-1280, 100}},
      {"wholly over the taskbar", WindowAt(100, 728), {kMain}, {100, 728 - kHeight}},
      {"above, nearer the left monitor", WindowAt(-600, -3000), {kMain, kLeft}, {-600, -296}},
      {"above the main monitor", WindowAt(500, -500), {kMain, kLeft}, {500, 0}},
      {"the main monitor listed second", WindowAt(3000, 2000), {kLeft, kMain}, {1024 - kWidth, 728 - kHeight}},
      {"larger than the work area", Covering({2000, 2000, 3500, 3000}), {kMain}, {0, 0}},
      {"at the far end of the integer range",
       WindowAt(INT_MAX - kWidth, INT_MAX - kHeight),
       {kMain, kLeft},
       {1024 - kWidth, 728 - kHeight}},
      {"at the near end of the integer range", WindowAt(INT_MIN, INT_MIN), {kMain, kLeft}, {-1280, -296}},
  });
}

// The saved place is any integer: a window whose far edge lies beyond the
// integer range lands at the nearest edge, as any other window off the
// screen does.
TEST(Placement, TheLargestAndSmallestSavedPlacesLandAtTheNearestEdge) {
  ExpectPlaces({
      {"left at the largest value", WindowAt(INT32_MAX, 100), {kMain, kLeft}, {1024 - kWidth, 100}},
      {"left where the right edge just passes the largest value",
       WindowAt(INT32_MAX - kWidth + 1, 100),
       {kMain, kLeft},
       {1024 - kWidth, 100}},
      {"left at 2147483377", WindowAt(2147483377, 100), {kMain, kLeft}, {1024 - kWidth, 100}},
      {"right edge at the largest value", WindowAt(INT32_MAX - kWidth, 100), {kMain}, {1024 - kWidth, 100}},
      {"top at the largest value", WindowAt(100, INT32_MAX), {kMain, kLeft}, {100, 728 - kHeight}},
      {"top where the bottom just passes it", WindowAt(100, INT32_MAX - kHeight + 1), {kMain}, {100, 728 - kHeight}},
      {"both at the largest value", WindowAt(INT32_MAX, INT32_MAX), {kLeft, kMain}, {1024 - kWidth, 728 - kHeight}},
      {"left at the smallest value", WindowAt(INT32_MIN, 100), {kMain, kLeft}, {-1280, 100}},
      {"left one above the smallest value", WindowAt(INT32_MIN + 1, 100), {kMain}, {0, 100}},
      {"top at the smallest value", WindowAt(100, INT32_MIN), {kMain}, {100, 0}},
      {"both at the smallest value", WindowAt(INT32_MIN, INT32_MIN), {kMain}, {0, 0}},
  });
}

// Where two work areas are equally good, the first listed wins, whichever
// it is.
TEST(Placement, TheFirstListedOfEquallyGoodWorkAreasWins) {
  // Two monitors side by side with a gap of 401 pixels between them, and a
  // window in the gap 65 pixels from each; two monitors that touch, and a
  // window of an even width across the seam, half on each.
  constexpr TScreenRect kWest{0, 0, 1000, 700};
  constexpr TScreenRect kEast{1401, 0, 2401, 700};
  constexpr TScreenRect kBeside{1024, 0, 2048, 728};
  const TSavedWindow inGap = WindowAt(1065, 300);
  const TSavedWindow acrossSeam = Covering({1024 - 135, 100, 1024 + 135, 100 + kHeight});
  ExpectPlaces({
      {"equally near, the west one first", inGap, {kWest, kEast}, {1000 - kWidth, 300}},
      {"equally near, the east one first", inGap, {kEast, kWest}, {1401, 300}},
      {"overlapping both equally, the main one first", acrossSeam, {kMain, kBeside}, {1024 - 270, 100}},
      {"overlapping both equally, the other one first", acrossSeam, {kBeside, kMain}, {1024, 100}},
  });
}

}  // namespace
