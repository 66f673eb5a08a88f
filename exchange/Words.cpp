// Splitting a line of the exchange file by the rule unit by unit, and the
// storage of the words that are copies.
#include "Words.h"

void TWords::ForgetCopies() {
  constexpr size_t kKeep = 4096;
  // The words of a bytes line that are copies were decoded into the units
  // they share; those of another line each hold a copy of its own.
  for (int32_t k = 0; k < copiedCount_; ++k) {
    const size_t at = copiedAt_[static_cast<size_t>(k)];
    copied_[at] = false;
    words_[at] = std::u16string_view();
    if (isBytes_) continue;
    if (copies_[at].capacity() > kKeep)
      std::u16string().swap(copies_[at]);
    else
      copies_[at].clear();
  }
  copiedCount_ = 0;
  decodedUsed_ = 0;
  if (decodedRoom_ > kKeep) decoded_.reset(), decodedRoom_ = 0;
}

void TWords::Append(int32_t k, std::u16string_view line, size_t begin, size_t end) {
  if (begin == end) return;
  const auto at = static_cast<size_t>(k);
  std::u16string_view& word = words_[at];
  const char16_t* const first = line.data() + begin;
  if (word.empty()) {
    word = std::u16string_view(first, end - begin);
  } else if (!copied_[at] && word.data() + word.size() == first) {
    word = std::u16string_view(word.data(), word.size() + (end - begin));
  } else {
    std::u16string& copy = copies_[at];
    if (!copied_[at]) copy.assign(word), MarkCopied(at);
    copy.append(first, end - begin);
    word = copy;
  }
}

template <typename TKeep, typename TDrop>
size_t TWords::AppendRun(int32_t k, std::u16string_view line, size_t i, TKeep keep, TDrop drop) {
  const size_t n = line.size();
  while (i < n) {
    size_t end = i;
    while (end < n && keep(line[end])) ++end;
    Append(k, line, i, end);
    i = end;
    if (i == n || !drop(line[i])) break;
    ++i;
  }
  return i;
}

void TWords::SplitGeneral(std::u16string_view line) {
  Clear();
  int32_t cur = 0;
  const size_t n = line.size();
  for (size_t i = 0; i < n;) {
    const char16_t c = line[i];
    if (c == u' ' || c == u'\t') {
      if (!words_[static_cast<size_t>(cur)].empty()) {
        if (cur + 1 == kMax) break;
        ++cur;
      }
      ++i;
    } else if (c == u'"' || c == u'=') {
      // The rest of the line is one word, blanks and quotes included; a
      // quote itself is not part of it, an equals sign is.
      if (c == u'=') Append(cur, line, i, i + 1), equals_ = true;
      AppendRun(
          cur, line, i + 1, [](char16_t u) { return u >= 0x20; }, [](char16_t u) { return u < 0x20; });
      break;
    } else {
      // A run of ordinary units goes in at once; control units are dropped.
      i = AppendRun(
          cur, line, i, [](char16_t u) { return Ordinary(u); }, [](char16_t u) { return u < 0x20 && u != u'\t'; });
    }
  }
  n_ = cur + 1;
}
