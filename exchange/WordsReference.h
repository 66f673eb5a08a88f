// The word split by the rule alone, for the checks of the fast paths of TWords
// against it; part of the library's build and its tests, not of the installed
// headers.
#pragma once

#include <string_view>

#include "Words.h"

struct TWordsReference {
  // Splits line into words by the rule, one unit at a time, as TWords::Split
  // does for the lines its fast paths refuse: the words, count and Equals that
  // every path must give.
  static void SplitGeneral(TWords& words, std::u16string_view line) { words.SplitGeneral(line); }
};
