// 0-based text access, blank stripping, character classes, plane geometry,
// RGB composition and the swaps.
#include <gtest/gtest.h>

#include <cmath>

#include "support.h"
#include "util/MyFunc.h"

namespace {

// Lengths and indexes count UTF-16 units, not characters: the emoji U+1F600 takes two units, so
// these three characters give a length of 4.
TEST(TextAccess, LengthAndUnitsCountUtf16Units) {
  const std::u16string text = U("aあ😀");  // the emoji is a surrogate pair
  EXPECT_EQ(TextLen(u""), 0);
  ASSERT_EQ(TextLen(text), 4);
  EXPECT_EQ(CharAt(text, 0), u"a");
  EXPECT_EQ(CharAt(text, 1), U("あ"));
  // CharAt does not join a surrogate pair. Index 2 gives the high half D83D alone and index 3 the
  // low half DE00.
  EXPECT_EQ(CharAt(text, 2), std::u16string(1, u'\xD83D'));
  EXPECT_EQ(CharAt(text, 3), std::u16string(1, u'\xDE00'));
}

// expected is the 0-based unit index of sub in text, or -1 when it is not found.
struct TPosCase {
  const char16_t* sub;
  const char16_t* text;
  int32_t expected;
};

// An empty sub counts as not found, even in an empty text, where std::u16string::find would answer
// 0. With two matches the lower index wins: "ab" in "xabab" gives 1, not 3.
TEST(TextAccess, TextPosFindsTheFirstOccurrence) {
  const TPosCase cases[] = {
      {u"lg", u"lg3", 0},   {u"lg", u"ly1", -1}, {u"", u"lg3", -1},   {u"lg", u"", -1},  {u"", u"", -1},
      {u"ab", u"xabab", 1}, {u"abc", u"ab", -1}, {u"lg3", u"lg3", 0}, {u"3", u"lg3", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.sub) + " in " + N(c.text));
    EXPECT_EQ(TextPos(c.sub, c.text), c.expected);
  }
}

