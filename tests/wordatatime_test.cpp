// The word-at-a-time helpers of util/WordAtATime.h against the plain way,
// lane by lane or bit by bit: the byte and unit tests of the codecs, the
// sixteen-byte loads and marks, the bit-set tricks, and the digit and
// rounding tricks of the number conversions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "util/WordAtATime.h"

namespace {

// The word-at-a-time byte tests against a byte-by-byte look: every byte in
// every lane among neighbours of every kind, and random words of the bytes
// around each bound.
TEST(WordAtATime, ByteTestsAsByteByByte) {
  static const unsigned char kEdges[] = {0x00, 0x01, 0x0A, 0x0D, 0x0E, 0x0F, 0x41, 0x7F,
                                         0x80, 0x81, 0xBF, 0xEC, 0xED, 0xEE, 0xFE, 0xFF};
  const auto check = [](const unsigned char(&bytes)[8]) {
    const uint64_t eight = LoadEightBytes(reinterpret_cast<const char*>(bytes));
    SCOPED_TRACE(Hex(std::string_view(reinterpret_cast<const char*>(bytes), 8)));
    bool ascii = true;
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ((eight >> 8 * k) & 0xFF, bytes[k]);
      ascii = ascii && bytes[k] < 0x80;
    }
    ASSERT_EQ(IsMadeOfEightAsciiBytes(eight), ascii);
    for (const unsigned char low : {0x80, 0xED, 0xFF}) {
      uint64_t marks = 0;
      for (int k = 0; k < 8; ++k)
        if (bytes[k] >= low) marks |= uint64_t{0x80} << 8 * k;
      ASSERT_EQ(MarkBytesFrom(eight, low), marks) << int{low};
      if (marks != 0) {
        int last = 7;
        while (bytes[last] < low) --last;
        ASSERT_EQ(LastMarkedByte(marks), last) << int{low};
      }
    }
    for (const unsigned char bound : {0x01, 0x0E, 0x80}) {
      int first = 0;
      while (first < 8 && bytes[first] >= bound) ++first;
      const uint64_t marks = MarkFirstByteBelow(eight, bound);
      if (first == 8)
        ASSERT_EQ(marks, 0u) << int{bound};
      else
        ASSERT_EQ(marks == 0 ? -1 : FirstMarkedByte(marks), first) << int{bound};
    }
    for (const unsigned char c : {0x00, 0x20, 0x22, 0x3D, 0x80, 0xFF}) {
      const int first = static_cast<int>(std::find(std::begin(bytes), std::end(bytes), c) - std::begin(bytes));
      const uint64_t marks = MarkFirstByteEqual(eight, c);
      ASSERT_EQ(marks == 0 ? 8 : FirstMarkedByte(marks), first) << "equal " << int{c};
    }
    // The last n bytes, read from the end of all eight, in the low lanes.
    for (size_t n = 1; n <= 8; ++n) {
      uint64_t last = 0;
      for (size_t k = 0; k < n; ++k) last |= uint64_t{bytes[8 - n + k]} << 8 * k;
      ASSERT_EQ(LoadLastBytes(reinterpret_cast<const char*>(bytes) + 8, n), last) << n;
    }
  };
  for (int lane = 0; lane < 8; ++lane) {
    for (const unsigned char around : kEdges) {
      for (int value = 0; value < 256; ++value) {
        unsigned char bytes[8];
        std::fill(std::begin(bytes), std::end(bytes), around);
        bytes[lane] = static_cast<unsigned char>(value);
        check(bytes);
        if (HasFatalFailure()) return;
      }
    }
  }
  std::mt19937 random(53);
  for (int round = 0; round < 100000 && !HasFatalFailure(); ++round) {
    unsigned char bytes[8];
    for (unsigned char& b : bytes) b = random() % 4 ? kEdges[random() % std::size(kEdges)] : random() % 256;
    check(bytes);
  }
}

