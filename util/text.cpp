// 0-based access to UTF-16 texts, blank stripping and character classes.
#include "MyFunc.h"

#include <algorithm>

#include "TextCodec.h"

int32_t TextLen(std::u16string_view s) { return static_cast<int32_t>(s.size()); }

std::u16string CharAt(std::u16string_view s, int32_t i) { return std::u16string(1, s[static_cast<size_t>(i)]); }

int32_t TextPos(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty() || s.empty()) return -1;
  const size_t at = s.find(sub);
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

std::u16string TextFrom(std::u16string_view s, int32_t i) {
  const size_t from = static_cast<size_t>(std::max(i, 0));
  return from >= s.size() ? std::u16string() : std::u16string(s.substr(from));
}

std::u16string TextMid(std::u16string_view s, int32_t i, int32_t n) {
  const size_t from = static_cast<size_t>(std::max(i, 0));
  if (n < 0 || from >= s.size()) return std::u16string();
  return std::u16string(s.substr(from, static_cast<size_t>(n)));
}

std::u16string StripBlanks(std::u16string_view s) {
  std::u16string kept;
  kept.reserve(s.size());
  for (const char16_t c : s)
    if (c != u'\u3000' && c != u' ' && c >= 0x20) kept += c;
  return kept;
}

bool IsHankaku(std::u16string_view c) {
  if (c.empty()) return false;
  // Ordinal comparison of the one-character text with the bounds: a text that
  // starts with a bound's unit compares greater than that bound when longer.
  auto within = [&](char16_t low, char16_t high) {
    const std::u16string_view lo(&low, 1), hi(&high, 1);
    return c >= lo && c <= hi;
  };
  return within(u' ', u'~') || within(u'\uFF61', u'\uFF9F');
}

int32_t SurrogateKind(std::u16string_view c) {
  const char16_t unit = c[0];
  if (IsHighSurrogate(unit)) return 1;
  if (IsLowSurrogate(unit)) return 2;
  return 0;
}
