// Value and text routines shared by every layer: number <-> text conversions of
// the exchange and settings files, 0-based UTF-16 text access, blank stripping,
// character classes, plane geometry and RGB composition.
//
// The routines keep no state (the decimal separator of FloatStr excepted, which
// start-up sets once), never report an error and return a fixed value where a
// conversion fails. File existence, deletion and the Esc key live in the
// platform layer (platform/Platform.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Integer text: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits behind "$", "x", "X", "0x" or "0X". Decimal text must fit
// in 32 signed bits; hexadecimal text may use all 32 bits (the pattern is taken
// as is, so the top bit gives a negative number). Anything else gives 0.
int32_t StrToIntZ(std::u16string_view s);
// The same on the bytes of an ASCII text, which stands for the same units.
int32_t StrToIntZ(std::string_view s);
// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other unit.
constexpr int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Decimal text of v: '-' for negatives, no leading zeros, no '+'.
std::u16string IntStr(int32_t v);
// The same text written at out, which has room for kIntStrMax units; returns
// its end. For builders that keep their own buffer.
inline constexpr int kIntStrMax = 11;  // "-2147483648"
char16_t* IntChars(int32_t v, char16_t* out);
// The same text as bytes (ASCII), at out with room for kIntStrMax bytes.
char* IntChars(int32_t v, char* out);

// Real text: leading spaces, an optional sign, digits with an optional '.' and
// fraction, an optional exponent. The point is always '.', whatever the
// regional settings. Anything else gives 0, and so does a value beyond the
// double range.
double StrToFloatZ(std::u16string_view s);
double StrToFloatZ(std::string_view s);  // on the bytes of an ASCII text

// Shortest text of v rounded to 15 significant digits: fixed notation for
// magnitudes from 1E-4 up to (not including) 1E15, scientific ("1.5E-7")
// otherwise, "INF"/"NAN" with their sign. The decimal separator is the one set
// by SetDecimalSeparator ('.' until then).
std::u16string FloatStr(double v);
// The same text appended to `out`, for line builders: no text of its own to
// allocate for each number.
void FloatStr(double v, std::u16string& out);
// The same text written at out, which has room for kFloatStrMax units; returns
// its end. For builders that keep their own buffer.
inline constexpr int kFloatStrMax = 32;
char16_t* FloatChars(double v, char16_t* out);
// The same text as its UTF-8 bytes (ASCII, and the separator's bytes, a
// separator that is half of a surrogate pair in the three bytes of its value:
// Utf8Chars), at out with room for kFloatCharsMax bytes: for builders of
// command lines that never hold the line as UTF-16.
inline constexpr int kFloatCharsMax = kFloatStrMax + 2;
char* FloatChars(double v, char* out);

// Sets the decimal separator that FloatStr writes. Start-up calls it once with
// the user's regional setting; tests use it to try other separators.
void SetDecimalSeparator(char16_t separator);
char16_t DecimalSeparator();

void SwapInt(int32_t& a, int32_t& b);
void SwapReal(double& a, double& b);

// Turns (px, py) about (cx, cy) by ang degrees counter-clockwise (y up) into
// (rx, ry), computed in extended precision.
void RotatePoint(double px, double py, double cx, double cy, double ang, double& rx, double& ry);
// The same turn for many points by one angle: the sine and cosine are worked
// out once, and every point comes out as RotatePoint gives it.
class TRotation {
 public:
  explicit TRotation(double ang);
  // Inline: the join's reading order turns every text it orders.
  void Turn(double px, double py, double cx, double cy, double& rx, double& ry) const {
    const long double dx = static_cast<long double>(px) - cx, dy = static_cast<long double>(py) - cy;
    rx = static_cast<double>(cx + dx * c_ - dy * s_);
    ry = static_cast<double>(cy + dx * s_ + dy * c_);
  }

 private:
  long double c_, s_;
};

double PointDist(double x1, double y1, double x2, double y2);

// Texts are UTF-16; lengths and indexes count code units and start at 0.
int32_t TextLen(std::u16string_view s);
// The one-unit text at index i; the caller guarantees 0 <= i < TextLen(s).
std::u16string CharAt(std::u16string_view s, int32_t i);
// Index of the first occurrence of sub in s; -1 when absent or either is empty.
int32_t TextPos(std::u16string_view sub, std::u16string_view s);
// The tail of s from i (a negative i counts as 0).
std::u16string TextFrom(std::u16string_view s, int32_t i);
// At most n units of s from i (a negative i counts as 0; a negative n gives "").
std::u16string TextMid(std::u16string_view s, int32_t i, int32_t n);

// s without ideographic spaces (U+3000), spaces and units below U+0020.
std::u16string StripBlanks(std::u16string_view s);
// True when s, taken as one character, is printable ASCII or half-width katakana.
bool IsHankaku(std::u16string_view c);
// 1 for a high surrogate, 2 for a low surrogate, else 0 (first unit of a non-empty c).
int32_t SurrogateKind(std::u16string_view c);

// r + g * 256 + b * 65536 in 32 bits, components not masked.
int32_t MakeRGB(int32_t r, int32_t g, int32_t b);
