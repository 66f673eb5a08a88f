// Word-at-a-time tests: eight bytes or four UTF-16 units looked at in one
// 64-bit word (sixteen bytes in one vector register where the machine has
// one), for the searches and conversions that run over every byte of a file
// or a script; and the other bit tricks of the number conversions and the word
// split, each a small function of its own. Each gives what the plain way (the
// lanes one by one, the library call) gives, and says why in a line;
// docs/internals.md, under the function's name, holds every longer derivation.
//
// The loads put lane k (byte k or unit k, in memory order) at bits 8k or 16k
// of the word on every machine, and the stores take lanes back the same way,
// so no caller looks at the byte order; a big-endian machine, which none of
// our builds targets, takes a plain loop inside them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The lanes of a word from p on: unit k of p at bits k times the unit's width.
template <typename TWord, typename TUnit>
inline TWord LoadLanes(const TUnit* p) {
  TWord word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (int k = static_cast<int>(sizeof word / sizeof *p) - 1; k >= 0; --k)
      word = static_cast<TWord>(word << (8 * sizeof *p) | static_cast<std::make_unsigned_t<TUnit>>(p[k]));
  }
  return word;
}
// The lanes of a word back to the units from p on, as LoadLanes took them.
template <typename TUnit, typename TWord>
inline void StoreLanes(TUnit* p, TWord word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &word, sizeof word);
  } else {
    for (size_t k = 0; k < sizeof word / sizeof *p; ++k) p[k] = static_cast<TUnit>(word >> (8 * sizeof *p * k));
  }
}

inline uint64_t LoadEightBytes(const char* p) { return LoadLanes<uint64_t>(p); }
inline uint32_t LoadFourBytes(const char* p) { return LoadLanes<uint32_t>(p); }
inline uint64_t LoadFourUnits(const char16_t* p) { return LoadLanes<uint64_t>(p); }
inline void StoreFourBytes(char* p, uint32_t four) { StoreLanes(p, four); }
inline void StoreEightBytes(char* p, uint64_t eight) { StoreLanes(p, eight); }
inline void StoreFourUnits(char16_t* p, uint64_t four) { StoreLanes(p, four); }

inline constexpr uint64_t kEachByte = 0x0101010101010101u;
inline constexpr uint64_t kTopBits = 0x8080808080808080u;

// True when all eight bytes are ASCII: none has its top bit set.
constexpr bool IsMadeOfEightAsciiBytes(uint64_t eight) { return (eight & kTopBits) == 0; }

// True when all four units are ASCII: none has a bit set above the lowest seven.
constexpr bool IsMadeOfFourAsciiUnits(uint64_t four) { return (four & 0xFF80FF80FF80FF80u) == 0; }

// Four ASCII units as four bytes, lane for lane: each unit's byte moves down
// next to its neighbour's, in two steps that never let two lanes overlap.
constexpr uint32_t NarrowFourAsciiUnits(uint64_t four) {
  four = (four | (four >> 8)) & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>(four | (four >> 16));
}

// Four bytes as four units, lane for lane: the bytes move apart in two steps.
constexpr uint64_t WidenFourBytes(uint32_t four) {
  uint64_t units = (four | (uint64_t{four} << 16)) & 0x0000FFFF0000FFFFu;
  return (units | (units << 8)) & 0x00FF00FF00FF00FFu;
}

// True when all four units are decimal digits: a digit's bits above the
// lowest four are 0x003 before and after adding 6, no other unit's are.
constexpr bool IsMadeOfFourDigitUnits(uint64_t four) {
  constexpr uint64_t kHigh = 0xFFF0FFF0FFF0FFF0u;
  return ((four & kHigh) | (((four + 0x0006000600060006u) & kHigh) >> 4)) == 0x0033003300330033u;
}

// The value of four digit units, the first the most significant: neighbouring
// digits combine into two-digit numbers, then the two of those into one.
constexpr uint32_t FourDigitUnitsValue(uint64_t four) {
  const uint64_t d = four - 0x0030003000300030u;
  const uint64_t pairs = (d * 10 + (d >> 16)) & 0x000000FF000000FFu;
  return static_cast<uint32_t>((pairs * 100 + (pairs >> 32)) & 0xFFFF);
}

// The top bit of every byte from `low` up (0x80 <= low <= 0xFF), no other
// bit: adding 0x100 - low to a byte's lowest seven bits carries into its top
// bit exactly when they reach low - 0x80, and never out of its lane.
constexpr uint64_t MarkBytesFrom(uint64_t eight, unsigned char low) {
  return ((eight & ~kTopBits) + kEachByte * (0x100u - low)) & eight & kTopBits;
}

