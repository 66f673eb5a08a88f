// Which row of a chain (an array of TRecordRow, Records.h) takes a line. The
// rule: the first row, in order, whose code test holds for word 0 and whose
// count test holds for the word count (FindRecordRowInOrder, kept as the
// reference). FindRecordRow finds the same row in four steps, all but the
// last decided when the program is compiled:
//
//   step                          how                                  where
//   1 word 0's bucket             its first unit, 0 to 127; 128 for    RecordBucketOf
//                                 none or one from 0x80 up
//   2 the bucket's rows           the rows that can take a word of     RowMayTake
//                                 that first unit, in chain order
//   3 one function per bucket     tries those rows in order, each by   FindRecordRowInBucket,
//                                 its own count and code comparisons   RowTakesInBucket
//   4 the line's bucket function  picked from a table by the bucket    kRecordRowFinders
//
// So a plain number line (a line's four words) meets the one row that takes
// any word 0, and a record the few rows of its first letter. Trying the
// bucket's rows through a run-time list instead costs a tenth more of the
// whole program's instructions on a large selection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Records.h"
#include "Words.h"

// The row type of the chain kRows (an array of TRecordRow).
template <const auto& kRows>
using TRowOf = std::remove_cvref_t<decltype(kRows[0])>;

// The rule: the first row of kRows, tried in order, whose code test holds
// for word 0, w0, and whose count condition holds for the word count n;
// nullptr when none does. A row whose code holds an equals sign is tried
// only when `equals` says the line's equals sign made the rest of it one word
// (TWords::Equals), as the host writes such a record. Word 0 is in UTF-16
// units or UTF-8 bytes (CodeMatches).
template <const auto& kRows, typename TUnit>
const TRowOf<kRows>* FindRecordRowInOrder(std::basic_string_view<TUnit> w0, int32_t n, bool equals) {
  static_assert(CodesAreAscii(kRows), "word 0 in UTF-8 bytes matches the codes as its units do");
  for (const TRowOf<kRows>& row : kRows) {
    if (!equals && NeedsEquals(row.code)) continue;
    if (CodeMatches(row.code, w0) && CountMatches(row.count, n)) return &row;
  }
  return nullptr;
}

// The buckets of word 0's first unit: one for each ASCII unit, and one more,
// the last, for a word with no first unit or one from 0x80 up (a byte of
// UTF-8 from 0x80 up included), which no code begins with (CodesAreAscii).
constexpr size_t kRecordBuckets = 129;
constexpr size_t kOtherRecordBucket = 128;
template <typename TUnit>
size_t RecordBucketOf(std::basic_string_view<TUnit> w0) {
  if (w0.empty()) return kOtherRecordBucket;
  const auto u = static_cast<std::make_unsigned_t<TUnit>>(w0[0]);
  return u < kOtherRecordBucket ? u : kOtherRecordBucket;
}

// Whether a row may take a line whose word 0 is in `bucket`, with or without
// an equals sign. A row that tests the start of word 0, or the whole of it,
// needs its code's first unit there (a code of no unit takes any); a row of
// several codes needs the first unit of one of them; a row that searches
// word 0, or takes any, may take a word of any first unit.
template <typename TRow>
constexpr bool RowMayTake(const TRow& row, size_t bucket, bool equals) {
  if (!equals && NeedsEquals(row.code)) return false;
  switch (row.code.test) {
    case TCodeTest::Equals:
    case TCodeTest::BeginsWith:
      return row.code.code.empty() || row.code.code[0] == bucket;
    case TCodeTest::OneOf:
      for (const TPackedCode code : row.code.codes)
        if (code.size == 0 || (code.units & 0xFFFF) == bucket) return true;
      return false;
    case TCodeTest::Contains:
    case TCodeTest::Anything:
      break;
  }
  return true;
}

