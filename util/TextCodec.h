// Conversions between UTF-16 texts and the Unicode byte forms of text files,
// and the splitting of a text into lines. Pure functions, the same on every
// platform, so that the same bytes give the same text on every build.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kReplacementChar = u'\uFFFD';

// The two halves of a surrogate pair.
inline constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 to UTF-16; every ill-formed sequence (a maximal invalid subpart)
// becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The same two conversions without a loss, for names that the system keeps
// as bytes (POSIX paths): each byte of an ill-formed sequence becomes the
// lone surrogate U+DC00 + byte (U+DC80..U+DCFF), which well-formed UTF-8 never
// gives, and goes back to that byte; other lone surrogates become U+FFFD.
std::u16string EscapedUtf8ToUtf16(std::string_view bytes);
std::string Utf16ToEscapedUtf8(std::u16string_view text);

// The same two conversions appending to a buffer, so that a caller converting
// line by line reuses one allocation.
void AppendUtf8AsUtf16(std::u16string& out, std::string_view bytes);
void AppendUtf16AsUtf8(std::string& out, std::u16string_view text);
// The units of UTF-8 `bytes` written at `out`, which has room for one unit a
// byte, the most they take; returns the end. For callers that hold storage
// of their own.
char16_t* PutUtf8AsUtf16(std::string_view bytes, char16_t* out);

// Writes the UTF-8 bytes of the code point `cp` (below 0x110000) at `out`,
// which has room for four of them; returns the end. The value of a surrogate
// gets its three bytes (ED A0..BF xx), which well-formed UTF-8 never holds:
// the caller decides whether a text may hold one.
char* Utf8Chars(char32_t cp, char* out);

// UTF-16 code units from little- or big-endian bytes; an odd last byte
// becomes U+FFFD.
std::u16string Utf16BytesToText(std::string_view bytes, bool bigEndian);

// The lines of a text: each ends at CR LF, a lone CR or a lone LF; a NUL ends
// the text; a last line without an end is a line, a final line end adds none.
std::vector<std::u16string> SplitTextLines(std::u16string_view text);
