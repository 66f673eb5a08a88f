// Numbers to text: IntStr, FloatStr and their forms for builders that keep
// their own buffer, in UTF-16 units and in the bytes of a packed line. A real
// goes to the first of five writing tiers that takes it; the first three
// write, for every value they take, the text of the fourth, the general rule,
// and docs/internals.md says why under each one's name.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "Digits.h"
#include "FloatFields.h"
#include "MyFunc.h"
#include "TextCodec.h"
#include "WordAtATime.h"

namespace {

// --- Pieces of a text, each a store of lanes from the digit tables where it can.

// Writes k (below 1000) at o without leading zeros, as three digits, or as
// three digits without their trailing zeros; returns the end. Each is one
// store of four lanes, the rest scratch that what follows writes over or
// leaves past the end.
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
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* PutKept(uint32_t k, TUnit* o) {
  const TFourLanes<TUnit> lanes = kPadded<TUnit>[k];
  StoreFour(o, lanes);
  return o + LaneThree<TUnit>(lanes);
}

// Writes '-' at out and returns the place after it when v < 0, else out: the
// sign costs no branch, and the digits that always follow write over it.
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* PutSign(double v, TUnit* out) {
  *out = '-';
  return out + (v < 0);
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

// Writes the decimal separator at o, as its unit or as its packed bytes (a
// store of four, the rest scratch); returns the end.
char16_t* PutSeparator(const TDecimalSeparator& separator, char16_t* o) {
  *o = separator.unit;
  return o + 1;
}
char* PutSeparator(const TDecimalSeparator& separator, char* o) {
  StoreFourBytes(o, separator.lanes);
  return o + separator.size;
}

// Writes the separator and the k decimals of f (below 10^k, not 0) without
// trailing zeros at o; returns the end. A line's bytes take the separator
// with the first three decimals in one store, from the separator's table.
template <int kDecimals>
[[gnu::always_inline]] inline char16_t* WriteFraction(uint32_t f, const TDecimalSeparator& separator, char16_t* o) {
  o = PutSeparator(separator, o);
  if constexpr (kDecimals == 3) {
    return PutKept(f, o);
  } else {
    const uint32_t high = f / 1000, low = f - high * 1000;
    if (low == 0) return PutKept(high, o);
    return PutKept(low, PutPadded(high, o));
  }
}
template <int kDecimals>
[[gnu::always_inline]] inline char* WriteFraction(uint32_t f, const TDecimalSeparator& separator, char* o) {
  if constexpr (kDecimals == 3) {
    const uint64_t lanes = (*separator.decimals)[f] | separator.lanes;
    StoreEightBytes(o, lanes);
    return o + (lanes >> 56);
  } else {
    const uint32_t high = f / 1000, low = f - high * 1000;
    if (low == 0) return WriteFraction<3>(high, separator, o);
    StoreEightBytes(o, (*separator.decimals)[high] | separator.lanes);
    return PutKept(low, o + separator.size + 3);
  }
}

// --- Tiers 1 and 2: at most three or six decimals.

// 10^k for the decimals k that FastFixedChars takes, and the bounds of |v| * 10^k.
template <int kDecimals>
constexpr double kFastScale = kDecimals == 3 ? 1e3 : 1e6;
template <int kDecimals>
constexpr double kFastScaledLimit = 1e9 * kFastScale<kDecimals>;
template <int kDecimals>
constexpr uint64_t kFastScaledLow = kDecimals == 3 ? 0 : 100;  // 10^-4 * 10^k; zero passes at k = 3
template <int kDecimals>
constexpr uint32_t kFastUnit = kDecimals == 3 ? 1000 : 1000000;

// 1e-4 <= |v| < 1e9 with at most k decimals, k = 3 (coordinates such as
// 2620.947, and zero) or k = 6: n = round(|v| * 10^k) is exact, and n / 10^k
// reads back as v exactly when such a text exists, the shortest one. Writes
// the text at out and returns its end, or nullptr for any other v.
template <int kDecimals, typename TUnit>
[[gnu::always_inline]] inline TUnit* FastFixedChars(double v, const TDecimalSeparator& separator, TUnit* out) {
  const double magnitude = std::fabs(v);
  const double scaled = NearestInteger(magnitude * kFastScale<kDecimals>);
  // The infinities fail the first test, NaN the second.
  if (scaled >= kFastScaledLimit<kDecimals> || scaled / kFastScale<kDecimals> != magnitude) return nullptr;
  const uint64_t n = IntegerToUnsigned(scaled);
  if (n < kFastScaledLow<kDecimals>) return nullptr;
  const auto whole = static_cast<uint32_t>(magnitude);
  const auto fraction = static_cast<uint32_t>(n - uint64_t{whole} * kFastUnit<kDecimals>);
  TUnit* const o = WriteWhole(whole, PutSign(v, out));
  if (fraction == 0) return o;
  return WriteFraction<kDecimals>(fraction, separator, o);
}

// --- Tier 3: at most 15 significant digits in fixed notation.

constexpr double kFastLow = 1e-4;  // below it the general rule writes an exponent
constexpr double kFifteenDigits = 1e15;

// 10^k for k up to 19, each exact.
constexpr double kScales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// 1e-4 <= |v| < 1e15 with at most 15 significant digits: as in tiers 1 and 2,
// with the most decimals k for which |v| * 10^k stays below 10^15. Writes the
// text at out and returns its end, or nullptr for any other v.
template <typename TUnit>
TUnit* FastFifteenDigitChars(double v, const TDecimalSeparator& separator, TUnit* out) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= kFastLow && magnitude < kFifteenDigits)) return nullptr;
  // floor(log10 |v|) is e or e + 1.
  const int e = DecimalExponentOfPowerOfTwo(std::ilogb(magnitude));
  int k = 14 - e;
  double scaled = magnitude * kScales[k];
  if (scaled >= kFifteenDigits) scaled = magnitude * kScales[--k];
  scaled = NearestInteger(scaled);
  if (scaled / kScales[k] != magnitude) return nullptr;
  uint64_t n = IntegerToUnsigned(scaled);
  for (; k > 0 && n % 10 == 0; --k) n /= 10;
  char digits[16];
  const char* const end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  const int count = static_cast<int>(end - digits);
  TUnit* o = PutSign(v, out);
  const char* const first = digits;
  if (k == 0) return std::copy(first, end, o);
  if (count > k) {
    o = std::copy(first, end - k, o);
    return std::copy(end - k, end, PutSeparator(separator, o));
  }
  *o++ = '0';
  o = PutSeparator(separator, o);
  o = std::fill_n(o, k - count, TUnit('0'));
  return std::copy(first, end, o);
}

