// Number <-> text conversions of the exchange and settings files, their fast
// paths against the general ones and against the C library's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exchange/PackedLines.h"
#include "support.h"
#include "util/FloatFields.h"
#include "util/MyFunc.h"
#include "util/NumberReference.h"
#include "util/TextCodec.h"

namespace {

struct TIntCase {
  const char16_t* text;
  int32_t expected;
};

TEST(StrToIntZ, AcceptsOnlyWholeIntegerTexts) {
  const TIntCase cases[] = {
      {u"", 0},
      {u"12a", 0},
      {u"12 ", 0},
      {u"2147483648", 0},
      {u"  12", 12},
      {u"-7", -7},
      {u"+7", 7},
      {u"$1F", 31},
      {u"0x1f", 31},
      {u"X1f", 31},
      {u"x1F", 31},
      {u"0X1F", 31},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"-2147483649", 0},
      {u"$FFFFFFFF", -1},
      {u"$80000000", INT32_MIN},
      {u"$100000000", 0},
      {u"-$10", -16},
      {u"$", 0},
      {u"0x", 0},
      {u"$-1", 0},
      {u" -", 0},
      {u"1 2", 0},
      {u"\u0661", 0},
      {u"007", 7},
      {u"$g", 0},
      {u"1.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    EXPECT_EQ(StrToIntZ(c.text), c.expected);
    // The bytes of an ASCII text read as its units.
    const std::u16string_view units = c.text;
    if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x80; })) {
      EXPECT_EQ(StrToIntZ(std::string(units.begin(), units.end())), c.expected);
    }
  }
}

