// Number <-> text conversions. Everything goes through std::from_chars and
// std::to_chars, so the C locale never changes a result.
#include "MyFunc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "TextCodec.h"
#include "WordAtATime.h"

namespace {

char16_t gDecimalSeparator = u'.';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The parsers read UTF-16 units and bytes alike; a byte from 0x80 up, which
// is no digit, sign or letter they look for, fails every test as a unit does.
template <typename TUnit>
size_t SkipSpaces(std::basic_string_view<TUnit> s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  return i;
}

// Length of a hexadecimal prefix at s[i] ("$", "x", "X", "0x", "0X"), or 0.
template <typename TUnit>
size_t HexPrefixLength(std::basic_string_view<TUnit> s, size_t i) {
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) return 1;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) return 2;
  return 0;
}

template <typename TUnit>
int32_t IntOf(std::basic_string_view<TUnit> s) {
  size_t i = SkipSpaces(s);
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  const size_t prefix = HexPrefixLength(s, i);
  if (prefix > 0) {
    i += prefix;
    if (i == s.size()) return 0;
    uint64_t pattern = 0;
    for (; i < s.size(); ++i) {
      const int digit = HexValue(s[i]);
      if (digit < 0) return 0;
      pattern = pattern * 16 + static_cast<uint64_t>(digit);
      if (pattern > 0xFFFFFFFFu) return 0;
    }
    const auto bits = static_cast<uint32_t>(pattern);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (i == s.size()) return 0;
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return 0;
    magnitude = magnitude * 10 + static_cast<uint64_t>(s[i] - u'0');
    if (magnitude > limit) return 0;
  }
  const auto bits = static_cast<uint32_t>(magnitude);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

// The exact powers of ten of a double: 10^22 is the last below 2^53 * 2^22.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

// Reads the decimal digits from p on into mantissa (times ten for each, plus
// the digit; beyond 19 digits it wraps, and the caller gives up); returns the
// end of the digits. Four units at a time while four digits follow.
const char16_t* ReadDigits(const char16_t* p, const char16_t* end, uint64_t& mantissa) {
  while (end - p >= 4) {
    const uint64_t four = LoadFourUnits(p);
    if (!IsMadeOfFourDigitUnits(four)) break;
    mantissa = mantissa * 10000 + FourDigitUnitsValue(four);
    p += 4;
  }
  for (; p != end; ++p) {
    const auto digit = static_cast<uint32_t>(*p) - u'0';
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}
// The same on bytes, one at a time: numbers are words of a few digits, for
// which the plain loop, inlined, takes fewer steps than eight at a time.
[[gnu::always_inline]] inline const char* ReadDigits(const char* p, const char* end, uint64_t& mantissa) {
  for (; p != end; ++p) {
    const auto digit = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// The common case of a drawing: at most 19 digits with an optional point and
// a short exponent, whose digits as an integer m are at most 2^53, and whose
// decimal exponent e lies within +-22. Then m and 10^|e| are both exact
// doubles, and one multiplication or division rounds their exact product or
// quotient once, correctly: the double nearest to the text, as from_chars
// gives it. Returns false, with value untouched, when the general path must
// decide (also for every text it would refuse).
template <typename TUnit>
bool FastDecimal(std::basic_string_view<TUnit> s, double& value) {
  const TUnit* p = s.data();
  const TUnit* const end = p + s.size();
  while (p != end && *p == u' ') ++p;
  bool negative = false;
  if (p != end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  uint64_t mantissa = 0;
  const TUnit* const whole = p;
  p = ReadDigits(p, end, mantissa);
  int digits = static_cast<int>(p - whole);
  int exponent = 0;
  if (p != end && *p == u'.') {
    const TUnit* const fraction = ++p;
    p = ReadDigits(p, end, mantissa);
    digits += static_cast<int>(p - fraction);
    exponent = -static_cast<int>(p - fraction);
  }
  if (digits == 0 || digits > 19) return false;
  if (p != end && (*p == u'e' || *p == u'E')) {
    ++p;
    bool negativeExponent = false;
    if (p != end && (*p == u'+' || *p == u'-')) negativeExponent = *p++ == u'-';
    const TUnit* const first = p;
    int written = 0;
    for (; p != end && IsDigit(*p) && p - first < 4; ++p) written = written * 10 + (*p - u'0');
    if (p == first || p != end) return false;
    exponent += negativeExponent ? -written : written;
  }
  if (p != end || mantissa > kExactMantissa || exponent < -22 || exponent > 22) return false;
  const double m = static_cast<double>(mantissa);
  const double magnitude = exponent < 0 ? m / kExactPowers[-exponent] : m * kExactPowers[exponent];
  value = negative ? -magnitude : magnitude;
  return true;
}

// 10^k for a point in lane 7 - k of a word of eight lanes: k digits follow it.
constexpr double kPointScales[] = {1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};

// The text's units after its sign (1 to 8 of them), narrowed to bytes in the
// top lanes of a word as LoadBytesToTop puts them; false when a unit is not
// ASCII.
bool LoadShortWord(const char* p, size_t n, uint64_t& word) {
  word = LoadBytesToTop(p, n);
  return true;
}
bool LoadShortWord(const char16_t* p, size_t n, uint64_t& word) { return LoadAsciiUnitsToTop(p, n, word); }

// The words of a drawing: an optional sign, then at most eight digits and
// points, at most one point and at least one digit ("2620.947", "-84.973",
// "0", "12.", ".5"). FastDecimal takes each of them (eight digits are far
// below 2^53, the exponent is minus the digits after the point, at least -7)
// and gives m / 10^k for their digits m and the k digits after the point;
// this gives that same quotient, with the digits looked at eight at a time:
// the text fills the top lanes of a word and zeros (leading zeros of m) the
// lanes below, a point's lane is closed up by moving the digits before it one
// lane up, and the lanes make m. A byte from 0x80 up is marked as no digit
// (with perhaps the lane after it), so such a text fails either for two
// marks or for a mark on no point. Returns false, with value untouched, for
// any other text, which FastDecimal and the general path decide as before.
template <typename TUnit>
[[gnu::always_inline]] inline bool ShortDecimal(std::basic_string_view<TUnit> s, double& value) {
  const TUnit* p = s.data();
  size_t n = s.size();
  if (n == 0) return false;
  const bool negative = *p == u'-';
  if (negative || *p == u'+') ++p, --n;
  if (n - 1 >= 8) return false;  // also when nothing follows the sign
  uint64_t word;
  if (!LoadShortWord(p, n, word)) return false;
  // Each unit as its value, digits 0 to 9; the lanes below the text stay 0.
  const auto top = static_cast<unsigned>(64 - 8 * n);
  uint64_t digits = word ^ (kEachByte * '0') << top;
  double scale = 1;
  if (const uint64_t others = MarkLanesAboveNine(digits)) {
    // One lane that is no digit: the point, and not the text's only unit.
    if ((others & (others - 1)) != 0 || n == 1) return false;
    const auto lane = static_cast<unsigned>(std::bit_width(others) - 1) / 8;  // 8 - n + its index
    if (p[n + lane - 8] != u'.') return false;
    const uint64_t upTo = (others << 1) - 1;  // the lanes up to the point's
    digits ^= (digits ^ digits << 8) & upTo;
    scale = kPointScales[lane];
  }
  const double magnitude = static_cast<double>(EightDigitLanesValue(digits)) / scale;
  value = negative ? -magnitude : magnitude;
  return true;
}

// The rarer texts out of line, so that the short decimals need no stack
// frame: they are read for every field.
template <typename TUnit>
[[gnu::noinline]] double OtherFloat(std::basic_string_view<TUnit> s) {
  double fast;
  if (FastDecimal(s, fast)) return fast;
  return StrToFloatZGeneral(s);
}

template <typename TUnit>
double FloatOf(std::basic_string_view<TUnit> s) {
  double value;
  if (ShortDecimal(s, value)) return value;
  return OtherFloat(s);
}

template <typename TUnit>
double GeneralFloatOf(std::basic_string_view<TUnit> s) {
  size_t i = SkipSpaces(s);
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  const size_t start = i;
  size_t digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == u'.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    size_t exponentDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return 0;
  }
  if (i != s.size()) return 0;

  // The text is plain ASCII now; narrow it for from_chars, on the stack for
  // every number of a sane length (this runs for every field read).
  const std::basic_string_view<TUnit> number = s.substr(start);
  const bool leadingPoint = number.front() == u'.';
  const size_t length = number.size() + (leadingPoint ? 1 : 0);
  char small[64];
  std::string large;
  char* narrow = small;
  if (length > sizeof small) {
    large.resize(length);
    narrow = large.data();
  }
  char* out = narrow;
  if (leadingPoint) *out++ = '0';
  for (const TUnit c : number) *out++ = static_cast<char>(c);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(narrow, out, value);
  if (ec != std::errc() || ptr != out) return 0;
  return negative ? -value : value;
}

// The decimal digits of |v| (no trailing zeros) and the exponent E of
// |v| = 0.d1d2...dn * 10^E, with v rounded to 15 significant digits.
struct TDecimal {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

TDecimal DecimalOf(double magnitude) {
  char buffer[40];
  // For normal doubles the shortest round-trip text is also the 15-digit
  // rounding whenever it has 15 digits or fewer: the 15-digit grid is coarser
  // than the double grid there (not so among the subnormals).
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  if (magnitude < std::numeric_limits<double>::min())
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
  auto significant = [&](const char* end) {
    int n = 0;
    for (const char* p = buffer; p != end && *p != 'e'; ++p) n += (*p >= '0' && *p <= '9');
    return n;
  };
  if (significant(result.ptr) > 15)
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);

  TDecimal decimal;
  const char* p = buffer;
  for (; p != result.ptr && *p != 'e'; ++p)
    if (*p != '.') decimal.digits[decimal.count++] = *p;
  while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
  decimal.exponent = exponent + 1;
  return decimal;
}

constexpr double kFastLow = 1e-4;  // below it the general path writes an exponent

// 10^k for the decimals k that FastFixedChars takes, and the bounds of |v| * 10^k.
template <int kDecimals>
constexpr double kFastScale = kDecimals == 3 ? 1e3 : 1e6;
template <int kDecimals>
constexpr double kFastScaledLimit = 1e9 * kFastScale<kDecimals>;
template <int kDecimals>
constexpr uint64_t kFastScaledLow = kDecimals == 3 ? 0 : 100;  // 10^-4 * 10^k; zero passes at k = 3
template <int kDecimals>
constexpr uint32_t kFastUnit = kDecimals == 3 ? 1000 : 1000000;

// Four lanes of text (bytes, or UTF-16 units) in one integer, lane k at bits
// 8k or 16k, which StoreFour puts at p[0] to p[3] in order.
template <typename TUnit>
using TFourLanes = std::conditional_t<sizeof(TUnit) == 1, uint32_t, uint64_t>;
void StoreFour(char* p, uint32_t lanes) { StoreFourBytes(p, lanes); }
void StoreFour(char16_t* p, uint64_t lanes) { StoreFourUnits(p, lanes); }
template <typename TUnit>
constexpr unsigned LaneThree(TFourLanes<TUnit> lanes) {
  return static_cast<unsigned>(lanes >> (24 * sizeof(TUnit)));
}

// Every number k below 1000 as three digits in lanes 0 to 2 and a count in
// lane 3: its digits without leading zeros and their count (kLeading, for the
// start of a number), or all three digits and the count without trailing
// zeros, at least one (kPadded, for the groups after it and the decimals).
template <typename TUnit, bool kLeadingZeros>
constexpr std::array<TFourLanes<TUnit>, 1000> DigitTriples() {
  std::array<TFourLanes<TUnit>, 1000> triples{};
  for (unsigned k = 0; k < 1000; ++k) {
    const unsigned digits[3] = {k / 100, k / 10 % 10, k % 10};
    const unsigned first = kLeadingZeros ? 0 : k >= 100 ? 0 : k >= 10 ? 1 : 2;
    unsigned count = 3 - first;
    if (kLeadingZeros)
      while (count > 1 && digits[count - 1] == 0) --count;
    TFourLanes<TUnit> lanes = TFourLanes<TUnit>{count} << (24 * sizeof(TUnit));
    for (unsigned lane = 0; lane + first < 3; ++lane)
      lanes |= TFourLanes<TUnit>{'0' + digits[lane + first]} << (8 * sizeof(TUnit) * lane);
    triples[k] = lanes;
  }
  return triples;
}
template <typename TUnit>
constexpr std::array<TFourLanes<TUnit>, 1000> kLeading = DigitTriples<TUnit, false>();
template <typename TUnit>
constexpr std::array<TFourLanes<TUnit>, 1000> kPadded = DigitTriples<TUnit, true>();

// Writes k (below 1000) at o without leading zeros, or as three digits;
// returns the end. Each is one store of four lanes, the last scratch that
// what follows writes over or leaves past the end.
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* PutLeading(uint32_t k, TUnit* o) {
  const TFourLanes<TUnit> lanes = kLeading<TUnit>[k];
  StoreFour(o, lanes);
  return o + LaneThree<TUnit>(lanes);
}
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* PutPadded(uint32_t k, TUnit* o) {
  StoreFour(o, kPadded<TUnit>[k]);
  return o + 3;
}

// Writes the decimal digits of v (below 10^9) without leading zeros at o;
// returns the end.
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* WriteWhole(uint32_t v, TUnit* o) {
  if (v < 1000) return PutLeading(v, o);
  if (v < 10000) {
    // The common whole part of four digits: the first one is written alone.
    const uint32_t first = v / 1000;
    *o = static_cast<TUnit>('0' + first);
    return PutPadded(v - first * 1000, o + 1);
  }
  if (v < 1000000) {
    const uint32_t high = v / 1000;
    return PutPadded(v - high * 1000, PutLeading(high, o));
  }
  const uint32_t high = v / 1000000, rest = v - high * 1000000, middle = rest / 1000;
  return PutPadded(rest - middle * 1000, PutPadded(middle, PutLeading(high, o)));
}

// The decimal separator as a text unit, or as the one to three bytes that it
// packs into in a line (in the lanes of four bytes, with their count), which
// SetDecimalSeparator keeps beside the unit.
struct TPackedSeparator {
  uint32_t lanes;
  uint32_t size;
};
constexpr TPackedSeparator kPoint = {'.', 1};
constinit TPackedSeparator gPackedSeparator = kPoint;
char16_t* PutSeparator(char16_t* o) {
  *o = gDecimalSeparator;
  return o + 1;
}
char* PutSeparator(char* o) {
  StoreFourBytes(o, gPackedSeparator.lanes);
  return o + gPackedSeparator.size;
}

// The packed separator and three decimals k (below 1000) in the lanes of
// eight bytes, for every k: the separator's bytes, then the three digits, and
// in lane 7 how many bytes the two take without the trailing zeros of k. For
// the byte texts, whose decimals thus take one store; SetDecimalSeparator
// makes them anew.
using TSeparatedDecimals = std::array<uint64_t, 1000>;
constexpr TSeparatedDecimals SeparatedDecimals(TPackedSeparator separator) {
  TSeparatedDecimals decimals{};
  for (uint32_t k = 0; k < 1000; ++k) {
    const uint32_t padded = kPadded<char>[k];
    const uint64_t kept = separator.size + LaneThree<char>(padded);
    decimals[k] = separator.lanes | uint64_t{padded & 0xFFFFFFu} << (8 * separator.size) | kept << 56;
  }
  return decimals;
}
constinit TSeparatedDecimals gSeparatedDecimals = SeparatedDecimals(kPoint);

// Writes the separator and the k decimals of f (below 10^k, not 0) without
// trailing zeros at o; returns the end.
template <int kDecimals>
[[gnu::always_inline]] inline char16_t* WriteFraction(uint32_t f, char16_t* o) {
  o = PutSeparator(o);
  const auto putKept = [](uint32_t k, char16_t* at) {
    const uint64_t lanes = kPadded<char16_t>[k];
    StoreFour(at, lanes);
    return at + LaneThree<char16_t>(lanes);
  };
  if constexpr (kDecimals == 3) {
    return putKept(f, o);
  } else {
    const uint32_t high = f / 1000, low = f - high * 1000;
    if (low == 0) return putKept(high, o);
    return putKept(low, PutPadded(high, o));
  }
}
template <int kDecimals>
[[gnu::always_inline]] inline char* WriteFraction(uint32_t f, char* o) {
  if constexpr (kDecimals == 3) {
    const uint64_t lanes = gSeparatedDecimals[f];
    StoreEightBytes(o, lanes);
    return o + (lanes >> 56);
  } else {
    const uint32_t high = f / 1000, low = f - high * 1000;
    if (low == 0) return WriteFraction<3>(high, o);
    StoreEightBytes(o, gSeparatedDecimals[high]);
    o += gPackedSeparator.size + 3;
    const uint32_t lanes = kPadded<char>[low];
    StoreFour(o, lanes);
    return o + LaneThree<char>(lanes);
  }
}

// The common case of a drawing: 1e-4 <= |v| < 1e9 with at most k decimals,
// k = 3 (coordinates such as 2620.947) or k = 6. Then n = round(|v| * 10^k)
// is exact to well under half a unit (|v| * 10^k < 10^15, and the error of
// the product and of the double nearest to the decimal are both below 0.07
// there), so whenever some text of at most k decimals reads back as v,
// n / 10^k does too, and n with its trailing zeros dropped is the shortest
// such text (texts of at most six decimals lie further apart than the
// doubles that read back as one value, so there is only one): the result of
// the general path, which takes the shortest text whenever it has at most 15
// digits. The bounds are checked on n: |v| is n / 10^k rounded, so
// 10^(k - 4) <= n < 10^(9 + k) holds exactly when 1e-4 <= |v| < 1e9 does
// (10^9 - 10^-k rounds below 10^9, and 10^-4 to the double 1e-4); NaN and the
// infinities fail the upper bound. At k = 3 the lower bound is n >= 1, which
// the round trip gives for every v but zero; zero of either sign is let
// through and written "0", as the general rule writes it (a sign only for
// v < 0). The whole part is |v| cut to an integer: |v| lies within 2^-24 of
// n / 10^k < 10^9, whose fraction is at most 1 - 10^-k, so it does not reach
// the next integer. Writes the text at out and returns its end, or nullptr
// when the general path must decide.
template <int kDecimals, typename TUnit>
[[gnu::always_inline]] inline TUnit* FastFixedChars(double v, TUnit* out) {
  const double magnitude = std::fabs(v);
  // Round to the nearest integer, ties to even, as nearbyint does in the
  // default rounding mode: below 2^52 adding and taking away 2^52 leaves the
  // integer the addition rounded to, without a library call.
  const double scaled = (magnitude * kFastScale<kDecimals> + 0x1p52) - 0x1p52;
  // The infinities fail the first test, NaN the second.
  if (scaled >= kFastScaledLimit<kDecimals> || scaled / kFastScale<kDecimals> != magnitude) return nullptr;
  const auto n = static_cast<uint64_t>(static_cast<int64_t>(scaled));
  if (n < kFastScaledLow<kDecimals>) return nullptr;
  const auto whole = static_cast<uint32_t>(magnitude);
  const auto fraction = static_cast<uint32_t>(n - uint64_t{whole} * kFastUnit<kDecimals>);
  *out = '-';
  TUnit* const o = WriteWhole(whole, out + (v < 0));
  if (fraction == 0) return o;
  return WriteFraction<kDecimals>(fraction, o);
}

// 10^k for k up to 19, each exact.
constexpr double kScales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
constexpr double kFifteenDigits = 1e15;

// Any v of at most 15 significant digits in fixed notation, 1e-4 <= |v| <
// 1e15, that FastFixedChars leaves (more than six decimals, or a larger whole part).
// With k the most decimals for which s = |v| * 10^k stays below 10^15, the
// decimal d of at most k decimals nearest to v is n / 10^k, n = round(s): s
// is off from d * 10^k by less than 0.18 (the product's rounding, at most
// 1/16 below 2^50, and v's own distance to d, at most 2^-53 of s). When n /
// 10^k reads back as v (the division of two exact doubles rounds as
// from_chars rounds the text), d is a text of at most 15 digits for v, and
// there is only one: 15-digit decimals lie further apart than the doubles
// that read back as one value. The general path writes that one, in fixed
// notation since 10^-4 <= d < 10^15. Writes the text at out and returns its
// end, or nullptr when the general path must decide.
template <typename TUnit>
TUnit* FastFifteenDigitChars(double v, TUnit* out) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= kFastLow && magnitude < kFifteenDigits)) return nullptr;
  // floor(log10 |v|) is e or e + 1 for e = floor(b * log10 2), 2^b <= |v| < 2^(b + 1).
  const int e = (std::ilogb(magnitude) * 78913) >> 18;
  int k = 14 - e;
  double scaled = magnitude * kScales[k];
  if (scaled >= kFifteenDigits) scaled = magnitude * kScales[--k];
  scaled = (scaled + 0x1p52) - 0x1p52;  // to the nearest integer, as in FastFixedChars
  if (scaled / kScales[k] != magnitude) return nullptr;
  auto n = static_cast<uint64_t>(scaled);
  for (; k > 0 && n % 10 == 0; --k) n /= 10;
  char digits[16];
  const char* const end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  const int count = static_cast<int>(end - digits);
  TUnit* o = out;
  if (v < 0) *o++ = '-';
  const char* const first = digits;
  if (k == 0) return std::copy(first, end, o);
  if (count > k) {
    o = std::copy(first, end - k, o);
    return std::copy(end - k, end, PutSeparator(o));
  }
  *o++ = '0';
  o = PutSeparator(o);
  o = std::fill_n(o, k - count, TUnit('0'));
  return std::copy(first, end, o);
}

// Any finite non-zero v: the 15-digit rounding through std::to_chars.
void GeneralText(double v, std::u16string& text) {
  const TDecimal d = DecimalOf(std::fabs(v));
  if (v < 0) text += u'-';
  const int e = d.exponent;
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      text += u'0';
      text += gDecimalSeparator;
      text.append(static_cast<size_t>(-e), u'0');
      text.append(d.digits, d.digits + d.count);
    } else {
      const int whole = std::min(e, d.count);
      text.append(d.digits, d.digits + whole);
      text.append(static_cast<size_t>(e - whole), u'0');
      if (d.count > e) {
        text += gDecimalSeparator;
        text.append(d.digits + e, d.digits + d.count);
      }
    }
  } else {
    text += static_cast<char16_t>(d.digits[0]);
    if (d.count > 1) {
      text += gDecimalSeparator;
      text.append(d.digits + 1, d.digits + d.count);
    }
    text += u'E';
    text += IntStr(e - 1);
  }
}

