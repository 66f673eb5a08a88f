// Matching a line of the exchange file to a record: the tests that a row of
// the reader's classification chain makes on word 0 and on the word count,
// and the chain that finds the first row taking a line.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

// --- Packed codes ---

// A code of at most four units, or the start of a word, packed into one
// integer with its length, so that a code is compared in one step: every
// line is tested against several of them.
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

// Whether the word is the code, and whether it opens with it, for a code of
// at most four units: the four units held then decide as the whole texts.
constexpr bool IsCode(TPackedCode word, TPackedCode code) {
  return word.size == code.size && word.units == code.units;
}
// The bits of the units that a code of at most four units holds.
constexpr uint64_t UnitsMask(TPackedCode code) {
  return code.size >= kPackedUnits ? ~uint64_t{0} : (uint64_t{1} << (16 * code.size)) - 1;
}
// mask is UnitsMask(code), worked out once for each row.
constexpr bool OpensWith(TPackedCode word, TPackedCode code, uint64_t mask) {
  return word.size >= code.size && (word.units & mask) == code.units;
}

// --- The tests of a row ---

// The test of one row on word 0: it contains the code anywhere, is the code,
// begins with it, is one of several codes, or anything at all.
enum class TCodeTest { Contains, Equals, BeginsWith, OneOf, Anything };
struct TCodeRule {
  TCodeTest test;
  std::u16string_view code;
  TPackedCode packed;                  // code, packed
  uint64_t mask;                       // UnitsMask(packed)
  std::span<const TPackedCode> codes;  // the codes of OneOf
};
constexpr TCodeRule Contains(std::u16string_view code) { return {TCodeTest::Contains, code, {}, 0, {}}; }
constexpr TCodeRule Equals(std::u16string_view code) { return {TCodeTest::Equals, code, PackCode(code), 0, {}}; }
constexpr TCodeRule BeginsWith(std::u16string_view code) {
  return {TCodeTest::BeginsWith, code, PackCode(code), UnitsMask(PackCode(code)), {}};
}
constexpr TCodeRule OneOf(std::span<const TPackedCode> codes) { return {TCodeTest::OneOf, {}, {}, 0, codes}; }
constexpr TCodeRule Anything() { return {TCodeTest::Anything, {}, {}, 0, {}}; }

// The condition of one row on the word count.
enum class TCountTest { Any, AtLeast, Exactly };
struct TCountRule {
  TCountTest test;
  int32_t n;
};
constexpr TCountRule AnyCount{TCountTest::Any, 0};
constexpr TCountRule AtLeast(int32_t n) { return {TCountTest::AtLeast, n}; }
constexpr TCountRule Exactly(int32_t n) { return {TCountTest::Exactly, n}; }

// Whether word 0, w0, passes the rule; word is w0 packed. Word 0 is in
// UTF-16 units or UTF-8 bytes, compared as units: the codes are ASCII
// (CodesAreAscii), and a byte from 0x80 up, like a unit from 0x80 up, is no
// unit of a code, while the ASCII units before the first of them stand at the
// same places in both; so the bytes pass a rule just when the units do.
template <typename TUnit>
bool CodeMatches(const TCodeRule& rule, std::basic_string_view<TUnit> w0, TPackedCode word) {
  switch (rule.test) {
    case TCodeTest::Contains:
      return std::search(w0.begin(), w0.end(), rule.code.begin(), rule.code.end(),
                         [](TUnit a, char16_t b) { return static_cast<char16_t>(a) == b; }) != w0.end();
    case TCodeTest::Equals:
      return IsCode(word, rule.packed);
    case TCodeTest::BeginsWith:
      return OpensWith(word, rule.packed, rule.mask);
    case TCodeTest::OneOf:
      for (const TPackedCode code : rule.codes)
        if (IsCode(word, code)) return true;
      return false;
    case TCodeTest::Anything:
      return true;
  }
  return false;
}

