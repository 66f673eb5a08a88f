// The packed form of lines, in which the command buffer (MemBuffer.h) holds
// the script, so that millions of short lines fit in a few runs of bytes:
// each line's units in UTF-8, a lone surrogate in the three-byte form that
// proper UTF-8 never has (ED A0..BF xx) so that every text comes back unit for
// unit, and each line followed by kPackedLineEnd, a byte UTF-8 never has.
// Here are the packing, the way back to the units, and the bytes of a text
// file holding the lines. The exchange layer's own: no other layer sees it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kPackedLineEnd = '\xFF';
// The most bytes one UTF-16 unit packs into.
inline constexpr size_t kPackedUnitBytes = 3;

// Writes `text` packed at `out`, which has room for kPackedUnitBytes bytes a
// unit, without a line end; returns the end.
char* PackText(std::u16string_view text, char* out);
// The same as proper UTF-8, the bytes of AppendUtf16AsUtf8: a lone surrogate
// becomes U+FFFD, which takes its three bytes. Every other unit packs as it
// is, so the bytes differ from PackText's only there.
char* PutUtf8Text(std::u16string_view text, char* out);
// PackText and PutUtf8Text with each line break in the text (CR LF, CR or LF)
// written as one blank: the bytes of writing the runs between the breaks each
// on its own, a blank between them, in one pass.
char* PackTextBlankingBreaks(std::u16string_view text, char* out);
char* PutUtf8TextBlankingBreaks(std::u16string_view text, char* out);
// Appends `line` packed and its line end.
void AppendPackedLine(std::string& out, std::u16string_view line);
// Appends packed bytes as the units they hold, each line end as CR LF.
void AppendPackedAsText(std::u16string& out, std::string_view packed);

// The most bytes that `packed` bytes give as UTF-8: a line end gives two,
// every other byte one.
constexpr size_t PackedAsUtf8Room(size_t packed) { return 2 * packed; }
// Writes packed bytes at `out`, which has room for PackedAsUtf8Room of them,
// as proper UTF-8, each line end as CR LF: the bytes of AppendUtf16AsUtf8 on
// the lines, each followed by CR LF (a lone surrogate becomes U+FFFD).
// Returns the end; the bytes behind it within the room may have been written.
char* WritePackedAsUtf8(std::string_view packed, char* out);

// The bytes of a text file (platform/Platform.h: SaveTextBytes) that holds
// packed lines, converted a piece of whole lines at a time, so that only a
// piece is held converted: every line followed by CR LF, in UTF-8 (a lone
// surrogate becomes U+FFFD) or in the ANSI code page (TextToAnsi: characters
// the code page cannot hold become '?').
class TPackedFileBytes {
 public:
  explicit TPackedFileBytes(bool utf8) : utf8_(utf8) {}
  // The file's bytes of `packed`, whole lines (none gives none); they stay as
  // they are until the next call.
  std::string_view Of(std::string_view packed);

 private:
  // Storage for `bytes` bytes, never zero-filled, since the converters write
  // every byte they hand over; what the last piece left there is lost. It
  // grows by half at least when a piece needs more, so that pieces of about
  // the same size, a little larger each, share one allocation.
  char* Room(size_t bytes);

  bool utf8_;
  std::unique_ptr<char[]> room_;
  size_t roomSize_ = 0;
  std::vector<size_t> runs_;  // where a piece's non-ASCII runs start and end
  std::u16string units_;      // their units, for the ANSI converter
  std::string ansi_;          // their bytes in the code page
};
