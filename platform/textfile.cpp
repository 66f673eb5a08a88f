// Text files on top of the byte access of each platform.
#include "platform.h"

#include "util/TextCodec.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

}  // namespace

std::optional<TTextFile> LoadTextLines(const std::u16string& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  const std::string_view all = *bytes;
  TTextFile file;
  std::u16string text;
  if (StartsWith(all, "\xEF\xBB\xBF")) {
    file.encoding = TTextEncoding::Utf8;
    text = Utf8ToUtf16(all.substr(3));
  } else if (StartsWith(all, "\xFF\xFE")) {
    file.encoding = TTextEncoding::Utf16LE;
    text = Utf16BytesToText(all.substr(2), false);
  } else if (StartsWith(all, "\xFE\xFF")) {
    file.encoding = TTextEncoding::Utf16BE;
    text = Utf16BytesToText(all.substr(2), true);
  } else {
    text = AnsiToText(all);
  }
  file.lines = SplitTextLines(text);
  return file;
}

bool SaveTextLines(const std::u16string& path, std::span<const std::u16string> lines, bool utf8) {
  size_t size = 0;
  for (const std::u16string& line : lines) size += line.size() + 2;
  std::u16string text;
  text.reserve(size);
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  if (utf8) return WriteFileBytes(path, "\xEF\xBB\xBF" + Utf16ToUtf8(text));
  return WriteFileBytes(path, TextToAnsi(text));
}
