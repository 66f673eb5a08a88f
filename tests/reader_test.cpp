// The reader's handling of records: the header records, the classification by
// the reader's own rows, the running attribute state and the entities.
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "ReaderLines.h"
#include "support.h"

namespace {

// The kind codes of the order list, in order.
std::vector<int32_t> Kinds(const TExData& d) {
  // Only the first EntN entries are in use. The codes the tests expect are 1 line, 2 circle, 3
  // arc, 4 text, 5 point, 6 mark, 7 dimension, 8 block, 9 to 11 solids with two to four corners,
  // and 12 to 15 the solids "sc", "se", "so" and "sg".
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < d.EntN; ++i) kinds.push_back(d.EntNo[static_cast<size_t>(i)].yn);
  return kinds;
}

// Flattens an attribute set so that one comparison covers it. The expected arrays below depend on
// this order: with {9, 2, 3, 4, 5, 6, 1} the point number is 9, the colour 4 and the flags 1.
std::array<int32_t, 7> Fields(const TExEntAttr& a) { return {a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr}; }

// --- Header records ---

TEST_F(TReaderTest, HeaderRecordsNeedTheirWordCount) {
  using TGet = std::function<double(const TExData&)>;
  // A getter per row lets one table check fields of different types; they are all compared as
  // double.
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
  // The flag becomes 1 or 0 to fit the numeric getter type.
  const TGet redraw = [](const TExData& s) { return s.Zusun ? 1.0 : 0.0; };
  const TGet areaY2 = [](const TExData& s) { return s.AreaY2; };
  const TGet rgb8 = [](const TExData& s) { return s.RGB[8]; };
  // A record that is a word short must leave the initial value, so 841, 3 and 1 in such rows are
  // what a new TExData holds. Group scales are stored from index 0 (the sixteenth number lands in
  // [15]), text styles and palette from index 1 (the tenth width lands in [10]).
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
  // Each row starts from a new TExData, so a value left by an earlier row cannot satisfy a later
  // one. EntN must stay 0 because a header record may have four words, as "hk 1 2 3" does, and
  // must not reach the rule that takes four words as a line.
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
  // The cut is five characters from the start of the word, wherever the code was found: "xfile=b"
  // loses "xfile" and keeps "=b".
  Read({"xfile=b"});  // the code may stand anywhere in word 0
  EXPECT_EQ(N(d.ZumenFile), "=b");
}

TEST_F(TReaderTest, PaletteKeepsWhatFitsAndDropsTheRest) {
  std::string line = "hrgb";
  // Word k carries k * 10, so a value stored one place off shows at once. No value is zero, so a
  // write past entry 356 would also show in the fields checked after the palette.
  for (int k = 1; k <= 500; ++k) line += " " + std::to_string(k * 10);
  Read({line});
  // ASSERT ends the test at the first wrong entry instead of reporting hundreds of them.
  for (int k = 1; k <= 356; ++k) ASSERT_EQ(d.RGB[static_cast<size_t>(k)], k * 10) << k;
  EXPECT_EQ(d.RGB[0], 0);
  EXPECT_FALSE(d.Zusun);  // the fields behind the palette are untouched
  EXPECT_EQ(d.AreaX1, 0);
  EXPECT_EQ(d.CurCol, 1);
}

TEST_F(TReaderTest, NamesJoinTheirWordsWithSingleBlanks) {
  // Names go to the group and layer current at that moment: "lgnBase" comes before "lg2" and so
  // names group 0. In "lgn Walls" the first word has no name part, and joining the next word to it
  // leaves a leading blank. After a quote the blanks are kept as written, so "x   y" stays whole.
  Read({"lgnBase", "lg2", "lgn Walls", "ly3", "lynA   B  C", "lyA", "lyn\"x   y", "ly", "lyn Z"});
  EXPECT_EQ(N(d.LGrpName[0]), "Base");
  EXPECT_EQ(N(d.LGrpName[2]), " Walls");
  // Layer names are indexed by group * 16 + layer, here 2 * 16 + 3 = 35.
  EXPECT_EQ(N(d.LayName[2 * 16 + 3]), "A B C");
  EXPECT_EQ(N(d.LayName[2 * 16 + 10]), "x   y");
  EXPECT_EQ(N(d.LayName[2 * 16 + 0]), " Z");
  // The "lgn" record after "lg2" gave a name and did not change the current group.
  EXPECT_EQ(probe.w_LGrp(), 2);
}

