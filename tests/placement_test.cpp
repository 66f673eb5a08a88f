// Where the window opens: a saved place that shows any of it is kept, one that
// shows none of it is brought onto the nearest monitor.
#include "platform/Placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The work areas of a 1024 x 768 main monitor with a taskbar of 40 pixels
// along its bottom, and of a second monitor to its left, reaching higher.
constexpr TScreenRect kMain{0, 0, 1024, 728};
constexpr TScreenRect kLeft{-1280, -296, 0, 728};

// The dialog's outer size.
constexpr int kWidth = 271, kHeight = 213;

TScreenRect WindowAt(int left, int top) { return {left, top, left + kWidth, top + kHeight}; }

TEST(Placement, KeepsAVisiblePlaceAndMovesAnUnreachableOneOntoTheNearestWorkArea) {
  struct TCase {
    const char* name;
    TScreenRect window;
    std::vector<TScreenRect> workAreas;
    TScreenPoint expected;
  };
  const TCase cases[] = {
      {"on the main monitor", WindowAt(100, 100), {kMain, kLeft}, {100, 100}},
      {"on the monitor at negative coordinates", WindowAt(-1000, -200), {kMain, kLeft}, {-1000, -200}},
      {"partly visible past the right edge", WindowAt(1000, 700), {kMain}, {1000, 700}},
      {"partly visible, one row above the taskbar", WindowAt(100, 727), {kMain}, {100, 727}},
      {"across two monitors", WindowAt(-100, 300), {kMain, kLeft}, {-100, 300}},
      {"far right", WindowAt(3000, 200), {kMain, kLeft}, {1024 - kWidth, 200}},
      {"below", WindowAt(300, 2000), {kMain, kLeft}, {300, 728 - kHeight}},
      {"far right and below", WindowAt(3000, 2000), {kMain, kLeft}, {1024 - kWidth, 728 - kHeight}},
      {"just past the right edge, touching it", WindowAt(1024, 10), {kMain}, {1024 - kWidth, 10}},
      {"far left, onto the left monitor", WindowAt(-5000, 100), {kMain, kLeft}, {-1280, 100}},
      {"wholly over the taskbar", WindowAt(100, 728), {kMain}, {100, 728 - kHeight}},
      {"above, nearer the left monitor", WindowAt(-600, -3000), {kMain, kLeft}, {-600, -296}},
      {"above the main monitor", WindowAt(500, -500), {kMain, kLeft}, {500, 0}},
      {"the main monitor listed second", WindowAt(3000, 2000), {kLeft, kMain}, {1024 - kWidth, 728 - kHeight}},
      {"larger than the work area", {2000, 2000, 3500, 3000}, {kMain}, {0, 0}},
      {"at the far end of the integer range",
       WindowAt(INT_MAX - kWidth, INT_MAX - kHeight),
       {kMain, kLeft},
       {1024 - kWidth, 728 - kHeight}},
      {"no monitor known", WindowAt(3000, 2000), {}, {3000, 2000}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TScreenPoint place = ReachablePlace(c.window, c.workAreas);
    EXPECT_EQ(place.left, c.expected.left);
    EXPECT_EQ(place.top, c.expected.top);
  }
}

}  // namespace
