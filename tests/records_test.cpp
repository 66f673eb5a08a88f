// Finding the row of a classification chain that takes a line: the rule of
// trying every row in order, and the faster lookup that the reader uses,
// checked against it.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/RecordChain.h"
#include "exchange/Records.h"
#include "exchange/Words.h"
#include "exchange/WordsReference.h"
#include "support.h"

namespace {

// A chain of rows of every test, codes that share their first and second
// units, whole-word and starting codes of none to four units, a OneOf whose
// codes share their first two units, counts at either end of int32_t, and
// searched codes with and without an equals sign: the lookup only ever
// passes over rows that cannot take a line, whether word 0 is given as units
// or as UTF-8 bytes.
constexpr auto kChainTextCodes = PackCodes<3>({u"ch", u"cr", u"chx"});
constexpr auto kChainOddCodes = PackCodes<2>({u"z", u""});
constexpr TRecordRow<int> kChainRows[] = {
    {Contains(u"file="), AnyCount, 0},
    {Equals(u"hk"), AtLeast(2), 1},
    {BeginsWith(u"lgn"), AnyCount, 2},
    {BeginsWith(u"lg"), AnyCount, 3},
    {BeginsWith(u"l"), AnyCount, 4},
    {Equals(u"#"), AnyCount, 5},
    {OneOf(kChainTextCodes), AtLeast(6), 6},
    {Equals(u"ci"), Exactly(4), 7},
    {Equals(u"ci"), AtLeast(8), 8},
    {Equals(u"xa"), AnyCount, 9},
    {BeginsWith(u"xa1"), AnyCount, 10},
    {BeginsWith(u"a="), AnyCount, 11},
    {Equals(u"hrgb"), AtLeast(9), 12},  // four units
    {BeginsWith(u"hrg"), Exactly(3), 13},
    {BeginsWith(u"hrgx"), AnyCount, 14},
    {Equals(u"hzs"), AtLeast(INT32_MAX), 15},  // counts at the ends of their range
    {Equals(u"hz"), Exactly(INT32_MIN), 16},
    {Equals(u"h"), AtLeast(INT32_MIN + 1), 17},
    {Contains(u"ix"), Exactly(2), 18},  // searched on a line without an equals sign too
    {Anything(), Exactly(4), 19},
    {OneOf(kChainOddCodes), Exactly(3), 20},  // codes of no unit, which a word of any first unit may pass
    {Equals(u""), AnyCount, 21},
    {BeginsWith(u""), Exactly(5), 22},
};

// The value of the row found, -1 for none.
int Taken(const TRecordRow<int>* row) { return row != nullptr ? row->handle : -1; }

// The rule itself, on lines whose row is known: the first row whose two tests
// hold, the code tested whole, as a start or anywhere, and a row searching
// for an equals sign skipped on a line said to hold none.
TEST(RecordChain, InOrderTakesTheFirstRowWhoseTestsBothHold) {
  struct Case {
    std::u16string_view w0;
    int32_t n;
    bool equals;
    int row;
  };
  const Case cases[] = {
      {u"xfile=a", 4, true, 0},
      {u"xfile=a", 4, false, 19},  // no equals sign said: the row is not tried
      {u"a=file=", 1, true, 0},
      {u"a=b", 1, true, 11},
      {u"a=b", 1, false, -1},
      {u"hk", 2, false, 1},
      {u"hk", 1, false, -1},  // hk is not h
      {u"hk", 4, false, 1},
      {u"hz", 4, false, 19},
      {u"lgn", 1, false, 2},
      {u"lgnx y", 3, false, 2},
      {u"lg", 1, false, 3},
      {u"lg5", 9, false, 3},
      {u"l", 1, false, 4},
      {u"ly", 4, false, 4},  // before the catch-all
      {u"#", 4, false, 5},
      {u"#x", 4, false, 19},
      {u"ch", 6, false, 6},
      {u"chx", 7, false, 6},
      {u"ch", 5, false, 22},
      {u"ch", 4, false, 19},
      {u"chxx", 6, false, -1},
      {u"ci", 4, false, 7},
      {u"ci", 5, false, 22},
      {u"ci", 6, false, -1},
      {u"ci", 8, false, 8},
      {u"xa", 3, false, 9},
      {u"xa1", 3, false, 10},
      {u"xa", 4, false, 9},
      {u"hrgb", 9, false, 12},
      {u"hrgb", 8, false, -1},
      {u"hrgb", 3, false, 13},
      {u"hrgx", 3, false, 13},
      {u"hrgxy", 1, false, 14},
      {u"hzs", INT32_MAX, false, 15},
      {u"hzs", INT32_MAX - 1, false, -1},
      {u"hz", INT32_MIN, false, 16},
      {u"h", INT32_MIN, false, -1},
      {u"h", INT32_MIN + 1, false, 17},
      {u"six", 2, false, 18},
      {u"six", 2, true, 18},
      {u"i", 2, false, -1},
      {u"", 4, false, 19},
      {u"", 1, false, 21},
      {u"", 3, false, 20},
      {u"z", 3, false, 20},
      {u"z", 2, false, -1},
      {u"", 5, false, 21},
      {u"\u5B57", 4, false, 19},
      {u"\u5B57", 3, false, -1},
      {u"\u5B57", 5, false, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.w0) + " " + std::to_string(c.n) + (c.equals ? " =" : ""));
    EXPECT_EQ(Taken(FindRecordRowInOrder<kChainRows>(c.w0, c.n, c.equals)), c.row);
    EXPECT_EQ(Taken(FindRecordRowInOrder<kChainRows>(std::string_view(N(c.w0)), c.n, c.equals)), c.row);
  }
}