// --- Attribute records ---

TEST_F(TReaderTest, AttributeRecordsCarryTheirValueInWordZero) {
  using TGet = std::function<int32_t(TExData&)>;
  // The lines are read in order into one TExData; the earlier ones set up the state that the last
  // one acts on.
  struct Case {
    std::vector<std::string_view> lines;
    TGet get;
    int32_t expected;
  };
  const TGet group = [](TExData& s) { return TExDataProbe(s).w_LGrp(); };
  const TGet groupStat10 = [](TExData& s) { return s.LGrpStat[10]; };
  // The status of layer F in group 2, at index 47.
  const TGet layStat = [](TExData& s) { return s.LayStat[2 * 16 + 15]; };
  const TGet col = [](TExData& s) { return TExDataProbe(s).w_Col(); };
  const TGet slCol = [](TExData& s) { return TExDataProbe(s).w_SlCol(); };
  // Returns -1 unless exactly one two-corner solid was stored, so a missing solid cannot pass for
  // a colour.
  const TGet solidFill = [](TExData& s) { return s.EntSld2N == 1 ? s.EntSld2[0].Color : -1; };
  const TGet ltp = [](TExData& s) { return TExDataProbe(s).w_Ltp(); };
  // Packs two results into one number: width 3 with WidF set gives 31, and without it 30.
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
    // A new probe wraps the same data for every line, so whatever must last from one record to the
    // next has to live in TExData.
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
  // Only one character counts: "cc08" gives 0, "cc18" gives 1 and "cc89" gives 8. A sign or a
  // blank in that place is not skipped, so "cc+8" and "cc 8" give 0.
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
    // The same records take two routes, one through the file's bytes and its decoding, the other
    // straight into the line reader. Both must give the same text code.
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
  // The first six records set each kind once with the values expected in the Cur fields; the next
  // six repeat the kinds with other values, which may reach only the running state.
  Read({"lg3", "ly4", "lc5", "lt6", "lw7", "cn0 2.5 3.5 0.5 4", "lg8", "ly9", "lc1", "lt2", "lw3", "cn6"});
  EXPECT_EQ((std::array{d.CurLGrp, d.CurLay, d.CurCol, d.CurLtp, d.CurWid, d.CurMjs, d.CurMjsC}),
            (std::array{3, 4, 5, 6, 7, 0, 4}));
  EXPECT_EQ((std::array{d.CurMjsW, d.CurMjsH, d.CurMjsD}), (std::array{2.5, 3.5, 0.5}));
  EXPECT_EQ((std::array{probe.w_LGrp(), probe.w_Lay(), probe.w_Col(), probe.w_Ltp(), probe.w_Wid(), probe.w_Mjs()}),
            (std::array{8, 9, 1, 2, 3, 6}));
  // The first-record flags must all be down by now, or a later record could still replace a host
  // value.
  EXPECT_FALSE(probe.w_FlgLGrp() || probe.w_FlgLay() || probe.w_FlgCol() || probe.w_FlgLtp() || probe.w_FlgWid() ||
               probe.w_FlgMjs());
}

TEST_F(TReaderTest, FreeStyleValuesNeedFiveWords) {
  // "cn0 1 2 3" has four words: the style does change to 0, but its sizes are ignored and the
  // width stays at the initial 2.0.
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
  // An empty font name must not use up the one chance to set the host's font; the next named one
  // still sets it.
  Read({"cn$"});
  EXPECT_EQ(N(d.CurFont), "");
  EXPECT_EQ(N(probe.w_Font()), "");
  // Without the quote the name ends at the first blank, so "cn$Gothic Bold" gives "Gothic". That
  // second name changes the running font and leaves CurFont alone.
  Read({"cn\"$ＭＳ 明朝", "cn$Gothic Bold"});
  EXPECT_EQ(N(d.CurFont), "ＭＳ 明朝");
  EXPECT_EQ(N(probe.w_Font()), "Gothic");
}

