// Number <-> text conversions. Everything goes through std::from_chars and
// std::to_chars, so the C locale never changes a result.
#include "MyFunc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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

// The general paths stay out of line, so that the fast ones need no stack
// frame of their own: they run for every number read and written.
template <typename TUnit>
[[gnu::noinline]] double GeneralFloat(std::basic_string_view<TUnit> s) {
  return StrToFloatZGeneral(s);
}

template <typename TUnit>
double FloatOf(std::basic_string_view<TUnit> s) {
  double fast;
  if (FastDecimal(s, fast)) return fast;
  return GeneralFloat(s);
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

constexpr double kFastLimit = 1e9;
constexpr double kFastLow = 1e-4;   // below it the general path writes an exponent
constexpr double kFastScale = 1e6;  // six decimals
constexpr uint64_t kFastUnit = 1000000;

// A number below 1000 as three digits with leading zeros, and how many of
// them to write at the start of a number and at the end of its decimals; in
// the units of the text written (UTF-16 units or bytes).
template <typename TUnit>
struct TTriple {
  TUnit digits[3];
  uint8_t significant;  // the digits without leading zeros (at least one)
  uint8_t kept;         // the digits without trailing zeros (at least one)
};
static_assert(sizeof(TTriple<char16_t>) == 4 * sizeof(char16_t), "entries of four units, end to end");

// Every number below 1000. One spare entry lets a copy of four units start
// anywhere in the last.
template <typename TUnit>
constexpr std::array<TTriple<TUnit>, 1001> kTriples = [] {
  std::array<TTriple<TUnit>, 1001> triples{};
  for (int k = 0; k < 1000; ++k) {
    TTriple<TUnit>& t = triples[static_cast<size_t>(k)];
    t.digits[0] = static_cast<TUnit>('0' + k / 100);
    t.digits[1] = static_cast<TUnit>('0' + k / 10 % 10);
    t.digits[2] = static_cast<TUnit>('0' + k % 10);
    t.significant = k >= 100 ? 3 : k >= 10 ? 2 : 1;
    t.kept = 3;
    while (t.kept > 1 && t.digits[t.kept - 1] == '0') --t.kept;
  }
  return triples;
}();

// Copies four units of the table from digit `skip` of entry k on to o: the
// digits wanted, then scratch (the counts, or the next entry's digits) that
// the caller writes over or leaves past its end.
template <typename TUnit>
void PutFour(uint32_t k, int skip, TUnit* o) {
  const auto* const table = reinterpret_cast<const char*>(kTriples<TUnit>.data());
  std::memcpy(o, table + sizeof(TTriple<TUnit>) * k + sizeof(TUnit) * static_cast<uint32_t>(skip), 4 * sizeof(TUnit));
}
int Significant(uint32_t k) { return kTriples<char>[k].significant; }
int Kept(uint32_t k) { return kTriples<char>[k].kept; }

// Writes the decimal digits of v (below 10^9) without leading zeros at o;
// returns the end. Each group of three is one copy.
template <typename TUnit>
TUnit* WriteWhole(uint32_t v, TUnit* o) {
  const uint32_t high = v / 1000000, middle = v / 1000 % 1000, low = v % 1000;
  if (high > 0) {
    PutFour(high, 3 - Significant(high), o);
    o += Significant(high);
    PutFour(middle, 0, o);
    o += 3;
  } else if (middle > 0) {
    PutFour(middle, 3 - Significant(middle), o);
    o += Significant(middle);
  } else {
    PutFour(low, 3 - Significant(low), o);
    return o + Significant(low);
  }
  PutFour(low, 0, o);
  return o + 3;
}

// Writes the six decimals of f (below 10^6, not 0) without trailing zeros at o;
// returns the end.
template <typename TUnit>
TUnit* WriteDecimals(uint32_t f, TUnit* o) {
  const uint32_t high = f / 1000, low = f % 1000;
  PutFour(high, 0, o);
  if (low == 0) return o + Kept(high);
  PutFour(low, 0, o + 3);
  return o + 3 + Kept(low);
}

// The decimal separator as a text unit, or packed as the line that holds it.
char16_t* PutSeparator(char16_t* o) {
  *o = gDecimalSeparator;
  return o + 1;
}
[[gnu::noinline]] char* PutPackedSeparator(char* o) {
  return PackText(std::u16string_view(&gDecimalSeparator, 1), o);
}
char* PutSeparator(char* o) {
  if (gDecimalSeparator >= 0x80) [[unlikely]]
    return PutPackedSeparator(o);
  *o = static_cast<char>(gDecimalSeparator);
  return o + 1;
}

// The common case of a drawing: 1e-4 <= |v| < 1e9 with at most six decimals,
// such as 2620.947. Then n = round(|v| * 10^6) is exact to well under half a
// unit (|v| * 10^6 < 10^15, and the error of the product and of the double
// nearest to the decimal are both below 0.07 there), so whenever some text of
// at most six decimals reads back as v, n / 10^6 does too, and n with its
// trailing zeros dropped is the shortest such text: the result of the general
// path, which takes the shortest text whenever it has at most 15 digits.
// Writes the text at out and returns its end, or nullptr when the general
// path must decide.
template <typename TUnit>
TUnit* FastFixedChars(double v, TUnit* out) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= kFastLow && magnitude < kFastLimit)) return nullptr;
  // Round to the nearest integer, ties to even, as nearbyint does in the
  // default rounding mode: below 2^52 adding and taking away 2^52 leaves the
  // integer the addition rounded to, without a library call.
  const double scaled = (magnitude * kFastScale + 0x1p52) - 0x1p52;
  if (scaled / kFastScale != magnitude) return nullptr;
  const auto n = static_cast<uint64_t>(static_cast<int64_t>(scaled));  // below 10^15
  const auto whole = static_cast<uint32_t>(n / kFastUnit);             // below 10^9
  const auto fraction = static_cast<uint32_t>(n % kFastUnit);
  TUnit* o = out;
  if (v < 0) *o++ = '-';
  o = WriteWhole(whole, o);
  if (fraction == 0) return o;
  return WriteDecimals(fraction, PutSeparator(o));
}

// 10^k for k up to 19, each exact.
constexpr double kScales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
constexpr double kFifteenDigits = 1e15;

// Any v of at most 15 significant digits in fixed notation, 1e-4 <= |v| <
// 1e15, that FastFixedChars leaves (more decimals, or a larger whole part).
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

// Any v but zero, which FloatChars writes itself: the text of FloatStr, or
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
[[gnu::noinline]] char* GeneralChars(double v, char* out) { return PackText(GeneralFloatText(v), out); }

// The rarer cases out of line, so that the common one needs no stack frame.
template <typename TUnit>
[[gnu::noinline]] TUnit* UncommonFloatChars(double v, TUnit* out) {
  if (TUnit* const end = FastFifteenDigitChars(v, out)) return end;
  return GeneralChars(v, out);
}

template <typename TUnit>
TUnit* AnyFloatChars(double v, TUnit* out) {
  if (TUnit* const end = FastFixedChars(v, out)) return end;
  // Zero, of either sign, is common (a text's direction along an axis).
  if (v == 0) {
    *out = '0';
    return out + 1;
  }
  return UncommonFloatChars(v, out);
}

}  // namespace

void SetDecimalSeparator(char16_t separator) { gDecimalSeparator = separator; }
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
