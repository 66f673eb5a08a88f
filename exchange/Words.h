// The words of one line of the exchange file, as the reader's rows see them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/MyFunc.h"
#include "util/TextCodec.h"
#include "util/WordAtATime.h"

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
  // other line by the rule itself, unit by unit (SplitGeneral). Both give the
  // same words, count and Equals.
  void Split(std::u16string_view line) {
    Clear();
    if (!SplitPlain(line, words_)) SplitGeneral(line);
  }
  // The same words of a line of UTF-8 bytes: every line of a UTF-8 file and
  // the ASCII lines of an ANSI one, whose bytes are their units. The bytes
  // that part and end words (blanks, tabs, quotes, equals signs, controls)
  // are ASCII, and so are the units they decode to, at the same places, while
  // each other character, of bytes from 0x80 up, decodes to units from 0x80
  // up, which go into a word as those bytes do; so the words of the bytes
  // decode to the words of the decoded line, each on its own (no character
  // crosses an ASCII byte). A line that SplitShortAscii or SplitPlain takes
  // keeps its words as bytes, read as numbers from the bytes and decoded only
  // when a word is asked for as text; any other line (controls, an equals
  // sign: rare) is decoded whole and split by SplitGeneral. Either way the
  // words, count and Equals are those of Split on the decoded line.
  void SplitUtf8(std::string_view line) {
    const int32_t held = ClearKeepingBytes();
    lineBytes_ = line.size();
    if (SplitShortAscii(line)) {
      // It wrote every word below the count, so only the previous line's
      // words beyond it need emptying: on most lines none.
      if (held > n_) std::fill(bytes_.begin() + n_, bytes_.begin() + held, std::string_view());
      isBytes_ = true;
      return;
    }
    std::fill_n(bytes_.begin(), held, std::string_view());
    if (SplitPlain(line, bytes_)) {
      isBytes_ = true;
      return;
    }
    std::fill_n(bytes_.begin(), n_, std::string_view());
    widened_.clear();
    AppendUtf8AsUtf16(widened_, line);
    SplitGeneral(widened_);
  }
  // The word count: one more than the word being filled when the line ended,
  // so a line ending in a blank counts one more, empty, word.
  int32_t Count() const { return n_; }
  // Whether an equals sign made the rest of the line one word. An equals sign
  // in the rest that a double quote began is text and leaves this false.
  bool Equals() const { return equals_; }
  // Word k; the words from Count() on are empty.
  std::u16string_view operator[](int32_t k) const {
    assert(k >= 0 && k < kMax);
    const auto at = static_cast<size_t>(k);
    if (isBytes_ && !copied_[at] && !bytes_[at].empty()) Decode(at);
    return words_[at];
  }
  // Whether the words are held as bytes (SplitUtf8); then Bytes(k) is word k
  // as its UTF-8 bytes.
  bool IsBytes() const { return isBytes_; }
  std::string_view Bytes(int32_t k) const {
    assert(isBytes_ && k >= 0 && k < kMax);
    return bytes_[static_cast<size_t>(k)];
  }
  // f(word k), given its bytes on a bytes line and its units otherwise: for
  // the handlers that look into a word, which so need not decode it. f must
  // give the same on both, as a test of ASCII does: a byte from 0x80 up, like
  // a unit from 0x80 up, is no ASCII character, and the ASCII characters
  // before the first of them stand at the same places in both.
  template <typename TLook>
  auto Look(int32_t k, TLook f) const {
    assert(k >= 0 && k < kMax);
    return isBytes_ ? f(bytes_[static_cast<size_t>(k)]) : f(words_[static_cast<size_t>(k)]);
  }
  // Word k as a real and as an integer; 0 when empty or not a number. Bytes
  // words are read as they stand: the parsers give the same for the bytes of
  // an ASCII text as for its units, and 0 for a word with a byte from 0x80 up
  // as for its units, which hold a unit from 0x80 up: no number has one.
  // Inline, as every number of a record comes through them.
  [[gnu::always_inline]] double Real(int32_t k) const {
    return isBytes_ ? StrToFloatZ(Bytes(k)) : StrToFloatZ((*this)[k]);
  }
  [[gnu::always_inline]] int32_t Int(int32_t k) const {
    return isBytes_ ? StrToIntZ(Bytes(k)) : StrToIntZ((*this)[k]);
  }

 private:
  // The checks of the fast paths reach SplitGeneral through this, which is
  // part of the build and not installed.
  friend struct TWordsReference;

  // The words by the rule alone, one unit at a time, for any line: the path
  // of the lines that the fast paths refuse, and their reference.
  void SplitGeneral(std::u16string_view line);

  // The ASCII units that go into a word as they are: not control units, not
  // the blank and not the two that open a rest-of-line word.
  static constexpr std::array<bool, 128> kOrdinaryAscii = [] {
    std::array<bool, 128> ordinary{};
    for (char16_t u = 0x20; u < 0x80; ++u) ordinary[u] = u != u' ' && u != u'"' && u != u'=';
    return ordinary;
  }();
  static bool Ordinary(char16_t u) { return u >= 0x80 || kOrdinaryAscii[u]; }
  // The end of the run of ordinary units from p on, in a line that begins at
  // begin and ends at end: the first other unit, or end.
  static const char16_t* OrdinaryRunEnd(const char16_t* p, const char16_t*, const char16_t* end) {
    while (p != end && Ordinary(*p)) ++p;
    return p;
  }
  // The same on the bytes of a UTF-8 line, eight at a time: there the other
  // units are exactly the bytes below 0x21 (controls, tab, blank), the double
  // quote and the equals sign, and the first of each kind is marked exactly
  // (MarkFirstByteBelow, which marks no byte from 0x80 up), so the first mark
  // of the three is the first other byte. Near the end the line's last eight bytes are read, moved down, and
  // the zeros behind them stand for its end; a line shorter than eight goes
  // byte by byte.
  static const char* OrdinaryRunEnd(const char* p, const char* begin, const char* end) {
    if (end - begin < 8) {
      while (p != end && Ordinary(static_cast<unsigned char>(*p))) ++p;
      return p;
    }
    for (; p < end; p += 8) {
      const auto left = static_cast<size_t>(end - p);
      const uint64_t eight = left >= 8 ? LoadEightBytes(p) : LoadLastBytes(end, left);
      const uint64_t marks =
          MarkFirstByteBelow(eight, 0x21) | MarkFirstByteEqual(eight, '"') | MarkFirstByteEqual(eight, '=');
      if (marks != 0) return p + FirstMarkedByte(marks);
    }
    return end;
  }

  // The fast path: the words of a line of ordinary units and blanks, perhaps
  // ending in a double quote that opens a word and the text after it. False
  // at the first unit that needs more (a control unit, an equals sign, a
  // quote inside a word or before a control unit), leaving words for Clear
  // to empty. It agrees with SplitGeneral on every line it takes, since on
  // such a line the rule drops no unit and meets no equals sign: each word is
  // one run of ordinary units between blanks, or the rest of the line after
  // the quote, which the rule too builds as one view of the line, and the
  // count and the 400-word limit are worked out alike.
  // The words go into `words`, views of line in its own units.
  template <typename TUnit>
  bool SplitPlain(std::basic_string_view<TUnit> line, std::array<std::basic_string_view<TUnit>, kMax>& words);
  // The fastest path, for a UTF-8 line of at most 64 bytes (most lines of a
  // file): its blanks and tabs, which part words, and its other bytes that
  // SplitPlain does not take as part of a word (controls, the double quote,
  // the equals sign), are found as masks of one bit a byte, sixteen bytes at
  // a time, and the words read off the masks as the runs between blanks: the
  // words SplitPlain takes, one after the other, and the count it gives (one
  // more when blanks end the line). A double quote that opens a word, with no
  // control byte behind it, ends the words there and begins the text, the
  // rest of the line, as in SplitPlain. False, with no word set, for any
  // other line, which goes to SplitPlain. Unlike SplitPlain it needs no
  // emptied words to begin with: it sets every word below the count it
  // gives, the empty last one included.
  bool SplitShortAscii(std::string_view line);
  // Empties the words of the previous line: those of a bytes line are in
  // bytes_, and in words_ only where decoded, which ForgetCopies empties.
  void Clear() { std::fill_n(bytes_.begin(), ClearKeepingBytes(), std::string_view()); }
  // The same but for the words of a bytes line in bytes_, which stay for the
  // next split to write over; returns how many of them may be non-empty.
  int32_t ClearKeepingBytes() {
    const int32_t held = isBytes_ ? n_ : 0;
    if (!isBytes_) std::fill_n(words_.begin(), n_, std::u16string_view());
    if (copiedCount_ != 0) ForgetCopies();
    isBytes_ = false;
    equals_ = false;
    n_ = 0;
    return held;
  }
  // Notes that word `at` is now a copy, for ForgetCopies.
  void MarkCopied(size_t at) const {
    copied_[at] = true;
    copiedAt_[static_cast<size_t>(copiedCount_++)] = static_cast<uint16_t>(at);
  }
  // Word `at` of a bytes line as units, decoded once per line into units
  // that the words of the line share: room for the whole line's bytes is
  // made at its first decoded word, so that the units never move while the
  // line's words are in use (its words hold at most its bytes, a unit each).
  void Decode(size_t at) const {
    if (decodedUsed_ == 0 && decodedRoom_ < lineBytes_) {
      decoded_ = std::make_unique_for_overwrite<char16_t[]>(lineBytes_);
      decodedRoom_ = lineBytes_;
    }
    char16_t* const first = decoded_.get() + decodedUsed_;
    const char16_t* const end = PutUtf8AsUtf16(bytes_[at], first);
    decodedUsed_ += static_cast<size_t>(end - first);
    MarkCopied(at);
    words_[at] = std::u16string_view(first, static_cast<size_t>(end - first));
  }
  // Empties the copies and their words, keeping their storage unless a very
  // long word made it large. It visits the copies alone (on a line, a text
  // at most), not every word, as it runs for every line with a text.
  void ForgetCopies();
  // Adds units [begin, end) of line to word k: by widening its view when they
  // follow it in the line, else through its copy.
  void Append(int32_t k, std::u16string_view line, size_t begin, size_t end);
  // Appends to word k the units of line from i on, in runs, while keep(unit)
  // holds, passing over the units for which drop(unit) holds. Stops at the
  // first other unit and returns its index.
  template <typename TKeep, typename TDrop>
  size_t AppendRun(int32_t k, std::u16string_view line, size_t i, TKeep keep, TDrop drop);

  // The word views, their copies and the flags of the copies change while
  // the words of a bytes line are decoded on demand, which leaves the words
  // as they are: hence mutable.
  mutable std::array<std::u16string_view, kMax> words_{};
  mutable std::array<std::u16string, kMax> copies_;
  mutable std::array<bool, kMax> copied_{};
  mutable std::array<uint16_t, kMax> copiedAt_{};  // the words that are copies, copiedCount_ of them
  mutable int32_t copiedCount_ = 0;
  mutable std::unique_ptr<char16_t[]> decoded_;  // the decoded words of a bytes line
  mutable size_t decodedRoom_ = 0, decodedUsed_ = 0;
  size_t lineBytes_ = 0;                        // the bytes of a bytes line
  std::array<std::string_view, kMax> bytes_{};  // the words of a bytes line
  std::u16string widened_;                      // a bytes line SplitPlain refused, decoded
  bool isBytes_ = false;
  bool equals_ = false;
  int32_t n_ = 0;
};