TEST_F(TReaderTest, FlagRecordsMarkOnlyTheNextEntity) {
  // Record "zN" sets bit N - 1, and repeating it adds nothing: z1, z1 and z3 give 1 + 4 = 5, z5
  // and z2 give 16 + 2 = 18. The first entity read takes the bits and clears them.
  Read({"z1", "z1", "z3", "0 0 1 0", "0 0 2 0", "z5", "z2", "ci 0 0 1", "z6 1 2 3", "ch 0 0 1 0 a"});
  ASSERT_EQ(d.EntLineN, 3);  // "z6" with three words is no flag
  EXPECT_EQ(d.EntLine[0].att.Attr, 5);
  EXPECT_EQ(d.EntLine[1].att.Attr, 0);
  EXPECT_EQ(d.EntCirc[0].att.Attr, 18);
  EXPECT_EQ(d.EntText[0].att.Attr, 0);
}

// --- Polylines ---

TEST_F(TReaderTest, PolylineRunsNumberTheirLines) {
  // Runs are counted from 1, and 0 marks a line outside any run. "#" closes the first run, so the
  // line after it has 0, and the second "pl" opens run 2.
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
  // Attribute records that change the running state and entities other than lines end a run.
  // Flags, point numbers, header records, names and unknown records leave it open.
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
    // The record under test stands between two lines; the second line's CrvNo tells whether the
    // run opened by "pl" outlived it.
    for (const char* line : {"pl", "0 0 1 0", c.between, "1 0 2 0"}) p.ReadTempLine(U(line));
    ASSERT_EQ(data.EntLineN, 2);
    EXPECT_EQ(data.EntLine[1].CrvNo, c.keepsRun ? 1 : 0);
  }
}

// --- Dimensions ---

