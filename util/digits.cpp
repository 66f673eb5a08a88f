// The decimal separator that FloatStr writes, kept in the forms the writers
// take it (util/Digits.h).
#include <string_view>

#include "Digits.h"
#include "MyFunc.h"
#include "TextCodec.h"
#include "WordAtATime.h"

namespace {

constexpr TPackedSeparator kPoint = {'.', 1};

constexpr TSeparatedDecimals SeparatedDecimals(TPackedSeparator separator) {
  TSeparatedDecimals decimals{};
  for (uint32_t k = 0; k < 1000; ++k) {
    const uint32_t padded = kPadded<char>[k];
    const uint64_t kept = separator.size + LaneThree<char>(padded);
    // The mask drops the count that kPadded keeps in lane 3; lane 7 carries the total instead. For
    // '.' and k = 250 the bytes are ".250" and lane 7 holds 1 + 2 = 3, so a writer ends after
    // ".25".
    decimals[k] = separator.lanes | uint64_t{padded & 0xFFFFFFu} << (8 * separator.size) | kept << 56;
  }
  return decimals;
}

}  // namespace

constinit char16_t gDecimalSeparator = u'.';
constinit TPackedSeparator gPackedSeparator = kPoint;
constinit TSeparatedDecimals gSeparatedDecimals = SeparatedDecimals(kPoint);

void SetDecimalSeparator(char16_t separator) {
  gDecimalSeparator = separator;
  // The bytes past the encoded separator must be zero, since SeparatedDecimals ORs the digits into
  // those lanes.
  char packed[4] = {};
  gPackedSeparator.size = static_cast<uint32_t>(Utf8Chars(separator, packed) - packed);
  gPackedSeparator.lanes = LoadFourBytes(packed);
  // Must follow the two stores above, which it reads; without it byte texts would keep the old
  // separator before their decimals.
  gSeparatedDecimals = SeparatedDecimals(gPackedSeparator);
}
char16_t DecimalSeparator() { return gDecimalSeparator; }
