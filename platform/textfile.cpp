// Text files on top of the byte access of each platform.
#include "Platform.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/LineBreaks.h"
#include "util/TextCodec.h"
#include "util/WordAtATime.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Lines are split on UTF-8 bytes as well as on UTF-16 units, since in UTF-8
// CR, LF and NUL never occur inside a multi-byte sequence and decoding never
// swallows them.
// The first CR or LF in [p, end) on UTF-8 or ANSI bytes, or end, telling
// also whether the bytes before the
// line end are all ASCII: the one pass that both the split and the choice
// between a line's bytes and its units need. Sixteen bytes are looked at
// together up to their first below 0x0E, which may end the line: the bytes
// before it join the test, and the byte itself, a line end or another
// control, is ASCII. The last few bytes of the text go one by one.
[[gnu::always_inline]] inline const char* FindLineEnd(const char* p, const char* const end, bool& ascii) {
  uint32_t high = 0;  // the lanes that held a byte from 0x80 up
  while (end - p >= 16) {
    const TSixteenBytes sixteen = LoadSixteenBytes(p);
    const uint32_t below = MarkSixteenBytesBelow(sixteen, 0x0E);
    const uint32_t from80 = MarkSixteenBytesFrom(sixteen, 0x80);
    if (below == 0) {
      high |= from80;
      p += 16;
      continue;
    }
    const int before = std::countr_zero(below);
    high |= from80 & ((1u << before) - 1);
    p += before;
    if (IsLineBreak(*p)) {
      ascii = high == 0;
      return p;
    }
    ++p;
  }
  for (; p != end && !IsLineBreak(*p); ++p) high |= static_cast<unsigned char>(*p) >> 7;
  ascii = high == 0;
  return p;
}

// Where the line after the line end at stop begins: behind CR LF, or behind
// the lone CR or LF.
template <typename TUnit>
const TUnit* NextLine(const TUnit* stop, const TUnit* const end) {
  return stop + (stop < end ? LineBreakLength(stop, end) : 1);
}

// Calls line(begin, end) for every line of units, split as SplitTextLines
// splits: CR LF, lone CR and lone LF end a line. The units hold no NUL (the
// first one ends the text, and the callers cut it off).
template <typename TLine>
void SplitLines(std::u16string_view units, TLine line) {
  const char16_t* p = units.data();
  const char16_t* const end = p + units.size();
  while (p < end) {
    const char16_t* stop = FindLineBreak(p, end);
    line(p, stop);
    p = NextLine(stop, end);
  }
}

// The same on bytes, calling line(bytes, ascii) with whether the line's
// bytes are all ASCII.
template <typename TLine>
void SplitByteLines(std::string_view bytes, TLine line) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    bool ascii = false;
    const char* stop = FindLineEnd(p, end, ascii);
    line(std::string_view(p, static_cast<size_t>(stop - p)), ascii);
    p = NextLine(stop, end);
  }
}

