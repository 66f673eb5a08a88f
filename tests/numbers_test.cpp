// Number <-> text conversions of the exchange and settings files.
#include <gtest/gtest.h>

#include "util/MyFunc.h"

namespace {

struct TIntCase {
  const char16_t* text;
  int32_t expected;
};

TEST(StrToIntZ, AcceptsOnlyWholeIntegerTexts) {
  const TIntCase cases[] = {
      {u"", 0},           {u"12a", 0},          {u"12 ", 0},          {u"2147483648", 0},
      {u"  12", 12},      {u"-7", -7},          {u"+7", 7},           {u"$1F", 31},
      {u"0x1f", 31},      {u"X1f", 31},         {u"x1F", 31},         {u"0X1F", 31},
      {u"2147483647", 2147483647},              {u"-2147483648", INT32_MIN},
      {u"-2147483649", 0}, {u"$FFFFFFFF", -1},  {u"$80000000", INT32_MIN},
      {u"$100000000", 0}, {u"-$10", -16},       {u"$", 0},            {u"0x", 0},
      {u"$-1", 0},        {u" -", 0},           {u"1 2", 0},          {u"\u0661", 0},
      {u"007", 7},        {u"$g", 0},           {u"1.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    EXPECT_EQ(StrToIntZ(c.text), c.expected);
  }
}

TEST(IntStr, WritesPlainDecimal) {
  EXPECT_EQ(IntStr(0), u"0");
  EXPECT_EQ(IntStr(-42), u"-42");
  EXPECT_EQ(IntStr(INT32_MIN), u"-2147483648");
  EXPECT_EQ(IntStr(2147483647), u"2147483647");
}

struct TFloatCase {
  const char16_t* text;
  double expected;
};

TEST(StrToFloatZ, AcceptsOnlyWholeRealTexts) {
  const TFloatCase cases[] = {
      {u"", 0},        {u"1,5", 0},     {u"1.5 ", 0},   {u".5", 0.5},    {u"1.", 1},
      {u"1.5E2", 150}, {u"-2.25", -2.25}, {u"  +3", 3},  {u"1e", 0},      {u"1e+", 0},
      {u"e5", 0},      {u".", 0},       {u"-.5e-1", -0.05}, {u"inf", 0}, {u"nan", 0},
      {u"0x10", 0},    {u"1e400", 0},   {u"1E-3", 0.001}, {u"12a", 0},    {u"--1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    EXPECT_EQ(StrToFloatZ(c.text), c.expected);
  }
}

TEST(StrToFloatZ, ReadsLongDigitRunsExactly) {
  const std::u16string digits = u"1" + std::u16string(10000, u'0');
  EXPECT_EQ(StrToFloatZ(u"0." + digits), 0.1);
  EXPECT_EQ(StrToFloatZ(digits), 0.0);  // 1E10000 is beyond the double range
}

struct TFloatStrCase {
  double value;
  const char16_t* expected;
};

TEST(FloatStr, ShortestFifteenDigitText) {
  const TFloatStrCase cases[] = {
      {1189, u"1189"},       {0.5, u"0.5"},           {-2.25, u"-2.25"},
      {0.0001, u"0.0001"},   {0.00001, u"1E-5"},      {0.00000015, u"1.5E-7"},
      {1e15, u"1E15"},       {123456789012345.0, u"123456789012345"},
      {1.0 / 3, u"0.333333333333333"}, {1e20, u"1E20"}, {0.1, u"0.1"},
      {0, u"0"},             {-0.0, u"0"},            {2.0 / 3, u"0.666666666666667"},
      {999999999999999.9, u"1E15"},  {1e-300, u"1E-300"}, {-1.5e-7, u"-1.5E-7"},
      {100, u"100"},         {1234.5678, u"1234.5678"}, {0.1 + 0.2, u"0.3"},
      {1.7976931348623157e308, u"1.79769313486232E308"}, {5e-324, u"4.94065645841247E-324"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FloatStr(c.value), c.expected);
  }
}

TEST(FloatStr, SpecialValues) {
  EXPECT_EQ(FloatStr(std::numeric_limits<double>::infinity()), u"INF");
  EXPECT_EQ(FloatStr(-std::numeric_limits<double>::infinity()), u"-INF");
  EXPECT_EQ(FloatStr(std::numeric_limits<double>::quiet_NaN()), u"NAN");
}

TEST(FloatStr, UsesTheRegionalDecimalSeparator) {
  SetDecimalSeparator(u',');
  EXPECT_EQ(FloatStr(-2.25), u"-2,25");
  EXPECT_EQ(FloatStr(1.5e-7), u"1,5E-7");
  EXPECT_EQ(FloatStr(0.0001), u"0,0001");
  EXPECT_EQ(FloatStr(7), u"7");
  SetDecimalSeparator(u'.');
  EXPECT_EQ(StrToFloatZ(u"2,25"), 0);  // reading never takes the regional separator
}

TEST(FloatStr, RoundTripsThroughStrToFloatZForFifteenDigitValues) {
  for (double v : {1.5, 123.456, -9.87654321e-12, 4.2e100, 0.30000000000000004}) {
    SCOPED_TRACE(v);
    const double back = StrToFloatZ(FloatStr(v));
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
  }
}

}  // namespace
