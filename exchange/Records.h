// The rows of the reader's classification chain: the tests that a row makes
// on word 0 and on the word count, and what a line that passes both does.
// Which row takes a line is found in RecordChain.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// --- Packed codes ---

// A code of at most four units, or the start of a word, packed into one
// integer with its length, so that a word is compared with each of a list of
// codes (the text codes, the flag codes) in one step.
struct TPackedCode {
  uint64_t units = 0;  // the first four units, the first in the low bits
  size_t size = 0;
};
constexpr size_t kPackedUnits = 4;

// The packed form of text: its first four units and its whole length. The
// bytes of an ASCII text pack as its units.
constexpr TPackedCode PackCode(std::u16string_view text) {
  TPackedCode packed{0, text.size()};
  for (size_t k = 0; k < text.size() && k < kPackedUnits; ++k) packed.units |= uint64_t{text[k]} << (16 * k);
  return packed;
}
constexpr TPackedCode PackCode(std::string_view text) {
  TPackedCode packed{0, text.size()};
  for (size_t k = 0; k < text.size() && k < kPackedUnits; ++k)
    packed.units |= uint64_t{static_cast<unsigned char>(text[k])} << (16 * k);
  return packed;
}
template <size_t N>
constexpr std::array<TPackedCode, N> PackCodes(const std::array<std::u16string_view, N>& codes) {
  std::array<TPackedCode, N> packed{};
  for (size_t k = 0; k < N; ++k) packed[k] = PackCode(codes[k]);
  return packed;
}

// Whether the word is the code, for a code of at most four units: the four
// units held then decide as the whole texts.
constexpr bool IsCode(TPackedCode word, TPackedCode code) {
  return word.size == code.size && word.units == code.units;
}

// --- The tests of a row ---

// The test of one row on word 0: it contains the code anywhere, is the code,
// begins with it, is one of several codes, or anything at all.
enum class TCodeTest { Contains, Equals, BeginsWith, OneOf, Anything };
struct TCodeRule {
  TCodeTest test;
  std::u16string_view code;            // the code of every test but OneOf
  std::span<const TPackedCode> codes;  // the codes of OneOf, packed
};
constexpr TCodeRule Contains(std::u16string_view code) { return {TCodeTest::Contains, code, {}}; }
constexpr TCodeRule Equals(std::u16string_view code) { return {TCodeTest::Equals, code, {}}; }
constexpr TCodeRule BeginsWith(std::u16string_view code) { return {TCodeTest::BeginsWith, code, {}}; }
constexpr TCodeRule OneOf(std::span<const TPackedCode> codes) { return {TCodeTest::OneOf, {}, codes}; }
constexpr TCodeRule Anything() { return {TCodeTest::Anything, {}, {}}; }

// The condition of one row on the word count.
enum class TCountTest { Any, AtLeast, Exactly };
struct TCountRule {
  TCountTest test;
  int32_t n;
};
constexpr TCountRule AnyCount{TCountTest::Any, 0};
constexpr TCountRule AtLeast(int32_t n) { return {TCountTest::AtLeast, n}; }
constexpr TCountRule Exactly(int32_t n) { return {TCountTest::Exactly, n}; }

// The tests of word 0 on one code. Word 0 is in UTF-16 units or UTF-8 bytes,
// compared as units: the codes are ASCII (CodesAreAscii), and a byte from
// 0x80 up, like a unit from 0x80 up, is no unit of a code, while the ASCII
// units before the first of them stand at the same places in both; so the
// bytes pass a test just when the units do.
template <typename TUnit>
constexpr char16_t UnitOf(TUnit unit) {
  return static_cast<std::make_unsigned_t<TUnit>>(unit);
}
template <typename TUnit>
[[gnu::always_inline]] inline bool OpensWithCode(std::basic_string_view<TUnit> w0, std::u16string_view code) {
  if (w0.size() < code.size()) return false;
  for (size_t k = 0; k < code.size(); ++k)
    if (UnitOf(w0[k]) != code[k]) return false;
  return true;
}
// Out of line: only the rare lines that hold an equals sign search word 0
// for a code that holds one.
template <typename TUnit>
[[gnu::noinline]] bool HoldsCode(std::basic_string_view<TUnit> w0, std::u16string_view code) {
  return std::search(w0.begin(), w0.end(), code.begin(), code.end(),
                     [](TUnit a, char16_t b) { return UnitOf(a) == b; }) != w0.end();
}

// Whether word 0, w0, passes the rule. Inline always: where the reader tries
// a row, the row is a constant, and its test so comes down to the
// comparisons of its own code.
template <typename TUnit>
[[gnu::always_inline]] inline bool CodeMatches(const TCodeRule& rule, std::basic_string_view<TUnit> w0) {
  switch (rule.test) {
    case TCodeTest::Contains:
      return HoldsCode(w0, rule.code);
    case TCodeTest::Equals:
      return w0.size() == rule.code.size() && OpensWithCode(w0, rule.code);
    case TCodeTest::BeginsWith:
      return OpensWithCode(w0, rule.code);
    case TCodeTest::OneOf: {
      const TPackedCode word = PackCode(w0);
      for (const TPackedCode code : rule.codes)
        if (IsCode(word, code)) return true;
      return false;
    }
    case TCodeTest::Anything:
      return true;
  }
  return false;
}

[[gnu::always_inline]] inline bool CountMatches(const TCountRule& rule, int32_t n) {
  switch (rule.test) {
    case TCountTest::Any:
      return true;
    case TCountTest::AtLeast:
      return n >= rule.n;
    case TCountTest::Exactly:
      return n == rule.n;
  }
  return false;
}

// One row of a chain: the two tests and what a line that passes them does.
template <typename THandler>
struct TRecordRow {
  TCodeRule code;
  TCountRule count;
  THandler handle;
};

// Whether a row is tried only on a line said to hold an equals sign: its
// code holds one.
constexpr bool NeedsEquals(const TCodeRule& rule) { return rule.code.find(u'=') != std::u16string_view::npos; }

// Whether every code of a OneOf row fits the packed form.
template <typename TRow, size_t N>
constexpr bool CodesFitPacked(const TRow (&rows)[N]) {
  for (const TRow& row : rows)
    for (const TPackedCode code : row.code.codes)
      if (code.size > kPackedUnits) return false;
  return true;
}

// Whether every code of the rows is ASCII.
template <typename TRow, size_t N>
constexpr bool CodesAreAscii(const TRow (&rows)[N]) {
  for (const TRow& row : rows) {
    if (std::any_of(row.code.code.begin(), row.code.code.end(), [](char16_t u) { return u >= 0x80; })) return false;
    for (const TPackedCode code : row.code.codes)
      for (size_t k = 0; k < code.size && k < kPackedUnits; ++k)
        if (((code.units >> (16 * k)) & 0xFFFF) >= 0x80) return false;
  }
  return true;
}