// The tricks on a word taken as a set of bits against a look at the bits one
// by one: words of runs of every length at every place, and random words.
TEST(WordAtATime, BitSetTricksAsBitByBit) {
  const auto bit = [](uint64_t word, int k) { return (word >> k & 1) != 0; };
  const auto check = [&bit](uint64_t word, uint64_t other, uint64_t mask) {
    SCOPED_TRACE(::testing::Message() << std::hex << word << ' ' << other << ' ' << mask);
    int count = 0, lowest = -1;
    for (int k = 0; k < 64; ++k) {
      if (!bit(word, k)) continue;
      ++count;
      if (lowest < 0) lowest = k;
    }
    ASSERT_EQ(HasMoreThanOneBit(word), count > 1);
    uint64_t run = 0;  // the lowest run of ones
    for (int k = lowest; k >= 0 && k < 64 && bit(word, k); ++k) run |= uint64_t{1} << k;
    ASSERT_EQ(WithoutLowestRun(word), word & ~run);
    uint64_t blend = 0;
    for (int k = 0; k < 64; ++k) blend |= uint64_t{bit(mask, k) ? bit(other, k) : bit(word, k)} << k;
    ASSERT_EQ(BlendBits(word, other, mask), blend);
  };
  for (int from = 0; from < 64; ++from) {
    for (int length = 1; from + length <= 64; ++length) {
      const uint64_t run = LowBits(static_cast<size_t>(length)) << from;
      check(run, ~run, run);
      check(run | uint64_t{1} << 63, run, ~uint64_t{0});
      if (from + 3 * length <= 64) check(run | run << 2 * length, 0, run);  // a second run above
    }
  }
  std::mt19937_64 random(61);
  for (int round = 0; round < 100000 && !HasFatalFailure(); ++round) {
    const uint64_t word = random() & random() & (round % 2 ? random() : ~uint64_t{0});
    check(word, random(), random());
  }
  for (size_t k = 0; k <= 64; ++k) {
    uint64_t low = 0;
    for (size_t b = 0; b < k; ++b) low |= uint64_t{1} << b;
    ASSERT_EQ(LowBits(k), low) << k;
    if (k < 64) {
      ASSERT_EQ(BitsUpTo(uint64_t{1} << k), low | uint64_t{1} << k) << k;
    }
  }
}

// Sixteen bytes loaded, stored and marked against a byte-by-byte look: every
// byte in every lane among neighbours of every kind, at an address of every
// alignment, and random bytes around the bounds.
TEST(WordAtATime, SixteenBytesAsByteByByte) {
  static const unsigned char kEdges[] = {0x00, 0x09, 0x0D, 0x0E, 0x20, 0x21, 0x22, 0x3D, 0x41,
                                         0x7F, 0x80, 0xBF, 0xEC, 0xED, 0xEE, 0xFE, 0xFF};
  char buffer[32];
  const auto check = [&buffer](int offset, bool shorter) {
    const std::string_view bytes(buffer + offset, 16);
    SCOPED_TRACE(Hex(bytes) + "at " + std::to_string(offset));
    // The vector form and the form of two words alike, and the first n
    // bytes alone, read within them, with zeros behind.
    const auto same = [&](auto sixteen, size_t n) {
      char stored[17] = {};
      StoreSixteenBytes(stored, sixteen);
      ASSERT_EQ(Hex(std::string_view(stored, 17)), Hex(std::string(bytes.substr(0, n)) + std::string(17 - n, '\0')));
      const auto lane = [&](int k) { return k < static_cast<int>(n) ? static_cast<unsigned char>(bytes[k]) : 0; };
      const auto marks = [&](auto holds) {
        uint32_t m = 0;
        for (int k = 0; k < 16; ++k)
          if (holds(lane(k))) m |= 1u << k;
        return m;
      };
      for (const unsigned char c : {0x01, 0x0E, 0x20, 0x21, 0x7F, 0x80, 0x81, 0xED, 0xFF}) {
        ASSERT_EQ(MarkSixteenBytesFrom(sixteen, c), marks([c](unsigned char b) { return b >= c; }))
            << "from " << int{c};
        ASSERT_EQ(MarkSixteenBytesBelow(sixteen, c), marks([c](unsigned char b) { return b < c; }))
            << "below " << int{c};
      }
      for (const unsigned char c : {0x00, 0x09, 0x20, 0x22, 0x3D, 0x80, 0xFF})
        ASSERT_EQ(MarkSixteenBytesEqual(sixteen, c), marks([c](unsigned char b) { return b == c; }))
            << "equal " << int{c};
      // The joined tests, on the pairs and the bounds the word split asks for.
      for (const auto [a, b] : {std::pair<unsigned char, unsigned char>{0x20, 0x09}, {0x22, 0x3D}, {0x00, 0xFF}}) {
        ASSERT_EQ(MarkSixteenBytesEqualEither(sixteen, a, b),
                  marks([a, b](unsigned char u) { return u == a || u == b; }))
            << "equal " << int{a} << " or " << int{b};
        for (const unsigned char bound : {0x01, 0x21, 0x80, 0xFF})
          ASSERT_EQ(MarkSixteenBytesBelowOrEqualEither(sixteen, bound, a, b),
                    marks([=](unsigned char u) { return u < bound || u == a || u == b; }))
              << "below " << int{bound} << " or equal " << int{a} << " or " << int{b};
      }
    };
    same(LoadSixteenBytes(bytes.data()), 16);
    same(LoadTwoWords(bytes.data()), 16);
    for (size_t n = 0; shorter && n < 16; ++n) {
      SCOPED_TRACE("the first " + std::to_string(n));
      same(LoadSixteenBytesUpTo(bytes.data(), n), n);
      same(LoadTwoWordsUpTo(bytes.data(), n), n);
    }
  };
  for (int lane = 0; lane < 16; ++lane) {
    for (const unsigned char around : kEdges) {
      for (int value = 0; value < 256; ++value) {
        const int offset = (lane + value) % 16;
        std::fill(std::begin(buffer), std::end(buffer), static_cast<char>(around));
        buffer[offset + lane] = static_cast<char>(value);
        check(offset, false);
        if (HasFatalFailure()) return;
      }
    }
  }
  std::mt19937 random(59);
  for (int round = 0; round < 100000 && !HasFatalFailure(); ++round) {
    for (char& b : buffer)
      b = static_cast<char>(random() % 4 ? kEdges[random() % std::size(kEdges)] : random() % 256);
    check(static_cast<int>(random() % 16), round % 20 == 0);
  }
}

