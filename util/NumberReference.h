// The plain reading of numbers that the fast paths of StrToFloatZ and
// StrToIntZ are checked against: part of the library's build and its tests, not of the installed
// headers.
#pragma once

#include <cstdint>
#include <string_view>

// StrToFloatZ through std::from_chars alone, without the fast paths for short
// decimals: the same grammar and the same value for every text.
double StrToFloatZGeneral(std::u16string_view s);
double StrToFloatZGeneral(std::string_view s);  // on the bytes of an ASCII text

// StrToIntZ by the rule alone, without the fast path for short decimals.
int32_t StrToIntZGeneral(std::u16string_view s);
int32_t StrToIntZGeneral(std::string_view s);  // on the bytes of an ASCII text