// Calls asciiLine(bytes) or line(units) for each line of a run of ANSI bytes,
// as SplitLines splits the run. A run without a byte from 0x80 up is not
// converted at all; else its other lines are converted together, in one
// call, each followed by an LF (the converters cost far more a byte than
// picking those lines out). The code pages convert character by character,
// never letting a byte that starts no character take a line end with it, and
// give a line end for a line end only: so the conversion holds one line for
// each line converted, and each is that line converted alone, as it is
// within the whole run. Without asAscii every line is converted.
template <typename TAscii, typename TLine>
void SplitAnsiRun(std::string_view run, bool asAscii, TAscii asciiLine, TLine line) {
  // Each line in turn with whether it goes as its bytes.
  const auto eachLine = [run, asAscii](auto take) {
    SplitByteLines(run, [&](std::string_view bytes, bool ascii) { take(bytes, asAscii && ascii); });
  };
  std::string others;  // the lines to convert, each followed by an LF
  eachLine([&](std::string_view bytes, bool asBytes) {
    if (asBytes) return;
    others.append(bytes);
    others += '\n';
  });
  if (others.empty()) {
    eachLine([&](std::string_view bytes, bool) { asciiLine(bytes); });
    return;
  }
  const std::u16string text = AnsiToText(others);
  std::vector<std::u16string_view> converted;
  SplitLines(std::u16string_view(text), [&](const char16_t* begin, const char16_t* end) {
    converted.emplace_back(begin, static_cast<size_t>(end - begin));
  });
  size_t next = 0;
  eachLine([&](std::string_view bytes, bool asBytes) {
    if (asBytes) {
      asciiLine(bytes);
      return;
    }
    assert(next < converted.size());
    line(next < converted.size() ? converted[next] : std::u16string_view());
    ++next;
  });
  assert(next == converted.size());
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

TReadProbe gReadProbe = nullptr;

// Bytes that arrive in pieces, handed on in runs of whole lines: a run ends
// behind a line end (a CR at the end of the bytes so far ends none, since an
// LF may follow it), and the start of a line cut by a piece waits for its
// rest. The first NUL ends the text, and the bytes before it still count. A
// run is split as SplitLines splits the whole text, so run by run gives the
// lines of the whole at once, for an encoding in which a line end and a NUL
// are never part of a character: UTF-8, and the ANSI code pages (neither
// converter lets a broken pair swallow the byte after it).
template <typename TRun>
class TRuns {
 public:
  explicit TRuns(TRun run) : run_(std::move(run)) {}

  // Takes the next bytes; false once a NUL has ended the text.
  bool Add(std::string_view bytes) {
    if (ended_) return false;
    const size_t nul = bytes.find('\0');
    ended_ = nul != std::string_view::npos;
    bytes = bytes.substr(0, nul);
    if (!rest_.empty()) {
      // The held-back start of a line goes with the rest of its line.
      const size_t lineEnd = Cut(bytes, false);
      if (lineEnd == 0) {
        rest_.append(bytes);
        return !ended_;
      }
      rest_.append(bytes.substr(0, lineEnd));
      run_(rest_);
      rest_.clear();
      bytes.remove_prefix(lineEnd);
    }
    const size_t cut = Cut(bytes, true);
    if (cut > 0) run_(bytes.substr(0, cut));
    rest_.assign(bytes.substr(cut));
    return !ended_;
  }
  // The last line, when the text does not end with a line end.
  void Finish() {
    if (!rest_.empty()) run_(rest_);
    rest_.clear();
  }
  bool MetNul() const { return ended_; }

 private:
  // The end of the bytes up to their first (or last) line end, or 0.
  static size_t Cut(std::string_view bytes, bool last) {
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t k = last ? n - 1 - i : i;
      if (!IsLineBreak(bytes[k]) || (bytes[k] == '\r' && k + 1 == n)) continue;
      return k + LineBreakLength(bytes.data() + k, bytes.data() + n);
    }
    return 0;
  }

  TRun run_;
  std::string rest_;  // the start of a line that a piece cut
  bool ended_ = false;
};

}  // namespace

bool AnsiKeepsAscii() {
  static uint32_t checkedPage = 0;
  static bool keeps = false;
  const uint32_t page = AnsiCodePage();
  if (page == checkedPage && page != 0) return keeps;
  std::string bytes;
  std::u16string units;
  for (int c = 1; c < 0x80; ++c) bytes += static_cast<char>(c), units += static_cast<char16_t>(c);
  keeps = AnsiToText(bytes) == units && TextToAnsi(units) == bytes;
  checkedPage = page;
  return keeps;
}

TTextRead ForEachTextLine(const std::u16string& path, const std::function<void(const std::u16string&)>& line,
                          TTextCheck check) {
  std::u16string buffer;  // a UTF-8 line's units
  return ForEachTextLine(
      path,
      [&](std::string_view bytes) {
        buffer.clear();
        AppendUtf8AsUtf16(buffer, bytes);
        line(buffer);
      },
      line, check);
}