// --- Tier 4: the general rule, through std::to_chars.

// The decimal digits of |v| (no trailing zeros) and the exponent E of
// |v| = 0.d1d2...dn * 10^E, with v rounded to 15 significant digits.
struct TDecimal {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

// The shortest text that reads back as the double is its 15-digit rounding
// whenever it has at most 15 digits and the double is normal; else it is
// asked for with 15 digits.
TDecimal DecimalOf(double magnitude) {
  char buffer[40];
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

// Any finite non-zero v: its 15-digit rounding, in fixed notation for decimal
// exponents E from -3 to 15, else in scientific notation.
void GeneralText(double v, char16_t separator, std::u16string& text) {
  const TDecimal d = DecimalOf(std::fabs(v));
  if (v < 0) text += u'-';
  const int e = d.exponent;
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      text += u'0';
      text += separator;
      text.append(static_cast<size_t>(-e), u'0');
      text.append(d.digits, d.digits + d.count);
    } else {
      const int whole = std::min(e, d.count);
      text.append(d.digits, d.digits + whole);
      text.append(static_cast<size_t>(e - whole), u'0');
      if (d.count > e) {
        text += separator;
        text.append(d.digits + e, d.digits + d.count);
      }
    }
  } else {
    text += static_cast<char16_t>(d.digits[0]);
    if (d.count > 1) {
      text += separator;
      text.append(d.digits + 1, d.digits + d.count);
    }
    text += u'E';
    text += IntStr(e - 1);
  }
}

// --- Tier 5: the infinities and NaN, with their sign.

std::u16string_view SpecialText(double v) {
  if (std::isnan(v)) return std::signbit(v) ? u"-NAN" : u"NAN";
  return v < 0 ? u"-INF" : u"INF";
}

