// Finding the row of the reader's classification chain that takes a line:
// FindRecordRow, and beside it the rule it follows, FindRecordRowInOrder,
// which tries every row in order and is kept as its reference.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "Records.h"
#include "Words.h"

// A set of steps of a chain (TChainStep), one bit each: so a chain has at
// most kMaxSteps steps.
using TStepSet = uint64_t;
constexpr size_t kMaxSteps = std::numeric_limits<TStepSet>::digits;

// The units of word 0 that the buckets of a chain look at (StepsByUnit): the
// first and the second.
constexpr size_t kBucketUnits = 2;

// Units 2 and 3 of a word, the first in the low bits, 0 for a unit the word
// has not: what is left of a packed code of at most four units when the
// buckets have decided its first two. Bytes go as their units.
template <typename TUnit>
uint32_t UnitsAfterBuckets(std::basic_string_view<TUnit> w) {
  using TU = std::make_unsigned_t<TUnit>;
  if (w.size() <= kBucketUnits) return 0;
  const uint32_t third = static_cast<TU>(w[2]);
  return w.size() == kBucketUnits + 1 ? third : third | uint32_t{static_cast<TU>(w[3])} << 16;
}

// The numbers from low to high, both included, tested in one comparison:
// v - low wraps around past high - low for any v below low.
template <typename T>
struct TRange {
  T low = 0, span = ~T{0};
  constexpr bool Holds(T v) const { return static_cast<T>(v - low) <= span; }
};
template <typename T>
constexpr TRange<T> RangeOf(T low, T high) {
  return {low, static_cast<T>(high - low)};
}
// The word counts that pass a count rule. A count goes as its uint32_t: for
// counts from low to high, n - low wraps around past high - low just as for
// numbers without sign, since no two int32_t lie 2^32 apart.
constexpr TRange<uint32_t> CountsOf(TCountRule rule) {
  const auto low = static_cast<uint32_t>(rule.n);
  switch (rule.test) {
    case TCountTest::Any:
      break;
    case TCountTest::AtLeast:
      return RangeOf(low, uint32_t{INT32_MAX});
    case TCountTest::Exactly:
      return RangeOf(low, low);
  }
  return {};
}

// One code test of a row in the form that the chain tries it: a row is one
// step, but a OneOf row one step for each of its codes, an Equals test on it,
// each taking the line for the row. Its code test and count condition are
// worked out, while compiling, into three comparisons of numbers, for a
// word 0 whose first two units the buckets have matched already
// (StepsByUnit): units 2 and 3 under a mask, the size and the word count in
// ranges; so a line is tried without a branch on the kind of either test.
// Only a Contains test needs its search besides.
template <typename TRow>
struct TChainStep {
  const TRow* row = nullptr;             // the row that takes a line passing the step
  uint32_t restMask = 0;                 // the bits of units 2 and 3 that the code holds
  uint32_t rest = 0;                     // units 2 and 3 of the code, as UnitsAfterBuckets
  TRange<size_t> size;                   // the sizes of word 0 that pass
  TRange<uint32_t> count;                // the word counts that pass
  TCodeTest test = TCodeTest::Anything;  // Equals (a OneOf code too), BeginsWith, Contains or Anything
  TPackedCode code;                      // the code of Equals and BeginsWith

  // Whether a word 0 of w0Size units with units 2 and 3 wordRest, of n
  // words, passes the comparisons, given that its first two units passed
  // the buckets: so just when the row's code test and count condition hold.
  // The code's units past the first two are all there when the size passes.
  // Word 0 in bytes passes just when in units, as for CodeMatches: the bytes
  // of the code's ASCII units stand where the units do, a byte or unit from
  // 0x80 up matches none, and when all match, the size of the rest agrees.
  bool Passes(size_t w0Size, uint32_t wordRest, int32_t n) const {
    return ((wordRest & restMask) == rest) && size.Holds(w0Size) && count.Holds(static_cast<uint32_t>(n));
  }
  // Whether word 0, w0, passes the step, the search of Contains included.
  template <typename TUnit>
  bool Takes(std::basic_string_view<TUnit> w0, uint32_t wordRest, int32_t n) const {
    return Passes(w0.size(), wordRest, n) && (test != TCodeTest::Contains || CodeMatches(row->code, w0, {}));
  }
};

// The step of `row` whose code test is `test` on `code`, packed.
template <typename TRow>
constexpr TChainStep<TRow> ChainStep(const TRow& row, TCodeTest test, TPackedCode code) {
  TChainStep<TRow> step;
  step.row = &row;
  step.test = test;
  step.code = code;
  step.count = CountsOf(row.count);
  if (test == TCodeTest::Equals || test == TCodeTest::BeginsWith) {
    step.restMask = static_cast<uint32_t>(UnitsMask(code) >> (16 * kBucketUnits));
    step.rest = static_cast<uint32_t>(code.units >> (16 * kBucketUnits));
    step.size = RangeOf(code.size, test == TCodeTest::Equals ? code.size : SIZE_MAX);
  }
  return step;
}