TEST_F(TReaderTest, DimensionJoinsTheLineAfterMsgWithItsText) {
  // "msg" starts a dimension, the next line is held back, and the "cs" text completes it. Only
  // then does it enter the order list, as one entry of kind 7. The last line comes after the
  // dimension and is an ordinary one.
  Read({"lc5", "msg", "z2", "hhp4", "0 0 10 0", "cs 5 1 1 0 10", "0 0 3 3"});
  EXPECT_EQ(Kinds(d), (std::vector<int32_t>{7, 1}));
  const TExEntDim& dim = d.EntDim[0];
  EXPECT_EQ((std::array{dim.lin.x1, dim.lin.y1, dim.lin.x2, dim.lin.y2}), (std::array{0.0, 0.0, 10.0, 0.0}));
  EXPECT_EQ(dim.lin.CrvNo, 0);
  EXPECT_EQ(Fields(dim.lin.att), (std::array{4, 0, 0, 5, 1, 0, 2}));  // the flags went to the line part
  // The dimension's own attributes have no point number and no flags, since the held line already
  // took the 4 of "hhp4" and the 2 of "z2".
  EXPECT_EQ(Fields(dim.att), (std::array{0, 0, 0, 5, 1, 0, 0}));
  // The number is the place of "cs" among the text codes, counted from 0 after "ch" and "cv".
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
  // A held line leads to a dimension only if "cs" follows with no other entity, "#" or "pl" in
  // between. Otherwise the held line never enters the order list and "cs" becomes a plain text of
  // kind 4.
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
    // Only the row with two line parts makes a dimension, and its end at 20 shows that the second
    // part replaced the first.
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
  // No line was read, so the line part never took a snapshot: it keeps the initial colour 1, while
  // the dimension itself has the running colour 3.
  EXPECT_EQ(Fields(lin.att), (std::array{0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(d.EntDim[0].att.Col, 3);
}

// --- Entities ---

TEST_F(TReaderTest, ClassificationByCodeAndWordCount) {
  struct Case {
    const char* line;
    std::vector<int32_t> kinds;
  };
  // The count includes the code word, so "pt 1 2 3" is four words. The order of the tests matters:
  // specific codes come first, then the rule that takes four words as a line, and what matches
  // neither adds no entity. That is why "bl 1 2 name", with the wrong case, becomes a line.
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
    // yn selects the array and no is the index in it, counted per kind from 0. The last record is
    // the second line, hence {1, 1}, although it is fourth in the list.
    entries.push_back({e.yn, e.no});
  }
  EXPECT_EQ(entries, (std::vector<std::array<int32_t, 2>>{{1, 0}, {2, 0}, {4, 0}, {1, 1}}));
  EXPECT_EQ((std::array{d.EntLine[1].x1, d.EntLine[1].y2}), (std::array{5.0, 8.0}));
}

TEST_F(TReaderTest, EntitiesSnapshotTheRunningAttributesAndResetThePerEntityOnes) {
  // Group, layer, colour, line type, width and point colour last until changed; "z" and "hhp"
  // values serve one entity. The first circle therefore has point number 9 and flag 1, and the
  // second, with no records between, has 0 for both.
  Read({"lg2", "ly3", "lc4", "lt5", "lw6", "pn7", "z1", "hhp9", "ci 1 2 3", "ci 4 5 6", "pt 1 2", "z2",
        "pt 1 2 3 4 99", "lc10 255", "sl 0 0 1 1"});
  ASSERT_EQ(d.EntCircN, 2);
  EXPECT_EQ(Fields(d.EntCirc[0].att), (std::array{9, 2, 3, 4, 5, 6, 1}));
  EXPECT_EQ(Fields(d.EntCirc[1].att), (std::array{0, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ((std::array{d.EntCirc[1].cx, d.EntCirc[1].cy, d.EntCirc[1].cr}), (std::array{4.0, 5.0, 6.0}));
  EXPECT_EQ(Fields(d.EntPnt[0].att), (std::array{0, 2, 3, 7, 5, 6, 0}));  // points take the point colour
  EXPECT_EQ(Fields(d.EntMark[0].att), (std::array{0, 2, 3, 7, 5, 6, 2}));
  // The mark's words after its position are scale, angle and code: "pt 1 2 3 4 99" gives bai 3,
  // ang 4 and cod 99.
  EXPECT_EQ(d.EntMark[0].cod, 99);
  EXPECT_EQ((std::array{d.EntMark[0].bai, d.EntMark[0].ang}), (std::array{3.0, 4.0}));
  EXPECT_EQ(d.EntSld2[0].att.Col, 10);
  EXPECT_EQ(d.EntSld2[0].Color, 255);
}

// No drawing has such values, but a record may: each is kept as the nearest
// its narrow field holds, never wrapped round into a value of another meaning
// (a style 65537 read as style 1, a colour 65545 as colour 9).
TEST_F(TReaderTest, ValuesBeyondTheirFieldsKeepTheNearestEnd) {
  // The ends are those of a signed 16-bit field, -32768 and 32767. The values are chosen so that
  // wrapping would look plausible: 65537 - 65536 = 1 and -65536 + 65536 = 0.
  Read({"hhp100000", "lc65545", "lt-70000", "lw99999", "ci 1 2 3", "pn-65536", "pt 1 2", "cn65537", "cc5",
        "ch 0 0 1 0 \"A", "hcc 70000 2 3 4 5 6 7 8 9 10", "cn1", "ch 0 0 1 0 \"B"});
  ASSERT_EQ(d.EntCircN, 1);
  EXPECT_EQ(Fields(d.EntCirc[0].att), (std::array{32767, 0, 0, 32767, -32768, 32767, 0}));
  EXPECT_EQ(d.EntPnt[0].att.Col, -32768);
  ASSERT_EQ(d.EntTextN, 2);
  EXPECT_EQ(d.EntText[0].cn, 32767);       // no numbered style
  EXPECT_EQ(d.EntText[1].att.Col, 32767);  // style 1's colour, 70000
}

// The writers send what the record holds: here a damaged colour record's
// value, kept at the nearest end of the field.
TEST(ReEmitNarrowValues, AValueBeyondItsFieldGoesOutAsItsNearestEnd) {
  TExData d;
  TExDataProbe(d).ReadTempLine(u"lc70000");
  // The circle is added by a call, not read from a record, and takes the running colour that the
  // "lc" record left in d.
  d.A_Circle(1, 2, 3);
  d.S_Init();
  d.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  const std::vector<std::string> lines = Lines(d);
  // Checks only that the colour record was sent, not where it stands among the lines.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "lc32767"), lines.end());
}

TEST_F(TReaderTest, TextTakesItsCodeStyleFontAndTextCode) {
  // Style 5 has values of its own in the four tables (5.5, 6.5, 0.5 and 9), so a neighbouring
  // column would show. The text must get the style's colour 9, not the 7 of "lc7".
  Read({"hcw 1 2 3 4 5.5 6 7 8 9 10", "hch 1 2 3 4 6.5 6 7 8 9 10", "hcd 1 2 3 4 0.5 6 7 8 9 10",
        "hcc 1 2 3 4 9 6 7 8 9 10", "lc7", "cn5", "cc3", "cn$Mincho"});
  // The position in this list is the number expected in EntText's no field.
  const char* codes[] = {"ch", "cv", "cs", "cr", "co", "cp", "ct", "ck", "cz", "c2"};
  for (const char* code : codes) Read({std::string(code) + " 1 2 3 4 t"});
  ASSERT_EQ(d.EntTextN, 10);
  for (int32_t no = 0; no < 10; ++no) {
    const TExEntText& t = d.EntText[static_cast<size_t>(no)];
    SCOPED_TRACE(codes[no]);
    EXPECT_EQ(t.no, no);
    EXPECT_EQ((std::array<int32_t, 3>{t.cc, t.cn, t.att.Col}), (std::array{3, 5, 9}));
    EXPECT_EQ((std::array{t.mw, t.mh, t.md, t.x1, t.y1, t.x2, t.y2}),
              (std::array{5.5, 6.5, 0.5, 1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(N(t.fo), "Mincho");
  }
  // Style 11 lies beyond the ten numbered styles: its number is kept, but the text still gets the
  // sizes and colour last given by "cn0".
  Read({"cn0 2.5 2.5 0.5 3", "ch 1 2 3 4 t", "cn11", "ch 1 2 3 4 t"});
  // The ten texts above fill entries 0 to 9, so these two are entries 10 and 11.
  for (size_t i : {10u, 11u}) {
    const TExEntText& t = d.EntText[i];
    EXPECT_EQ((std::array{t.mw, t.mh, t.md}), (std::array{2.5, 2.5, 0.5}));
    EXPECT_EQ(t.att.Col, 3);
  }
  EXPECT_EQ(d.EntText[11].cn, 11);
}

TEST_F(TReaderTest, BlockAndCircularSolidsCarryTheirWords) {
  // The words differ from one another so that a swap shows. The extra 9 after "door" does not
  // become part of the name, and the last word of "sg" is a real, 8.5, where "sc" has an integer,
  // 8.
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
  // A corner that coincides with an earlier one is dropped even when the two are not neighbours:
  // in "0 0 1 0 0 0 1 1" the third repeats the first, leaving three. The kind follows from the
  // corners left, 9 for two, 10 for three and 11 for four. The first of two close corners
  // survives, so 1e-12 is replaced by 0.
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
    // The checks below read entry 0 of the order list, so exactly one entity must exist before
    // they run.
    ASSERT_EQ(data.EntN, 1);
    EXPECT_EQ(data.EntNo[0].yn, c.kind);
    const int32_t kind = data.EntNo[0].yn;
    // Stays empty for a kind other than 9, 10 or 11, and the final comparison then fails.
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
  // Valid numbers run from 1 to 99. The form after the number sets sta: none gives 0, "-" 1, "ln"
  // 2, "ci" 3 and "ch" 4.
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
    // Counts the flags over the whole array, so a point stored in a wrong slot as well as the
    // right one is noticed.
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
  // IPointN counts accepted records, not distinct points: both set slot 3, the later position
  // wins, and the count is still 2.
  Read({"hp3 1 2", "hp3 5 6"});
  EXPECT_EQ(d.IPointN, 2);
  EXPECT_EQ(d.IPoints[3].x, 5);
}

TEST_F(TReaderTest, EntityPointNumberGoesToTheNextEntityOnly) {
  // The number is read without its suffix, and "hhp12" shows that two digits are taken. When two
  // such records come before one entity, the later one counts, so the first point gets 5 and not
  // 4.
  Read({"hhp3ci", "ci 0 0 1", "ci 0 0 2", "hhp12", "0 0 1 1", "hhp4ln", "hhp5ch", "pt 1 1", "pt 2 2"});
  EXPECT_EQ(d.EntCirc[0].att.IPNo, 3);
  EXPECT_EQ(d.EntCirc[1].att.IPNo, 0);
  EXPECT_EQ(d.EntLine[0].att.IPNo, 12);
  EXPECT_EQ(d.EntPnt[0].att.IPNo, 5);
  EXPECT_EQ(d.EntPnt[1].att.IPNo, 0);
}

}  // namespace