// The top bit of the first byte below `bound` (1 <= bound <= 0x80), and of no
// byte before it; bytes after it may be marked whether or not they are below:
// taking bound away wraps that byte round, and borrows only from those after.
constexpr uint64_t MarkFirstByteBelow(uint64_t eight, unsigned char bound) {
  return (eight - kEachByte * bound) & ~eight & kTopBits;
}

// The same for the first byte equal to c: the bytes xor c are zero there.
constexpr uint64_t MarkFirstByteEqual(uint64_t eight, unsigned char c) {
  return MarkFirstByteBelow(eight ^ (kEachByte * c), 1);
}

// The lane of the first marked byte in a non-zero word of marks.
constexpr int FirstMarkedByte(uint64_t marks) { return std::countr_zero(marks) / 8; }
// The lane of the last marked byte, the first too where there is one mark: a
// step shorter than FirstMarkedByte, as the index of the top bit is unsigned.
constexpr int LastMarkedByte(uint64_t marks) {
  return static_cast<int>(static_cast<unsigned>(std::bit_width(marks) - 1) / 8);
}

// The top bit of every byte from `low` up (1 <= low <= 0xFF), no other bit,
// for any bytes: below 0x80, a byte with its top bit set is from low up, and
// one without is when adding 0x80 - low sets it, which never leaves its lane.
constexpr uint64_t MarkAnyBytesFrom(uint64_t eight, unsigned char low) {
  if (low >= 0x80) return MarkBytesFrom(eight, low);
  return (eight | ((eight & ~kTopBits) + kEachByte * (0x80u - low))) & kTopBits;
}

// The top bit of every byte that is c, no other bit: the zero bytes of the
// bytes xor c, which are those below 1.
constexpr uint64_t MarkBytesEqual(uint64_t eight, unsigned char c) {
  return ~MarkAnyBytesFrom(eight ^ (kEachByte * c), 1) & kTopBits;
}

// Marks of eight bytes (top bits only) as eight bits, lane k's at bit k: the
// factor moves the mark of byte k to bit 56 + k, and nothing carries.
constexpr uint32_t GatherMarks(uint64_t marks) {
  return static_cast<uint32_t>(((marks >> 7) * 0x0102040810204080u) >> 56);
}

// Sixteen bytes in one value, for the searches that run over most bytes of a
// file: in one SSE2 register, which every x86-64 machine has, elsewhere in
// two words. Lane k is byte k in memory order, as in the words; the marks are
// sixteen bits, bit k for lane k. The form of two words is always there, as
// the one that the vector form is checked against.
struct TTwoWords {
  uint64_t first, second;
};

inline TTwoWords LoadTwoWords(const char* p) { return {LoadEightBytes(p), LoadEightBytes(p + 8)}; }
inline void StoreSixteenBytes(char* p, TTwoWords bytes) {
  for (int k = 0; k < 8; ++k)
    p[k] = static_cast<char>(bytes.first >> 8 * k), p[8 + k] = static_cast<char>(bytes.second >> 8 * k);
}
// The n < 8 bytes before end (1 <= n, and eight bytes there to read) in the
// low lanes, zeros above: the eight bytes that end at end, moved down.
inline uint64_t LoadLastBytes(const char* end, size_t n) { return LoadEightBytes(end - 8) >> (8 * (8 - n)); }

// The n < 16 bytes at p, read within them, with zeros behind: the last eight,
// moved down, give those beyond the first eight; of four to seven, the last
// four, moved up to their place, overlap the first four where both hold the
// same bytes; fewer go one by one.
inline TTwoWords LoadTwoWordsUpTo(const char* p, size_t n) {
  if (n >= 8) return {LoadEightBytes(p), n == 8 ? 0 : LoadLastBytes(p + n, n - 8)};
  uint64_t first = 0;
  if (n >= 4)
    first = LoadFourBytes(p) | (uint64_t{LoadFourBytes(p + n - 4)} << (8 * (n - 4)));
  else
    for (size_t k = 0; k < n; ++k) first |= uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
  return {first, 0};
}

