// Text files on top of the byte access of each platform.
#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "util/TextCodec.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Lines are split on UTF-8 bytes as well as on UTF-16 units, since in UTF-8
// CR, LF and NUL never occur inside a multi-byte sequence and decoding never
// swallows them.
template <typename TUnit>
bool IsLineEnd(TUnit c) {
  // One comparison for the common unit: both ends lie at or below CR.
  const auto u = static_cast<std::make_unsigned_t<TUnit>>(c);
  return u <= '\r' && (u == '\r' || u == '\n');
}

// The first CR or LF in [p, end), or end.
template <typename TUnit>
const TUnit* FindLineEnd(const TUnit* p, const TUnit* const end) {
  if constexpr (sizeof(TUnit) == 1) {
    // Bytes eight at a time: a group with no byte below 0x0E holds neither.
    while (end - p >= 8) {
      uint64_t eight;
      std::memcpy(&eight, p, sizeof eight);
      if (((eight - 0x0E0E0E0E0E0E0E0Eu) & ~eight & 0x8080808080808080u) == 0) {
        p += 8;
        continue;
      }
      for (const TUnit* const group = p + 8; p != group; ++p)
        if (IsLineEnd(*p)) return p;
    }
  }
  return std::find_if(p, end, IsLineEnd<TUnit>);
}

// Calls line(begin, end) for every line of units, split as SplitTextLines
// splits: CR LF, lone CR and lone LF end a line, the first NUL ends the text.
template <typename TUnit, typename TLine>
void SplitLines(std::basic_string_view<TUnit> units, TLine line) {
  const size_t nul = units.find(TUnit(0));
  if (nul != std::basic_string_view<TUnit>::npos) units = units.substr(0, nul);
  const TUnit* p = units.data();
  const TUnit* const end = p + units.size();
  while (p < end) {
    const TUnit* stop = FindLineEnd(p, end);
    line(p, stop);
    if (stop < end && *stop == TUnit('\r') && stop + 1 < end && stop[1] == TUnit('\n')) ++stop;
    p = stop + 1;
  }
}

// Lines of at most this many units go to the ANSI converter together; large
// enough to amortise the converter's set-up, small enough to keep its buffers
// small.
constexpr size_t kAnsiChunk = 1 << 16;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

TReadProbe gReadProbe = nullptr;

// The lines of UTF-8 bytes that arrive in pieces, split as SplitLines splits
// the whole text and each decoded on its own into one reused buffer: a line
// cut by the end of a piece waits there for its rest, and a CR at the end of a
// piece ends its line together with an LF that starts the next piece.
class TUtf8Lines {
 public:
  explicit TUtf8Lines(const std::function<void(const std::u16string&)>& line) : line_(line) {}

  // Takes the next bytes; false once a NUL has ended the text.
  bool Add(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (afterCr_ && p != end) {
      afterCr_ = false;
      if (*p == '\n') ++p;
    }
    while (p != end) {
      const char* const stop = FindLineEnd(p, end);
      if (stop == end) {
        rest_.append(p, end);
        break;
      }
      if (rest_.empty()) {
        Decoded(std::string_view(p, static_cast<size_t>(stop - p)));
      } else {
        rest_.append(p, stop);
        Decoded(rest_);
        rest_.clear();
      }
      p = stop + 1;
      if (*stop == '\r' && p == end) afterCr_ = true;
      else if (*stop == '\r' && *p == '\n') ++p;
    }
    return nul == std::string_view::npos;
  }
  // The last line, when the text does not end with a line end.
  void Finish() {
    if (!rest_.empty()) Decoded(rest_);
    rest_.clear();
  }

 private:
  void Decoded(std::string_view bytes) {
    buffer_.clear();
    AppendUtf8AsUtf16(buffer_, bytes);
    line_(buffer_);
  }

  const std::function<void(const std::u16string&)>& line_;
  std::u16string buffer_;
  std::string rest_;      // the start of a line that the piece cut
  bool afterCr_ = false;  // the last piece ended right after a CR
};

// The lines of ANSI bytes that arrive in pieces. The code page's converter
// takes a run of whole lines at a time: a line end is never the trail byte of
// a two-byte character, and the converters never let a broken pair swallow
// the byte after it, so run by run gives the text of converting the whole at
// once. A CR at the end of the bytes so far ends no run, since an LF may
// follow it.
class TAnsiLines {
 public:
  explicit TAnsiLines(const std::function<void(const std::u16string&)>& line) : line_(line) {}

  // Takes the next bytes; false once a NUL has ended the text.
  bool Add(std::string_view bytes) {
    if (ended_) return false;
    // The bytes held back hold no cut, except perhaps at their last byte.
    const size_t from = rest_.empty() ? 0 : rest_.size() - 1;
    if (!rest_.empty()) bytes = rest_.append(bytes);
    const size_t cut = LastCut(bytes, from);
    if (cut == 0) {
      if (rest_.empty()) rest_ = bytes;
      return true;
    }
    ended_ = !Convert(bytes.substr(0, cut));
    rest_ = std::string(bytes.substr(cut));  // the start of a line
    return !ended_;
  }
  // The lines after the last cut.
  void Finish() {
    if (!ended_) Convert(rest_);
    rest_.clear();
  }

