// The store as one JSON object, for the inspector: every field of the data
// model under its own name and in declaration order, the private attribute
// state included, the command buffer and the pending polyline left out.
//
// Top-level fields stand one per line so that two dumps compare well with a
// line diff; the values themselves are compact.
#pragma once

#include <string>
#include <string_view>

#include "exchange/ExData.h"

// The whole store as JSON, without a final line end. Fixed tables are written
// in full; the order list and the entity arrays only up to their counts (a
// count beyond the array's length, or below 0, is held to the array).
std::string StoreJson(const TExData& data);

// A JSON number that reads back as the same double (the shortest such text);
// values that are not finite become the strings "inf", "-inf" and "nan".
std::string JsonDouble(double v);

// A JSON string of a UTF-16 text in UTF-8. Quotes, backslashes and control
// characters are escaped; a lone surrogate becomes a \uXXXX escape in
// upper-case hex, so the result is valid JSON for any text.
std::string JsonString(std::u16string_view text);