// Words of up to eleven units of digits, signs, blanks, hexadecimal prefixes
// and units whose low byte is a digit, every word of up to four of a few and
// many random ones, as units and as bytes, each in an allocation of its own
// size so that the sanitizer sees any read outside it: the short path for a
// sign and up to nine digits and the rule after it give what the rule alone
// gives, at the edges of nine and ten digits and of the 32-bit range too.
TEST(StrToIntZ, ShortWordsAsTheGeneralPath) {
  static const char16_t kFew[] = {u'0', u'7', u'9', u'-', u'+', u' ', u'x', u'$', u'/', u':', 0x0130};
  std::vector<std::u16string> words = {u"999999999",  u"-999999999",  u"+000000000", u"1000000000",
                                       u"2147483647", u"-2147483648", u"2147483648", u"-0"};
  words.push_back(u"");
  for (size_t first = words.size() - 1, length = 1; length <= 4; ++length) {
    const size_t last = words.size();
    for (size_t w = first; w < last; ++w)
      for (const char16_t unit : kFew) words.push_back(words[w] + unit);
    first = last;
  }
  std::mt19937_64 random(31);
  for (int i = 0; i < 200000; ++i) {
    std::u16string word(random() % 12, u'0');
    for (char16_t& unit : word)
      unit = random() % 6 ? static_cast<char16_t>(u'0' + random() % 10) : kFew[random() % std::size(kFew)];
    words.push_back(word);
  }
  for (const std::u16string& word : words) {
    const int32_t general = StrToIntZGeneral(word);
    const auto units = std::make_unique<char16_t[]>(word.size());
    std::copy(word.begin(), word.end(), units.get());
    ASSERT_EQ(StrToIntZ(std::u16string_view(units.get(), word.size())), general) << N(word);
    if (std::any_of(word.begin(), word.end(), [](char16_t u) { return u > 0xFF; })) continue;
    const auto bytes = std::make_unique<char[]>(word.size());
    std::transform(word.begin(), word.end(), bytes.get(), [](char16_t u) { return static_cast<char>(u); });
    const std::string_view text(bytes.get(), word.size());
    ASSERT_EQ(StrToIntZ(text), general) << "bytes " << N(word);
    ASSERT_EQ(StrToIntZGeneral(text), general) << "bytes " << N(word);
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
      {u"", 0},     {u"1,5", 0},  {u"1.5 ", 0},  {u".5", 0.5},     {u"1.", 1},  {u"1.5E2", 150},    {u"-2.25", -2.25},
      {u"  +3", 3}, {u"1e", 0},   {u"1e+", 0},   {u"e5", 0},       {u".", 0},   {u"-.5e-1", -0.05}, {u"inf", 0},
      {u"nan", 0},  {u"0x10", 0}, {u"1e400", 0}, {u"1E-3", 0.001}, {u"12a", 0}, {u"--1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.text));
    EXPECT_EQ(StrToFloatZ(c.text), c.expected);
    const std::u16string_view units = c.text;
    EXPECT_EQ(StrToFloatZ(std::string(units.begin(), units.end())), c.expected);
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
      {1189, u"1189"},
      {0.5, u"0.5"},
      {-2.25, u"-2.25"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {0.00000015, u"1.5E-7"},
      {1e15, u"1E15"},
      {123456789012345.0, u"123456789012345"},
      {1.0 / 3, u"0.333333333333333"},
      {1e20, u"1E20"},
      {0.1, u"0.1"},
      {0, u"0"},
      {-0.0, u"0"},
      {2.0 / 3, u"0.666666666666667"},
      {999999999999999.9, u"1E15"},
      {1e-300, u"1E-300"},
      {-1.5e-7, u"-1.5E-7"},
      {100, u"100"},
      {1234.5678, u"1234.5678"},
      {0.1 + 0.2, u"0.3"},
      {1.7976931348623157e308, u"1.79769313486232E308"},
      {5e-324, u"4.94065645841247E-324"},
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
  {
    const TScopedSetting<char16_t> comma(SetDecimalSeparator, u',', u'.');
    EXPECT_EQ(FloatStr(-2.25), u"-2,25");
    EXPECT_EQ(FloatStr(1.5e-7), u"1,5E-7");
    EXPECT_EQ(FloatStr(0.0001), u"0,0001");
    EXPECT_EQ(FloatStr(7), u"7");
  }
  EXPECT_EQ(StrToFloatZ(u"2,25"), 0);  // reading never takes the regional separator
}

TEST(FloatStr, RoundTripsThroughStrToFloatZForFifteenDigitValues) {
  for (double v : {1.5, 123.456, -9.87654321e-12, 4.2e100, 0.30000000000000004}) {
    SCOPED_TRACE(v);
    const double back = StrToFloatZ(FloatStr(v));
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
  }
}

// FloatStr the slow way: printf's correctly rounded 15 significant digits,
// trailing zeros dropped, fixed notation for decimal exponents -3 to 15.
std::u16string FloatStrReference(double v) {
  if (std::isnan(v)) return std::signbit(v) ? u"-NAN" : u"NAN";
  if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
  if (v == 0) return u"0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int e = std::atoi(p + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = v < 0 ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      text += "0." + std::string(static_cast<size_t>(-e), '0') + digits;
    } else {
      text += digits.substr(0, static_cast<size_t>(std::min(e, count)));
      if (e > count) text += std::string(static_cast<size_t>(e - count), '0');
      if (count > e) text += "." + digits.substr(static_cast<size_t>(e));
    }
  } else {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(e - 1);
  }
  return U(text);
}

// Values of every shape a drawing holds and around the fast path's bounds.
std::vector<double> SampleValues() {
  std::mt19937_64 random(7);
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                9.9999e-5,
                                1.5e-5,
                                1e-6,
                                0.0001000001,
                                999999999.999999,
                                1e9,
                                123456789.123456,
                                0.1 + 0.2,
                                1.0 / 3,
                                2620.947,
                                -84.973,
                                5e-324,
                                1e300,
                                4503599627370497.0,
                                1e15,
                                1e16,
                                123456789012345.0};
  // Decimals of up to seven places around the bounds of the fixed-notation
  // fast paths: wholes of one to nine digits at their edges, decimals at the
  // edges of three and six places, a 5 one place further (halfway between two
  // of them), both signs, and the doubles next to each.
  for (const char* whole : {"0", "1", "9", "10", "99", "100", "999", "1000", "9999", "10000", "99999", "999999",
                            "1000000", "9999999", "999999999"}) {
    for (int places = 0; places <= 7; ++places) {
      const auto top = static_cast<uint64_t>(std::pow(10.0, places));
      for (const uint64_t f : {uint64_t{0}, uint64_t{1}, top / 2, top - 1, random() % top}) {
        for (const char* halfway : {"", "5"}) {
          char text[48];
          std::snprintf(text, sizeof text, "%s%s.%0*llu%s", random() % 2 ? "-" : "", whole, places,
                        static_cast<unsigned long long>(f), halfway);
          const double v = std::strtod(text, nullptr);
          values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, std::copysign(HUGE_VAL, v))});
        }
      }
    }
  }
  for (const double bound : {1e-4, 1e9, 1e12, 1e15}) {
    values.insert(values.end(), {bound, std::nextafter(bound, 0.0), std::nextafter(bound, 2 * bound), -bound});
  }
  for (int i = 0; i < 40000; ++i) {
    const int shape = static_cast<int>(random() % 4);
    const double sign = random() % 2 ? -1 : 1;
    if (shape == 0) {
      // k / 10^d: the numbers hosts write.
      const int d = static_cast<int>(random() % 10);
      const double digits = std::pow(10.0, static_cast<double>(1 + random() % 12));
      values.push_back(sign * static_cast<double>(random() % static_cast<uint64_t>(digits)) / std::pow(10.0, d));
    } else if (shape == 1) {
      // Results of arithmetic: rotated or scaled coordinates.
      values.push_back(sign * static_cast<double>(random() % 4000000) / 1000.0 * std::cos(0.001 * (random() % 6283)));
    } else if (shape == 2) {
      // Any magnitude.
      values.push_back(sign * std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 80));
    } else {
      // Any bit pattern.
      double v;
      const uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
      values.push_back(v);
    }
  }
  return values;
}