// Any v but zero, which FastFixedChars writes: the text of FloatStr, or
// its bytes packed as the line that holds it.
std::u16string GeneralFloatText(double v) {
  std::u16string text;
  if (std::isnan(v)) {
    text = std::signbit(v) ? u"-NAN" : u"NAN";
  } else if (std::isinf(v)) {
    text = v < 0 ? u"-INF" : u"INF";
  } else {
    GeneralText(v, text);
  }
  return text;
}
[[gnu::noinline]] char16_t* GeneralChars(double v, char16_t* out) {
  const std::u16string text = GeneralFloatText(v);
  return std::copy(text.begin(), text.end(), out);
}
[[gnu::noinline]] char* GeneralChars(double v, char* out) {
  for (const char16_t unit : GeneralFloatText(v)) out = Utf8Chars(unit, out);
  return out;
}

// The rarer cases out of line, so that the common one needs no stack frame.
template <typename TUnit>
[[gnu::noinline]] TUnit* UncommonFloatChars(double v, TUnit* out) {
  if (TUnit* const end = FastFixedChars<6>(v, out)) return end;
  if (TUnit* const end = FastFifteenDigitChars(v, out)) return end;
  return GeneralChars(v, out);
}

// Coordinates and zero, of either sign (a text's direction along an axis),
// take the first path.
template <typename TUnit>
TUnit* AnyFloatChars(double v, TUnit* out) {
  if (TUnit* const end = FastFixedChars<3>(v, out)) return end;
  return UncommonFloatChars(v, out);
}

}  // namespace

