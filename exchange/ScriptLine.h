// The one way the writers build a command line: a code, then either a value
// right behind it (an attribute line such as "lc5") or fields each preceded by
// exactly one space (a line without a code begins with its first field),
// numbers through IntChars and FloatChars, and at most one text at the end.
// A text never splits its line: a line break inside it is written as a blank.
//
// The line is built as the bytes the command buffer holds (the packed form of
// util/TextCodec.h): codes and numbers are ASCII and go in as they are, and
// only a text is converted, once, from its UTF-16 units.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "util/MyFunc.h"
#include "util/TextCodec.h"

class TExData;

class TScriptLine {
 public:
  // The counts only tell how much room the line may need; a line of usual
  // length lives in the object itself and costs no allocation. The code is
  // ASCII.
  explicit TScriptLine(std::string_view code, size_t fieldCount = 0, size_t textLength = 0) {
    Room(code.size() + fieldCount * kFieldWidth + (textLength > 0 ? kPackedUnitBytes * textLength + 2 : 0));
    Put(code);
  }
  // Built in place and sent: never copied (the bytes past the line are unset).
  TScriptLine(const TScriptLine&) = delete;
  TScriptLine& operator=(const TScriptLine&) = delete;

  // --- Values right behind the code ---

  TScriptLine& Attached(int32_t v) {
    Room(kIntStrMax);
    size_ = static_cast<size_t>(IntChars(v, Data() + size_) - Data());
    return *this;
  }
  // Upper-case hexadecimal of the value's 32-bit pattern, as the layer lines
  // carry it: no leading zeros, at least one digit.
  TScriptLine& AttachedHex(int32_t v) {
    Room(8);
    char* const first = Data() + size_;
    char* const last = std::to_chars(first, first + 8, static_cast<uint32_t>(v), 16).ptr;
    for (char* c = first; c != last; ++c)
      if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    size_ = static_cast<size_t>(last - Data());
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
    Room(1 + kFloatCharsMax);
    PutReal(v);
    return *this;
  }
  // As Real for each value in turn, with the room for all of them made at once.
  TScriptLine& Reals(std::initializer_list<double> values) {
    Room(values.size() * (1 + kFloatCharsMax));
    for (const double v : values) PutReal(v);
    return *this;
  }
  TScriptLine& Int(int32_t v) {
    Room(1 + kIntStrMax);
    Separate();
    size_ = static_cast<size_t>(IntChars(v, Data() + size_) - Data());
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
  std::string_view Packed() const { return std::string_view(Data(), size_); }
  // False once a real field was infinite or NaN: the reader would take "INF"
  // or "NAN" for 0, so such a line would place a different entity.
  bool Finite() const { return finite_; }
  // Appends the line to the command buffer of `data`, as SendMem does with its text.
  void SendTo(TExData& data) const;

 private:
  // A space and the longest usual number ("-1234.56789012345").
  static constexpr size_t kFieldWidth = 18;
  // Bytes held in the object before the line moves to the heap.
  static constexpr size_t kInline = 200;

  char* Data() { return spilled_ ? heap_.data() : inline_; }
  const char* Data() const { return spilled_ ? heap_.data() : inline_; }
  // Makes room for n more bytes; a usual line always has it already.
  void Room(size_t n) {
    if (spilled_ || size_ + n > kInline) [[unlikely]]
      Grow(size_ + n);
  }
  [[gnu::noinline]] void Grow(size_t need) {
    if (!spilled_) {
      heap_.assign(inline_, size_);
      spilled_ = true;
    }
    if (heap_.size() < need) heap_.resize(std::max(need, 2 * heap_.size()));
  }
  // Appends bytes for which Room was made.
  void Put(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), Data() + size_);
    size_ += bytes.size();
  }
  // Appends a text packed, for which Room was made (kPackedUnitBytes a unit),
  // each line break in it (CR LF, CR or LF) as one blank: the host would read
  // what follows it as a command. The runs between breaks are packed whole,
  // so the bytes are those of packing the text with its breaks replaced.
  void PutText(std::u16string_view m) {
    char* o = Data() + size_;
    for (;;) {
      const size_t stop = FirstLineBreak(m);
      o = PackText(m.substr(0, stop), o);
      if (stop == std::u16string_view::npos) break;
      *o++ = ' ';
      m.remove_prefix(stop + (m[stop] == u'\r' && stop + 1 < m.size() && m[stop + 1] == u'\n' ? 2 : 1));
    }
    size_ = static_cast<size_t>(o - Data());
  }
  // Where the first CR or LF of m is, or npos.
  static size_t FirstLineBreak(std::u16string_view m) {
    for (size_t i = 0; i < m.size(); ++i)
      if (m[i] <= u'\r' && (m[i] == u'\r' || m[i] == u'\n')) return i;
    return std::u16string_view::npos;
  }
  void Separate() {
    if (size_ > 0) Data()[size_++] = ' ';
  }
  // Appends a real field for which Room was made.
  void PutReal(double v) {
    Separate();
    size_ = static_cast<size_t>(FloatChars(v, Data() + size_) - Data());
    finite_ = finite_ && std::isfinite(v);
  }

  char inline_[kInline];
  std::string heap_;  // the bytes once they outgrow inline_; its size is room, not length
  size_t size_ = 0;
  bool spilled_ = false;
  bool finite_ = true;
};

// Buffers the lines in order when every one is finite, else none: an entity
// written as several lines is whole or absent.
template <typename... TLines>
void SendAllOrNone(TExData& data, const TLines&... lines) {
  if ((lines.Finite() && ...)) (lines.SendTo(data), ...);
}
