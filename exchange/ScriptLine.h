// The one way the writers build a command line: a code, then either a value
// right behind it (an attribute line such as "lc5") or fields each preceded by
// exactly one space (a line without a code begins with its first field),
// numbers through IntChars and FloatChars (a line's reals through one call of
// FloatFieldsChars), and at most one text at the end.
// A text never splits its line: a line break inside it is written as a blank.
//
// The line is built as the bytes the command buffer holds (the packed form of
// PackedLines.h, or while a UTF-8 answer streams the bytes of its file), in
// place: straight into the buffer's free bytes behind its last line
// (TExData::BeginLine), with the write position held in a register, so that
// sending it copies nothing. Codes and numbers are ASCII and go in as they
// are, and only a text is converted, once, from its UTF-16 units. The room for the line is made when it is begun,
// from the counts it is given, so no field checks for room; and since a line begun is always sent, the one rule that
// drops a line, a real that is not finite (AllFinite), is decided before it is begun.
#pragma once

#include <algorithm>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/ExData.h"
#include "exchange/PackedLines.h"
#include "util/FloatFields.h"
#include "util/MyFunc.h"

class TScriptLine {
 public:
  // Begins the next line of the command buffer of `data` with `code`, which
  // is ASCII. The counts (real or integer fields, units of the text) are the
  // most the line will hold: they make its room.
  [[gnu::always_inline]] TScriptLine(TExData& data, std::string_view code, size_t fieldCount = 0,
                                     size_t textLength = 0)
      : data_(data) {
    const size_t room = RoomFor(code, fieldCount, textLength);
    first_ = data.BeginLine(room);
    limit_ = first_ + room;
    end_ = std::copy(code.begin(), code.end(), first_);
  }
  // Built where it stays: never copied.
  TScriptLine(const TScriptLine&) = delete;
  TScriptLine& operator=(const TScriptLine&) = delete;

  // --- Values right behind the code ---

  [[gnu::always_inline]] TScriptLine& Attached(int32_t v) {
    end_ = PutInt(v, end_);
    return Checked();
  }
  // Upper-case hexadecimal of the value's 32-bit pattern, as the layer lines
  // carry it: no leading zeros, at least one digit.
  [[gnu::always_inline]] TScriptLine& AttachedHex(int32_t v) {
    end_ = PutHex(v, end_);
    return Checked();
  }
  // A text that runs to the end of the line right behind the code (a font
  // name, a comment).
  [[gnu::always_inline]] TScriptLine& AttachedText(std::u16string_view m) {
    end_ = PutText(m, end_, data_.utf8Lines_);
    return Checked();
  }

  // --- Fields, each behind one space ---

  [[gnu::always_inline]] TScriptLine& Real(double v) {
    Separate();
    end_ = FloatChars(v, end_);
    return Checked();
  }
  // As Real for each value in turn: all but the first certainly follow a field.
  template <typename... TReals>
  [[gnu::always_inline]] TScriptLine& Reals(double first, TReals... rest) {
    static_assert((std::same_as<TReals, double> && ...));
    if constexpr (sizeof...(TReals) == 0) {
      return Real(first);
    } else {
      Separate();
      end_ = FloatFieldsChars(end_, first, rest...);
      return Checked();
    }
  }
  [[gnu::always_inline]] TScriptLine& Int(int32_t v) {
    Separate();
    end_ = PutInt(v, end_);
    return Checked();
  }
  // The last field: the reader takes everything after the opening quote as
  // the text, blanks and further quotes included, so only line breaks change.
  [[gnu::always_inline]] TScriptLine& Quoted(std::u16string_view m) {
    *end_++ = ' ';
    *end_++ = '"';
    end_ = PutText(m, end_, data_.utf8Lines_);
    return Checked();
  }

  // Closes the line: it is the command buffer's next line.
  [[gnu::always_inline]] void Send() { data_.EndLine(end_); }

  // The room a line with these counts may need at most: a field is a space
  // and the longest number, a text kPackedUnitBytes a unit and the blank and
  // quote before it (even an empty one).
  static size_t RoomFor(std::string_view code, size_t fieldCount, size_t textLength) {
    return code.size() + fieldCount * kFieldRoom + 2 + kPackedUnitBytes * textLength;
  }
  // Writes a text packed at `o`, which has room for kPackedUnitBytes bytes a
  // unit, each line break in it (CR LF, CR or LF) as one blank: the host would
  // read what follows it as a command. In proper UTF-8 (PutUtf8Text) when
  // utf8 is set. Returns the end.
  static char* PutText(std::u16string_view m, char* o, bool utf8) {
    return utf8 ? PutUtf8TextBlankingBreaks(m, o) : PackTextBlankingBreaks(m, o);
  }

 private:
  // Writes the decimal digits of v at `o` as IntChars does; one digit, the
  // value of most attribute lines (a colour, a line type), without the call.
  static char* PutInt(int32_t v, char* o) {
    if (static_cast<uint32_t>(v) >= 10) return IntChars(v, o);
    *o = static_cast<char>('0' + v);
    return o + 1;
  }
  // Writes the upper-case hexadecimal of the value's 32-bit pattern at `o`,
  // which has room for 8 bytes; returns the end. A layer and a layer group
  // take one digit.
  static char* PutHex(int32_t v, char* o) {
    if (static_cast<uint32_t>(v) < 16) {
      *o = "0123456789ABCDEF"[v];
      return o + 1;
    }
    char* const last = std::to_chars(o, o + 8, static_cast<uint32_t>(v), 16).ptr;
    for (char* c = o; c != last; ++c)
      if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    return last;
  }
  // The most a real or integer field takes: a space and the longest number.
  static constexpr size_t kFieldRoom = 1 + std::max<size_t>(kFloatCharsMax, kIntStrMax);

  [[gnu::always_inline]] void Separate() {
    if (end_ != first_) *end_++ = ' ';
  }
  // The line stays within the room its counts made.
  [[gnu::always_inline]] TScriptLine& Checked() {
    assert(end_ <= limit_);
    return *this;
  }

  TExData& data_;
  char* first_;  // the line, in the command buffer
  char* end_;
  char* limit_;  // behind the room made
};

// Whether every real is finite: the reader would take "INF" or "NAN" for 0,
// so a line holding another value would place a different entity. Every value
// is tested at once, without a branch or a comparison for each: v - v is 0
// for a finite v and NaN for an infinity or a NaN, and a NaN stays NaN in the
// sum, which then equals no number.
template <typename... TReals>
bool AllFinite(TReals... reals) {
  static_assert((std::same_as<TReals, double> && ...));
  return ((reals - reals) + ...) == 0.0;
}