// Whether row kRow of kRows takes the line by the rule, when it may take a
// word 0 in kBucket on a line with an equals sign or without (kEquals); the
// row is a constant, so that its tests compile to the comparisons of its own
// code and count.
template <const auto& kRows, size_t kRow, size_t kBucket, bool kEquals, typename TUnit>
bool RowTakesInBucket(std::basic_string_view<TUnit> w0, int32_t n) {
  constexpr const TRowOf<kRows>& row = kRows[kRow];
  if constexpr (RowMayTake(row, kBucket, kEquals))
    return CountMatches(row.count, n) && CodeMatches(row.code, w0);
  else
    return false;
}

// The rule on the rows that may take a word 0 in kBucket: they are tried in
// order, the others not at all, and so the first of all rows that takes the
// line is found.
template <const auto& kRows, size_t kBucket, bool kEquals, typename TUnit, size_t... kRow>
const TRowOf<kRows>* FindRecordRowInBucket(std::basic_string_view<TUnit> w0, int32_t n,
                                           std::index_sequence<kRow...>) {
  const TRowOf<kRows>* found = nullptr;
  (void)((RowTakesInBucket<kRows, kRow, kBucket, kEquals>(w0, n) && (found = &kRows[kRow])) || ...);
  return found;
}
template <const auto& kRows, size_t kBucket, bool kEquals, typename TUnit>
const TRowOf<kRows>* FindRecordRowInBucket(std::basic_string_view<TUnit> w0, int32_t n) {
  return FindRecordRowInBucket<kRows, kBucket, kEquals>(w0, n, std::make_index_sequence<std::size(kRows)>());
}

// The first bucket whose rows are those of `bucket`: buckets of the same
// rows share their search, so that the many of no code (digits, signs, most
// letters) are one function.
template <const auto& kRows>
constexpr size_t FirstBucketLike(size_t bucket, bool equals) {
  const auto like = [equals](size_t a, size_t b) {
    for (const auto& row : kRows)
      if (RowMayTake(row, a, equals) != RowMayTake(row, b, equals)) return false;
    return true;
  };
  size_t first = 0;
  while (!like(first, bucket)) ++first;
  return first;
}

// The search of each bucket, by the bucket's index, on lines without and
// with an equals sign.
template <const auto& kRows, typename TUnit>
using TRecordRowFinder = const TRowOf<kRows>* (*)(std::basic_string_view<TUnit>, int32_t);
template <const auto& kRows, bool kEquals, typename TUnit, size_t... kBucket>
constexpr auto RecordRowFinders(std::index_sequence<kBucket...>) {
  return std::array<TRecordRowFinder<kRows, TUnit>, sizeof...(kBucket)>{
      &FindRecordRowInBucket<kRows, FirstBucketLike<kRows>(kBucket, kEquals), kEquals, TUnit>...};
}
template <const auto& kRows, bool kEquals, typename TUnit>
inline constexpr auto kRecordRowFinders =
    RecordRowFinders<kRows, kEquals, TUnit>(std::make_index_sequence<kRecordBuckets>());

// The same row as FindRecordRowInOrder, found by trying the rule on the rows
// of word 0's bucket alone, each by its own comparisons: most lines are
// plain numbers, which so meet the row of four words alone, and a record is
// tried on the few rows of its first letter.
template <const auto& kRows, typename TUnit>
const TRowOf<kRows>* FindRecordRow(std::basic_string_view<TUnit> w0, int32_t n, bool equals) {
  static_assert(CodesFitPacked(kRows), "a code of a OneOf row has at most four units");
  static_assert(CodesAreAscii(kRows), "word 0 in UTF-8 bytes matches the codes as its units do");
  const size_t bucket = RecordBucketOf(w0);
  return equals ? kRecordRowFinders<kRows, true, TUnit>[bucket](w0, n)
                : kRecordRowFinders<kRows, false, TUnit>[bucket](w0, n);
}

// The row that takes the line of `words`, word 0 matched as the words hold
// it (units, or the bytes of a UTF-8 line): FindRecordRow on word 0, the
// word count and Equals.
template <const auto& kRows>
const TRowOf<kRows>* FindRecordRow(const TWords& words) {
  return words.Look(0, [&words](auto w0) { return FindRecordRow<kRows>(w0, words.Count(), words.Equals()); });
}