inline bool TWords::SplitShortAscii(std::string_view line) {
  const size_t n = line.size();
  if (n > 64) return false;
  const char* const p = line.data();
  uint64_t blanks = 0, others = 0;  // bit k for byte k: blanks and tabs; every byte no word takes
  const auto mark = [&](TSixteenBytes sixteen, size_t at) {
    blanks |= uint64_t{MarkSixteenBytesEqualEither(sixteen, ' ', '\t')} << at;
    others |= uint64_t{MarkSixteenBytesBelowOrEqualEither(sixteen, 0x21, '"', '=')} << at;
  };
  if (n < 16) {
    mark(LoadSixteenBytesUpTo(p, n), 0);  // read within its bytes, zeros behind
  } else {
    // Sixteen bytes at a time, and the last sixteen of the line, which may
    // overlap those before them: there they give the same marks again.
    for (size_t at = 0; at < n - 16; at += 16) mark(LoadSixteenBytes(p + at), at);
    mark(LoadSixteenBytes(p + n - 16), n - 16);
  }
  // The bytes that stop the fast path: the others but blanks and tabs, within
  // the line, not the zeros behind a short one.
  const uint64_t stops = others & ~blanks & LowBits(n);
  size_t wordsEnd = n;
  if (stops != 0) {
    const auto quote = static_cast<size_t>(std::countr_zero(stops));
    if (p[quote] != '"' || (quote > 0 && (blanks >> (quote - 1) & 1) == 0) ||
        std::any_of(p + quote + 1, p + n, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return false;
    wordsEnd = quote;
  }
  int32_t cur = 0;
  size_t lastEnd = 0;  // the end of the last word
  for (uint64_t ordinary = ~blanks & LowBits(wordsEnd); ordinary != 0; ++cur) {
    const auto first = static_cast<size_t>(std::countr_zero(ordinary));
    const auto size = static_cast<size_t>(std::countr_one(ordinary >> first));
    bytes_[static_cast<size_t>(cur)] = std::string_view(p + first, size);
    lastEnd = first + size;
    ordinary = WithoutLowestRun(ordinary);
  }
  if (wordsEnd < n)
    bytes_[static_cast<size_t>(cur)] = std::string_view(p + wordsEnd + 1, n - wordsEnd - 1);
  else if (cur > 0 && lastEnd == n)
    --cur;  // the line ends in its last word, the one being filled
  else
    bytes_[static_cast<size_t>(cur)] = std::string_view();  // begun by a blank at the end, or an empty line
  n_ = cur + 1;
  return true;
}

// Inline, as every line of a file comes through it. On the bytes of a UTF-8
// line it meets the ASCII units of the decoded line where they stand, and
// bytes from 0x80 up where it would meet units from 0x80 up (SplitUtf8).
template <typename TUnit>
inline bool TWords::SplitPlain(std::basic_string_view<TUnit> line,
                               std::array<std::basic_string_view<TUnit>, kMax>& words) {
  using TView = std::basic_string_view<TUnit>;
  int32_t cur = 0;
  const TUnit* p = line.data();
  const TUnit* const end = p + line.size();
  while (p != end) {
    const char16_t c = static_cast<char16_t>(*p);
    if (c == u' ' || c == u'\t') {
      if (!words[static_cast<size_t>(cur)].empty()) {
        if (cur + 1 == kMax) break;
        ++cur;
      }
      ++p;
    } else if (Ordinary(c)) {
      // Word cur is empty here: a run ends only at a blank, which moves on
      // from a filled word, or at the end of the line.
      const TUnit* const first = p;
      p = OrdinaryRunEnd(p + 1, line.data(), end);
      words[static_cast<size_t>(cur)] = TView(first, static_cast<size_t>(p - first));
    } else if (c == u'"' && words[static_cast<size_t>(cur)].empty() &&
               std::none_of(p + 1, end, [](TUnit u) { return static_cast<char16_t>(u) < 0x20; })) {
      // A text after its blank: the quote is dropped and the rest of the
      // line, as it stands, is the word.
      words[static_cast<size_t>(cur)] = TView(p + 1, static_cast<size_t>(end - p - 1));
      break;
    } else {
      n_ = cur + 1;
      return false;
    }
  }
  n_ = cur + 1;
  return true;
}
