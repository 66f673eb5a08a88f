// The one way the writers join the fields of a command line: a code, then each
// field preceded by exactly one space (a line without a code begins with its
// first field), numbers through IntStr and FloatStr, and at most one text at
// the end behind an opening double quote that is never closed.
#pragma once

#include <algorithm>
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
  // The text exactly as given: the reader takes everything after the quote as
  // one field, blanks and further quotes included.
  TScriptLine& Quoted(std::u16string_view m) {
    Room(2 + m.size());
    Put(u" \"");
    Put(m);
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
  void Separate() {
    if (size_ > 0) Data()[size_++] = u' ';
  }

  char16_t inline_[kInline];
  std::u16string heap_;  // the units once they outgrow inline_; its size is room, not length
  size_t size_ = 0;
  bool spilled_ = false;
  bool finite_ = true;
};
