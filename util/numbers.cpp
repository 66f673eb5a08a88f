// Number <-> text conversions. Everything goes through std::from_chars and
// std::to_chars, so the C locale never changes a result.
#include "MyFunc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

char16_t gDecimalSeparator = u'.';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

size_t SkipSpaces(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  return i;
}

// Length of a hexadecimal prefix at s[i] ("$", "x", "X", "0x", "0X"), or 0.
size_t HexPrefixLength(std::u16string_view s, size_t i) {
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) return 1;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) return 2;
  return 0;
}

}  // namespace

void SetDecimalSeparator(char16_t separator) { gDecimalSeparator = separator; }
char16_t DecimalSeparator() { return gDecimalSeparator; }

int32_t StrToIntZ(std::u16string_view s) {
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

std::u16string IntStr(int32_t v) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::u16string(buffer, end);
}

namespace {

// The exact powers of ten of a double: 10^22 is the last below 2^53 * 2^22.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

// The common case of a drawing: at most 19 digits with an optional point and
// a short exponent, whose digits as an integer m are at most 2^53, and whose
// decimal exponent e lies within +-22. Then m and 10^|e| are both exact
// doubles, and one multiplication or division rounds their exact product or
// quotient once, correctly: the double nearest to the text, as from_chars
// gives it. Returns false, with value untouched, when the general path must
// decide (also for every text it would refuse).
bool FastDecimal(std::u16string_view s, double& value) {
  const char16_t* p = s.data();
  const char16_t* const end = p + s.size();
  while (p != end && *p == u' ') ++p;
  bool negative = false;
  if (p != end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  uint64_t mantissa = 0;
  int digits = 0;
  for (; p != end && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - u'0');
  int exponent = 0;
  if (p != end && *p == u'.') {
    const char16_t* const fraction = ++p;
    for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - u'0');
    digits += static_cast<int>(p - fraction);
    exponent = -static_cast<int>(p - fraction);
  }
  if (digits == 0 || digits > 19) return false;
  if (p != end && (*p == u'e' || *p == u'E')) {
    ++p;
    bool negativeExponent = false;
    if (p != end && (*p == u'+' || *p == u'-')) negativeExponent = *p++ == u'-';
    const char16_t* const first = p;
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

}  // namespace

double StrToFloatZ(std::u16string_view s) {
  double fast;
  if (FastDecimal(s, fast)) return fast;
  return StrToFloatZGeneral(s);
}

double StrToFloatZGeneral(std::u16string_view s) {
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
  const std::u16string_view number = s.substr(start);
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
  for (const char16_t c : number) *out++ = static_cast<char>(c);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(narrow, out, value);
  if (ec != std::errc() || ptr != out) return 0;
  return negative ? -value : value;
}

namespace {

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

}  // namespace

namespace {

constexpr double kFastLimit = 1e9;
constexpr double kFastLow = 1e-4;  // below it the general path writes an exponent
constexpr int kFastDecimals = 6;
constexpr double kFastScale = 1e6;  // 10^kFastDecimals

// The common case of a drawing: 1e-4 <= |v| < 1e9 with at most six decimals,
// such as 2620.947. Then n = round(|v| * 10^6) is exact to well under half a
// unit (|v| * 10^6 < 10^15, and the error of the product and of the double
// nearest to the decimal are both below 0.07 there), so whenever some text of
// at most six decimals reads back as v, n / 10^6 does too, and n with its
// trailing zeros dropped is the shortest such text: the result of the general
// path, which takes the shortest text whenever it has at most 15 digits.
// Writes the text at out and returns its end, or nullptr when the general
// path must decide.
char16_t* FastFixedChars(double v, char16_t* out) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= kFastLow && magnitude < kFastLimit)) return nullptr;
  const double scaled = std::nearbyint(magnitude * kFastScale);
  if (scaled / kFastScale != magnitude) return nullptr;
  auto n = static_cast<uint64_t>(scaled);  // at least 100, since |v| >= 1e-4
  int decimals = kFastDecimals;
  // Whole numbers, the commonest, lose their six zeros at once.
  if (n % 1000000 == 0) n /= 1000000, decimals = 0;
  while (decimals > 0 && n % 10 == 0) n /= 10, --decimals;
  // The digits, backwards from the end of a scratch buffer, two at a time.
  char16_t digits[24];
  char16_t* const last = digits + std::size(digits);
  char16_t* first = last;
  for (; n >= 100; n /= 100) {
    const auto pair = static_cast<unsigned>(n % 100);
    *--first = static_cast<char16_t>(u'0' + pair % 10);
    *--first = static_cast<char16_t>(u'0' + pair / 10);
  }
  if (n >= 10) *--first = static_cast<char16_t>(u'0' + n % 10), n /= 10;
  *--first = static_cast<char16_t>(u'0' + n);
  const int count = static_cast<int>(last - first);
  char16_t* o = out;
  if (v < 0) *o++ = u'-';
  if (count <= decimals) {
    *o++ = u'0';
    *o++ = gDecimalSeparator;
    for (int k = count; k < decimals; ++k) *o++ = u'0';
    o = std::copy(first, last, o);
  } else {
    char16_t* const point = last - decimals;
    o = std::copy(first, point, o);
    if (decimals > 0) *o++ = gDecimalSeparator;
    o = std::copy(point, last, o);
  }
  return o;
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

}  // namespace

std::u16string FloatStr(double v) {
  std::u16string text;
  FloatStr(v, text);
  return text;
}

void FloatStr(double v, std::u16string& text) {
  char16_t buffer[kFloatStrMax];
  text.append(buffer, FloatChars(v, buffer));
}

char16_t* FloatChars(double v, char16_t* out) {
  if (char16_t* const end = FastFixedChars(v, out)) return end;
  std::u16string text;
  if (std::isnan(v)) {
    text = std::signbit(v) ? u"-NAN" : u"NAN";
  } else if (std::isinf(v)) {
    text = v < 0 ? u"-INF" : u"INF";
  } else if (v == 0) {
    text = u"0";
  } else {
    GeneralText(v, text);
  }
  return std::copy(text.begin(), text.end(), out);
}
