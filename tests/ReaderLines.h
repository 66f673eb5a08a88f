// Feeding the reader: a store read line by line from UTF-8 literals, and
// random record lines as the host writes them.
#pragma once

#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "support.h"

class TReaderTest : public testing::Test {
 protected:
  void Read(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) probe.ReadTempLine(U(line));
  }
  TExData d;
  TExDataProbe probe{d};
};

// A record line as the host writes them, at random: codes and numbers
// between blanks and tabs, and now and then a text after a quote that stands
// after a blank or inside a word, holding blanks, quotes, equals signs and
// ideographic spaces. Nothing in it needs the general splitting.
inline std::string RandomRecordLine(std::mt19937& random) {
  static const char* const kCodes[] = {
      "lc3", "lc10", "lt2", "lw1", "lgA",    "ly4", "lyF", "cn1",  "cn0",   "cc2", "z1",  "z4",  "pn2", "pl",
      "#",   "msg",  "ch",  "cs",  "cr",     "ci",  "pt",  "sl",   "sc",    "so",  "BL",  "hk",  "hs",  "hzs",
      "hcw", "hn",   "bz",  "hp3", "hhp2ln", "lgn", "lyn", "hrgb", "-12.5", "3e2", "x1F", "$ff", "文",  "a字b"};
  const auto token = [&random]() -> std::string {
    if (random() % 3 == 0) return kCodes[random() % std::size(kCodes)];
    std::string number = random() % 4 == 0 ? "-" : "";
    number += std::to_string(random() % 5000);
    if (random() % 2) number += "." + std::to_string(random() % 1000);
    return number;
  };
  const auto blanks = [&random](bool some) {
    std::string b = some ? " " : "";
    while (random() % 5 == 0) b += random() % 3 ? " " : "\t";
    return b;
  };
  std::string line = blanks(false);
  for (int k = static_cast<int>(random() % 10); k > 0; --k) line += token() + blanks(k > 1);
  if (random() % 3 == 0) {
    static const char* const kTail[] = {"a", " ", "\"", "=", "\xE3\x80\x80", "\xE5\xAD\x97", "1.5", "\t"};
    line += random() % 4 ? " \"" : "\"";
    for (int k = static_cast<int>(random() % 8); k > 0; --k) line += kTail[random() % std::size(kTail)];
  }
  return line;
}
