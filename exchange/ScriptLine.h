// The one way the writers build a command line: a code, then either a value
// right behind it (an attribute line such as "lc5") or fields each preceded by
// exactly one space (a line without a code begins with its first field),
// numbers through IntChars and FloatChars, and at most one text at the end.
// A text never splits its line: a line break inside it is written as a blank.
//
// The line is built as the bytes the command buffer holds (the packed form of
// util/TextCodec.h): codes and numbers are ASCII and go in as they are, and
// only a text is converted, once, from its UTF-16 units. A line that goes out
// alone is built in place, in the command buffer's free bytes behind its last
// line, so that sending it copies nothing.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/ExData.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

class TScriptLine {
 public:
  // The counts (real or integer fields, units of the text) only tell how
  // much room the line may need; a line of usual length lives in the object
  // itself and costs no allocation. The code is ASCII.
  explicit TScriptLine(std::string_view code, size_t fieldCount = 0, size_t textLength = 0) {
    Room(RoomFor(code, fieldCount, textLength));
    Put(code);
  }
  // Built where it stays and sent: never copied (the bytes past the line are unset).
  TScriptLine(const TScriptLine&) = delete;
  TScriptLine& operator=(const TScriptLine&) = delete;

  // --- Values right behind the code ---

  TScriptLine& Attached(int32_t v) {
    Room(kIntStrMax);
    end_ = IntChars(v, end_);
    return *this;
  }
  // Upper-case hexadecimal of the value's 32-bit pattern, as the layer lines
  // carry it: no leading zeros, at least one digit.
  TScriptLine& AttachedHex(int32_t v) {
    Room(8);
    end_ = PutHex(v, end_);
    return *this;
  }
  // A text that runs to the end of the line right behind the code (a font
  // name, a comment).
  TScriptLine& AttachedText(std::u16string_view m) {
    Room(kPackedUnitBytes * m.size());
    PutText(m);
    return *this;
  }

  // --- Fields, each behind one space ---

  TScriptLine& Real(double v) {
    Room(kFieldRoom);
    PutReal(v);
    return *this;
  }
  // As Real for each value in turn, with the room for all of them made at once.
  TScriptLine& Reals(std::initializer_list<double> values) {
    Room(values.size() * kFieldRoom);
    for (const double v : values) PutReal(v);
    return *this;
  }
  TScriptLine& Int(int32_t v) {
    Room(1 + kIntStrMax);
    Separate();
    end_ = IntChars(v, end_);
    return *this;
  }
  // The last field: the reader takes everything after the opening quote as
  // the text, blanks and further quotes included, so only line breaks change.
  TScriptLine& Quoted(std::u16string_view m) {
    Room(2 + kPackedUnitBytes * m.size());
    Put(" \"");
    PutText(m);
    return *this;
  }

  // The line packed, without its line end.
  std::string_view Packed() const { return std::string_view(first_, Size()); }
  // False once a real field was infinite or NaN: the reader would take "INF"
  // or "NAN" for 0, so such a line would place a different entity.
  bool Finite() const { return finite_; }
  // Appends the line to the command buffer of `data`, as SendMem does with its text.
  void SendTo(TExData& data) const { data.SendPacked(Packed()); }

  // --- Whole lines built in place ---
  //
  // The writers of the commonest lines build them straight in the free bytes
  // of the command buffer behind its last line (TExMemBuffer::Spare), with
  // the write position held in a register, and close them where they stand:
  // no copy of the line and no check of room per field. They are inlined into
  // each writer, where the code is a constant of a few bytes. Each sends the bytes
  // of the TScriptLine form named beside it, sent with SendAllOrNone: the
  // fields are written by the same routines (PutRealsAt, PutHex, PutText)
  // with the same separators, and the one rule that drops a line, a real
  // that is not finite, is decided before the first byte. A buffer without
  // that much room behind its last line gets the TScriptLine form (which
  // SendTo sends at once: its reals were found finite).

  // TScriptLine(code, N) with Real(v) for each of `reals`.
  template <size_t N>
  [[gnu::always_inline]] static void SendReals(TExData& data, std::string_view code,
                                               const std::array<double, N>& reals) {
    if (!AllFinite(reals)) return;
    char* const first = data.t_Mem.Spare(RoomFor(code, N, 0));
    if (first == nullptr) [[unlikely]]
      return SendPlain(data, code, reals, nullptr);
    char* const o = PutRealsAt(std::copy(code.begin(), code.end(), first), !code.empty(), reals);
    data.SendSpare(static_cast<size_t>(o - first));
  }
  // TScriptLine(code, N, text size) with Real(v) for each of `reals`, then Quoted(text).
  template <size_t N>
  [[gnu::always_inline]] static void SendRealsAndQuoted(TExData& data, std::string_view code,
                                                        const std::array<double, N>& reals,
                                                        std::u16string_view text) {
    if (!AllFinite(reals)) return;
    char* const first = data.t_Mem.Spare(RoomFor(code, N, 0) + 2 + kPackedUnitBytes * text.size());
    if (first == nullptr) [[unlikely]]
      return SendPlain(data, code, reals, &text);
    char* o = PutRealsAt(std::copy(code.begin(), code.end(), first), !code.empty(), reals);
    *o++ = ' ';
    *o++ = '"';
    o = PutText(text, o);
    data.SendSpare(static_cast<size_t>(o - first));
  }
  // TScriptLine(code).Attached(v), or AttachedHex(v) when `hex`.
  [[gnu::always_inline]] static void SendAttached(TExData& data, std::string_view code, int32_t v, bool hex) {
    char* const first = data.t_Mem.Spare(code.size() + kIntStrMax);
    if (first == nullptr) [[unlikely]]
      return SendPlainAttached(data, code, v, hex);
    char* const o = std::copy(code.begin(), code.end(), first);
    data.SendSpare(static_cast<size_t>((hex ? PutHex(v, o) : IntChars(v, o)) - first));
  }