// The word-at-a-time unit tests and the moves between bytes and units against
// a unit-by-unit look, every unit in every lane among neighbours of each kind.
TEST(WordAtATime, UnitTestsAsUnitByUnit) {
  static const char16_t kAround[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x00FF, 0xFF7F, 0xFFFF};
  for (int lane = 0; lane < 4; ++lane) {
    for (const char16_t around : kAround) {
      for (uint32_t value = 0; value <= 0xFFFF; ++value) {
        char16_t units[4] = {around, around, around, around};
        units[lane] = static_cast<char16_t>(value);
        const uint64_t four = LoadFourUnits(units);
        bool ascii = true;
        for (int k = 0; k < 4; ++k) {
          ASSERT_EQ((four >> 16 * k) & 0xFFFF, units[k]);
          ascii = ascii && units[k] < 0x80;
        }
        ASSERT_EQ(IsMadeOfFourAsciiUnits(four), ascii) << lane << ": " << value << " among " << int{around};
        if (!ascii) continue;
        char bytes[4];
        StoreFourBytes(bytes, NarrowFourAsciiUnits(four));
        for (int k = 0; k < 4; ++k) ASSERT_EQ(bytes[k], static_cast<char>(units[k])) << lane << ": " << value;
      }
    }
  }
  for (int lane = 0; lane < 4; ++lane) {
    for (const int around : {0x00, 0x7F, 0x80, 0xFF}) {
      for (int value = 0; value < 256; ++value) {
        char bytes[8] = {};
        std::fill(bytes, bytes + 4, static_cast<char>(around));
        bytes[lane] = static_cast<char>(value);
        char16_t units[4];
        StoreFourUnits(units, WidenFourBytes(static_cast<uint32_t>(LoadEightBytes(bytes))));
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(units[k], static_cast<unsigned char>(bytes[k])) << lane << ": " << value;
      }
    }
  }
}

