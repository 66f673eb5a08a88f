// The one way the writers build a command line: a code, then either a value
// right behind it (an attribute line such as "lc5") or fields each preceded by
// exactly one space (a line without a code begins with its first field),
// numbers through IntChars and FloatChars, and at most one text at the end.
// A text never splits its line: a line break inside it is written as a blank.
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

class TScriptLine {
 public:
  // The counts only tell how much room the line may need; a line of usual
  // length lives in the object itself and costs no allocation.
  explicit TScriptLine(std::u16string_view code, size_t fieldCount = 0, size_t textLength = 0) {
    Room(code.size() + fieldCount * kFieldWidth + (textLength > 0 ? textLength + 2 : 0));
    Put(code);
  }
  // Built in place and sent: never copied (the units past the line are unset).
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
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(v), 16);
    Room(sizeof digits);
    for (const char* c = digits; c != result.ptr; ++c)
      Data()[size_++] = static_cast<char16_t>(*c >= 'a' ? *c - 'a' + 'A' : *c);
    return *this;
  }
  // A text that runs to the end of the line right behind the code (a font
  // name, a comment).
  TScriptLine& AttachedText(std::u16string_view m) {
    Room(m.size());
    PutText(m);
    return *this;
  }

  // --- Fields, each behind one space ---

  TScriptLine& Real(double v) {
    Room(1 + kFloatStrMax);
    Separate();
    size_ = static_cast<size_t>(FloatChars(v, Data() + size_) - Data());
    finite_ = finite_ && std::isfinite(v);
    return *this;
  }
  TScriptLine& Reals(std::initializer_list<double> values) {
    for (const double v : values) Real(v);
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
    Room(2 + m.size());
    Put(u" \"");
    PutText(m);
    return *this;
  }

  std::u16string_view Str() const { return std::u16string_view(Data(), size_); }
  // False once a real field was infinite or NaN: the reader would take "INF"
  // or "NAN" for 0, so such a line would place a different entity.
  bool Finite() const { return finite_; }

 private:
  // A space and the longest usual number ("-1234.56789012345").
  static constexpr size_t kFieldWidth = 18;
  // Units held in the object before the line moves to the heap.
  static constexpr size_t kInline = 200;

  char16_t* Data() { return spilled_ ? heap_.data() : inline_; }
  const char16_t* Data() const { return spilled_ ? heap_.data() : inline_; }
  // Makes room for n more units.
  void Room(size_t n) {
    const size_t need = size_ + n;
    if (!spilled_ && need <= kInline) return;
    if (!spilled_) {
      heap_.assign(inline_, size_);
      spilled_ = true;
    }
    if (heap_.size() < need) heap_.resize(std::max(need, 2 * heap_.size()));
  }
  // Appends units for which Room was made.
  void Put(std::u16string_view units) {
    std::copy(units.begin(), units.end(), Data() + size_);
    size_ += units.size();
  }
  // Appends a text for which Room was made, each line break in it (CR LF, CR
  // or LF) as one blank: the host would read what follows it as a command.
  void PutText(std::u16string_view m) {
    char16_t* const out = Data();
    for (size_t i = 0; i < m.size(); ++i) {
      const char16_t u = m[i];
      if (u == u'\r' || u == u'\n') {
        out[size_++] = u' ';
        if (u == u'\r' && i + 1 < m.size() && m[i + 1] == u'\n') ++i;
      } else {
        out[size_++] = u;
      }
    }
  }
  void Separate() {
    if (size_ > 0) Data()[size_++] = u' ';
  }

  char16_t inline_[kInline];
  std::u16string heap_;  // the units once they outgrow inline_; its size is room, not length
  size_t size_ = 0;
  bool spilled_ = false;
  bool finite_ = true;
};

// Buffers the lines in order when every one is finite, else none: an entity
// written as several lines is whole or absent.
template <typename TSink, typename... TLines>
void SendAllOrNone(TSink& sink, const TLines&... lines) {
  if ((lines.Finite() && ...)) (sink.SendMem(lines.Str()), ...);
}
