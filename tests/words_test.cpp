// The reader's splitting of a line into words: the rule on record lines,
// long lines and long words, and the fast splitting of units and of UTF-8
// bytes against the general one.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ReaderLines.h"
#include "exchange/Words.h"
#include "exchange/WordsReference.h"
#include "support.h"
#include "tools/StoreJson.h"

namespace {

TEST_F(TReaderTest, SplitsWordsAtBlanksAndTabsUntilAQuoteOrEqualsSign) {
  struct Case {
    const char* line;
    bool storesText;
    const char* st;
  };
  const Case cases[] = {
      {"ch 1 2 3 4 \"A B\"C", true, "A B\"C"},  // a later quote is text
      {"ch 1 2 3 4 \"", true, ""},              // the blank before the quote opened word 5
      {"ch 1 2 3 4 ", true, ""},                // a trailing blank counts one more word
      {"ch 1 2 3 4", false, ""},
      {"ch 1 2 3 4 AB CD", true, "AB"},
      {"ch 1 2 3 4 ＡＢ　ＣＤ", true, "ＡＢ　ＣＤ"},  // the ideographic space separates nothing
      {"   ch   1  2\t\t3 \t 4\tX", true, "X"},
      {"ch 1 2 3 4 \"a\tb\001c", true, "abc"},  // tabs and controls are dropped after the quote too
      {"c\x07h 1 2 3 4 X", true, "X"},
      {"ch 1 2 3 4 a=b  c\"d", true, "a=b  c\"d"},
      {"ch 1 2 3 4 \xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},  // a surrogate pair passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TExData data;
    TExDataProbe(data).ReadTempLine(U(c.line));
    ASSERT_EQ(data.EntTextN, c.storesText ? 1 : 0);
    if (c.storesText) {
      EXPECT_EQ(N(data.EntText[0].st), c.st);
    }
  }
}

TEST_F(TReaderTest, TrailingBlankMakesAFourWordLine) {
  Read({"1 2 3 ", "1 2 3"});
  ASSERT_EQ(d.EntLineN, 1);
  EXPECT_EQ(d.EntLine[0].x1, 1);
  EXPECT_EQ(d.EntLine[0].x2, 3);
  EXPECT_EQ(d.EntLine[0].y2, 0);
}

// Words beyond the 400th are dropped; the next line starts with empty words.
TEST_F(TReaderTest, KeepsTheFirst400WordsOfALongLine) {
  std::string line = "lgn";
  std::string expected;
  for (int k = 1; k < 600; ++k) {
    line += " w" + std::to_string(k);
    if (k < 400) expected += " w" + std::to_string(k);
  }
  Read({line, "ch 1 2 3 4 "});
  EXPECT_EQ(N(d.LGrpName[0]), expected);
  ASSERT_EQ(d.EntTextN, 1);
  EXPECT_EQ(N(d.EntText[0].st), "");
}

TEST_F(TReaderTest, TakesATenMegabyteLine) {
  const size_t size = 10u << 20;
  std::u16string text(size, u'x');
  for (size_t i = 6; i < size; i += 7) text[i] = u' ';
  probe.ReadTempLine(u"ch 1 2 3 4 \"" + text);
  ASSERT_EQ(d.EntTextN, 1);
  EXPECT_EQ(d.EntText[0].st, text);
  probe.ReadTempLine(u"lgn " + text);  // only 400 words of it are kept
  EXPECT_EQ(d.LGrpName[0].size(), 399u * 7);
}

// The first word, counting the empty ones beyond the word count, in which
// two splittings differ; -1 when none does.
int32_t FirstDifferentWord(const TWords& a, const TWords& b) {
  for (int32_t k = 0; k < TWords::kMax; ++k)
    if (a[k] != b[k]) return k;
  return -1;
}

// The two splitters, each with one buffer reused from line to line as the
// reader does: every word (the empty ones beyond the count included), the
// count and Equals agree, on record lines as they come and with control
// units, tabs, quotes, equals signs and lone surrogates put in anywhere; on
// lines beyond 400 words, and after words copied long enough to be given
// back.
TEST(ReaderWords, SplitGivesTheWordsOfTheRuleUnitByUnit) {
  std::mt19937 random(41);
  std::u16string manyWords, longCopied = u"ch 1 2 3 4 \"" + std::u16string(5000, u'x');
  std::u16string manyJapaneseWords;  // as UTF-8 more than 4096 bytes, decoded word by word
  for (int k = 0; k < 450; ++k) {
    manyWords += u"w" + std::u16string(static_cast<size_t>(k % 7 + 1), u'a') + u" ";
    manyJapaneseWords += u"\u7A93" + std::u16string(static_cast<size_t>(k % 7 + 1), u'\u56F3') + u" ";
  }
  longCopied[3000] = u'\x01';
  std::vector<std::u16string> lines = {
      u"",
      u" ",
      u"\t \t",
      u"\"",
      u"=",
      manyWords,
      u"a b",
      longCopied,
      u"a\x01"
      u"b",
      u"a=b c",
      manyWords + u"\"x",
      longCopied,
      manyWords.substr(0, manyWords.size() - 60) + u"\x02",
      manyJapaneseWords,
      u"ch \u56F3\u9762 1 \u7A93 2 \"\u6587\u5B57 \u3000x",
      manyJapaneseWords + u"\"\u6587",
  };
  static const char16_t kInserted[] = {u'\x01', u'\x1F', u'\t', u'"', u'=', u' ', u'\u3000', u'\xD800'};
  for (int round = 0; round < 20000; ++round) {
    std::u16string line = U(RandomRecordLine(random));
    for (int k = static_cast<int>(random() % 3); k > 0; --k)
      line.insert(random() % (line.size() + 1), 1, kInserted[random() % std::size(kInserted)]);
    lines.push_back(line);
  }
  // A line is also split as its UTF-8 bytes, ill-formed ones put in now and
  // then, whose words read as the same words and numbers as those of the
  // decoded bytes.
  static const char* const kIllFormed[] = {"\xC0\x80", "\xE6\x96", "\xFF", "\x80", "\xED\xA0\x80"};
  TWords split, general, bytes, decoded;
  for (const std::u16string& line : lines) {
    split.Split(line);
    TWordsReference::SplitGeneral(general, line);
    ASSERT_EQ(split.Count(), general.Count()) << N(line);
    ASSERT_EQ(split.Equals(), general.Equals()) << N(line);
    const int32_t k = FirstDifferentWord(split, general);
    ASSERT_EQ(k, -1) << N(line) << "\nword " << k << ": " << N(split[k]) << " | " << N(general[k]);
    std::string utf8 = Utf16ToUtf8(line);
    if (random() % 4 == 0) utf8.insert(random() % (utf8.size() + 1), kIllFormed[random() % std::size(kIllFormed)]);
    const std::u16string units = Utf8ToUtf16(utf8);
    TWordsReference::SplitGeneral(decoded, units);
    bytes.SplitUtf8(utf8);
    ASSERT_EQ(bytes.Count(), decoded.Count()) << utf8;
    ASSERT_EQ(bytes.Equals(), decoded.Equals()) << utf8;
    for (int32_t w = 0; w < std::min(decoded.Count() + 1, TWords::kMax); ++w) {
      ASSERT_EQ(bytes.Real(w), decoded.Real(w)) << utf8 << "\nword " << w;
      ASSERT_EQ(bytes.Int(w), decoded.Int(w)) << utf8 << "\nword " << w;
    }
    const int32_t b = FirstDifferentWord(bytes, decoded);
    ASSERT_EQ(b, -1) << utf8 << "\nword " << b << ": " << N(bytes[b]) << " | " << N(decoded[b]);
    // The words decoded first are still what they were once all are decoded.
    for (int32_t w = 0; w < decoded.Count(); ++w) ASSERT_EQ(bytes[w], decoded[w]) << utf8 << "\nword " << w;
  }
}

// A control unit is dropped wherever it stands and leaves the words as they
// were, but sends the line down the general splitting path: so a line of
// plain words and blanks, with or without a text at its end, must give the
// store the same state both ways.
TEST(ReaderWords, PlainLinesAsThroughTheGeneralSplitting) {
  std::mt19937 random(31);
  TExData plain, general;
  for (int round = 0; round < 20000; ++round) {
    std::u16string units = U(RandomRecordLine(random));
    std::u16string withControl = units;
    withControl.insert(random() % (units.size() + 1), 1, static_cast<char16_t>(1 + random() % 8));
    TExDataProbe(plain).ReadTempLine(units);
    TExDataProbe(general).ReadTempLine(withControl);
  }
  ASSERT_GT(plain.EntN, 1000);
  EXPECT_EQ(StoreJson(plain), StoreJson(general));
  for (TExData* store : {&plain, &general}) store->S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
  EXPECT_EQ(Lines(plain), Lines(general));
}

}  // namespace