// The four-digit test and value against a unit-by-unit look: every unit in
// every lane among digits, random words of the units around the bounds (and
// those whose adding 6 carries into the next lane), and every four digits.
TEST(WordAtATime, FourDigitUnitsAsUnitByUnit) {
  const auto isDigit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
  for (int lane = 0; lane < 4; ++lane) {
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
      char16_t units[4] = {u'7', u'0', u'9', u'3'};
      units[lane] = static_cast<char16_t>(u);
      ASSERT_EQ(IsMadeOfFourDigitUnits(LoadFourUnits(units)), isDigit(units[lane])) << lane << ": " << u;
    }
  }
  static const char16_t kEdges[] = {u'/', u'0', u'5', u'9', u':', u'?', u'@', 0x0130, 0x1039, 0xFFF9, 0xFFFA, 0xFFFF};
  std::mt19937 random(43);
  for (int round = 0; round < 100000; ++round) {
    char16_t units[4];
    for (char16_t& u : units) u = kEdges[random() % std::size(kEdges)];
    const bool digits = isDigit(units[0]) && isDigit(units[1]) && isDigit(units[2]) && isDigit(units[3]);
    ASSERT_EQ(IsMadeOfFourDigitUnits(LoadFourUnits(units)), digits) << N(std::u16string_view(units, 4));
  }
  for (uint32_t n = 0; n < 10000; ++n) {
    const char16_t units[4] = {static_cast<char16_t>(u'0' + n / 1000), static_cast<char16_t>(u'0' + n / 100 % 10),
                               static_cast<char16_t>(u'0' + n / 10 % 10), static_cast<char16_t>(u'0' + n % 10)};
    ASSERT_TRUE(IsMadeOfFourDigitUnits(LoadFourUnits(units))) << n;
    ASSERT_EQ(FourDigitUnitsValue(LoadFourUnits(units)), n);
  }
}

// The tricks on numbers against the plain way: the rounding of doubles below
// 2^52 against nearbyint, around integers, halves and the bound, the decimal
// exponent of every power of two a double has, the digit values of every unit
// and of lanes of bytes of every kind.
TEST(WordAtATime, NumberTricksAsThePlainWay) {
  std::mt19937_64 random(67);
  std::vector<double> values = {0.0, 0.5, 1.5, 2.5, 0x1p52 - 0.5, 0x1p52 - 1.5, 0x1p52 - 1, 0x1p51 + 0.5};
  for (int round = 0; round < 100000; ++round) {
    const double whole = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 64));
    const double v = std::floor(whole) + (round % 3 == 0 ? 0.5 : 0.0);
    values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 0x1p52)});
  }
  for (const double v : values) {
    if (v >= 0x1p52) continue;
    ASSERT_EQ(NearestInteger(v), std::nearbyint(v)) << std::hexfloat << v;
    ASSERT_EQ(IntegerToUnsigned(std::nearbyint(v)), static_cast<uint64_t>(std::nearbyint(v))) << std::hexfloat << v;
  }
  for (const double v : {0x1p52, 0x1p52 + 1, 0x1p53 - 1, 1e16, 1e300})
    EXPECT_GE(NearestInteger(v), 0x1p52) << std::hexfloat << v;
  EXPECT_EQ(NearestInteger(HUGE_VAL), HUGE_VAL);
  EXPECT_TRUE(std::isnan(NearestInteger(std::numeric_limits<double>::quiet_NaN())));
  for (const double v : {0x1p62, 0x1p63 - 1024, 1e18 + 1})
    EXPECT_EQ(IntegerToUnsigned(v), static_cast<uint64_t>(v)) << std::hexfloat << v;

  for (int b = -1650; b <= 1650; ++b)
    ASSERT_EQ(DecimalExponentOfPowerOfTwo(b), static_cast<int>(std::floor(b * std::log10(2.0L)))) << b;
  // Every binary exponent of a double lies within that range.
  for (const double v : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
    ASSERT_LE(std::abs(std::ilogb(v)), 1650);

  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const bool digit = u >= u'0' && u <= u'9';
    ASSERT_EQ(DigitValue(u) <= 9, digit) << u;
    if (digit) {
      ASSERT_EQ(DigitValue(u), u - u'0');
    }
  }
  for (int round = 0; round < 100000; ++round) {
    uint64_t lanes = 0;
    for (int lane = 0; lane < 8; ++lane) {
      const uint64_t byte = random() % 2 ? '0' + random() % 10 : random() % 4 ? '/' + random() % 12 : random() % 256;
      lanes |= byte << 8 * lane;
    }
    const auto from = static_cast<unsigned>(8 * (random() % 8));
    const uint64_t values8 = DigitLaneValues(lanes, from);
    for (unsigned lane = 0; lane < 8; ++lane) {
      const auto byte = static_cast<unsigned>(lanes >> 8 * lane & 0xFF);
      const auto value = static_cast<unsigned>(values8 >> 8 * lane & 0xFF);
      if (8 * lane < from) {
        ASSERT_EQ(value, byte) << std::hex << lanes << " from " << std::dec << from;
      } else {
        ASSERT_EQ(value <= 9, byte >= '0' && byte <= '9') << std::hex << lanes << " lane " << lane;
        if (value <= 9) {
          ASSERT_EQ(value, byte - '0');
        }
      }
    }
  }
}

