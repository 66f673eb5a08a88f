// Text files on top of the byte access of each platform.
#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "util/TextCodec.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Calls line(begin, end) for every line of units, split as SplitTextLines
// splits: CR LF, lone CR and lone LF end a line, the first NUL ends the text.
// Works on UTF-8 bytes as well as on UTF-16 units, since in UTF-8 CR, LF and
// NUL never occur inside a multi-byte sequence and decoding never swallows
// them.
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

}  // namespace

std::optional<TTextEncoding> ForEachTextLine(const std::u16string& path,
                                             const std::function<void(const std::u16string&)>& line) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  const std::string_view all = *bytes;
  std::u16string buffer;
  const auto each = [&](const char16_t* begin, const char16_t* end) {
    buffer.assign(begin, end);
    line(buffer);
  };
  if (StartsWith(all, "\xEF\xBB\xBF")) {
    // The common case: each line is decoded on its own into one reused buffer.
    SplitLines(all.substr(3), [&](const char* begin, const char* end) {
      buffer.clear();
      AppendUtf8AsUtf16(buffer, std::string_view(begin, static_cast<size_t>(end - begin)));
      line(buffer);
    });
    return TTextEncoding::Utf8;
  }
  if (StartsWith(all, "\xFF\xFE")) {
    SplitLines(std::u16string_view(Utf16BytesToText(all.substr(2), false)), each);
    return TTextEncoding::Utf16LE;
  }
  if (StartsWith(all, "\xFE\xFF")) {
    SplitLines(std::u16string_view(Utf16BytesToText(all.substr(2), true)), each);
    return TTextEncoding::Utf16BE;
  }
  SplitLines(std::u16string_view(AnsiToText(all)), each);
  return TTextEncoding::Ansi;
}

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