// A negative start is taken as 0, and a start at or past the end gives an empty text. "file=C:"
// has 7 units, so 6 still gives ":" while 7 gives nothing.
TEST(TextAccess, TextFromTakesTheTail) {
  struct TCase {
    int32_t from;
    const char16_t* expected;
  };
  const TCase cases[] = {
      {5, u"C:"}, {0, u"file=C:"}, {-3, u"file=C:"}, {INT32_MIN, u"file=C:"}, {6, u":"}, {7, u""}, {100, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(TextFrom(u"file=C:", c.from), c.expected);
  }
  EXPECT_EQ(TextFrom(u"", 0), u"");
}

// A negative start moves to 0 without using up the count: from -5 with count 3 gives "fil", not an
// empty text. A count of 0 or less gives nothing. The extreme values check that from and count are
// clipped without their sum overflowing, as 1 + INT32_MAX would in 32 bits.
TEST(TextAccess, TextMidClipsToTheText) {
  struct TCase {
    int32_t from, count;
    const char16_t* expected;
  };
  const TCase cases[] = {
      {-1, 1, u"f"}, {0, 4, u"file"}, {5, 2, u"C:"},         {5, 100, u"C:"},           {3, 0, u""},   {7, 1, u""},
      {2, -1, u""},  {-5, 3, u"fil"}, {INT32_MIN, 2, u"fi"}, {1, INT32_MAX, u"ile=C:"}, {-1, -1, u""}, {6, 1, u":"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " count " << c.count);
    EXPECT_EQ(TextMid(u"file=C:", c.from, c.count), c.expected);
  }
  EXPECT_EQ(TextMid(u"", 0, 1), u"");
}

TEST(StripBlanks, DropsSpacesIdeographicSpacesAndControlUnitsOnly) {
  struct TCase {
    std::u16string text, expected;
  };
  // A hex escape takes in every hex digit behind it, so the literal is split before "d". The text
  // holding a NUL is built with its length, as it would otherwise end at the NUL.
  const TCase cases[] = {
      {u"\tA\u3000B", u"AB"},
      {u"", u""},
      {u" \u3000\r\n\x01\x1F ", u""},
      {u"a b\u3000c\x1f"
       u"d",
       u"abcd"},
      // U+007F, U+00A0, other wide spaces and surrogate halves are kept, in order.
      {u"\x7F\xA0\u2003\uFF01", u"\x7F\xA0\u2003\uFF01"},
      {u"\xD83D \xDE00\xDC00 \xD800", u"\xD83D\xDE00\xDC00\xD800"},
      {std::u16string(u"a\0b", 3), u"ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    EXPECT_EQ(StripBlanks(c.text), c.expected);
  }
}

// The accepted ranges are U+0020 to U+007E and U+FF61 to U+FF9F. The units just outside each bound
// must fail, and so must an empty text.
TEST(IsHankaku, PrintableAsciiAndHalfWidthKatakanaWithBothBounds) {
  struct TCase {
    std::u16string c;
    bool expected;
  };
  const TCase cases[] = {
      {u"A", true},      {u" ", true},       {u"~", true},       {u"\uFF71", true},
      {u"\uFF61", true}, {u"\uFF9F", true},  {u"\u3042", false}, {u"\x7F", false},
      {u"\x1F", false},  {u"\uFF60", false}, {u"\uFFA0", false}, {u"", false},
      {u"\xA0", false},  {u"\uFF21", false}, {u"\xD83D", false}, {u"\xD83D\xDE00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first unit " << (c.c.empty() ? -1 : static_cast<int>(c.c[0])));
    EXPECT_EQ(IsHankaku(c.c), c.expected);
  }
}

// The result is 1 for a high half (D800 to DBFF), 2 for a low half (DC00 to DFFF) and 0 for other
// units. Later units do not matter: a whole pair gives 1.
TEST(SurrogateKind, ClassifiesTheFirstUnit) {
  struct TCase {
    std::u16string c;
    int32_t expected;
  };
  const TCase cases[] = {
      {u"\xD83D", 1},
      {u"\xD800", 1},
      {u"\xDBFF", 1},
      {u"\xDE00", 2},
      {u"\xDC00", 2},
      {u"\xDFFF", 2},
      {u"A", 0},
      {u"\xD7FF", 0},
      {u"\xE000", 0},
      {u"\xD83D\xDE00", 1},
      {u"\xDE00"
       u"A",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c[0]));
    EXPECT_EQ(SurrogateKind(c.c), c.expected);
  }
}

// The value is r + 256 * g + 65536 * b, so red is in the low byte. A component above 255 spills
// into the next one: red 256 equals green 1. Blue 32768 reaches 2^31, which must come out as
// INT32_MIN.
TEST(MakeRGB, ComposesWithoutMasking) {
  struct TCase {
    int32_t r, g, b, expected;
  };
  const TCase cases[] = {
      {255, 0, 0, 255},         {0, 255, 0, 65280},
      {0, 0, 255, 16711680},    {255, 255, 255, 16777215},
      {256, 0, 0, 256},         {0, 256, 0, 65536},
      {0, 0, 256, 16777216},    {-1, 0, 0, -1},
      {0, 0, 32768, INT32_MIN}, {1, 2, 3, 1 + 2 * 256 + 3 * 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(MakeRGB(c.r, c.g, c.b), c.expected);
  }
}

// Angles are in degrees, counter-clockwise with y pointing up. For (3,2) about (2,2) by 90, the
// offset (1,0) turns into (0,1), giving (2,3).
TEST(RotatePoint, TurnsCounterClockwiseAboutTheCentre) {
  struct TCase {
    double px, py, cx, cy, ang, rx, ry;
  };
  const TCase cases[] = {
      {1, 0, 0, 0, 90, 0, 1},   {1, 0, 0, 0, -90, 0, -1},
      {1, 0, 0, 0, 180, -1, 0}, {0, 1, 0, 0, 90, -1, 0},
      {3, 2, 2, 2, 90, 2, 3},   {3, 2, 2, 2, -90, 2, 1},
      {5, 7, 5, 7, 33, 5, 7},   {2, 1, 1, 1, 45, 1 + std::sqrt(0.5), 1 + std::sqrt(0.5)},
      {1, 0, 0, 0, 360, 1, 0},  {10, -4, 0, 0, 0, 10, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.px << "," << c.py << ") about (" << c.cx << "," << c.cy << ") by "
                                    << c.ang);
    // Starting from NaN makes an output that was never written fail, since NaN is not near any
    // number.
    double rx = NAN, ry = NAN;
    RotatePoint(c.px, c.py, c.cx, c.cy, c.ang, rx, ry);
    EXPECT_NEAR(rx, c.rx, 1e-12);
    EXPECT_NEAR(ry, c.ry, 1e-12);
  }
}

// Both results must come from the old coordinates. If the new x, 0, were used to work out y, y
// would become 0 instead of 1.
TEST(RotatePoint, ResultMayAliasTheInput) {
  double x = 1, y = 0;
  RotatePoint(x, y, 0, 0, 90, x, y);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST(PointDist, EuclideanDistance) {
  EXPECT_DOUBLE_EQ(PointDist(0, 0, 3, 4), 5);
  EXPECT_DOUBLE_EQ(PointDist(3, 4, 0, 0), 5);
  EXPECT_DOUBLE_EQ(PointDist(-1, -1, -1, -1), 0);
  // The differences are -3 and -4, so their signs must drop out to give 5.
  EXPECT_DOUBLE_EQ(PointDist(1, 2, -2, -2), 5);
}

TEST(Swap, ExchangesBothValues) {
  int32_t a = 1, b = -2;
  SwapInt(a, b);
  EXPECT_EQ(a, -2);
  EXPECT_EQ(b, 1);
  double x = 1.5, y = -0.25;
  SwapReal(x, y);
  EXPECT_EQ(x, -0.25);
  EXPECT_EQ(y, 1.5);
}

}  // namespace