// Bit k set for each byte k from `low` up, below `bound`, or equal to c.
inline uint32_t MarkSixteenBytesFrom(TTwoWords bytes, unsigned char low) {
  return GatherMarks(MarkAnyBytesFrom(bytes.first, low)) | GatherMarks(MarkAnyBytesFrom(bytes.second, low)) << 8;
}
inline uint32_t MarkSixteenBytesBelow(TTwoWords bytes, unsigned char bound) {
  return ~MarkSixteenBytesFrom(bytes, bound) & 0xFFFF;
}
inline uint32_t MarkSixteenBytesEqual(TTwoWords bytes, unsigned char c) {
  return GatherMarks(MarkBytesEqual(bytes.first, c)) | GatherMarks(MarkBytesEqual(bytes.second, c)) << 8;
}
// Bit k set for each byte k equal to a or b, and below bound or equal to a
// or b: the classes of the word split, each in one set of marks.
inline uint32_t MarkSixteenBytesEqualEither(TTwoWords bytes, unsigned char a, unsigned char b) {
  return MarkSixteenBytesEqual(bytes, a) | MarkSixteenBytesEqual(bytes, b);
}
inline uint32_t MarkSixteenBytesBelowOrEqualEither(TTwoWords bytes, unsigned char bound, unsigned char a,
                                                   unsigned char b) {
  return MarkSixteenBytesBelow(bytes, bound) | MarkSixteenBytesEqualEither(bytes, a, b);
}

#if defined(__SSE2__)
using TSixteenBytes = __m128i;

inline TSixteenBytes LoadSixteenBytes(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline TSixteenBytes LoadSixteenBytesUpTo(const char* p, size_t n) {
  const TTwoWords words = LoadTwoWordsUpTo(p, n);
  return _mm_set_epi64x(static_cast<int64_t>(words.second), static_cast<int64_t>(words.first));
}
inline void StoreSixteenBytes(char* p, TSixteenBytes bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}
// A byte is from low up when the larger of it and low is the byte itself.
inline uint32_t MarkSixteenBytesFrom(TSixteenBytes bytes, unsigned char low) {
  const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(low))), bytes);
  return static_cast<uint32_t>(_mm_movemask_epi8(atLeast));
}
inline uint32_t MarkSixteenBytesBelow(TSixteenBytes bytes, unsigned char bound) {
  return ~MarkSixteenBytesFrom(bytes, bound) & 0xFFFF;
}
inline uint32_t MarkSixteenBytesEqual(TSixteenBytes bytes, unsigned char c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)))));
}
// The tests joined lane by lane before their marks are gathered: one
// gathering for them all, where each alone takes one of its own.
inline uint32_t MarkSixteenBytesEqualEither(TSixteenBytes bytes, unsigned char a, unsigned char b) {
  const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(a))),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(b))));
  return static_cast<uint32_t>(_mm_movemask_epi8(either));
}
inline uint32_t MarkSixteenBytesBelowOrEqualEither(TSixteenBytes bytes, unsigned char bound, unsigned char a,
                                                   unsigned char b) {
  const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(bound))), bytes);
  const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(a))),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(b))));
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(either, atLeast))) & 0xFFFF;
}
#else
using TSixteenBytes = TTwoWords;

inline TSixteenBytes LoadSixteenBytes(const char* p) { return LoadTwoWords(p); }
inline TSixteenBytes LoadSixteenBytesUpTo(const char* p, size_t n) { return LoadTwoWordsUpTo(p, n); }
#endif

// The n bytes at p (1 <= n <= 8) in the top n lanes, byte k at lane 8 - n + k;
// the lanes below are zero. Reads p[0] to p[n - 1] and nothing around them (a
// word of a line ends where the next begins): the first and the last four,
// which overlap where n < 8, or the first, middle and last of one to three.
inline uint64_t LoadBytesToTop(const char* p, size_t n) {
  const auto top = static_cast<unsigned>(64 - 8 * n);
  if (n >= 4) [[likely]]
    return uint64_t{LoadFourBytes(p + n - 4)} << 32 | uint64_t{LoadFourBytes(p)} << top;
  const auto byte = [p](size_t k) { return uint64_t{static_cast<unsigned char>(p[k])}; };
  return byte(n - 1) << 56 | byte(n / 2) << (top + 8 * (n / 2)) | byte(0) << top;
}

// The same n bytes as digit lanes, each xor '0' as DigitLaneValues takes
// them from the top n lanes (the lanes below stay zero): the two loads of four
// take the xor on their own 32 bits, which needs no 64-bit constant moved
// into place; the overlap of the two holds the same lanes in both.
inline uint64_t LoadDigitLanesToTop(const char* p, size_t n) {
  constexpr uint32_t kZeros = 0x30303030u;  // '0' in four lanes
  const auto top = static_cast<unsigned>(64 - 8 * n);
  if (n >= 4) [[likely]]
    return uint64_t{LoadFourBytes(p + n - 4) ^ kZeros} << 32 | uint64_t{LoadFourBytes(p) ^ kZeros} << top;
  return LoadBytesToTop(p, n) ^ (kEachByte * '0') << top;
}

