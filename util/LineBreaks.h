// Where a line of text ends: at CR LF, a lone CR or a lone LF. The reader of
// the exchange and settings files splits its lines by this rule, and a writer
// turns each such break inside a caller's text into one blank.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

// Whether the unit (UTF-16) or byte (UTF-8 or ANSI) is a CR or an LF; a byte
// from 0x80 up is neither.
template <typename TUnit>
constexpr bool IsLineBreak(TUnit c) {
  // One comparison for the common unit: both lie at or below CR.
  const auto u = static_cast<std::make_unsigned_t<TUnit>>(c);
  return u <= '\r' && (u == '\r' || u == '\n');
}

// The first CR or LF in [p, end), or end.
template <typename TUnit>
constexpr const TUnit* FindLineBreak(const TUnit* p, const TUnit* end) {
  return std::find_if(p, end, IsLineBreak<TUnit>);
}

// The units of the line break that begins at `at` (a CR or an LF) before
// `end`: 2 for CR LF, else 1.
template <typename TUnit>
constexpr size_t LineBreakLength(const TUnit* at, const TUnit* end) {
  return at[0] == TUnit('\r') && at + 1 < end && at[1] == TUnit('\n') ? 2 : 1;
}
