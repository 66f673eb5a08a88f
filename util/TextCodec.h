// Conversions between UTF-16 texts and the Unicode byte forms of text files,
// the packed form of lines, and the splitting of a text into lines. Pure
// functions, the same on every platform, so that the same bytes give the same
// text on every build.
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

// The same two conversions appending to a buffer, so that a caller converting
// line by line reuses one allocation.
void AppendUtf8AsUtf16(std::u16string& out, std::string_view bytes);
void AppendUtf16AsUtf8(std::string& out, std::u16string_view text);

// The packed form of lines, in which millions of short lines fit in a few
// runs of bytes (the command buffer, and every text file on its way out):
// each line's units in UTF-8, a lone surrogate in the three-byte form that
// proper UTF-8 never has (ED A0..BF xx) so that every text comes back unit for
// unit, and each line followed by kPackedLineEnd, a byte UTF-8 never has.
inline constexpr char kPackedLineEnd = '\xFF';
// The most bytes one UTF-16 unit packs into.
inline constexpr size_t kPackedUnitBytes = 3;

// Writes `text` packed at `out`, which has room for kPackedUnitBytes bytes a
// unit, without a line end; returns the end.
char* PackText(std::u16string_view text, char* out);
// Appends `line` packed and its line end.
void AppendPackedLine(std::string& out, std::u16string_view line);
// The most bytes that `packed` bytes give as UTF-8: a line end gives two,
// every other byte one.
constexpr size_t PackedAsUtf8Room(size_t packed) { return 2 * packed; }
// Writes packed bytes at `out`, which has room for PackedAsUtf8Room of them,
// as proper UTF-8, each line end as CR LF: the bytes of AppendUtf16AsUtf8 on
// the lines, each followed by CR LF (a lone surrogate becomes U+FFFD).
// Returns the end; the bytes behind it within the room may have been written.
char* WritePackedAsUtf8(std::string_view packed, char* out);
// Appends packed bytes as the units they hold, each line end as CR LF.
void AppendPackedAsText(std::u16string& out, std::string_view packed);

// UTF-16 code units from little- or big-endian bytes; an odd last byte
// becomes U+FFFD.
std::u16string Utf16BytesToText(std::string_view bytes, bool bigEndian);

// The lines of a text: each ends at CR LF, a lone CR or a lone LF; a NUL ends
// the text; a last line without an end is a line, a final line end adds none.
std::vector<std::u16string> SplitTextLines(std::u16string_view text);