// Tiers 4 and 5, for any v but zero (which tier 1 writes): the text of
// FloatStr, or its bytes packed as the line that holds it.
std::u16string GeneralFloatText(double v, char16_t separator) {
  if (!std::isfinite(v)) return std::u16string(SpecialText(v));
  std::u16string text;
  GeneralText(v, separator, text);
  return text;
}
[[gnu::noinline]] char16_t* GeneralChars(double v, const TDecimalSeparator& separator, char16_t* out) {
  const std::u16string text = GeneralFloatText(v, separator.unit);
  return std::copy(text.begin(), text.end(), out);
}
[[gnu::noinline]] char* GeneralChars(double v, const TDecimalSeparator& separator, char* out) {
  for (const char16_t unit : GeneralFloatText(v, separator.unit)) out = Utf8Chars(unit, out);
  return out;
}

// --- The tiers in the order a value meets them.

// Tiers 2 to 5 out of line, so that the first needs no stack frame.
template <typename TUnit>
[[gnu::noinline]] TUnit* UncommonFloatChars(double v, const TDecimalSeparator& separator, TUnit* out) {
  if (TUnit* const end = FastFixedChars<6>(v, separator, out)) return end;
  if (TUnit* const end = FastFifteenDigitChars(v, separator, out)) return end;
  return GeneralChars(v, separator, out);
}

// Coordinates and zero of either sign (a text's direction along an axis), the
// bulk of every script, take the first tier.
template <typename TUnit>
[[gnu::always_inline]] inline TUnit* AnyFloatChars(double v, const TDecimalSeparator& separator, TUnit* out) {
  if (TUnit* const end = FastFixedChars<3>(v, separator, out)) return end;
  return UncommonFloatChars(v, separator, out);
}

// A line's reals from the first of `first, rest...` on, behind out: the first
// tier inline for each in turn and, at the first value that it does not take,
// a tail call that writes that one and goes on with the rest. So no value is
// live across a call on the common path, which needs no stack frame, and the
// first tier's constants are loaded once a line.
template <typename... TReals>
[[gnu::always_inline]] inline char* FieldsFrom(char* out, double first, TReals... rest);

template <typename... TReals>
[[gnu::noinline]] char* UncommonFieldsFrom(char* out, double first, TReals... rest) {
  out = UncommonFloatChars(first, gDecimalSeparator, out);
  if constexpr (sizeof...(TReals) == 0) {
    return out;
  } else {
    *out = ' ';
    return FieldsFrom(out + 1, rest...);
  }
}

template <typename... TReals>
[[gnu::always_inline]] inline char* FieldsFrom(char* out, double first, TReals... rest) {
  char* const end = FastFixedChars<3>(first, gDecimalSeparator, out);
  if (end == nullptr) [[unlikely]]
    return UncommonFieldsFrom(out, first, rest...);
  if constexpr (sizeof...(TReals) == 0) {
    return end;
  } else {
    *end = ' ';
    return FieldsFrom(end + 1, rest...);
  }
}

}  // namespace

std::u16string IntStr(int32_t v) {
  char16_t buffer[kIntStrMax];
  return std::u16string(buffer, IntChars(v, buffer));
}

char16_t* IntChars(int32_t v, char16_t* out) {
  char buffer[16];
  return std::copy(buffer, IntChars(v, buffer), out);
}

char* IntChars(int32_t v, char* out) { return std::to_chars(out, out + kIntStrMax, v).ptr; }

std::u16string FloatStr(double v) {
  std::u16string text;
  FloatStr(v, text);
  return text;
}

void FloatStr(double v, std::u16string& text) {
  char16_t buffer[kFloatStrMax];
  text.append(buffer, FloatChars(v, buffer));
}

// Each call reads the separator as it is set now.
char16_t* FloatChars(double v, char16_t* out) { return AnyFloatChars(v, gDecimalSeparator, out); }

char* FloatChars(double v, char* out) { return AnyFloatChars(v, gDecimalSeparator, out); }

template <typename... TReals>
char* FloatFieldsChars(char* out, double first, TReals... rest) {
  return FieldsFrom(out, first, rest...);
}

// The counts of fields that command lines have.
template char* FloatFieldsChars(char*, double, double);
template char* FloatFieldsChars(char*, double, double, double);
template char* FloatFieldsChars(char*, double, double, double, double);
template char* FloatFieldsChars(char*, double, double, double, double, double, double);
template char* FloatFieldsChars(char*, double, double, double, double, double, double, double);
template char* FloatFieldsChars(char*, double, double, double, double, double, double, double, double);