TEST(FloatStr, MatchesThePrintfRounding) {
  for (const char16_t separator : {u'.', u','}) {
    const TScopedSetting<char16_t> regional(SetDecimalSeparator, separator, u'.');
    for (const double v : SampleValues()) {
      std::u16string expected = FloatStrReference(v);
      for (char16_t& c : expected)
        if (c == u'.') c = separator;
      ASSERT_EQ(N(FloatStr(v)), N(expected)) << std::hexfloat << v;
    }
  }
}

// Decimals of one to 15 significant digits at every decimal exponent around
// the fixed notation's range, both signs, and the doubles next to them (which
// mostly need 16 or 17 digits): the text of the C library's rounding.
TEST(FloatStr, FifteenDigitDecimalsOfEveryExponentAsThePrintfRounding) {
  std::mt19937_64 random(41);
  for (int exponent = -8; exponent <= 17; ++exponent) {
    for (int i = 0; i < 6000; ++i) {
      const int digits = 1 + static_cast<int>(random() % 15);
      const auto mantissa = static_cast<int64_t>(random() % static_cast<uint64_t>(std::pow(10.0, digits)));
      char text[48];
      std::snprintf(text, sizeof text, "%s%lldE%d", random() % 2 ? "-" : "", static_cast<long long>(mantissa),
                    exponent - digits);
      const double v = std::strtod(text, nullptr);
      for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v)})
        ASSERT_EQ(N(FloatStr(w)), N(FloatStrReference(w))) << text << ' ' << std::hexfloat << w;
    }
  }
}

// The bytes that command lines are built from are the units of FloatChars
// packed as a line holds them, for values of every shape and separators of
// one, two and three bytes (and a lone surrogate, packed in its own form).
// IntChars likewise, around the bounds of 32 bits.
TEST(FloatChars, BytesAreTheTextPacked) {
  for (const char16_t separator : {u'.', u',', u'\u00B7', u'\u066B', u'\xD800'}) {
    const TScopedSetting<char16_t> regional(SetDecimalSeparator, separator, u'.');
    for (const double v : SampleValues()) {
      char16_t units[kFloatStrMax];
      char bytes[kFloatCharsMax];
      char packed[kPackedUnitBytes * kFloatStrMax];
      const std::string_view expected(packed, PackText(std::u16string_view(units, FloatChars(v, units)), packed));
      ASSERT_EQ(std::string_view(bytes, FloatChars(v, bytes)), expected) << std::hexfloat << v;
    }
  }
  std::mt19937 random(3);
  std::vector<int32_t> ints = {INT32_MIN, INT32_MIN + 1, -1, 0, 9, 10, INT32_MAX};
  for (int i = 0; i < 100000; ++i) ints.push_back(static_cast<int32_t>(random()) >> (random() % 32));
  for (const int32_t v : ints) {
    char16_t units[kIntStrMax];
    char bytes[kIntStrMax];
    const std::u16string_view text(units, IntChars(v, units));
    ASSERT_EQ(U(std::string(bytes, IntChars(v, bytes))), text);
  }
}

