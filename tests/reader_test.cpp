// The reader of the exchange file: word splitting, the classification by the
// reader's own rows, the running attribute state, entities and whole files in
// every encoding.
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "exchange/Words.h"
#include "exchange/WordsReference.h"
#include "platform/Platform.h"
#include "support.h"
#include "tools/StoreJson.h"

namespace {

using namespace std::string_literals;

// The kind codes of the order list, in order.
std::vector<int32_t> Kinds(const TExData& d) {
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < d.EntN; ++i) kinds.push_back(d.EntNo[static_cast<size_t>(i)].yn);
  return kinds;
}

class TReaderTest : public testing::Test {
 protected:
  void Read(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) probe.ReadTempLine(U(line));
  }
  TExData d;
  TExDataProbe probe{d};
};

std::array<int32_t, 7> Fields(const TExEntAttr& a) { return {a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr}; }

// --- Splitting ---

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

// A record line as the host writes them, at random: codes and numbers
// between blanks and tabs, and now and then a text after a quote that stands
// after a blank or inside a word, holding blanks, quotes, equals signs and
// ideographic spaces. Nothing in it needs the general splitting.
std::string RandomRecordLine(std::mt19937& random) {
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
  for (int k = 0; k < 450; ++k) manyWords += u"w" + std::u16string(static_cast<size_t>(k % 7 + 1), u'a') + u" ";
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
    ASSERT_EQ(split.n(), general.n()) << N(line);
    ASSERT_EQ(split.Equals(), general.Equals()) << N(line);
    const int32_t k = FirstDifferentWord(split, general);
    ASSERT_EQ(k, -1) << N(line) << "\nword " << k << ": " << N(split[k]) << " | " << N(general[k]);
    std::string utf8 = Utf16ToUtf8(line);
    if (random() % 4 == 0) utf8.insert(random() % (utf8.size() + 1), kIllFormed[random() % std::size(kIllFormed)]);
    const std::u16string units = Utf8ToUtf16(utf8);
    TWordsReference::SplitGeneral(decoded, units);
    bytes.SplitUtf8(utf8);
    ASSERT_EQ(bytes.n(), decoded.n()) << utf8;
    ASSERT_EQ(bytes.Equals(), decoded.Equals()) << utf8;
    for (int32_t w = 0; w < std::min(decoded.n() + 1, TWords::kMax); ++w) {
      ASSERT_EQ(bytes.R(w), decoded.R(w)) << utf8 << "\nword " << w;
      ASSERT_EQ(bytes.I(w), decoded.I(w)) << utf8 << "\nword " << w;
    }
    const int32_t b = FirstDifferentWord(bytes, decoded);
    ASSERT_EQ(b, -1) << utf8 << "\nword " << b << ": " << N(bytes[b]) << " | " << N(decoded[b]);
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

// --- Header records ---

TEST_F(TReaderTest, HeaderRecordsNeedTheirWordCount) {
  using TGet = std::function<double(const TExData&)>;
  struct Case {
    const char* line;
    TGet get;
    double expected;
  };
  const TGet axis = [](const TExData& s) { return s.Jikukaku; };
  const TGet scale15 = [](const TExData& s) { return s.LGrpScale[15]; };
  const TGet height = [](const TExData& s) { return s.ZumenYsize; };
  const TGet width10 = [](const TExData& s) { return s.Mojisyu[10].MjsW; };
  const TGet height1 = [](const TExData& s) { return s.Mojisyu[1].MjsH; };
  const TGet spacing5 = [](const TExData& s) { return s.Mojisyu[5].MjsD; };
  const TGet colour10 = [](const TExData& s) { return s.Mojisyu[10].MjsC; };
  const TGet redraw = [](const TExData& s) { return s.Zusun ? 1.0 : 0.0; };
  const TGet areaY2 = [](const TExData& s) { return s.AreaY2; };
  const TGet rgb8 = [](const TExData& s) { return s.RGB[8]; };
  const Case cases[] = {
      {"hk 30.5", axis, 30.5},
      {"hk", axis, 0},
      {"hk 1 2 3", axis, 1},  // three numbers do not make a line here
      {"hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", scale15, 16},
      {"hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", scale15, 1},
      {"hzs 420 297", height, 297},
      {"hzs 420", height, 841},
      {"hcw 1 2 3 4 5 6 7 8 9 10", width10, 10},
      {"hcw 1 2 3 4 5 6 7 8 9", width10, 3},
      {"hch 7 2 3 4 5 6 7 8 9 10", height1, 7},
      {"hcd 1 2 3 4 0.25 6 7 8 9 10", spacing5, 0.25},
      {"hcc 1 2 3 4 5 6 7 8 9 10", colour10, 10},
      {"hcc 1 2 3 4 5 6 7 8 9 1.5", colour10, 0},  // an integer field reads no real
      {"bz", redraw, 1},
      {"bz 1 2 3", redraw, 1},
      {"hn 1 2 3 4", areaY2, 4},
      {"hn 1 2", areaY2, 0},
      {"hrgb 1 2 3 4 5 6 7 8", rgb8, 8},
      {"hrgb 1 2 3 4 5 6 7", rgb8, 0},
      {"HK 30", axis, 0},  // codes are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TExData data;
    TExDataProbe(data).ReadTempLine(U(c.line));
    EXPECT_EQ(c.get(data), c.expected);
    EXPECT_EQ(data.EntN, 0);
  }
}

TEST_F(TReaderTest, DrawingFileIsWordZeroAfterItsFirstFiveCharacters) {
  Read({"file=C:\\図面 A\\plan.zmn"});
  EXPECT_EQ(N(d.ZumenFile), "C:\\図面 A\\plan.zmn");
  Read({"xfile=b"});  // the code may stand anywhere in word 0
  EXPECT_EQ(N(d.ZumenFile), "=b");
}

TEST_F(TReaderTest, PaletteKeepsWhatFitsAndDropsTheRest) {
  std::string line = "hrgb";
  for (int k = 1; k <= 500; ++k) line += " " + std::to_string(k * 10);
  Read({line});
  for (int k = 1; k <= 356; ++k) ASSERT_EQ(d.RGB[static_cast<size_t>(k)], k * 10) << k;
  EXPECT_EQ(d.RGB[0], 0);
  EXPECT_FALSE(d.Zusun);  // the fields behind the palette are untouched
  EXPECT_EQ(d.AreaX1, 0);
  EXPECT_EQ(d.CurCol, 1);
}

TEST_F(TReaderTest, NamesJoinTheirWordsWithSingleBlanks) {
  Read({"lgnBase", "lg2", "lgn Walls", "ly3", "lynA   B  C", "lyA", "lyn\"x   y", "ly", "lyn Z"});
  EXPECT_EQ(N(d.LGrpName[0]), "Base");
  EXPECT_EQ(N(d.LGrpName[2]), " Walls");
  EXPECT_EQ(N(d.LayName[2 * 16 + 3]), "A B C");
  EXPECT_EQ(N(d.LayName[2 * 16 + 10]), "x   y");
  EXPECT_EQ(N(d.LayName[2 * 16 + 0]), " Z");
  EXPECT_EQ(probe.w_LGrp(), 2);
}

// --- Attribute records ---

TEST_F(TReaderTest, AttributeRecordsCarryTheirValueInWordZero) {
  using TGet = std::function<int32_t(TExData&)>;
  struct Case {
    std::vector<std::string_view> lines;
    TGet get;
    int32_t expected;
  };
  const TGet group = [](TExData& s) { return TExDataProbe(s).w_LGrp(); };
  const TGet groupStat10 = [](TExData& s) { return s.LGrpStat[10]; };
  const TGet layStat = [](TExData& s) { return s.LayStat[2 * 16 + 15]; };
  const TGet col = [](TExData& s) { return TExDataProbe(s).w_Col(); };
  const TGet slCol = [](TExData& s) { return TExDataProbe(s).w_SlCol(); };
  const TGet solidFill = [](TExData& s) { return s.EntSld2N == 1 ? s.EntSld2[0].Color : -1; };
  const TGet ltp = [](TExData& s) { return TExDataProbe(s).w_Ltp(); };
  const TGet wid = [](TExData& s) { return TExDataProbe(s).w_Wid() * 10 + (s.WidF ? 1 : 0); };
  const TGet mjs = [](TExData& s) { return TExDataProbe(s).w_Mjs(); };
  const TGet mbs = [](TExData& s) { return TExDataProbe(s).w_Mbs(); };
  const TGet ptCol = [](TExData& s) { return TExDataProbe(s).w_PtCol(); };
  const Case cases[] = {
      {{"lgA 1"}, group, 10},
      {{"lgA 1"}, groupStat10, 1},
      {{"lgf"}, group, 15},
      {{"lg12"}, group, 1},  // one hexadecimal digit only
      {{"lgZ"}, group, 0},
      {{"lg"}, group, 0},
      {{"lg2", "lyF 7"}, layStat, 7},
      {{"lc10 16711680"}, col, 10},
      {{"lc10 16711680"}, slCol, 16711680},
      {{"lc9 16711680"}, slCol, 0},
      {{"lc10 255", "lc10"}, slCol, 255},  // a bare "lc10" keeps the fill
      {{"lc10 255", "lc10", "sl 0 0 1 1"}, solidFill, 255},
      {{"lc123"}, col, 123},  // colours are not clamped
      {{"lt5"}, ltp, 5},
      {{"lw3"}, wid, 31},
      {{"cn7"}, mjs, 7},
      {{"cc5"}, mbs, 5},
      {{"cc9"}, mbs, 0},
      {{"cc15"}, mbs, 1},
      {{"cc"}, mbs, 0},
      {{"pn4"}, ptCol, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    TExData data;
    for (const std::string_view line : c.lines) TExDataProbe(data).ReadTempLine(U(line));
    EXPECT_EQ(c.get(data), c.expected);
  }
}

// The "cc" record's value is its third character read as a number, kept from
// 0 to 8: every other third character, and none, gives 0 (never the value
// before it, which is 5 here). The text after it carries the value, read from
// a UTF-8 file (the record as bytes) and from the line as units.
TEST(ReaderFile, TextCodeIsTheThirdCharacterFromZeroToEight) {
  struct TCase {
    const char* line;
    int32_t cc;
  };
  const TCase cases[] = {
      {"cc0", 0},
      {"cc1", 1},
      {"cc7", 7},
      {"cc8", 8},
      {"cc9", 0},
      {"cc08", 0},
      {"cc18", 1},
      {"cc89", 8},
      {"cc90", 0},
      {"cc8 9", 8},
      {"cc-1", 0},
      {"cc+8", 0},
      {"ccA", 0},
      {"cc$8", 0},
      {"cc 8", 0},
      {"cc", 0},
      {"cc\xEF\xBC\x98", 0},  // a full-width 8
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> lines = {"cc5", c.line, "ch 0 0 1 0 \"t"};
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", kBom + Crlf(lines));
    TExData file, units;
    file.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    for (const std::string& line : lines) TExDataProbe(units).ReadTempLine(U(line));
    for (const TExData* d : {&file, &units}) {
      ASSERT_EQ(d->EntTextN, 1);
      EXPECT_EQ(d->EntText[0].cc, c.cc);
    }
  }
}

TEST_F(TReaderTest, OnlyTheFirstRecordOfAKindSetsTheHostsCurrentValue) {
  Read({"lg3", "ly4", "lc5", "lt6", "lw7", "cn0 2.5 3.5 0.5 4", "lg8", "ly9", "lc1", "lt2", "lw3", "cn6"});
  EXPECT_EQ((std::array{d.CurLGrp, d.CurLay, d.CurCol, d.CurLtp, d.CurWid, d.CurMjs, d.CurMjsC}),
            (std::array{3, 4, 5, 6, 7, 0, 4}));
  EXPECT_EQ((std::array{d.CurMjsW, d.CurMjsH, d.CurMjsD}), (std::array{2.5, 3.5, 0.5}));
  EXPECT_EQ((std::array{probe.w_LGrp(), probe.w_Lay(), probe.w_Col(), probe.w_Ltp(), probe.w_Wid(), probe.w_Mjs()}),
            (std::array{8, 9, 1, 2, 3, 6}));
  EXPECT_FALSE(probe.w_FlgLGrp() || probe.w_FlgLay() || probe.w_FlgCol() || probe.w_FlgLtp() || probe.w_FlgWid() ||
               probe.w_FlgMjs());
}

TEST_F(TReaderTest, FreeStyleValuesNeedFiveWords) {
  Read({"cn5", "cn0 1 2 3"});
  EXPECT_EQ(d.CurMjs, 5);
  EXPECT_EQ(probe.w_Mjs(), 0);
  EXPECT_EQ(probe.w_MjsW(), 2.0);
  Read({"cn0 1.5 2.5 0.5 3"});
  EXPECT_EQ((std::array{probe.w_MjsW(), probe.w_MjsH(), probe.w_MjsD()}), (std::array{1.5, 2.5, 0.5}));
  EXPECT_EQ(probe.w_MjsC(), 3);
  EXPECT_EQ(d.CurMjsW, 2.0);  // the first "cn" was not a free style
}

TEST_F(TReaderTest, FirstNonEmptyFontBecomesTheHostsFont) {
  Read({"cn$"});
  EXPECT_EQ(N(d.CurFont), "");
  EXPECT_EQ(N(probe.w_Font()), "");
  Read({"cn\"$ＭＳ 明朝", "cn$Gothic Bold"});
  EXPECT_EQ(N(d.CurFont), "ＭＳ 明朝");
  EXPECT_EQ(N(probe.w_Font()), "Gothic");
}

TEST_F(TReaderTest, FlagRecordsMarkOnlyTheNextEntity) {
  Read({"z1", "z1", "z3", "0 0 1 0", "0 0 2 0", "z5", "z2", "ci 0 0 1", "z6 1 2 3", "ch 0 0 1 0 a"});
  ASSERT_EQ(d.EntLineN, 3);  // "z6" with three words is no flag
  EXPECT_EQ(d.EntLine[0].att.Attr, 5);
  EXPECT_EQ(d.EntLine[1].att.Attr, 0);
  EXPECT_EQ(d.EntCirc[0].att.Attr, 18);
  EXPECT_EQ(d.EntText[0].att.Attr, 0);
}

// --- Polylines ---

TEST_F(TReaderTest, PolylineRunsNumberTheirLines) {
  Read({"pl", "0 0 1 0", "1 0 1 1", "1 1 0 1", "#", "0 0 5 5", "pl", "0 0 2 0", "2 0 2 2"});
  ASSERT_EQ(d.EntLineN, 6);
  std::vector<int32_t> crv;
  for (int32_t i = 0; i < d.EntLineN; ++i) crv.push_back(d.EntLine[static_cast<size_t>(i)].CrvNo);
  EXPECT_EQ(crv, (std::vector<int32_t>{1, 1, 1, 0, 2, 2}));
}

TEST_F(TReaderTest, RecordsThatCloseOrKeepAPolylineRun) {
  struct Case {
    const char* between;
    bool keepsRun;
  };
  const Case cases[] = {
      {"#", false},         {"lg1", false},
      {"ly1", false},       {"lc2", false},
      {"lt2", false},       {"lw2", false},
      {"cn$Gothic", false}, {"cn2", false},
      {"cc2", false},       {"pn2", false},
      {"ci 0 0 1", false},  {"ch 0 0 1 0 a", false},
      {"pt 1 1", false},    {"sl 0 0 1 1", false},
      {"z1", true},         {"hhp3", true},
      {"hp3 1 2", true},    {"hk 10", true},
      {"lgnA", true},       {"lynA", true},
      {"unknown 1", true},  {"hrgb 1 2 3 4 5 6 7 8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    TExData data;
    TExDataProbe p(data);
    for (const char* line : {"pl", "0 0 1 0", c.between, "1 0 2 0"}) p.ReadTempLine(U(line));
    ASSERT_EQ(data.EntLineN, 2);
    EXPECT_EQ(data.EntLine[1].CrvNo, c.keepsRun ? 1 : 0);
  }
}

// --- Dimensions ---

TEST_F(TReaderTest, DimensionJoinsTheLineAfterMsgWithItsText) {
  Read({"lc5", "msg", "z2", "hhp4", "0 0 10 0", "cs 5 1 1 0 10", "0 0 3 3"});
  EXPECT_EQ(Kinds(d), (std::vector<int32_t>{7, 1}));
  const TExEntDim& dim = d.EntDim[0];
  EXPECT_EQ((std::array{dim.lin.x1, dim.lin.y1, dim.lin.x2, dim.lin.y2}), (std::array{0.0, 0.0, 10.0, 0.0}));
  EXPECT_EQ(dim.lin.CrvNo, 0);
  EXPECT_EQ(Fields(dim.lin.att), (std::array{4, 0, 0, 5, 1, 0, 2}));  // the flags went to the line part
  EXPECT_EQ(Fields(dim.att), (std::array{0, 0, 0, 5, 1, 0, 0}));
  EXPECT_EQ(dim.txt.no, 2);
  EXPECT_EQ(dim.txt.att.Col, 2);  // text colour from style 1
  EXPECT_EQ(N(dim.txt.st), "10");
  EXPECT_EQ(dim.txt.x1, 5);
  EXPECT_FALSE(probe.w_DimFl());
}

TEST_F(TReaderTest, BrokenDimensionSequences) {
  struct Case {
    std::vector<std::string_view> lines;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {{"msg", "0 0 10 0", "ci 0 0 5", "cs 1 2 3 4 x"}, {2, 4}},  // the held line is lost
      {{"msg", "0 0 10 0", "ch 1 2 3 4 x", "cs 1 2 3 4 x"}, {4, 4}},
      {{"msg", "0 0 10 0", "#", "cs 1 2 3 4 x"}, {4}},
      {{"msg", "pl", "0 0 10 0", "cs 1 2 3 4 x"}, {1, 4}},
      {{"msg", "0 0 10 0", "0 0 20 0", "cs 1 2 3 4 x"}, {7}},  // the later line part wins
      {{"cs 1 2 3 4 x"}, {4}},
      {{"msg", "cs 1 2 3 4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    TExData data;
    TExDataProbe p(data);
    for (const std::string_view line : c.lines) p.ReadTempLine(U(line));
    EXPECT_EQ(Kinds(data), c.kinds);
    if (data.EntDimN == 1) {
      EXPECT_EQ(data.EntDim[0].lin.x2, 20);
    }
  }
}

TEST_F(TReaderTest, DimensionWithoutALineUsesTheHeldInitialLine) {
  Read({"lc3", "msg", "cs 1 2 3 4 x"});
  ASSERT_EQ(d.EntDimN, 1);
  const TExEntLine& lin = d.EntDim[0].lin;
  EXPECT_EQ((std::array{lin.x1, lin.y1, lin.x2, lin.y2}), (std::array{0.0, 0.0, 1.0, 0.0}));
  EXPECT_EQ(Fields(lin.att), (std::array{0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(d.EntDim[0].att.Col, 3);
}

// --- Entities ---

TEST_F(TReaderTest, ClassificationByCodeAndWordCount) {
  struct Case {
    const char* line;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {"ci 1 2 3", {2}},
      {"ci 1 2 3 4", {}},
      {"ci 1 2 3 4 5 6", {}},
      {"ci 1 2 3 4 5 6 7", {3}},
      {"ci 1 2 3 4 5 6 7 8", {3}},
      {"ch 1 2 3 4 x", {4}},
      {"c2 1 2 3 4 x 6", {4}},
      {"pt 1 2", {5}},
      {"pt 1 2 3", {1}},  // any four words make a line
      {"pt 1 2 3 4", {}},
      {"pt 1 2 3 4 5", {6}},
      {"BL 1 2 name", {8}},
      {"BL 1 2", {}},
      {"bl 1 2 name", {1}},
      {"sl 1 2 3 4", {9}},
      {"sl 1 2 3", {1}},
      {"sl 1 2 3 4 5", {}},
      {"sl 1 2 3 4 5 6 7", {}},
      {"sc 1 2 3 4 5 6 7 8", {12}},
      {"se 1 2 3 4 5 6 7 8", {13}},
      {"so 1 2 3 4 5 6 7 8", {14}},
      {"sg 1 2 3 4 5 6 7 8", {15}},
      {"sg 1 2 3 4 5 6 7", {}},
      {"1 2 3 4", {1}},
      {"1 2 3 4 5", {}},
      {"hn 1 2 3", {1}},  // too short for an area
      {"hp 1 2 3", {}},   // an indicated point before the catch-all
      {"lc1 2 3 4", {}},  // an attribute record before the catch-all
      {"pl 1 2 3", {}},
      {"z1 1 2 3", {}},
      {"z6 1 2 3", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TExData data;
    TExDataProbe(data).ReadTempLine(U(c.line));
    EXPECT_EQ(Kinds(data), c.kinds);
  }
}

TEST_F(TReaderTest, OrderListNamesEachEntityInItsArray) {
  Read({"1 2 3 4", "ci 1 2 3", "ch 1 2 3 4 x", "5 6 7 8"});
  ASSERT_EQ(d.EntN, 4);
  std::vector<std::array<int32_t, 2>> entries;
  for (int32_t i = 0; i < d.EntN; ++i) {
    const TExEntNo& e = d.EntNo[static_cast<size_t>(i)];
    entries.push_back({e.yn, e.no});
  }
  EXPECT_EQ(entries, (std::vector<std::array<int32_t, 2>>{{1, 0}, {2, 0}, {4, 0}, {1, 1}}));
  EXPECT_EQ((std::array{d.EntLine[1].x1, d.EntLine[1].y2}), (std::array{5.0, 8.0}));
}

TEST_F(TReaderTest, EntitiesSnapshotTheRunningAttributesAndResetThePerEntityOnes) {
  Read({"lg2", "ly3", "lc4", "lt5", "lw6", "pn7", "z1", "hhp9", "ci 1 2 3", "ci 4 5 6", "pt 1 2", "z2",
        "pt 1 2 3 4 99", "lc10 255", "sl 0 0 1 1"});
  ASSERT_EQ(d.EntCircN, 2);
  EXPECT_EQ(Fields(d.EntCirc[0].att), (std::array{9, 2, 3, 4, 5, 6, 1}));
  EXPECT_EQ(Fields(d.EntCirc[1].att), (std::array{0, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ((std::array{d.EntCirc[1].cx, d.EntCirc[1].cy, d.EntCirc[1].cr}), (std::array{4.0, 5.0, 6.0}));
  EXPECT_EQ(Fields(d.EntPnt[0].att), (std::array{0, 2, 3, 7, 5, 6, 0}));  // points take the point colour
  EXPECT_EQ(Fields(d.EntMark[0].att), (std::array{0, 2, 3, 7, 5, 6, 2}));
  EXPECT_EQ(d.EntMark[0].cod, 99);
  EXPECT_EQ((std::array{d.EntMark[0].bai, d.EntMark[0].ang}), (std::array{3.0, 4.0}));
  EXPECT_EQ(d.EntSld2[0].att.Col, 10);
  EXPECT_EQ(d.EntSld2[0].Color, 255);
}

TEST_F(TReaderTest, TextTakesItsCodeStyleFontAndTextCode) {
  Read({"hcw 1 2 3 4 5.5 6 7 8 9 10", "hch 1 2 3 4 6.5 6 7 8 9 10", "hcd 1 2 3 4 0.5 6 7 8 9 10",
        "hcc 1 2 3 4 9 6 7 8 9 10", "lc7", "cn5", "cc3", "cn$Mincho"});
  const char* codes[] = {"ch", "cv", "cs", "cr", "co", "cp", "ct", "ck", "cz", "c2"};
  for (const char* code : codes) Read({std::string(code) + " 1 2 3 4 t"});
  ASSERT_EQ(d.EntTextN, 10);
  for (int32_t no = 0; no < 10; ++no) {
    const TExEntText& t = d.EntText[static_cast<size_t>(no)];
    SCOPED_TRACE(codes[no]);
    EXPECT_EQ(t.no, no);
    EXPECT_EQ((std::array{t.cc, t.cn, t.att.Col}), (std::array{3, 5, 9}));
    EXPECT_EQ((std::array{t.mw, t.mh, t.md, t.x1, t.y1, t.x2, t.y2}),
              (std::array{5.5, 6.5, 0.5, 1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(N(t.fo), "Mincho");
  }
  Read({"cn0 2.5 2.5 0.5 3", "ch 1 2 3 4 t", "cn11", "ch 1 2 3 4 t"});
  for (size_t i : {10u, 11u}) {
    const TExEntText& t = d.EntText[i];
    EXPECT_EQ((std::array{t.mw, t.mh, t.md}), (std::array{2.5, 2.5, 0.5}));
    EXPECT_EQ(t.att.Col, 3);
  }
  EXPECT_EQ(d.EntText[11].cn, 11);
}

TEST_F(TReaderTest, BlockAndCircularSolidsCarryTheirWords) {
  Read({"lc10 65280", "BL 1 2 door 9", "sc 1 2 3 4 5 6 7 8", "sg 1 2 3 4 5 6 7 8.5"});
  EXPECT_EQ(N(d.EntBlk[0].nam), "door");
  EXPECT_EQ((std::array{d.EntBlk[0].px, d.EntBlk[0].py}), (std::array{1.0, 2.0}));
  const TExEntSldC& c = d.EntSldC[0];
  EXPECT_EQ((std::array{c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da}), (std::array{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}));
  EXPECT_EQ(c.fl, 8);
  EXPECT_EQ(c.Color, 65280);
  EXPECT_EQ(d.EntSldG[0].ri, 8.5);
  EXPECT_EQ(d.EntSldG[0].da, 7.0);
  EXPECT_EQ(d.EntSldG[0].att.Col, 10);
}

TEST_F(TReaderTest, ArcTakesSevenNumbersInOrder) {
  Read({"ci 1 2 3 4 5 6 7"});
  const TExEntArc& a = d.EntArc[0];
  EXPECT_EQ((std::array{a.cx, a.cy, a.cr, a.sa, a.ea, a.he, a.ka}), (std::array{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}));
}

TEST_F(TReaderTest, SolidsDropCoincidentCorners) {
  struct Case {
    const char* line;
    int32_t kind;
    std::vector<double> corners;
  };
  const Case cases[] = {
      {"sl 0 0 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 0 0 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 5 5 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 1 0 1 1", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 1e-12 0 5 5", 9, {0, 0, 5, 5}},  // within the tolerance
      {"sl 0 0 0 -1e-12 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 2e-12 0 5 5", 10, {0, 0, 2e-12, 0, 5, 5}},
      {"sl 0 0 0 0 0 0 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 5 5 5 5 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 0 0 5 5 5 5", 9, {0, 0, 5, 5}},
      {"sl 0 0 1 0 1 1 0 0", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 1 0 1 1 1 0", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 1 0 0 0 1 1", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 1 0 1 0 1 1", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 0 0 1 0 1 1", 10, {0, 0, 1, 0, 1, 1}},
      {"sl 0 0 1 0 1 1 0 1", 11, {0, 0, 1, 0, 1, 1, 0, 1}},
      {"sl 0 0 1 0 1 1 0 1 9", 11, {0, 0, 1, 0, 1, 1, 0, 1}},
      {"sl 0 0 1e-12 -1e-12 1 1 0 1", 10, {0, 0, 1, 1, 0, 1}},       // the bound is within
      {"sl 0 0 5e-11 0 1 1 0 1", 11, {0, 0, 5e-11, 0, 1, 1, 0, 1}},  // finer than the writers' tolerance
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TExData data;
    TExDataProbe(data).ReadTempLine(U(c.line));
    ASSERT_EQ(data.EntN, 1);
    EXPECT_EQ(data.EntNo[0].yn, c.kind);
    const int32_t kind = data.EntNo[0].yn;
    std::vector<double> corners;
    if (kind == 9) corners = {data.EntSld2[0].x1, data.EntSld2[0].y1, data.EntSld2[0].x2, data.EntSld2[0].y2};
    if (kind == 10) {
      const TExEntSld3& s = data.EntSld3[0];
      corners = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
    }
    if (kind == 11) {
      const TExEntSld4& s = data.EntSld4[0];
      corners = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4};
    }
    EXPECT_EQ(corners, c.corners);
  }
}

// --- Indicated points ---

TEST_F(TReaderTest, IndicatedPointsTakeNumberAndForm) {
  struct Case {
    const char* line;
    int32_t index;  // 0: nothing is set
    int32_t sta;
  };
  const Case cases[] = {
      {"hp3 10 20", 3, 0},   {"hp5- 10 20", 5, 1},    {"hp3ln 10 20", 3, 2},
      {"hp7ci 10 20", 7, 3}, {"hp99ch 10 20", 99, 4}, {"hp0 10 20", 0, 0},
      {"hp100 10 20", 0, 0}, {"hp3 10", 0, 0},        {"hpx 10 20", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TExData data;
    TExDataProbe(data).ReadTempLine(U(c.line));
    int32_t set = 0;
    for (const TExIndPoint& p : data.IPoints) set += p.flg ? 1 : 0;
    EXPECT_EQ(data.IPointN, c.index == 0 ? 0 : 1);
    EXPECT_EQ(set, data.IPointN);
    if (c.index == 0) continue;
    const TExIndPoint& p = data.IPoints[static_cast<size_t>(c.index)];
    EXPECT_TRUE(p.flg);
    EXPECT_EQ((std::array{p.x, p.y}), (std::array{10.0, 20.0}));
    EXPECT_EQ(p.sta, c.sta);
  }
}

TEST_F(TReaderTest, SettingAPointAgainCountsAgain) {
  Read({"hp3 1 2", "hp3 5 6"});
  EXPECT_EQ(d.IPointN, 2);
  EXPECT_EQ(d.IPoints[3].x, 5);
}

TEST_F(TReaderTest, EntityPointNumberGoesToTheNextEntityOnly) {
  Read({"hhp3ci", "ci 0 0 1", "ci 0 0 2", "hhp12", "0 0 1 1", "hhp4ln", "hhp5ch", "pt 1 1", "pt 2 2"});
  EXPECT_EQ(d.EntCirc[0].att.IPNo, 3);
  EXPECT_EQ(d.EntCirc[1].att.IPNo, 0);
  EXPECT_EQ(d.EntLine[0].att.IPNo, 12);
  EXPECT_EQ(d.EntPnt[0].att.IPNo, 5);
  EXPECT_EQ(d.EntPnt[1].att.IPNo, 0);
}

// --- Whole files ---

constexpr std::string_view kRecordsUtf8 =
    "file=C:\\図面\\a.zmn\r\nhk 15\nlg2\rlyn レイヤ\r\n\r\nch 0 0 1 0 日本語　テキスト\n\r1 2 3 4";

void ExpectRecordsRead(const TExData& d) {
  EXPECT_EQ(N(d.ZumenFile), "C:\\図面\\a.zmn");
  EXPECT_EQ(d.Jikukaku, 15);
  EXPECT_EQ(N(d.LayName[2 * 16]), " レイヤ");
  ASSERT_EQ(d.EntTextN, 1);
  EXPECT_EQ(N(d.EntText[0].st), "日本語　テキスト");
  ASSERT_EQ(d.EntLineN, 1);
  EXPECT_EQ(d.EntLine[0].y2, 4);
  EXPECT_EQ(d.EntN, 2);
}

std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

TEST(ReaderFile, EveryEncodingGivesTheSameStore) {
  const std::string cp932 =
      "file=C:\\\x90\x7D\x96\xCA\\a.zmn\r\nhk 15\nlg2\rlyn \x83\x8C\x83\x43\x83\x84\r\n\r\n"
      "ch 0 0 1 0 \x93\xFA\x96\x7B\x8C\xEA\x81\x40\x83\x65\x83\x4C\x83\x58\x83\x67\n\r1 2 3 4";
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"utf-8", "\xEF\xBB\xBF" + std::string(kRecordsUtf8), true},
      {"cp932", cp932, false},
      {"utf-16le", Utf16Bytes(U(kRecordsUtf8), false), false},
      {"utf-16be", Utf16Bytes(U(kRecordsUtf8), true), false},
  };
  const TScopedEnv all("LC_ALL", "ja_JP.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", c.bytes);
    TExData data;
    EXPECT_FALSE(data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT")));
    EXPECT_EQ(data.MojiCode, c.utf8);
    ExpectRecordsRead(data);
  }
}

// A number as the host or a hand may write it: canonical, or in a form that
// reads the same (or as 0) only through the full rule.
std::string RandomNumberWord(std::mt19937& random) {
  static const char* const kForms[] = {
      "12.", "-2.3290e+02",          "5e-11", "+3",      "007", "1.50", "1e400",           "0x10", ".5", "-0",
      "1E5", "12345678901234567890", "$1F",   "-.25e-1", "1e",  "2..3", "9007199254740993"};
  if (random() % 3 == 0) return kForms[random() % std::size(kForms)];
  std::string number = random() % 4 == 0 ? "-" : "";
  number += std::to_string(random() % 100000);
  if (random() % 2) number += "." + std::to_string(random() % 1000);
  return number;
}

// A record line of every kind the chain knows, its numbers in every form.
std::string RandomNumberRecord(std::mt19937& random) {
  static const char* const kCodes[] = {"ci",   "pt", "sl",  "sc",  "se",    "so",  "sg",  "BL",
                                       "ch",   "cs", "hk",  "hs",  "hn",    "hzs", "hcw", "hcc",
                                       "hrgb", "lc", "cn0", "hp5", "hp7ci", "",    "",    ""};
  std::string line = kCodes[random() % std::size(kCodes)];
  for (int k = static_cast<int>(random() % 18); k > 0; --k)
    line += (line.empty() ? "" : " ") + RandomNumberWord(random);
  return line;
}

// The lines of a UTF-8 file, and those of plain ASCII bytes in an ANSI file,
// are split and read as bytes, all others as their decoded units: either way
// the store is the one of reading every line of the decoded text. Random records of every kind with numbers in every
// form, between record lines with tabs, control bytes, texts, equals signs, ill-formed UTF-8 or broken CP932 pairs,
// lines ended every way, and a NUL now and then; in UTF-8 and in the ANSI code page.
TEST(ReaderFile, LinesAsBytesGiveTheStoreOfTheDecodedLines) {
  const TScopedEnv all("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(57);
  static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
  static const char* const kUtf8Odd[] = {"\x01", "\t", "\x1F", "=", "\xC0\x80", "\xE6\x96", "\xFF", "\xE3\x80\x80"};
  static const char* const kAnsiOdd[] = {"\x01", "\t", "\x1F", "=", "\x82", "\x95\xB6", "\xFF", "\x81\x40"};
  for (int round = 0; round < 16; ++round) {
    const bool utf8 = round % 2 == 0;
    std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
    for (int k = 0; k < 1500; ++k) {
      std::string line = random() % 3 == 0 ? RandomRecordLine(random) : RandomNumberRecord(random);
      if (!utf8) line = TextToAnsi(U(line));
      if (random() % 8 == 0) {
        const char* odd = (utf8 ? kUtf8Odd : kAnsiOdd)[random() % std::size(kUtf8Odd)];
        line.insert(random() % (line.size() + 1), odd);
      }
      if (round % 4 == 3 && k == 1400) line += '\0';
      bytes += line + kEnds[random() % std::size(kEnds)];
    }
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData read, reference;
    read.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    if (round % 4 == 3) {
      // The NUL makes the file no selection, however much came before it.
      EXPECT_EQ(read.ReadFault, TReadFault::NulByte);
      ASSERT_EQ(StoreJson(read), StoreJson(reference)) << "round " << round;
      continue;
    }
    const std::u16string text = utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes);
    TExDataProbe probe(reference);
    for (const std::u16string& line : SplitTextLines(text)) probe.ReadTempLine(line);
    reference.MojiCode = utf8;
    ASSERT_GT(read.EntN, 200);
    ASSERT_EQ(StoreJson(read), StoreJson(reference)) << "round " << round;
  }
}

TEST(ReaderFile, AnsiCodePageFollowsTheLocale) {
  const TTempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", "ch 0 0 1 0 caf\xE9");
  const TScopedEnv all("LC_ALL", "en_US.UTF-8");
  TExData data;
  data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
  ASSERT_EQ(data.EntTextN, 1);
  EXPECT_EQ(N(data.EntText[0].st), "café");
  EXPECT_FALSE(data.MojiCode);
}

// The host writes no NUL and whole UTF-16 units: a file with either is
// damaged, and answering "hd" with the part before the damage would take the
// rest of the selection out of the drawing. So it is read as no selection
// (nothing read, MojiCode false), wherever the damage stands, and in a file
// longer than a read piece as well.
TEST(ReaderFile, ANulOrAnOddUtf16ByteMakesTheFileNoSelection) {
  const std::string records = "hk 10\r\nch 0 0 1 0 \"a\r\nch 5 0 1 0 \"b\r\n";
  std::string large = "\xEF\xBB\xBF";
  while (large.size() < kReadPiece + 100) large += records;
  struct Case {
    const char* name;
    std::string bytes;
    TReadFault fault;
  };
  const Case cases[] = {
      {"ansi, a NUL between lines", records + "\0"s + records, TReadFault::NulByte},
      {"ansi, a NUL first", "\0"s + records, TReadFault::NulByte},
      {"ansi, a NUL last", records + "\0"s, TReadFault::NulByte},
      {"utf-8, a NUL inside a line", "\xEF\xBB\xBFhk 10\r\nhk 2\00\r\n"s + records, TReadFault::NulByte},
      {"utf-8, a NUL behind the mark", "\xEF\xBB\xBF\0"s + records, TReadFault::NulByte},
      {"utf-8, a NUL in the second read piece", large + "\0"s + records, TReadFault::NulByte},
      {"utf-16le, a NUL unit", Utf16Bytes(u"hk 10\r\nhk 20\0hk 30"s, false), TReadFault::NulByte},
      {"utf-16le, one byte short",
       Utf16Bytes(U(records), false).substr(0, 21) + Utf16Bytes(U(records), false).substr(22), TReadFault::OddUtf16},
      {"utf-16be, an odd last byte", Utf16Bytes(U(records), true) + "\x20", TReadFault::OddUtf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", c.bytes);
    TExData data;
    data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(data.ReadFault, c.fault);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.Jikukaku, 0);
    EXPECT_FALSE(data.MojiCode);
  }
  // The same records whole are read.
  for (const std::string& bytes : {records, Utf16Bytes(U(records), false), large}) {
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData data;
    data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(data.ReadFault, TReadFault::None);
    EXPECT_EQ(data.Jikukaku, 10);
    EXPECT_GE(data.EntTextN, 2);
  }
}

TEST(ReaderFile, MissingFileOrFolderLeavesTheDefaults) {
  const TTempDir dir;
  for (const std::u16string& fn : {U16Path(dir / "none.txt"), U16Path(dir.Path()), std::u16string()}) {
    TExData data;
    data.MojiCode = true;
    EXPECT_FALSE(data.OpenTempFile(fn));
    EXPECT_EQ(data.ReadFault, TReadFault::Missing);
    EXPECT_FALSE(data.MojiCode);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.ZumenXsize, 1189.0);
  }
}

// A read that fails part way must not leave part of a selection behind, to
// be answered as if it were the whole: the store stays as it was created,
// palette included, in either encoding read piece by piece.
TEST(ReaderFile, ReadFailingPartWayLeavesTheDefaults) {
  std::string records = "hk 30\r\nhrgb 1 2 3 4 5 6 7 8\r\nch 0 0 1 0 \"a\r\nch 5 0 1 0 \"b\r\n";
  while (records.size() < 2 * kReadPiece) records += "0 0 10 10\r\n";
  const TScopedSetting<TReadProbe> failing(
      SetReadProbe, [](uint64_t offset) { return offset >= kReadPiece; }, nullptr);
  for (const std::string& bytes : {"\xEF\xBB\xBF" + records, records}) {
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData data;
    EXPECT_FALSE(data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT")));
    EXPECT_FALSE(data.MojiCode);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.EntTextN, 0);
    EXPECT_EQ(data.Jikukaku, 0.0);
    EXPECT_EQ(data.RGB[1], 0);
  }
}

}  // namespace