 private:
  // The end of the bytes up to their last line end from `from` on, or 0.
  static size_t LastCut(std::string_view bytes, size_t from) {
    for (size_t k = bytes.size(); k-- > from;)
      if (IsLineEnd(bytes[k]) && !(bytes[k] == '\r' && k + 1 == bytes.size())) return k + 1;
    return 0;
  }
  // The lines of a run that ends behind a line end or at the end of the text;
  // false when a NUL ended the text there.
  bool Convert(std::string_view bytes) {
    const std::u16string text = AnsiToText(bytes);
    SplitLines(std::u16string_view(text), [this](const char16_t* begin, const char16_t* end) {
      buffer_.assign(begin, end);
      line_(buffer_);
    });
    return text.find(u'\0') == std::u16string::npos;
  }

  const std::function<void(const std::u16string&)>& line_;
  std::u16string buffer_;
  std::string rest_;  // the bytes after the last cut
  bool ended_ = false;
};

// The lines of a whole file's bytes, in the encoding its mark gives.
TTextEncoding LinesOfWhole(std::string_view all, const std::function<void(const std::u16string&)>& line) {
  if (StartsWith(all, kUtf8Mark)) {
    TUtf8Lines utf8(line);
    utf8.Add(all.substr(kUtf8Mark.size()));
    utf8.Finish();
    return TTextEncoding::Utf8;
  }
  std::u16string buffer;
  const auto each = [&](const char16_t* begin, const char16_t* end) {
    buffer.assign(begin, end);
    line(buffer);
  };
  if (StartsWith(all, "\xFF\xFE")) {
    SplitLines(std::u16string_view(Utf16BytesToText(all.substr(2), false)), each);
    return TTextEncoding::Utf16LE;
  }
  if (StartsWith(all, "\xFE\xFF")) {
    SplitLines(std::u16string_view(Utf16BytesToText(all.substr(2), true)), each);
    return TTextEncoding::Utf16BE;
  }
  TAnsiLines ansi(line);
  ansi.Add(all);
  ansi.Finish();
  return TTextEncoding::Ansi;
}

}  // namespace

std::optional<TTextEncoding> ForEachTextLine(const std::u16string& path,
                                             const std::function<void(const std::u16string&)>& line) {
  // UTF-8 and ANSI files are decoded as they are read; a UTF-16 file, which
  // is rare, is read again whole.
  std::string head;  // the first bytes while they are too few to show a mark
  TUtf8Lines utf8(line);
  TAnsiLines ansi(line);
  enum class TStart { Unknown, Utf8, Ansi, Utf16 } start = TStart::Unknown;
  uint64_t offset = 0;
  bool probeFailed = false;
  const bool read = ReadFilePieces(path, [&](std::string_view piece) {
    if (gReadProbe != nullptr && gReadProbe(offset)) {
      probeFailed = true;
      return false;
    }
    offset += piece.size();
    if (start == TStart::Utf8) return utf8.Add(piece);
    if (start == TStart::Ansi) return ansi.Add(piece);
    std::string_view bytes = piece;
    if (!head.empty() || piece.size() < kUtf8Mark.size()) bytes = head.append(piece);
    if (bytes.size() < kUtf8Mark.size()) return true;
    if (StartsWith(bytes, kUtf8Mark)) {
      start = TStart::Utf8;
      return utf8.Add(bytes.substr(kUtf8Mark.size()));
    }
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
      start = TStart::Utf16;
      return false;
    }
    start = TStart::Ansi;
    return ansi.Add(bytes);
  });
  if (!read || probeFailed) return std::nullopt;
  switch (start) {
    case TStart::Utf8: utf8.Finish(); return TTextEncoding::Utf8;
    case TStart::Ansi: ansi.Finish(); return TTextEncoding::Ansi;
    case TStart::Unknown: return LinesOfWhole(head, line);  // the file ended within its first bytes
    case TStart::Utf16: break;
  }
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return LinesOfWhole(*bytes, line);
}

void SetReadProbe(TReadProbe probe) { gReadProbe = probe; }

std::optional<TTextFile> LoadTextLines(const std::u16string& path) {
  TTextFile file;
  const std::optional<TTextEncoding> encoding =
      ForEachTextLine(path, [&file](const std::u16string& line) { file.lines.push_back(line); });
  if (!encoding) return std::nullopt;
  file.encoding = *encoding;
  return file;
}

bool SaveTextLines(const std::u16string& path, std::span<const std::u16string> lines, bool utf8) {
  size_t units = 0;
  for (const std::u16string& line : lines) units += line.size() + 2;
  std::string bytes;
  if (utf8) {
    // Straight from the lines to UTF-8: a line end never splits a surrogate
    // pair, so line by line gives the bytes of the whole text.
    bytes.reserve(3 + units + units / 4);
    bytes = "\xEF\xBB\xBF";
    for (const std::u16string& line : lines) {
      AppendUtf16AsUtf8(bytes, line);
      bytes += "\r\n";
    }
    return WriteFileBytes(path, bytes);
  }
  // The ANSI code pages are stateless, so converting a chunk of whole lines at
  // a time gives the bytes of converting the whole text.
  bytes.reserve(units + units / 4);
  std::u16string chunk;
  chunk.reserve(kAnsiChunk);
  for (size_t i = 0; i < lines.size(); ++i) {
    chunk += lines[i];
    chunk += u"\r\n";
    if (chunk.size() >= kAnsiChunk || i + 1 == lines.size()) {
      bytes += TextToAnsi(chunk);
      chunk.clear();
    }
  }
  return WriteFileBytes(path, bytes);
}
