// Text to numbers: StrToIntZ and StrToFloatZ. A real goes to the first of
// three reading tiers that takes it; the first two give, for every text they
// take, the double of the last, std::from_chars, and docs/internals.md says
// why under each one's name.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "MyFunc.h"
#include "NumberReference.h"
#include "WordAtATime.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

// The integers of a drawing ("2", "-1", "360"): an optional sign and one to
// nine decimal digits, all a text holds, whose value fits in 32 bits without
// a check. False, with value untouched, for any other text, which goes to
// GeneralIntOf: a blank, a hexadecimal prefix or more digits fail a digit
// test here, and a sign alone the count.
template <typename TUnit>
[[gnu::always_inline]] inline bool ShortInt(std::basic_string_view<TUnit> s, int32_t& value) {
  const TUnit* p = s.data();
  const TUnit* const end = p + s.size();
  if (p == end) return false;
  const bool negative = *p == u'-';
  if (negative || *p == u'+') ++p;
  if (end - p - 1 >= 9 || end == p) return false;
  uint32_t magnitude = 0;
  for (; p != end; ++p) {
    const uint32_t digit = DigitValue(static_cast<std::make_unsigned_t<TUnit>>(*p));
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

template <typename TUnit>
int32_t GeneralIntOf(std::basic_string_view<TUnit> s) {
  size_t i = SkipSpaces(s);
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  const size_t prefix = HexPrefixLength(s, i);
  if (prefix > 0) {
    i += prefix;
    if (i == s.size()) return 0;
    uint64_t pattern = 0;
    for (; i < s.size(); ++i) {
      const int digit = HexDigitValue(s[i]);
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

// --- Tier 1: the words of a drawing, a sign and up to eight digits and points.

// 10^k for a point in lane 7 - k of a word of eight lanes: k digits follow it.
constexpr double kPointScales[] = {1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};

// The text's units after its sign (1 to 8 of them), narrowed to bytes in the
// top lanes of a word as LoadBytesToTop puts them, each as its value
// (DigitLaneValues): digits 0 to 9, the lanes below the text 0. False when a
// unit is not ASCII.
bool LoadShortDigits(const char* p, size_t n, uint64_t& digits) {
  digits = LoadDigitLanesToTop(p, n);
  return true;
}
bool LoadShortDigits(const char16_t* p, size_t n, uint64_t& digits) {
  if (!LoadAsciiUnitsToTop(p, n, digits)) return false;
  digits = DigitLaneValues(digits, static_cast<unsigned>(64 - 8 * n));
  return true;
}

// An optional sign, then at most eight digits and points, at most one point
// and at least one digit ("2620.947", "-84.973", "0", "12.", ".5"): tier 2's
// quotient m / 10^k of the digits m and the k digits after the point, with
// the digits read as the lanes of one word. False, with value untouched, for
// any other text.
template <typename TUnit>
[[gnu::always_inline]] inline bool ShortDecimal(std::basic_string_view<TUnit> s, double& value) {
  const TUnit* p = s.data();
  size_t n = s.size();
  if (n == 0) return false;
  const bool negative = *p == u'-';
  if (negative || *p == u'+') ++p, --n;
  if (n - 1 >= 8) return false;  // also when nothing follows the sign
  uint64_t digits;
  if (!LoadShortDigits(p, n, digits)) return false;
  double scale = 1;
  if (const uint64_t others = MarkLanesAboveNine(digits)) {
    // One lane that is no digit: the point, and not the text's only unit.
    if (HasMoreThanOneBit(others) || n == 1) return false;
    const auto lane = static_cast<unsigned>(LastMarkedByte(others));  // 8 - n + its index
    if (p[n + lane - 8] != u'.') return false;
    // The digits before the point one lane up, closing the point's lane.
    digits = BlendBits(digits, digits << 8, BitsUpTo(others));
    scale = kPointScales[lane];
  }
  const double magnitude = static_cast<double>(EightDigitLanesValue(digits)) / scale;
  value = negative ? -magnitude : magnitude;
  return true;
}

// --- Tier 2: short decimals of any form, exact in one multiplication or division.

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
    const uint32_t digit = DigitValue(*p);
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}
// The same on bytes, one at a time: numbers are words of a few digits, for
// which the plain loop, inlined, takes fewer steps than eight at a time.
[[gnu::always_inline]] inline const char* ReadDigits(const char* p, const char* end, uint64_t& mantissa) {
  for (; p != end; ++p) {
    const uint32_t digit = DigitValue(static_cast<unsigned char>(*p));
    if (digit > 9) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// At most 19 digits, a point, a short exponent, digits m <= 2^53 and a
// decimal exponent e within +-22: m and 10^|e| are exact doubles, and one
// multiplication or division rounds their exact result once, as from_chars
// does. False, with value untouched, for any other text.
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

// --- Tier 3: any text of the grammar, through std::from_chars.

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

// --- The tiers in the order a text meets them.

// The rarer integer texts out of line, as the reals' below.
template <typename TUnit>
[[gnu::noinline]] int32_t OtherInt(std::basic_string_view<TUnit> s) {
  return GeneralIntOf(s);
}

template <typename TUnit>
int32_t IntOf(std::basic_string_view<TUnit> s) {
  int32_t value;
  if (ShortInt(s, value)) return value;
  return OtherInt(s);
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

}  // namespace

int32_t StrToIntZ(std::u16string_view s) { return IntOf(s); }
int32_t StrToIntZ(std::string_view s) { return IntOf(s); }
int32_t StrToIntZGeneral(std::u16string_view s) { return GeneralIntOf(s); }
int32_t StrToIntZGeneral(std::string_view s) { return GeneralIntOf(s); }

double StrToFloatZ(std::u16string_view s) { return FloatOf(s); }
double StrToFloatZ(std::string_view s) { return FloatOf(s); }
double StrToFloatZGeneral(std::u16string_view s) { return GeneralFloatOf(s); }
double StrToFloatZGeneral(std::string_view s) { return GeneralFloatOf(s); }