TEST(RecordChain, FindsTheFirstRowThatTakesTheLineAsTryingEveryRowDoes) {
  std::vector<std::u16string> words = {u""};
  std::u16string units = u"\u5B57";  // the units of the codes, and others
  for (const TRecordRow<int>& row : kChainRows) {
    const std::u16string code(row.code.code);
    units += code;
    for (size_t k = 0; k <= code.size(); ++k) words.push_back(code.substr(0, k));
    for (const char16_t more : {u'x', u'=', u'\u5B57', u'1'}) words.push_back(code + more);
    words.push_back(code + std::u16string(300, u'x'));
  }
  for (const std::u16string code : {u"ch", u"cr", u"chx", u"z"})
    for (const std::u16string more : {u"", u"x", u"h"}) words.push_back(code + more);
  std::mt19937 random(5);
  for (int round = 0; round < 6000; ++round) {
    std::u16string word;
    for (int k = static_cast<int>(random() % 7); k > 0; --k) word += units[random() % units.size()];
    words.push_back(word);
  }
  const std::vector<int32_t> counts = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, INT32_MAX};
  for (const std::u16string& w0 : words) {
    const std::string bytes = Utf16ToUtf8(w0);
    for (const int32_t n : counts) {
      for (const bool equals : {false, true}) {
        const TRecordRow<int>* expected = FindRecordRowInOrder<kChainRows>(std::u16string_view(w0), n, equals);
        ASSERT_EQ(FindRecordRow<kChainRows>(std::u16string_view(w0), n, equals), expected)
            << N(w0) << " " << n << " " << equals;
        ASSERT_EQ(FindRecordRow<kChainRows>(std::string_view(bytes), n, equals), expected)
            << bytes << " " << n << " " << equals;
      }
    }
  }
}

// The lookup on a line's words as the reader has them, split from units and
// from UTF-8 bytes: the row of the rule on word 0, the word count and whether
// an equals sign made the rest one word. Lines of the chain's codes, cut,
// lengthened and mixed with numbers, blanks, a quote or an equals sign before
// or inside word 0, and characters beyond ASCII.
TEST(RecordChain, FindsTheRowOfSplitWordsAsTheRuleOnWordZero) {
  static const char* const kPieces[] = {"file=", "hk", "lgn", "lg", "l",   "#",  "ch",  "cr", "chx",
                                        "ci",    "xa", "xa1", "a=", "hrg", "b",  "hzs", "hz", "h",
                                        "ix",    "=",  "\"",  "\t", "1.5", "-2", "x",   "字", "\x01"};
  std::mt19937 random(23);
  TWords units, bytes, general;
  int bytesLines = 0, equalsLines = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string line;
    for (int k = static_cast<int>(random() % 4); k >= 0; --k) line += kPieces[random() % std::size(kPieces)];
    for (int k = static_cast<int>(random() % 10); k > 0; --k) line += random() % 4 ? " 1" : " \"a=b c";
    if (random() % 8 == 0) line += ' ';
    const std::u16string decoded = U(line);
    units.Split(decoded);
    bytes.SplitUtf8(line);
    TWordsReference::SplitGeneral(general, decoded);
    const TRecordRow<int>* expected = FindRecordRowInOrder<kChainRows>(general[0], general.Count(), general.Equals());
    ASSERT_EQ(Taken(FindRecordRow<kChainRows>(units)), Taken(expected)) << line;
    ASSERT_EQ(Taken(FindRecordRow<kChainRows>(bytes)), Taken(expected)) << line;
    bytesLines += bytes.IsBytes();
    equalsLines += general.Equals();
  }
  // Both forms of the words and both kinds of line were met.
  EXPECT_GT(bytesLines, 10000);
  EXPECT_GT(equalsLines, 3000);
}

}  // namespace