// The same for n units (1 <= n <= 8), each narrowed to its byte; false, with
// word untouched, when one of them is not ASCII (whose byte could pass for
// another unit).
inline bool LoadAsciiUnitsToTop(const char16_t* p, size_t n, uint64_t& word) {
  const auto top = static_cast<unsigned>(64 - 8 * n);
  if (n >= 4) [[likely]] {
    const uint64_t first = LoadFourUnits(p), last = LoadFourUnits(p + n - 4);
    if (!IsMadeOfFourAsciiUnits(first | last)) return false;
    word = uint64_t{NarrowFourAsciiUnits(last)} << 32 | uint64_t{NarrowFourAsciiUnits(first)} << top;
    return true;
  }
  const char16_t first = p[0], middle = p[n / 2], last = p[n - 1];
  if ((first | middle | last) >= 0x80) return false;
  word = uint64_t{last} << 56 | uint64_t{middle} << (top + 8 * (n / 2)) | uint64_t{first} << top;
  return true;
}

// Each byte lane from bit `from` on (a multiple of 8) as the value of the
// digit it holds, or above 9 where it holds no digit; the lanes below stay:
// xor 0x30 maps '0' to '9' onto 0 to 9, and no other byte there.
constexpr uint64_t DigitLaneValues(uint64_t lanes, unsigned from) { return lanes ^ (kEachByte * '0') << from; }

// The top bit of every lane above 9 up to the first lane from 0x80 up, and of
// that lane; the lanes after it may be marked whether or not they are above
// 9: adding 0x76 sets the top bit of a lane above 9, and spills only from there.
constexpr uint64_t MarkLanesAboveNine(uint64_t lanes) { return (lanes | (lanes + kEachByte * 0x76)) & kTopBits; }

// The value of eight lanes of 0 to 9, lane 0 the most significant digit:
// neighbouring lanes combine into two-digit numbers, those into four-digit
// ones and those into one, no step letting a lane exceed its width.
constexpr uint32_t EightDigitLanesValue(uint64_t digits) {
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>(digits * 10000 + (digits >> 32));
}

// The value of a decimal digit unit or byte, and for any other a value above
// 9: below '0' the unsigned difference wraps round to a large one.
constexpr uint32_t DigitValue(uint32_t unit) { return unit - '0'; }

// --- Bits of a word taken as a set.

// The k lowest bits (0 <= k <= 64); a shift by the word's width is undefined.
constexpr uint64_t LowBits(size_t k) { return k >= 64 ? ~uint64_t{0} : (uint64_t{1} << k) - 1; }

// bit (a single bit) and every bit below it: bit - 1 holds those below.
constexpr uint64_t BitsUpTo(uint64_t bit) { return (bit << 1) - 1; }

// Whether bits holds two bits or more: x & (x - 1) is x without its lowest.
constexpr bool HasMoreThanOneBit(uint64_t bits) { return (bits & (bits - 1)) != 0; }

// bits without its lowest run of ones: adding the lowest bit carries through
// the run, which leaves only the bit above it changed, and that is clear in bits.
constexpr uint64_t WithoutLowestRun(uint64_t bits) { return bits & (bits + (bits & (0 - bits))); }

// The bits of b where mask has ones and those of a elsewhere: a ^ (a ^ b) is b.
constexpr uint64_t BlendBits(uint64_t a, uint64_t b, uint64_t mask) { return a ^ ((a ^ b) & mask); }

// --- Doubles.

// x rounded to the nearest integer, ties to even, as nearbyint rounds in the
// default mode, for 0 <= x < 2^52 (from 2^52 up, a value from 2^52 up; NaN and
// infinity stay): the sum with 2^52 keeps no bit below the units, and taking
// 2^52 away again is exact.
constexpr double NearestInteger(double x) { return (x + 0x1p52) - 0x1p52; }

// An integer 0 <= x < 2^63 as an unsigned integer: the signed conversion is
// one instruction on x86-64, the unsigned one a comparison and a fix-up more.
constexpr uint64_t IntegerToUnsigned(double x) { return static_cast<uint64_t>(static_cast<int64_t>(x)); }

// floor(log10 2^b) for -1650 <= b <= 1650, every binary exponent of a double:
// 78913 / 2^18 is log10 2 closely enough that no product crosses an integer.
constexpr int DecimalExponentOfPowerOfTwo(int b) { return (b * 78913) >> 18; }
