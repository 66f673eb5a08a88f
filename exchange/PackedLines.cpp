// The packed form of lines: packing, unpacking, and the bytes of a text file.
#include "PackedLines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Platform.h"
#include "util/LineBreaks.h"
#include "util/TextCodec.h"
#include "util/WordAtATime.h"

namespace {

// A byte of a non-ASCII character in packed lines (neither ASCII nor a line end).
bool IsPackedNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80 && c != kPackedLineEnd; }

// The first byte of a non-ASCII character in packed[i..], or packed.size():
// sixteen bytes at a time past ASCII and line ends.
size_t FindPackedNonAscii(std::string_view packed, size_t i) {
  for (; i + 16 <= packed.size(); i += 16) {
    const TSixteenBytes bytes = LoadSixteenBytes(packed.data() + i);
    const uint32_t marks = MarkSixteenBytesFrom(bytes, 0x80) & ~MarkSixteenBytesEqual(bytes, 0xFF);
    if (marks != 0) return i + static_cast<unsigned>(std::countr_zero(marks));
  }
  while (i < packed.size() && !IsPackedNonAscii(packed[i])) ++i;
  return i;
}

// The ANSI bytes of the characters of packed lines that are neither ASCII
// nor line ends, without widening the ASCII runs around them (the code page
// keeps ASCII, so those go out as they stand): all the other runs of a piece
// through the converter in one call, each run followed by an LF to find its
// bytes again. The code pages convert character by character, so a run gives
// the bytes that it gives within its line. Leaves the runs' places in `runs`
// (start and end of each) and their bytes in `ansi`, each run's followed by
// an LF; false when the converter gave other than one LF for each run (then
// the caller converts the whole piece).
bool ConvertPackedRuns(std::string_view packed, std::vector<size_t>& runs, std::u16string& units, std::string& ansi) {
  units.clear();
  runs.clear();
  for (size_t i = FindPackedNonAscii(packed, 0); i < packed.size(); i = FindPackedNonAscii(packed, i)) {
    const size_t start = i;
    while (i < packed.size() && IsPackedNonAscii(packed[i])) ++i;
    AppendPackedAsText(units, packed.substr(start, i - start));
    units += u'\n';
    runs.push_back(start);
    runs.push_back(i);
  }
  ansi = runs.empty() ? std::string() : TextToAnsi(units);
  return static_cast<size_t>(std::count(ansi.begin(), ansi.end(), '\n')) == runs.size() / 2;
}

// Writes the ANSI bytes of packed lines at `out`, each line end as CR LF: the
// ASCII runs as WritePackedAsUtf8 writes them, each other run as its bytes
// from ConvertPackedRuns, which are `ansi`, at its places `runs`. `out` has
// room for PackedAsUtf8Room(packed.size()) + ansi.size() bytes; returns the end.
char* WritePackedAsAnsi(std::string_view packed, const std::vector<size_t>& runs, std::string_view ansi, char* out) {
  size_t converted = 0;  // where the next run's bytes start in ansi
  size_t ascii = 0;      // where the ASCII run before the next one starts
  for (size_t k = 0; k < runs.size(); k += 2) {
    out = WritePackedAsUtf8(packed.substr(ascii, runs[k] - ascii), out);
    const size_t lf = ansi.find('\n', converted);
    out = std::copy(ansi.begin() + static_cast<std::ptrdiff_t>(converted),
                    ansi.begin() + static_cast<std::ptrdiff_t>(lf), out);
    converted = lf + 1;
    ascii = runs[k + 1];
  }
  return WritePackedAsUtf8(packed.substr(ascii), out);
}

// Whether four ASCII units (IsMadeOfFourAsciiUnits) hold no unit below
// 0x0E, so neither a CR nor an LF: adding 0x72 sets bit 7 of each lane that
// is 0x0E or more, and an ASCII lane carries into no other.
constexpr bool HasNoUnitBelowFourteen(uint64_t four) {
  constexpr uint64_t kBits = 0x0080008000800080u;
  return ((four + 0x0072007200720072u) & kBits) == kBits;
}

// The units of text at `out` as PackText and PutUtf8Text write them: a lone
// surrogate in its three bytes, or (kProper) as U+FFFD; with kBlankBreaks
// each line break (CR LF, CR or LF) as one blank, the bytes of writing the
// runs between the breaks each on its own.
template <bool kProper, bool kBlankBreaks>
char* PutUnits(std::u16string_view text, char* o) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  const auto put = [&o](char32_t byte) { *o++ = static_cast<char>(byte); };
  while (p != end) {
    // Runs of ASCII, nearly all of a command line, four units at a time.
    for (; end - p >= 4; p += 4, o += 4) {
      const uint64_t four = LoadFourUnits(p);
      if (!IsMadeOfFourAsciiUnits(four) || (kBlankBreaks && !HasNoUnitBelowFourteen(four))) break;
      StoreFourBytes(o, NarrowFourAsciiUnits(four));
    }
    // Then unit by unit up to the next ASCII unit after others, where four at
    // a time may pay again.
    for (bool other = false; p != end;) {
      const char32_t u = *p;
      if (u < 0x80) {
        if (other) break;
        ++p;
        if (kBlankBreaks && IsLineBreak(u)) {
          put(' ');
          if (u == '\r' && p != end && *p == u'\n') ++p;
        } else {
          put(u);
        }
        continue;
      }
      other = true;
      ++p;
      if (u < 0x800) {
        put(0xC0 | (u >> 6));
        put(0x80 | (u & 0x3F));
        continue;
      }
      const auto putThree = [&o](char32_t cp) {
        o[0] = static_cast<char>(0xE0 | (cp >> 12));
        o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<char>(0x80 | (cp & 0x3F));
        o += 3;
      };
      if (u - 0xD800 >= 0x800) [[likely]] {  // no surrogate: the CJK of most texts
        putThree(u);
        continue;
      }
      if (u < 0xDC00 && p != end && IsLowSurrogate(*p)) {
        const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (*p++ - 0xDC00);
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
        continue;
      }
      // A lone surrogate: ED A0..BF xx, or U+FFFD in proper UTF-8, three
      // bytes either way.
      putThree(kProper ? char32_t{kReplacementChar} : u);
    }
  }
  return o;
}

}  // namespace