TTextRead ForEachTextLine(const std::u16string& path, const std::function<void(std::string_view)>& utf8Line,
                          const std::function<void(const std::u16string&)>& line, TTextCheck check,
                          const std::function<void(uint64_t read, uint64_t left)>& progress) {
  std::u16string buffer;  // each decoded line in turn
  const auto each = [&](const char16_t* begin, const char16_t* end) {
    buffer.assign(begin, end);
    line(buffer);
  };
  // UTF-8 lines go as they are, the non-ASCII lines of ANSI runs are decoded
  // a run at once; a UTF-16 file, which is rare, is gathered whole.
  TRuns utf8(
      [&](std::string_view run) { SplitByteLines(run, [&](std::string_view bytes, bool) { utf8Line(bytes); }); });
  std::optional<bool> ansiKeepsAscii;  // asked once, for an ANSI file only
  TRuns ansi([&](std::string_view run) {
    if (!ansiKeepsAscii) ansiKeepsAscii = AnsiKeepsAscii();
    SplitAnsiRun(run, *ansiKeepsAscii, utf8Line,
                 [&](std::u16string_view units) { each(units.data(), units.data() + units.size()); });
  });
  std::string head;   // the first bytes while they are too few to show a mark
  std::string utf16;  // a UTF-16 file's bytes behind its mark
  std::optional<TTextEncoding> encoding;
  // Takes the file's first bytes, which decide the encoding.
  const auto begin = [&](std::string_view bytes) {
    if (StartsWith(bytes, kUtf8Mark)) {
      encoding = TTextEncoding::Utf8;
      return utf8.Add(bytes.substr(kUtf8Mark.size()));
    }
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
      encoding = bytes[0] == '\xFF' ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
      utf16.assign(bytes.substr(2));
      return true;
    }
    encoding = TTextEncoding::Ansi;
    return ansi.Add(bytes);
  };
  uint64_t offset = 0;
  bool probeFailed = false;
  const bool read = ReadFilePieces(path, [&](std::string_view piece, uint64_t fileBytes) {
    if (gReadProbe != nullptr && gReadProbe(offset)) {
      probeFailed = true;
      return false;
    }
    // A UTF-16 file's lines are handed on only once it is read whole.
    if (progress && encoding != TTextEncoding::Utf16LE && encoding != TTextEncoding::Utf16BE)
      progress(offset, std::max(fileBytes, offset + piece.size()) - offset);
    offset += piece.size();
    if (!encoding) {
      if (head.empty() && piece.size() >= kUtf8Mark.size()) return begin(piece);
      head.append(piece);
      return head.size() < kUtf8Mark.size() || begin(head);
    }
    switch (*encoding) {
      case TTextEncoding::Utf8:
        return utf8.Add(piece);
      case TTextEncoding::Ansi:
        return ansi.Add(piece);
      case TTextEncoding::Utf16LE:
      case TTextEncoding::Utf16BE:
        utf16.append(piece);
        return true;
    }
    return false;
  });
  if (!read || probeFailed)
    return {TTextEncoding::Ansi, FileThere(path) ? TReadFault::Unreadable : TReadFault::Missing};
  if (!encoding) begin(head);  // the file ended within its first bytes
  const bool whole = check == TTextCheck::Whole;
  const TTextRead found{*encoding, TReadFault::None};
  const TTextRead nul{*encoding, TReadFault::NulByte};
  switch (*encoding) {
    case TTextEncoding::Utf8:
      if (whole && utf8.MetNul()) return nul;
      utf8.Finish();
      break;
    case TTextEncoding::Ansi:
      if (whole && ansi.MetNul()) return nul;
      ansi.Finish();
      break;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      if (whole && utf16.size() % 2 != 0) return {*encoding, TReadFault::OddUtf16};
      const std::u16string text = Utf16BytesToText(utf16, *encoding == TTextEncoding::Utf16BE);
      const size_t end = text.find(u'\0');
      if (whole && end != std::u16string::npos) return nul;
      SplitLines(std::u16string_view(text).substr(0, end), each);
      break;
    }
  }
  return found;
}

void SetReadProbe(TReadProbe probe) { gReadProbe = probe; }

std::optional<TTextFile> LoadTextLines(const std::u16string& path) {
  TTextFile file;
  const TTextRead read = ForEachTextLine(path, [&file](const std::u16string& line) { file.lines.push_back(line); });
  if (!read) return std::nullopt;
  file.encoding = read.encoding;
  return file;
}

std::string_view TextFileStart(bool utf8) { return utf8 ? kUtf8Mark : std::string_view(); }

TWriteResult SaveTextBytes(const std::u16string& path, const std::function<std::string_view()>& next, bool utf8) {
  bool marked = !utf8;
  return WriteFilePieces(path, [&]() { return std::exchange(marked, true) ? next() : TextFileStart(true); });
}

TWriteResult SaveTextLines(const std::u16string& path, std::span<const std::u16string> lines, bool utf8) {
  std::u16string text;  // the lines of a piece, for the ANSI converter
  std::string piece;
  size_t next = 0;  // the first line not yet handed over
  return SaveTextBytes(
      path,
      [&]() -> std::string_view {
        if (utf8) {
          piece.clear();
          for (; next < lines.size() && piece.size() < kWritePiece; ++next) {
            AppendUtf16AsUtf8(piece, lines[next]);
            piece += "\r\n";
          }
          return piece;
        }
        // The ANSI code pages are stateless: converting whole lines a piece
        // at a time gives the bytes of converting the whole text.
        text.clear();
        for (; next < lines.size() && text.size() < kWritePiece; ++next) {
          text += lines[next];
          text += u"\r\n";
        }
        piece = text.empty() ? std::string() : TextToAnsi(text);
        return piece;
      },
      utf8);
}
