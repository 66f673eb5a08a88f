// The words of one line of the exchange file, as the reader's rows see them.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/MyFunc.h"

// The words of one line. Blanks and tabs separate words, and runs of them,
// leading ones included, make no empty word. A double quote, dropped, or an
// equals sign, kept, makes the rest of the line one word, blanks, quotes and
// equals signs included. The other units below U+0020 are dropped wherever
// they stand, and so is a tab in that rest. Every other unit goes into the
// word as it is.
//
// The buffer holds 400 words; a line with more keeps its first 400 and drops
// the rest, since no record reads further. A word is a view into the line
// while its units lie together there (nearly always); only a word that
// dropped a control unit or a quote inside it is copied, into storage that
// the buffer keeps from line to line.
class TWords {
 public:
  static constexpr int32_t kMax = 400;

  // Splits line, replacing the words of the previous line; line must outlive
  // the use of the words. Every line of a file comes through here, and most
  // are plain numbers and codes, perhaps with a text at the end: those go by
  // a faster path that takes each word as one run of the line at once, any
  // other line by SplitGeneral. Both give the same words, count and Equals.
  void Split(std::u16string_view line) {
    Clear();
    if (!SplitPlain(line)) SplitGeneral(line);
  }
  // The same words by the rule alone, one unit at a time, for any line; kept
  // as the reference that Split is checked against.
  void SplitGeneral(std::u16string_view line);

  // The word count: one more than the word being filled when the line ended,
  // so a line ending in a blank counts one more, empty, word.
  int32_t n() const { return n_; }
  // Whether an equals sign made the rest of the line one word. An equals sign
  // in the rest that a double quote began is text and leaves this false.
  bool Equals() const { return equals_; }
  // Word k; the words from n() on are empty.
  std::u16string_view operator[](int32_t k) const {
    assert(k >= 0 && k < kMax);
    return words_[static_cast<size_t>(k)];
  }
  // Word k as a real and as an integer; 0 when empty or not a number.
  double R(int32_t k) const { return StrToFloatZ((*this)[k]); }
  int32_t I(int32_t k) const { return StrToIntZ((*this)[k]); }

 private:
  // The ASCII units that go into a word as they are: not control units, not
  // the blank and not the two that open a rest-of-line word.
  static constexpr std::array<bool, 128> kOrdinaryAscii = [] {
    std::array<bool, 128> ordinary{};
    for (char16_t u = 0x20; u < 0x80; ++u) ordinary[u] = u != u' ' && u != u'"' && u != u'=';
    return ordinary;
  }();
  static bool Ordinary(char16_t u) { return u >= 0x80 || kOrdinaryAscii[u]; }

  // The fast path: the words of a line of ordinary units and blanks, perhaps
  // ending in a double quote that opens a word and the text after it. False
  // at the first unit that needs more (a control unit, an equals sign, a
  // quote inside a word or before a control unit), leaving words for Clear
  // to empty. It agrees with SplitGeneral on every line it takes, since on
  // such a line the rule drops no unit and meets no equals sign: each word is
  // one run of ordinary units between blanks, or the rest of the line after
  // the quote, which the rule too builds as one view of the line, and the
  // count and the 400-word limit are worked out alike.
  bool SplitPlain(std::u16string_view line);
  // Empties the words of the previous line.
  void Clear() {
    std::fill_n(words_.begin(), n_, std::u16string_view());
    if (anyCopied_) ForgetCopies();
    equals_ = false;
    n_ = 0;
  }
  // Empties the copies among words 0 to n_ - 1, keeping their storage unless
  // a very long word made it large.
  void ForgetCopies();
  // Adds units [begin, end) of line to word k: by widening its view when they
  // follow it in the line, else through its copy.
  void Append(int32_t k, std::u16string_view line, size_t begin, size_t end);
  // Appends to word k the units of line from i on, in runs, while keep(unit)
  // holds, passing over the units for which drop(unit) holds. Stops at the
  // first other unit and returns its index.
  template <typename TKeep, typename TDrop>
  size_t AppendRun(int32_t k, std::u16string_view line, size_t i, TKeep keep, TDrop drop);

  std::array<std::u16string_view, kMax> words_{};
  std::array<std::u16string, kMax> copies_;
  std::array<bool, kMax> copied_{};
  bool anyCopied_ = false;  // some word of the line is a copy
  bool equals_ = false;
  int32_t n_ = 0;
};

// Inline, as every line of a file comes through it.
inline bool TWords::SplitPlain(std::u16string_view line) {
  int32_t cur = 0;
  const char16_t* p = line.data();
  const char16_t* const end = p + line.size();
  while (p != end) {
    const char16_t c = *p;
    if (c == u' ' || c == u'\t') {
      if (!words_[static_cast<size_t>(cur)].empty()) {
        if (cur + 1 == kMax) break;
        ++cur;
      }
      ++p;
    } else if (Ordinary(c)) {
      // Word cur is empty here: a run ends only at a blank, which moves on
      // from a filled word, or at the end of the line.
      const char16_t* const first = p;
      while (++p != end && Ordinary(*p)) {
      }
      words_[static_cast<size_t>(cur)] = std::u16string_view(first, static_cast<size_t>(p - first));
    } else if (c == u'"' && words_[static_cast<size_t>(cur)].empty() &&
               std::none_of(p + 1, end, [](char16_t u) { return u < 0x20; })) {
      // A text after its blank: the quote is dropped and the rest of the
      // line, as it stands, is the word.
      words_[static_cast<size_t>(cur)] = std::u16string_view(p + 1, static_cast<size_t>(end - p - 1));
      break;
    } else {
      n_ = cur + 1;
      return false;
    }
  }
  n_ = cur + 1;
  return true;
}
