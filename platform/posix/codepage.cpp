// The ANSI code page on POSIX. There is none here, so it is derived from the
// locale variables the way Windows picks it for a language, and the program's
// own tables convert (CodePageTable.h); the decimal separator comes from the
// locale.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "platform/posix/CodePageTable.h"
#include "util/TextCodec.h"

namespace {

// The locale a category takes from the environment, the way setlocale(cat, "")
// picks it: LC_ALL, the category's own variable, then LANG.
std::string LocaleName(const char* category = "LC_CTYPE") {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Locales whose numbers are those of C: no locale data needs loading for them.
bool IsCLocale(std::string_view name) {
  return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

// The table of the code page in use; every page AnsiCodePage gives has one.
const TCodePageTable& TableOf(uint32_t codePage) {
  const std::span<const TCodePageTable> tables = CodePageTables();
  const auto found = std::find_if(tables.begin(), tables.end(),
                                  [codePage](const TCodePageTable& table) { return table.number == codePage; });
  return found != tables.end() ? *found : tables.back();
}

}  // namespace

uint32_t AnsiCodePage() {
  const std::string locale = LocaleName();
  const std::string language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "zh") {
    const std::string territory = locale.size() > 3 && locale[2] == '_' ? locale.substr(3, 2) : "";
    return territory == "TW" || territory == "HK" ? 950 : 936;
  }
  return 1252;
}

// A lead byte with its trail byte, else the byte alone; a byte that starts no
// character becomes U+FFFD and decoding goes on with the next byte, so that a
// broken pair never swallows the byte after it (often a line end).
std::u16string AnsiToText(std::string_view bytes) {
  const TCodePageTable& table = TableOf(AnsiCodePage());
  std::u16string text(bytes.size(), u'\0');
  char16_t* out = text.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char byte = in[i];
    const uint8_t row = table.leadRow[byte];
    char16_t unit = row == 0 ? table.single[byte] : kNoUnit;
    if (row != 0 && i + 1 < n) unit = table.pairs[row - 1][in[i + 1]];
    const bool pair = row != 0 && unit != kNoUnit;
    *out++ = unit == kNoUnit ? kReplacementChar : unit;
    i += pair ? 2 : 1;
  }
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

// A character the code page lacks, a surrogate pair (none is in a code page)
// and a surrogate on its own each become one '?'; a language tag (U+E0000 to
// U+E007F, a pair U+DB40 U+DC00..DC7F) is left out, as iconv leaves it out.
std::string TextToAnsi(std::u16string_view text) {
  const TCodePageTable& table = TableOf(AnsiCodePage());
  std::string bytes(text.size() * 2, '\0');
  char* out = bytes.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      const bool tag = unit == 0xDB40 && text[i + 1] <= 0xDC7F;
      if (!tag) *out++ = '?';
      ++i;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      *out++ = '?';
      continue;
    }
    const uint16_t code = table.blocks[table.block[unit >> 8]][unit & 0xFF];
    if (code == kNoBytes) {
      *out++ = '?';
    } else {
      if (code > 0xFF) *out++ = static_cast<char>(code >> 8);
      *out++ = static_cast<char>(code & 0xFF);
    }
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}

char16_t UserDecimalSeparator() {
  char16_t separator = u'.';
  if (IsCLocale(LocaleName("LC_NUMERIC"))) return separator;
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && std::strlen(point) == 1 && static_cast<unsigned char>(point[0]) < 0x80)
      separator = static_cast<char16_t>(point[0]);
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}