// The loads of short words, the marks of lanes above 9 and the value of
// eight digit lanes against a look at the lanes one by one.
TEST(WordAtATime, ShortWordLanesAsLaneByLane) {
  std::mt19937_64 random(47);
  static const char16_t kNotAscii[] = {0x80, 0xB0, 0xFF, 0x0130, 0x0D30, 0xFF10};
  for (int round = 0; round < 100000; ++round) {
    const size_t n = 1 + random() % 8;
    const auto bytes = std::make_unique<char[]>(n);
    const auto units = std::make_unique<char16_t[]>(n);
    uint64_t expected = 0;
    bool ascii = true;
    for (size_t k = 0; k < n; ++k) {
      bytes[k] = static_cast<char>(random());
      expected |= uint64_t{static_cast<unsigned char>(bytes[k])} << 8 * (8 - n + k);
      units[k] = static_cast<unsigned char>(bytes[k]);
      if (random() % 4 == 0) units[k] = kNotAscii[random() % std::size(kNotAscii)];
      ascii = ascii && units[k] < 0x80;
    }
    ASSERT_EQ(LoadBytesToTop(bytes.get(), n), expected) << n;
    ASSERT_EQ(LoadDigitLanesToTop(bytes.get(), n), DigitLaneValues(expected, static_cast<unsigned>(64 - 8 * n))) << n;
    // The units read as their bytes when all are ASCII; else the word stays.
    for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(units[k]);
    uint64_t word = 0x5A;
    ASSERT_EQ(LoadAsciiUnitsToTop(units.get(), n, word), ascii) << n;
    ASSERT_EQ(word, ascii ? LoadBytesToTop(bytes.get(), n) : 0x5A) << n;
  }
  // Marks: exact up to the first lane from 0x80 up, which is marked itself.
  const auto marksUpToFirstHigh = [](uint64_t lanes) {
    uint64_t marks = 0, seen = 0;
    for (int lane = 0; lane < 8; ++lane) {
      const auto value = static_cast<unsigned char>(lanes >> 8 * lane);
      seen |= uint64_t{0xFF} << 8 * lane;
      if (value > 9) marks |= uint64_t{0x80} << 8 * lane;
      if (value >= 0x80) break;
    }
    return std::pair(marks, seen);
  };
  for (int round = 0; round < 200000; ++round) {
    uint64_t lanes = 0;
    for (int lane = 0; lane < 8; ++lane) {
      const uint64_t value = random() % 3 ? random() % 10 : random() % 4 ? 9 + random() % 3 : random() % 256;
      lanes |= value << 8 * lane;
    }
    const auto [marks, seen] = marksUpToFirstHigh(lanes);
    ASSERT_EQ(MarkLanesAboveNine(lanes) & seen & kTopBits, marks) << std::hex << lanes;
  }
  for (int round = 0; round < 100000; ++round) {
    uint64_t lanes = 0, value = 0;
    for (int lane = 0; lane < 8; ++lane) {
      const uint64_t digit = round == 0 ? 9 : round == 1 ? 0 : random() % 10;
      lanes |= digit << 8 * lane;
      value = value * 10 + digit;
    }
    ASSERT_EQ(EightDigitLanesValue(lanes), value) << std::hex << lanes;
  }
}

}  // namespace