inline bool CountMatches(const TCountRule& rule, int32_t n) {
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

// --- The chain ---

// A set of row indexes of a chain, one bit each.
using TRowSet = uint64_t;

// Whether every code that rows compare whole or as a start fits the packed
// form.
template <typename TRow, size_t N>
constexpr bool CodesFitPacked(const TRow (&rows)[N]) {
  for (const TRow& row : rows) {
    if (row.code.packed.size > kPackedUnits) return false;
    for (const TPackedCode code : row.code.codes)
      if (code.size > kPackedUnits) return false;
  }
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

// For each unit at index `at` (0 or 1) of word 0, the rows that such a line
// can match at all; bucket 128 holds the rows for a word without a unit there
// or with one from 0x80 up. A row testing the start of word 0 needs its
// code's unit there when the code reaches that far: a code that is the whole
// word and ends before it needs no unit there, one that the word only begins
// with may have any. "Contains" and "anything" rows stay in every bucket.
// Without equals, a row whose code holds an equals sign is in none.
template <typename TRow, size_t N>
constexpr std::array<TRowSet, 129> RowsByUnit(const TRow (&rows)[N], size_t at, bool equals) {
  static_assert(N <= 64);
  std::array<TRowSet, 129> buckets{};
  for (size_t unit = 0; unit < buckets.size(); ++unit) {
    for (size_t r = 0; r < N; ++r) {
      const TRow& row = rows[r];
      bool may = equals || row.code.code.find(u'=') == std::u16string_view::npos;
      const auto holds = [unit, at](TPackedCode code, bool whole) {
        if (code.size <= at) return whole ? unit == 128 : true;
        const uint64_t u = (code.units >> (16 * at)) & 0xFFFF;
        return u < 128 ? u == unit : unit == 128;
      };
      switch (row.code.test) {
        case TCodeTest::Equals:
          may = may && holds(row.code.packed, true);
          break;
        case TCodeTest::BeginsWith:
          may = may && holds(row.code.packed, false);
          break;
        case TCodeTest::OneOf:
          may = may && std::any_of(row.code.codes.begin(), row.code.codes.end(),
                                   [&](TPackedCode code) { return holds(code, true); });
          break;
        case TCodeTest::Contains:
        case TCodeTest::Anything:
          break;
      }
      if (may) buckets[unit] |= TRowSet{1} << r;
    }
  }
  return buckets;
}

// The chain of rows kRows (an array of TRecordRow): the first row whose code
// test and word-count condition both hold takes a line.
//
// A line is tested only against the rows in both the bucket of the first
// unit of word 0 and that of its second (RowsByUnit): a row can take the line
// only if it is in both. Most lines are plain numbers, which so skip the
// header and attribute rows without testing them, an attribute line such as
// "lc1" is tested against its own row and not the six others that begin with
// "l", and a line said to hold no equals sign skips the rows that look for
// one in word 0. The buckets are worked out while compiling, so that reading
// starts at once.
template <const auto& kRows>
class TRecordChain {
 public:
  using TRow = std::remove_cvref_t<decltype(kRows[0])>;

  // The first row that takes a line whose word 0 is w0, of n words; nullptr
  // when no row does. When equals is false, the rows whose code holds an
  // equals sign are not tried.
  template <typename TUnit>
  static const TRow* Find(std::basic_string_view<TUnit> w0, int32_t n, bool equals) {
    const auto bucket = [w0](size_t at) -> size_t {
      if (at >= w0.size()) return 128;
      const auto unit = static_cast<std::make_unsigned_t<TUnit>>(w0[at]);
      return unit < 128 ? unit : 128;
    };
    TRowSet rows = kRowsByFirstUnit[equals ? 1 : 0][bucket(0)] & kRowsBySecondUnit[bucket(1)];
    // Word 0 packed, for the rows that compare codes with it: a line of
    // numbers meets none.
    const TPackedCode word = (rows & kComparingRows) != 0 ? PackCode(w0) : TPackedCode{};
    // The rows in order: the lowest index first.
    for (; rows != 0; rows &= rows - 1) {
      const TRow& row = kRows[static_cast<size_t>(std::countr_zero(rows))];
      if (CodeMatches(row.code, w0, word) && CountMatches(row.count, n)) return &row;
    }
    return nullptr;
  }

 private:
  static_assert(CodesFitPacked(kRows));
  static_assert(CodesAreAscii(kRows), "word 0 in UTF-8 bytes matches the codes as its units do");
  static constexpr std::array<TRowSet, 129> kRowsByFirstUnit[] = {RowsByUnit(kRows, 0, false),
                                                                  RowsByUnit(kRows, 0, true)};
  static constexpr std::array<TRowSet, 129> kRowsBySecondUnit = RowsByUnit(kRows, 1, true);
  static constexpr TRowSet kComparingRows = [] {
    TRowSet comparing = 0;
    for (size_t r = 0; r < std::size(kRows); ++r) {
      const TCodeTest test = kRows[r].code.test;
      if (test == TCodeTest::Equals || test == TCodeTest::BeginsWith || test == TCodeTest::OneOf)
        comparing |= TRowSet{1} << r;
    }
    return comparing;
  }();
};