char* PackText(std::u16string_view text, char* out) { return PutUnits<false, false>(text, out); }
char* PutUtf8Text(std::u16string_view text, char* out) { return PutUnits<true, false>(text, out); }
char* PackTextBlankingBreaks(std::u16string_view text, char* out) { return PutUnits<false, true>(text, out); }
char* PutUtf8TextBlankingBreaks(std::u16string_view text, char* out) { return PutUnits<true, true>(text, out); }

void AppendPackedLine(std::string& out, std::u16string_view line) {
  const size_t base = out.size();
  out.resize(base + kPackedUnitBytes * line.size() + 1);
  char* const end = PackText(line, out.data() + base);
  *end = kPackedLineEnd;
  out.resize(static_cast<size_t>(end + 1 - out.data()));
}

char* WritePackedAsUtf8(std::string_view packed, char* out) {
  const char* const from = packed.data();
  const size_t n = packed.size();
  // Byte i of packed goes to at[i]: a line end moves what follows on by one
  // byte, and nothing else changes the length (a lone surrogate gives three
  // bytes for three).
  char* at = out;
  // From i below wide on, sixteen bytes remain.
  const size_t wide = n < 16 ? 0 : n - 15;
  size_t i = 0;
  // The line end at i as CR LF: one byte more behind it.
  const auto putLineEnd = [&] {
    at[i] = '\r';
    at[i + 1] = '\n';
    ++at;
    ++i;
  };
  while (i < n) {
    // Sixteen bytes at a time, copied as they stand, up to the first that may
    // be a line end or a lone surrogate's lead: both are bytes from 0xED up,
    // and every byte below is its own UTF-8. Bytes copied past it are written
    // over by what it becomes, a line end here, anything else below. The copy
    // stays within the room, since at is ahead of out by the line ends before
    // i, which are at most i, and sixteen bytes remain from i.
    while (i < wide) {
      const TSixteenBytes bytes = LoadSixteenBytes(from + i);
      StoreSixteenBytes(at + i, bytes);
      const uint32_t marks = MarkSixteenBytesFrom(bytes, 0xED);
      if (marks == 0) {
        i += 16;
        continue;
      }
      i += static_cast<unsigned>(std::countr_zero(marks));
      if (from[i] != kPackedLineEnd) break;
      putLineEnd();
    }
    if (i == n) break;
    const auto b = static_cast<unsigned char>(from[i]);
    if (b == static_cast<unsigned char>(kPackedLineEnd)) {
      putLineEnd();
    } else if (b == 0xED && n - i >= 3 && static_cast<unsigned char>(from[i + 1]) >= 0xA0) {
      // A lone surrogate: three bytes for three.
      std::memcpy(at + i, "\xEF\xBF\xBD", 3);
      i += 3;
    } else {
      at[i] = from[i];
      ++i;
    }
  }
  return at + n;
}

void AppendPackedAsText(std::u16string& out, std::string_view packed) {
  const size_t n = packed.size();
  for (size_t i = 0; i < n;) {
    const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(packed[i + k])); };
    const char32_t lead = b(0);
    if (lead == static_cast<unsigned char>(kPackedLineEnd)) {
      out += u"\r\n";
      i += 1;
    } else if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      i += 1;
    } else if (lead < 0xE0) {
      out += static_cast<char16_t>(((lead & 0x1F) << 6) | (b(1) & 0x3F));
      i += 2;
    } else if (lead < 0xF0) {
      out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
      i += 3;
    } else {
      const char32_t cp = ((lead & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      i += 4;
    }
  }
}

std::string_view TPackedFileBytes::Of(std::string_view packed) {
  const auto bytes = [](const char* first, const char* last) {
    return std::string_view(first, static_cast<size_t>(last - first));
  };
  if (utf8_) {
    char* const first = Room(PackedAsUtf8Room(packed.size()));
    return bytes(first, WritePackedAsUtf8(packed, first));
  }
  if (AnsiKeepsAscii() && ConvertPackedRuns(packed, runs_, units_, ansi_)) {
    char* const first = Room(PackedAsUtf8Room(packed.size()) + ansi_.size());
    return bytes(first, WritePackedAsAnsi(packed, runs_, ansi_, first));
  }
  // The ANSI code pages are stateless: converting whole lines a piece at a
  // time gives the bytes of converting the whole text.
  units_.clear();
  AppendPackedAsText(units_, packed);
  ansi_ = units_.empty() ? std::string() : TextToAnsi(units_);
  return ansi_;
}

char* TPackedFileBytes::Room(size_t bytes) {
  if (bytes > roomSize_) {
    roomSize_ = std::max(bytes, roomSize_ + roomSize_ / 2);
    room_ = std::make_unique_for_overwrite<char[]>(roomSize_);
  }
  return room_.get();
}