  // The room a line with these counts may need at most.
  static size_t RoomFor(std::string_view code, size_t fieldCount, size_t textLength) {
    return code.size() + fieldCount * kFieldRoom + (textLength > 0 ? kPackedUnitBytes * textLength + 2 : 0);
  }
  // Writes a text packed at `o`, which has room for kPackedUnitBytes bytes a
  // unit, each line break in it (CR LF, CR or LF) as one blank: the host would
  // read what follows it as a command. The runs between breaks are packed
  // whole, so the bytes are those of packing the text with its breaks
  // replaced. Returns the end.
  static char* PutText(std::u16string_view m, char* o) {
    for (;;) {
      const size_t stop = FirstLineBreak(m);
      o = PackText(m.substr(0, stop), o);
      if (stop == std::u16string_view::npos) return o;
      *o++ = ' ';
      m.remove_prefix(stop + (m[stop] == u'\r' && stop + 1 < m.size() && m[stop + 1] == u'\n' ? 2 : 1));
    }
  }

 private:
  // Every value tested, without a branch for each.
  template <size_t N>
  static bool AllFinite(const std::array<double, N>& reals) {
    bool finite = true;
    for (const double v : reals) finite &= std::isfinite(v);
    return finite;
  }
  // The TScriptLine forms of SendReals (no text), SendRealsAndQuoted and
  // SendAttached, for a buffer without the room.
  template <size_t N>
  [[gnu::noinline]] static void SendPlain(TExData& data, std::string_view code, const std::array<double, N>& reals,
                                          const std::u16string_view* text) {
    TScriptLine line(code, N, text != nullptr ? text->size() : 0);
    for (const double v : reals) line.Real(v);
    if (text != nullptr) line.Quoted(*text);
    line.SendTo(data);
  }
  [[gnu::noinline]] static void SendPlainAttached(TExData& data, std::string_view code, int32_t v, bool hex) {
    TScriptLine line(code);
    (hex ? line.AttachedHex(v) : line.Attached(v)).SendTo(data);
  }
  // Writes real fields at `o` as PutReal does, for a line that holds the code
  // (`behindCode`, each field behind one space) or nothing yet (the first
  // field without one), with room for RoomFor's share of them; returns the end.
  template <size_t N>
  static char* PutRealsAt(char* o, bool behindCode, const std::array<double, N>& reals) {
    for (size_t i = 0; i < N; ++i) {
      if (i > 0 || behindCode) *o++ = ' ';
      o = FloatChars(reals[i], o);
    }
    return o;
  }
  // Writes the upper-case hexadecimal of the value's 32-bit pattern at `o`,
  // which has room for 8 bytes; returns the end.
  static char* PutHex(int32_t v, char* o) {
    char* const last = std::to_chars(o, o + 8, static_cast<uint32_t>(v), 16).ptr;
    for (char* c = o; c != last; ++c)
      if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    return last;
  }
  // The most a real or integer field takes: a space and the longest number.
  static constexpr size_t kFieldRoom = 1 + std::max<size_t>(kFloatCharsMax, kIntStrMax);
  // Bytes held in the object before the line moves to the heap: the code and
  // eight fields of the longest numbers.
  static constexpr size_t kInline = 4 + 8 * kFieldRoom;

  size_t Size() const { return static_cast<size_t>(end_ - first_); }
  // Makes room for n more bytes; a line always has it already when its
  // counts were right.
  void Room(size_t n) {
    if (static_cast<size_t>(limit_ - end_) < n) [[unlikely]]
      Grow(n);
  }
  // Moves the line to a larger heap block.
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t size = Size();
    const size_t capacity = std::max(size + n, 2 * static_cast<size_t>(limit_ - first_));
    std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy(first_, end_, larger.get());
    heap_ = std::move(larger);
    first_ = heap_.get();
    end_ = first_ + size;
    limit_ = first_ + capacity;
  }
  // Appends bytes for which Room was made.
  void Put(std::string_view bytes) { end_ = std::copy(bytes.begin(), bytes.end(), end_); }
  // Appends a text packed, for which Room was made (kPackedUnitBytes a unit).
  void PutText(std::u16string_view m) { end_ = PutText(m, end_); }
  // Where the first CR or LF of m is, or npos.
  static size_t FirstLineBreak(std::u16string_view m) {
    for (size_t i = 0; i < m.size(); ++i)
      if (m[i] <= u'\r' && (m[i] == u'\r' || m[i] == u'\n')) return i;
    return std::u16string_view::npos;
  }
  void Separate() {
    if (end_ != first_) *end_++ = ' ';
  }
  // Appends a real field for which Room was made.
  void PutReal(double v) {
    Separate();
    end_ = FloatChars(v, end_);
    finite_ = finite_ && std::isfinite(v);
  }

  char inline_[kInline];
  char* first_ = inline_;  // the line: in inline_ or in heap_
  char* end_ = inline_;
  char* limit_ = inline_ + kInline;  // behind the room made
  std::unique_ptr<char[]> heap_;
  bool finite_ = true;
};

// Buffers the lines in order when every one is finite, else none: an entity
// written as several lines is whole or absent.
template <typename... TLines>
void SendAllOrNone(TExData& data, const TLines&... lines) {
  if ((lines.Finite() && ...)) (lines.SendTo(data), ...);
}