void SetDecimalSeparator(char16_t separator) {
  gDecimalSeparator = separator;
  char packed[4] = {};
  gPackedSeparator.size = static_cast<uint32_t>(Utf8Chars(separator, packed) - packed);
  gPackedSeparator.lanes = LoadFourBytes(packed);
  gSeparatedDecimals = SeparatedDecimals(gPackedSeparator);
}
char16_t DecimalSeparator() { return gDecimalSeparator; }

int32_t StrToIntZ(std::u16string_view s) { return IntOf(s); }
int32_t StrToIntZ(std::string_view s) { return IntOf(s); }

std::u16string IntStr(int32_t v) {
  char16_t buffer[kIntStrMax];
  return std::u16string(buffer, IntChars(v, buffer));
}

char16_t* IntChars(int32_t v, char16_t* out) {
  char buffer[16];
  return std::copy(buffer, IntChars(v, buffer), out);
}

char* IntChars(int32_t v, char* out) { return std::to_chars(out, out + kIntStrMax, v).ptr; }

double StrToFloatZ(std::u16string_view s) { return FloatOf(s); }
double StrToFloatZ(std::string_view s) { return FloatOf(s); }
double StrToFloatZGeneral(std::u16string_view s) { return GeneralFloatOf(s); }
double StrToFloatZGeneral(std::string_view s) { return GeneralFloatOf(s); }

std::u16string FloatStr(double v) {
  std::u16string text;
  FloatStr(v, text);
  return text;
}

void FloatStr(double v, std::u16string& text) {
  char16_t buffer[kFloatStrMax];
  text.append(buffer, FloatChars(v, buffer));
}

char16_t* FloatChars(double v, char16_t* out) { return AnyFloatChars(v, out); }

char* FloatChars(double v, char* out) { return AnyFloatChars(v, out); }