// A line's reals written in one call: each as FloatChars writes it, one blank
// between each two, for every count of fields the writers use, with values of
// every tier in every place (those of the uncommon tiers in the middle of a
// line too: windows of eight that overlap by half) and a separator of more
// than one byte.
template <typename... TReals>
std::string FieldsOf(TReals... values) {
  char bytes[sizeof...(TReals) * (kFloatCharsMax + 1)];
  return std::string(bytes, FloatFieldsChars(bytes, values...));
}

TEST(FloatChars, FieldsAreEachNumberBehindOneBlank) {
  std::vector<double> values = SampleValues();
  std::shuffle(values.begin(), values.end(), std::mt19937(5));
  for (const char16_t separator : {u'.', u'\u066B'}) {
    const TScopedSetting<char16_t> regional(SetDecimalSeparator, separator, u'.');
    for (size_t i = 0; i + 8 <= values.size(); i += 4) {
      const double* const v = &values[i];
      const auto expected = [v](size_t count) {
        std::string line;
        for (size_t k = 0; k < count; ++k) {
          char bytes[kFloatCharsMax];
          if (k > 0) line += ' ';
          line.append(bytes, FloatChars(v[k], bytes));
        }
        return line;
      };
      ASSERT_EQ(FieldsOf(v[0], v[1]), expected(2)) << i;
      ASSERT_EQ(FieldsOf(v[0], v[1], v[2]), expected(3)) << i;
      ASSERT_EQ(FieldsOf(v[0], v[1], v[2], v[3]), expected(4)) << i;
      ASSERT_EQ(FieldsOf(v[0], v[1], v[2], v[3], v[4], v[5]), expected(6)) << i;
      ASSERT_EQ(FieldsOf(v[0], v[1], v[2], v[3], v[4], v[5], v[6]), expected(7)) << i;
      ASSERT_EQ(FieldsOf(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), expected(8)) << i;
    }
  }
}

TEST(StrToFloatZ, ReadsWhatStrtodReads) {
  for (const double v : SampleValues()) {
    if (!std::isfinite(v)) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    ASSERT_EQ(StrToFloatZ(U(buffer)), std::strtod(buffer, nullptr)) << buffer;
  }
  // Longer than any stack buffer: the digits still count.
  const std::string longText = "0." + std::string(100, '0') + "15";
  EXPECT_EQ(StrToFloatZ(U(longText)), std::strtod(longText.c_str(), nullptr));
  EXPECT_EQ(StrToFloatZ(U("-" + longText)), -std::strtod(longText.c_str(), nullptr));
}

uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Decimal texts of every shape around the short-decimal fast path's bounds:
// up to 20 digits (with leading zeros), exponents near +-22 and far beyond,
// signs, leading blanks, and texts it must leave to the general path.
TEST(StrToFloatZ, FastPathAsTheGeneralPath) {
  std::mt19937_64 random(23);
  const auto digitsText = [&random](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0.0",
                                    "1.",
                                    ".5",
                                    "-.5",
                                    "+.5e3",
                                    ".",
                                    "-",
                                    "+",
                                    "e5",
                                    "1e",
                                    "1e+",
                                    "1e-",
                                    " 1",
                                    "  -2.5",
                                    "1 ",
                                    "1..2",
                                    "1.2.3",
                                    "--1",
                                    "0x10",
                                    "1e0022",
                                    "1e23",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "900719925474099.3",
                                    "1e-22",
                                    "1e22",
                                    "123456789012345678e-22",
                                    "1E5",
                                    "4.9e-324",
                                    "1e400",
                                    "1e-400",
                                    "00000000000000000001",
                                    "12.",
                                    "-2.3290e+02",
                                    "5e-11",
                                    "+3",
                                    "007",
                                    "1.50",
                                    "12\x80",
                                    "\xB9"};
  for (int i = 0; i < 200000; ++i) {
    std::string text(random() % 8 == 0 ? random() % 3 : 0, ' ');
    if (random() % 2) text += random() % 2 ? "-" : "+";
    const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 12);
    if (random() % 4 == 0) text += std::string(random() % 4, '0');
    text += digitsText(whole);
    if (random() % 3) text += "." + digitsText(fraction);
    if (random() % 3 == 0) {
      text += random() % 2 ? "e" : "E";
      if (random() % 2) text += random() % 2 ? "-" : "+";
      text += std::to_string(random() % 8 == 0 ? random() % 400 : random() % 30);
    }
    texts.push_back(text);
  }
  // The bytes of each text, on both paths, read as its units: a byte from
  // 0x80 up (which no reader hands over, ASCII bytes only) is no number.
  for (const std::string& text : texts) {
    std::u16string units(text.begin(), text.end());
    for (char16_t& u : units) u = static_cast<unsigned char>(u);
    const uint64_t general = Bits(StrToFloatZGeneral(units));
    ASSERT_EQ(Bits(StrToFloatZ(units)), general) << '"' << text << '"';
    ASSERT_EQ(Bits(StrToFloatZ(text)), general) << "bytes \"" << text << '"';
    ASSERT_EQ(Bits(StrToFloatZGeneral(text)), general) << "bytes \"" << text << '"';
  }
}

