// The digit tables that the number writers build their texts from, and the
// decimal separator in the forms they write it. Internal to util/:
// number_write.cpp reads them, digits.cpp keeps the separator.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "WordAtATime.h"

// Four lanes of text (bytes, or UTF-16 units) in one integer, lane k at bits
// 8k or 16k, which StoreFour puts at p[0] to p[3] in order.
template <typename TUnit>
using TFourLanes = std::conditional_t<sizeof(TUnit) == 1, uint32_t, uint64_t>;
inline void StoreFour(char* p, uint32_t lanes) { StoreFourBytes(p, lanes); }
inline void StoreFour(char16_t* p, uint64_t lanes) { StoreFourUnits(p, lanes); }
template <typename TUnit>
constexpr unsigned LaneThree(TFourLanes<TUnit> lanes) {
  return static_cast<unsigned>(lanes >> (24 * sizeof(TUnit)));
}

// Every number k below 1000 as three digits in lanes 0 to 2 and a count in
// lane 3: its digits without leading zeros and their count (kLeading, for the
// start of a number), or all three digits and the count without trailing
// zeros, at least one (kPadded, for the groups after it and the decimals).
template <typename TUnit, bool kLeadingZeros>
constexpr std::array<TFourLanes<TUnit>, 1000> DigitTriples() {
  std::array<TFourLanes<TUnit>, 1000> triples{};
  for (unsigned k = 0; k < 1000; ++k) {
    const unsigned digits[3] = {k / 100, k / 10 % 10, k % 10};
    const unsigned first = kLeadingZeros ? 0 : k >= 100 ? 0 : k >= 10 ? 1 : 2;
    unsigned count = 3 - first;
    if (kLeadingZeros)
      while (count > 1 && digits[count - 1] == 0) --count;
    TFourLanes<TUnit> lanes = TFourLanes<TUnit>{count} << (24 * sizeof(TUnit));
    for (unsigned lane = 0; lane + first < 3; ++lane)
      lanes |= TFourLanes<TUnit>{'0' + digits[lane + first]} << (8 * sizeof(TUnit) * lane);
    triples[k] = lanes;
  }
  return triples;
}
template <typename TUnit>
inline constexpr std::array<TFourLanes<TUnit>, 1000> kLeading = DigitTriples<TUnit, false>();
template <typename TUnit>
inline constexpr std::array<TFourLanes<TUnit>, 1000> kPadded = DigitTriples<TUnit, true>();

// Three decimals k (below 1000) behind a separator of `size` bytes, in the
// lanes of eight bytes, for every k: the separator's lanes left empty, then
// the three digits, and in lane 7 how many bytes the two take without the
// trailing zeros of k. Or'ed with a separator's lanes, the decimals of a line
// take one store.
using TSeparatedDecimals = std::array<uint64_t, 1000>;
template <uint32_t size>
constexpr TSeparatedDecimals SeparatedDecimals() {
  TSeparatedDecimals decimals{};
  for (uint32_t k = 0; k < 1000; ++k) {
    const uint32_t padded = kPadded<char>[k];
    const uint64_t kept = size + LaneThree<char>(padded);
    decimals[k] = uint64_t{padded & 0xFFFFFFu} << (8 * size) | kept << 56;
  }
  return decimals;
}
// The tables of separators of one to three bytes, indexed by size - 1.
inline constexpr std::array<TSeparatedDecimals, 3> kSeparatedDecimals = {
    SeparatedDecimals<1>(), SeparatedDecimals<2>(), SeparatedDecimals<3>()};

// The decimal separator that FloatStr writes, in the forms the writers put
// it: the unit of a text, and the one to three bytes that it packs into in a
// line (util/TextCodec.h), in the lanes of four bytes, with their count and
// the table of decimals behind that many. One settings value:
// SetDecimalSeparator sets it, and each call of a writer reads it once and
// hands it down to the pieces that write it.
struct TDecimalSeparator {
  char16_t unit;
  uint32_t lanes;
  uint32_t size;
  const TSeparatedDecimals* decimals;
};
extern constinit TDecimalSeparator gDecimalSeparator;