// The number of steps of the rows.
template <typename TRow, size_t N>
constexpr size_t StepCount(const TRow (&rows)[N]) {
  size_t steps = 0;
  for (const TRow& row : rows) steps += row.code.test == TCodeTest::OneOf ? row.code.codes.size() : 1;
  return steps;
}

// The steps of the rows, in the order of the rows.
template <size_t kSteps, typename TRow, size_t N>
constexpr std::array<TChainStep<TRow>, kSteps> ChainSteps(const TRow (&rows)[N]) {
  std::array<TChainStep<TRow>, kSteps> steps{};
  size_t s = 0;
  for (const TRow& row : rows) {
    if (row.code.test == TCodeTest::OneOf) {
      for (const TPackedCode code : row.code.codes) steps[s++] = ChainStep(row, TCodeTest::Equals, code);
    } else {
      steps[s++] = ChainStep(row, row.code.test, row.code.packed);
    }
  }
  return steps;
}

// Whether the row of a step is tried only on a line said to hold an equals
// sign.
template <typename TRow>
constexpr bool NeedsEquals(const TChainStep<TRow>& step) {
  return NeedsEquals(step.row->code);
}

// The steps for which is(step) holds.
template <typename TStep, size_t N, typename TIs>
constexpr TStepSet StepsWhere(const std::array<TStep, N>& steps, TIs is) {
  static_assert(N <= kMaxSteps, "a step set holds one bit a step");
  TStepSet where = 0;
  for (size_t s = 0; s < N; ++s)
    if (is(steps[s])) where |= TStepSet{1} << s;
  return where;
}

// The buckets of the units at one index of word 0: one for each ASCII unit,
// and from 128 up for a word without a unit there or with one from 0x80 up,
// up to 255, so that a byte of UTF-8 indexes its bucket as it is.
constexpr size_t kBuckets = 256;
constexpr size_t kOtherBucket = 128;
template <typename TUnit>
constexpr size_t BucketOf(TUnit unit) {
  const auto u = static_cast<std::make_unsigned_t<TUnit>>(unit);
  return u < kBuckets ? u : kOtherBucket;
}

// For each unit at index `at` (0 or 1) of word 0, the steps that such a line
// can pass at all. A step testing the start of word 0 needs its code's unit
// there when the code reaches that far: a code that is the whole word and
// ends before it needs no unit there, one that the word only begins with may
// have any. "Contains" and "anything" steps stay in every bucket. Without
// equals, a step whose row's code holds an equals sign is in none. So a step
// in the buckets of both units of a word passes its first two.
template <typename TStep, size_t N>
constexpr std::array<TStepSet, kBuckets> StepsByUnit(const std::array<TStep, N>& steps, size_t at, bool equals) {
  static_assert(N <= kMaxSteps, "a step set holds one bit a step");
  std::array<TStepSet, kBuckets> buckets{};
  for (size_t unit = 0; unit < buckets.size(); ++unit) {
    const bool other = unit >= 128;
    for (size_t s = 0; s < N; ++s) {
      const TStep& step = steps[s];
      bool may = equals || !NeedsEquals(step);
      if (step.test == TCodeTest::Equals || step.test == TCodeTest::BeginsWith) {
        if (step.code.size <= at) {
          may = may && (step.test == TCodeTest::BeginsWith || other);
        } else {
          const uint64_t u = (step.code.units >> (16 * at)) & 0xFFFF;
          may = may && (u < 128 ? u == unit : other);
        }
      }
      if (may) buckets[unit] |= TStepSet{1} << s;
    }
  }
  return buckets;
}

// The chain of rows kRows (an array of TRecordRow): the first row whose code
// test and word-count condition both hold takes a line.
//
// A line is tried only on the steps of the rows (TChainStep) in both the
// bucket of the first unit of word 0 and that of its second (StepsByUnit): a
// step can take the line only if it is in both. Most lines are plain
// numbers, which so skip the header and attribute rows without trying them,
// an attribute line such as "lc1" is tried on its own row and not the six
// others that begin with "l", a text on the one code of its kind, and a
// line said to hold no equals sign skips the rows that look for one in word
// 0. The steps and buckets are worked out while compiling, so that reading
// starts at once.
template <const auto& kRows>
class TRecordChain {
 public:
  using TRow = std::remove_cvref_t<decltype(kRows[0])>;