// Words of up to ten units of digits, points, signs and the units around
// them, every word of up to four of a few and many random ones, as bytes and
// as units, each in an allocation of its own size so that the sanitizer sees
// any read outside it: the short-word path and those after it give what the
// general path gives. Among the units are some whose low byte is a digit or a
// point (U+0130, U+FF0E), which no narrowing to bytes may take for them.
TEST(StrToFloatZ, ShortWordsAsTheGeneralPath) {
  static const char16_t kFew[] = {u'0', u'9', u'.', u'-', u'+', u'e', u' ', u'/', 0x80, 0x0130};
  static const char16_t kOthers[] = {u'.', u'.', u'-', u'+', u'e', u'E',   u' ',  u'/',
                                     u':', 0x7F, 0x80, 0xB9, 0xFF, 0x0130, 0xFF0E};
  std::vector<std::u16string> words = {u""};
  for (size_t first = 0, length = 1; length <= 4; ++length) {
    const size_t last = words.size();
    for (size_t w = first; w < last; ++w)
      for (const char16_t unit : kFew) words.push_back(words[w] + unit);
    first = last;
  }
  std::mt19937_64 random(29);
  for (int i = 0; i < 300000; ++i) {
    std::u16string word(random() % 11, u'0');
    for (char16_t& unit : word)
      unit = random() % 5 ? static_cast<char16_t>(u'0' + random() % 10) : kOthers[random() % std::size(kOthers)];
    words.push_back(word);
  }
  for (const std::u16string& word : words) {
    const uint64_t general = Bits(StrToFloatZGeneral(word));
    const auto units = std::make_unique<char16_t[]>(word.size());
    std::copy(word.begin(), word.end(), units.get());
    ASSERT_EQ(Bits(StrToFloatZ(std::u16string_view(units.get(), word.size()))), general) << N(word);
    if (std::any_of(word.begin(), word.end(), [](char16_t u) { return u > 0xFF; })) continue;
    const auto bytes = std::make_unique<char[]>(word.size());
    std::transform(word.begin(), word.end(), bytes.get(), [](char16_t u) { return static_cast<char>(u); });
    const std::string_view text(bytes.get(), word.size());
    ASSERT_EQ(Bits(StrToFloatZ(text)), general) << "bytes " << N(word);
    ASSERT_EQ(Bits(StrToFloatZGeneral(text)), general) << "bytes " << N(word);
  }
}

// Twenty significant digits no longer fit the fast path's 64-bit integer:
// from 2^64 on they wrap around, to a small number that the fast path would
// take. Such a text still reads as the double nearest to it (strtod rounds
// correctly), as on the general path.
TEST(StrToFloatZ, TwentyDigitsFromTwoToTheSixtyFourOnReadAsTheNearestDouble) {
  const char* const texts[] = {
      "18446744073709551616",     // 2^64: its digits wrap to 0
      "18446744073709551617",     // to 1
      "1844674407370955161.7",    // just above 2^64 / 10: to 1, as if 0.1
      "-184467440737095516.17",   // to 1, as if -0.01
      "1844674407370955161.6e3",  // to 0 with an exponent
      "0.18446744073709551617",  "99999999999999999999",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::u16string units = U(text);
    EXPECT_EQ(Bits(StrToFloatZ(units)), Bits(std::strtod(text, nullptr)));
    EXPECT_EQ(Bits(StrToFloatZ(units)), Bits(StrToFloatZGeneral(units)));
    EXPECT_EQ(Bits(StrToFloatZ(std::string_view(text))), Bits(std::strtod(text, nullptr)));
  }
  EXPECT_EQ(StrToFloatZ(u"18446744073709551616"), 0x1p64);
}

}  // namespace
