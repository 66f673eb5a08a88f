// The decimal separator that FloatStr writes, kept in the forms the writers
// take it (util/Digits.h).
#include "Digits.h"
#include "MyFunc.h"
#include "TextCodec.h"
#include "WordAtATime.h"

constinit TDecimalSeparator gDecimalSeparator = {u'.', '.', 1, &kSeparatedDecimals[0]};

void SetDecimalSeparator(char16_t separator) {
  char packed[4] = {};
  const auto size = static_cast<uint32_t>(Utf8Chars(separator, packed) - packed);
  gDecimalSeparator = TDecimalSeparator{separator, LoadFourBytes(packed), size, &kSeparatedDecimals[size - 1]};
}
char16_t DecimalSeparator() { return gDecimalSeparator.unit; }
