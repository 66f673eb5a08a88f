// The one way the writers join the fields of a command line: a code, then each
// field preceded by exactly one space (a line without a code begins with its
// first field), numbers through IntStr and FloatStr, and at most one text at
// the end behind an opening double quote that is never closed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "util/MyFunc.h"

class TScriptLine {
 public:
  // fieldCount and textLength size the buffer once, so that a line costs one
  // allocation however many fields it gets.
  explicit TScriptLine(std::u16string_view code, size_t fieldCount, size_t textLength = 0) {
    text_.reserve(code.size() + fieldCount * kFieldWidth + (textLength > 0 ? textLength + 2 : 0));
    text_.append(code);
  }

  TScriptLine& Real(double v) {
    Separate();
    FloatStr(v, text_);
    finite_ = finite_ && std::isfinite(v);
    return *this;
  }
  TScriptLine& Reals(std::initializer_list<double> values) {
    for (const double v : values) Real(v);
    return *this;
  }
  TScriptLine& Int(int32_t v) {
    Separate();
    text_ += IntStr(v);
    return *this;
  }
  // The text exactly as given: the reader takes everything after the quote as
  // one field, blanks and further quotes included.
  TScriptLine& Quoted(std::u16string_view m) {
    text_ += u" \"";
    text_ += m;
    return *this;
  }

  const std::u16string& Str() const { return text_; }
  // False once a real field was infinite or NaN: the reader would take "INF"
  // or "NAN" for 0, so such a line would place a different entity.
  bool Finite() const { return finite_; }

 private:
  // A space and the longest usual number ("-1234.56789012345").
  static constexpr size_t kFieldWidth = 18;

  void Separate() {
    if (!text_.empty()) text_ += u' ';
  }

  std::u16string text_;
  bool finite_ = true;
};