  // The first row that takes a line whose word 0 is w0, of n words; nullptr
  // when no row does. kEquals tells whether the line is said to hold an
  // equals sign: when not, the rows whose code holds one are not tried.
  template <bool kEquals, typename TUnit>
  static const TRow* Find(std::basic_string_view<TUnit> w0, int32_t n) {
    const auto bucket = [w0](size_t at) { return at < w0.size() ? BucketOf(w0[at]) : kOtherBucket; };
    TStepSet steps = kStepsByFirstUnit[kEquals][bucket(0)] & kStepsBySecondUnit[bucket(1)];
    // Units 2 and 3 of word 0, for the steps that compare them: a line of
    // numbers meets none.
    const uint32_t rest = (steps & kComparingSteps) != 0 ? UnitsAfterBuckets(w0) : 0;
    // The steps in order, the lowest index first, and so the rows in order.
    // The first step that passes its comparisons takes the line, unless it
    // searches word 0: that search, and the steps after it if it fails, are
    // left to FindSearching. Where no row searches (no Contains code without
    // an equals sign on a line without one), there is no such call, and a
    // line is found with no call and few registers.
    for (; steps != 0; steps &= steps - 1) {
      const TStep& step = kSteps[static_cast<unsigned>(std::countr_zero(steps))];
      if (step.Passes(w0.size(), rest, n)) {
        if constexpr (kSearchingSteps[kEquals] != 0)
          if (step.test == TCodeTest::Contains) return FindSearching(w0, rest, n, steps);
        return step.row;
      }
    }
    return nullptr;
  }

 private:
  using TStep = TChainStep<TRow>;

  // The first of steps that takes the line, each tried in full.
  template <typename TUnit>
  [[gnu::noinline]] static const TRow* FindSearching(std::basic_string_view<TUnit> w0, uint32_t rest, int32_t n,
                                                     TStepSet steps) {
    for (; steps != 0; steps &= steps - 1) {
      const TStep& step = kSteps[static_cast<unsigned>(std::countr_zero(steps))];
      if (step.Takes(w0, rest, n)) return step.row;
    }
    return nullptr;
  }

  static_assert(CodesFitPacked(kRows), "a code that a row compares whole or as a start has at most four units");
  static_assert(CodesAreAscii(kRows), "word 0 in UTF-8 bytes matches the codes as its units do");
  static_assert(
      StepCount(kRows) <= kMaxSteps,
      "a chain has at most 64 steps (one a row, one a code of a OneOf row): a step set holds one bit a step");
  static constexpr auto kSteps = ChainSteps<StepCount(kRows)>(kRows);
  static constexpr std::array<TStepSet, kBuckets> kStepsByFirstUnit[2] = {StepsByUnit(kSteps, 0, false),
                                                                          StepsByUnit(kSteps, 0, true)};
  static constexpr std::array<TStepSet, kBuckets> kStepsBySecondUnit = StepsByUnit(kSteps, 1, true);
  static constexpr TStepSet kComparingSteps =
      StepsWhere(kSteps, [](const TStep& step) { return step.restMask != 0; });
  // The steps that search word 0, on a line without and with an equals sign.
  // (Arrays of a stated size: a constant expression in a member function may
  // read them before the class ends.)
  static constexpr TStepSet kSearchingSteps[2] = {
      StepsWhere(kSteps, [](const TStep& step) { return step.test == TCodeTest::Contains && !NeedsEquals(step); }),
      StepsWhere(kSteps, [](const TStep& step) { return step.test == TCodeTest::Contains; })};
};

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
  const TPackedCode word = PackCode(w0);
  for (const TRowOf<kRows>& row : kRows) {
    if (!equals && NeedsEquals(row.code)) continue;
    if (CodeMatches(row.code, w0, word) && CountMatches(row.count, n)) return &row;
  }
  return nullptr;
}

// The same row as FindRecordRowInOrder, found faster (TRecordChain).
template <const auto& kRows, typename TUnit>
const TRowOf<kRows>* FindRecordRow(std::basic_string_view<TUnit> w0, int32_t n, bool equals) {
  return equals ? TRecordChain<kRows>::template Find<true>(w0, n) : TRecordChain<kRows>::template Find<false>(w0, n);
}

// The row that takes the line of `words`, word 0 matched as the words hold
// it (units, or the bytes of a UTF-8 line): FindRecordRow on word 0, the
// word count and Equals. Nearly every line of a file is bytes without an
// equals sign, found inline with no call and few registers; the others, the
// only ones whose row may search word 0, go apart.
template <const auto& kRows>
[[gnu::noinline]] const TRowOf<kRows>* FindRecordRowOfOtherWords(const TWords& words) {
  return words.IsBytes() ? FindRecordRow<kRows>(words.Bytes(0), words.n(), words.Equals())
                         : FindRecordRow<kRows>(words[0], words.n(), words.Equals());
}
template <const auto& kRows>
const TRowOf<kRows>* FindRecordRow(const TWords& words) {
  if (words.IsBytes() && !words.Equals()) return TRecordChain<kRows>::template Find<false>(words.Bytes(0), words.n());
  return FindRecordRowOfOtherWords<kRows>(words);
}
