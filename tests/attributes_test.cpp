// Attribute command lines: the cache that writes each attribute only when it
// changed, the couplings between attributes, value clamping, the attribute-flag
// lines and the colour / line-type mappings with the palette.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exchange/ScriptLine.h"
#include "support.h"
#include "util/MyFunc.h"

namespace {

using TLines = std::vector<std::string>;

// S_Init marks each cached attribute as due, so a first call writes its line even when the value
// equals the one already in the cache. StopExData empties the lines but leaves the cache alone,
// which is why the same calls stay almost silent after it until S_Init runs again.
TEST(AttributeCache, FirstCallAfterInitWritesEvenTheStartingValues) {
  TExData data;
  // The width line goes out only while WidF is on; without this, lw0 would be missing from the
  // expected lists.
  data.WidF = true;
  // These are the values S_Init itself puts in the cache, so only the forcing flags can explain a
  // written line. Line colour comes before solid colour, and the order matters: the last call
  // leaves colour 10 recorded.
  auto writeDefaults = [&data] {
    data.S_LGrp(0);
    data.S_Lay(0);
    data.S_Col(1, 0);
    data.S_Ltp(1, 0);
    data.S_Wid(0);
    data.S_Mjs(1, 2.0, 2.0, 0.0, 1, 0);
    data.S_Mbs(0);
    data.S_Font(kDefaultFont);
    data.S_PCol(1, 0);
    data.S_SCol(0);
  };
  const TLines all = {"lg0", "ly0", "lc1", "lt1", "lw0", "cn1", "cc0", N(u"cn\"$" + kDefaultFont), "pn1", "lc10 0"};

  data.S_Init();
  writeDefaults();
  EXPECT_EQ(Lines(data), all);
  data.StopExData();
  // The earlier S_SCol recorded colour 10, so S_Col(1, 0) sees a change and writes lc1. That write
  // in turn forces the solid colour, so lc10 0 follows although its value is still 0.
  writeDefaults();  // only line and solid colour, which displace each other, come again
  EXPECT_EQ(Lines(data), (TLines{"lc1", "lc10 0"}));

  data.StopExData();
  data.S_Init();  // forces every attribute again
  writeDefaults();
  EXPECT_EQ(Lines(data), all);
}

// Moves the cached attributes away from their starting values, calls S_Init, and checks both
// halves of its contract: cache values return to the defaults with their flags raised, while the
// working state and the buffered lines stay as they were.
TEST(AttributeCache, InitResetsTheCacheAndLeavesTheRest) {
  TExData data;
  TExDataProbe probe(data);
  // A host font different from the default shows that S_Init resets the cached font to the fixed
  // default name and not to CurFont. The empty name given to S_Font below resolves to this host
  // font first.
  data.CurFont = u"<other>";
  data.S_Init();
  data.WidF = true;
  data.S_LGrp(4);
  data.S_Lay(5);
  data.S_Col(6, 0);
  data.S_Ltp(7, 0);
  data.S_Wid(8);
  data.S_Mjs(0, 9, 9, 9, 9, 0);
  data.S_Mbs(3);
  data.S_Font(u"");
  data.S_PCol(4, 0);
  data.S_SCol(99);
  // These members are set through the probe because S_Init must leave them alone; each gets a
  // value that a reset would visibly change.
  probe.w_IPNo() = 7;
  probe.w_Attr() = 16;
  probe.w_CrvNo() = 3;
  probe.w_CrvFl() = true;
  probe.w_DimFl() = true;
  // Taken after the setters have written their lines, so the final comparison shows that S_Init
  // neither appends lines nor drops them.
  const int32_t buffered = data.t_MemN;

  data.S_Init();
  for (bool flag : {probe.w_FlgLGrp(), probe.w_FlgLay(), probe.w_FlgCol(), probe.w_FlgLtp(), probe.w_FlgWid(),
                    probe.w_FlgMjs(), probe.w_FlgMbs(), probe.w_FlgFont(), probe.w_FlgPCol(), probe.w_FlgSCol()})
    EXPECT_TRUE(flag);
  EXPECT_EQ((std::vector<int32_t>{probe.w_LGrp(), probe.w_Lay(), probe.w_Col(), probe.w_Ltp(), probe.w_Wid(),
                                  probe.w_Mjs(), probe.w_MjsC(), probe.w_Mbs(), probe.w_PtCol(), probe.w_SlCol()}),
            (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 1, 0, 1, 0}));
  EXPECT_EQ(probe.w_MjsW(), 2.0);
  EXPECT_EQ(probe.w_MjsH(), 2.0);
  EXPECT_EQ(probe.w_MjsD(), 0.0);
  EXPECT_EQ(probe.w_Font(), U("<ＭＳ ゴシック>"));
  EXPECT_EQ(probe.w_IPNo(), 7);
  EXPECT_EQ(probe.w_Attr(), 16);
  EXPECT_EQ(probe.w_CrvNo(), 3);
  EXPECT_TRUE(probe.w_CrvFl());
  EXPECT_TRUE(probe.w_DimFl());
  EXPECT_EQ(data.t_MemN, buffered);
}

// Each script lists calls and the lines they must produce. A repeated value adds no line, and the
// comparison is made on the final number after mapping, not on the arguments: colour 12 gapless
// and colour 103 direct are the same entry.
TEST(AttributeCache, EachAttributeIsWrittenOnlyOnChange) {
  ExpectScripts({
      {"layer group in hexadecimal",
       [](TExData& d) {
         d.S_LGrp(10);
         d.S_LGrp(10);
         d.S_LGrp(15);
         // The S_ setter for the group does not clamp: -1 is written as its 32-bit pattern,
         // FFFFFFFF. The A_ setters tested further down limit the group to 0..15.
         d.S_LGrp(-1);
       },
       {"lgA", "lgF", "lgFFFFFFFF"}},
      {"layer in hexadecimal",
       [](TExData& d) {
         d.S_Lay(3);
         d.S_Lay(3);
         d.S_Lay(255);
         d.S_Lay(0);
       },
       {"ly3", "lyFF", "ly0"}},
      {"colour in both numberings",
       [](TExData& d) {
         // Traced: 5 writes lc5 and its repeat nothing; gapless 12 becomes 12 + 91 = 103 and
         // writes lc103, so direct 103 is silent; gapless 0 takes CurCol and writes lc7; direct
         // 200 passes unmapped.
         d.CurCol = 7;
         d.S_Col(5, 0);
         d.S_Col(5, 0);
         d.S_Col(12, 1);
         d.S_Col(103, 0);
         d.S_Col(0, 1);
         d.S_Col(200, 0);
       },
       {"lc5", "lc103", "lc7", "lc200"}},
      {"line type in both numberings",
       [](TExData& d) {
         // Gapless 10 maps to 11, so direct 11 is silent. Gapless 19 maps to 31, whereas direct 19
         // stays 19 and is therefore a change.
         d.S_Ltp(10, 1);
         d.S_Ltp(11, 0);
         d.S_Ltp(19, 1);
         d.S_Ltp(19, 0);
         d.S_Ltp(19, 0);
       },
       {"lt11", "lt31", "lt19"}},
      {"point colour in both numberings",
       [](TExData& d) {
         d.S_PCol(3, 0);
         d.S_PCol(3, 0);
         d.S_PCol(10, 1);
         d.S_PCol(101, 0);
       },
       {"pn3", "pn101"}},
      {"font name, compared case-sensitively",
       [](TExData& d) {
         d.S_Font(u"<abc>");
         d.S_Font(u"<abc>");
         d.S_Font(u"<ABC>");
         d.S_Font(kDefaultFont);
       },
       {"cn\"$<abc>", "cn\"$<ABC>", N(u"cn\"$" + kDefaultFont)}},
      {"font names of the same length that differ in one unit anywhere",
       [](TExData& d) {
         // Equal-length neighbours differ at the start, in the middle or near the end, so a
         // comparison that skips part of the name would swallow a line. The unchanged repeats in
         // between must stay silent.
         for (const char16_t* name :
              {u"<a>", u"<b>", u"<b>", u"<abcdefgh>", u"<abcdefgh>", u"Xabcdefgh>", u"<abcdXfgh>", u"<abcdefgh>",
               u"<abcdefgX>", u"<abcdefgX>", u"<abcd>", u"<abcX>"})
           d.S_Font(name);
       },
       {"cn\"$<a>", "cn\"$<b>", "cn\"$<abcdefgh>", "cn\"$Xabcdefgh>", "cn\"$<abcdXfgh>", "cn\"$<abcdefgh>",
        "cn\"$<abcdefgX>", "cn\"$<abcd>", "cn\"$<abcX>"}},
      {"attribute flags have no cache",
       [](TExData& d) {
         d.S_Attr(1);
         d.S_Attr(1);
       },
       {"z1", "z1"}},
  });
}

// Some attributes invalidate others when written. A written layer group forces the layer line, and
// line colour and solid colour replace each other because the solid colour is itself sent as
// colour 10. The coupling depends on a line really being written, not on the setter merely being
// called.
TEST(AttributeCache, CouplingsBetweenAttributes) {
  ExpectScripts({
      {"a written group forces the next layer",
       [](TExData& d) {
         d.S_Lay(3);
         d.S_LGrp(10);
         d.S_Lay(3);
         d.S_Lay(3);
       },
       {"ly3", "lgA", "ly3"}},
      {"an unwritten group forces nothing",
       [](TExData& d) {
         d.S_LGrp(2);
         d.S_Lay(3);
         // The group is already 2, so nothing is written and the layer flag is not raised; the
         // following layer 3 therefore stays silent as well.
         d.S_LGrp(2);
         d.S_Lay(3);
       },
       {"lg2", "ly3"}},
      {"solid colour once while nothing else is written",
       [](TExData& d) {
         d.S_SCol(255);
         d.S_SCol(255);
       },
       {"lc10 255"}},
      {"a line colour forces the solid colour again",
       [](TExData& d) {
         d.S_SCol(255);
         d.S_Col(3, 0);
         d.S_SCol(255);
       },
       {"lc10 255", "lc3", "lc10 255"}},
      {"a solid colour records colour 10",
       [](TExData& d) {
         // After lc10 255 the cached line colour is 10, so S_Col(10, 0) writes nothing. S_Col(3,
         // 0) then differs from 10 and must write lc3 again, even though 3 was the last line
         // colour asked for.
         d.S_Col(3, 0);
         d.S_SCol(255);
         d.S_Col(10, 0);
         d.S_Col(3, 0);
       },
       {"lc3", "lc10 255", "lc3"}},
      {"RGB components share the solid colour's cache",
       [](TExData& d) {
         // Red is the lowest byte: (255, 0, 0) packs to 255, the same cache entry as S_SCol(255),
         // and (0, 128, 0) packs to 128 * 256 = 32768. Both setters must share one cache or the
         // repeats would be written.
         d.S_SColRGB(255, 0, 0);
         d.S_SCol(255);
         d.S_SColRGB(255, 0, 0);
         d.S_SColRGB(0, 128, 0);
       },
       {"lc10 255", "lc10 32768"}},
      {"RGB components after a line colour",
       [](TExData& d) {
         d.S_SColRGB(0, 0, 255);
         d.S_Col(4, 0);
         d.S_SColRGB(0, 0, 255);
       },
       {"lc10 16711680", "lc4", "lc10 16711680"}},
      {"the line colour after RGB components is not swallowed",
       [](TExData& d) {
         d.S_Col(3, 0);
         d.S_SColRGB(255, 0, 0);
         d.S_Col(3, 0);
         d.S_Col(10, 0);
       },
       {"lc3", "lc10 255", "lc3", "lc10"}},
  });
}

// With WidF off, S_Wid must leave the cache and its flag untouched as well as write nothing. If it
// cleared the flag, a width equal to the cached 0 could be lost once widths are turned on.
TEST(AttributeCache, LineWidthOnlyForDrawingsWithWidths) {
  TExData data;
  TExDataProbe probe(data);
  data.S_Init();
  for (int32_t wid : {-1, 0, 5, 30001}) data.S_Wid(wid);
  EXPECT_TRUE(Lines(data).empty());
  EXPECT_TRUE(probe.w_FlgWid());
  EXPECT_EQ(probe.w_Wid(), 0);

  ExpectScripts({
      {"-1 stands for the host's width",
       [](TExData& d) {
         d.WidF = true;
         d.CurWid = 25;
         d.S_Wid(-1);
         d.S_Wid(25);
       },
       {"lw25"}},
      {"widths outside 0..30000 become 0",
       [](TExData& d) {
         // 30001 becomes 0 and is written because the first call is forced. -2 also becomes 0 and
         // is silent; after 30000 it is a change again, and the explicit 0 that follows matches
         // it.
         d.WidF = true;
         d.S_Wid(30001);
         d.S_Wid(-2);
         d.S_Wid(30000);
         d.S_Wid(-2);
         d.S_Wid(0);
       },
       {"lw0", "lw30000", "lw0"}},
      {"an out-of-range host width becomes 0 too",
       [](TExData& d) {
         d.WidF = true;
         // The host width is looked up first and the range check comes after it: -1 turns into
         // 40000, which is beyond 30000 and so ends as 0.
         d.CurWid = 40000;
         d.S_Wid(7);
         d.S_Wid(-1);
       },
       {"lw7", "lw0"}},
  });
}

TEST(AttributeCache, CcValueOutside0To8BecomesZero) {
  ExpectScripts({
      {"above", [](TExData& d) { d.S_Mbs(9); }, {"cc0"}},
      {"bounds and below",
       [](TExData& d) {
         d.S_Mbs(8);
         d.S_Mbs(-1);
         d.S_Mbs(0);
         d.S_Mbs(1);
       },
       {"cc8", "cc0", "cc1"}},
  });
}

// Styles 1 to 10 are written as a bare number and compared by number alone. Style 0 carries width,
// height, spacing value and colour, and a change in one of them is enough for a new line. Other
// numbers stand for the host's style.
TEST(AttributeCache, TextStyleNumberedAndFree) {
  ExpectScripts({
      {"numbered style ignores the sizes",
       [](TExData& d) {
         d.S_Mjs(3, 1, 1, 1, 1, 0);
         d.S_Mjs(3, 5, 6, 7, 8, 0);
         d.S_Mjs(10, 0, 0, 0, 0, 0);
       },
       {"cn3", "cn10"}},
      {"free style compares every value",
       [](TExData& d) {
         d.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
         d.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
         d.S_Mjs(0, 2.5, 2.5, 0.5, 1, 0);
         d.S_Mjs(0, 2.5, 3, 0.5, 1, 0);
         d.S_Mjs(0, 4, 3, 0.5, 1, 0);
         d.S_Mjs(0, 4, 3, 0.5, 2, 0);
         // The last argument selects the gapless numbering for the colour, so 12 is compared and
         // written as 103.
         d.S_Mjs(0, 4, 3, 0.5, 12, 1);
       },
       {"cn0 2.5 2.5 0 1", "cn0 2.5 2.5 0.5 1", "cn0 2.5 3 0.5 1", "cn0 4 3 0.5 1", "cn0 4 3 0.5 2",
        "cn0 4 3 0.5 103"}},
      {"a numbered style keeps the cached free values",
       [](TExData& d) {
         d.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
         d.S_Mjs(2, 0, 0, 0, 0, 0);
         // The free values are the same as before cn2, but the style number changed from 2 to 0,
         // so the line is needed once more. The identical call after it is silent.
         d.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
         d.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
       },
       {"cn0 2.5 2.5 0 1", "cn2", "cn0 2.5 2.5 0 1"}},
      {"style out of range takes the host's numbered style",
       [](TExData& d) {
         d.CurMjs = 4;
         d.S_Mjs(11, 1, 1, 1, 1, 0);
         d.S_Mjs(-1, 1, 1, 1, 1, 0);
       },
       {"cn4"}},
      {"style out of range takes the host's free style, colour unmapped",
       [](TExData& d) {
         d.CurMjs = 0;
         d.CurMjsW = 4;
         d.CurMjsH = 5;
         d.CurMjsD = 0.25;
         d.CurMjsC = 6;
         // With the style out of range, the sizes and colour passed here are dropped and the
         // host's values are taken as a set. The next call spells out those same values and finds
         // them already cached.
         d.S_Mjs(11, 1, 1, 1, 12, 1);
         d.S_Mjs(0, 4, 5, 0.25, 6, 0);
       },
       {"cn0 4 5 0.25 6"}},
      {"a number out of range given again follows the host's style",
       [](TExData& d) {
         // The host's style number is taken without a second range check here, hence cn12. What is
         // cached is the resolved number, not the argument, so the same call writes cn4 once
         // CurMjs has changed to 4.
         d.CurMjs = 12;
         d.S_Mjs(12, 1, 1, 1, 1, 0);
         d.S_Mjs(12, 1, 1, 1, 1, 0);
         d.CurMjs = 4;
         d.S_Mjs(12, 1, 1, 1, 1, 0);
       },
       {"cn12", "cn4"}},
  });
}

TEST(AttributeCache, FontEmptyOrBracketsStandForTheHostFont) {
  ExpectScripts({
      {"empty",
       [](TExData& d) {
         d.CurFont = U("<ＭＳ 明朝>");
         d.S_Font(u"");
         d.S_Font(u"<>");
         d.S_Font(U("<ＭＳ 明朝>"));
       },
       {"cn\"$<ＭＳ 明朝>"}},
      {"brackets, after another name",
       [](TExData& d) {
         d.CurFont = u"<a b>";
         d.S_Font(u"<x>");
         d.S_Font(u"<>");
       },
       {"cn\"$<x>", "cn\"$<a b>"}},
      {"brackets given again follow the host's font, and short names are cached too",
       [](TExData& d) {
         // A host font that is itself "<>" is written literally and not resolved again. Because
         // the resolved name is cached, a later "<>" compares the new host font "<b>" with the old
         // "<>" and writes it.
         d.CurFont = u"<>";
         d.S_Font(u"<>");
         d.S_Font(u"<>");
         d.CurFont = u"<b>";
         d.S_Font(u"<>");
         d.S_Font(u"ab");
         d.S_Font(u"ab");
         d.S_Font(u"abc");
         d.S_Font(u"abc");
       },
       {"cn\"$<>", "cn\"$<b>", "cn\"$ab", "cn\"$abc"}},
  });
}

// A solid colour outside 0..16777215 becomes 0 as a whole, while RGB components are checked one at
// a time before packing.
TEST(AttributeCache, SolidColourClamping) {
  ExpectScripts({
      {"below the RGB range",
       [](TExData& d) {
         d.S_SCol(-5);
         d.S_SCol(16777216);
         d.S_SCol(0);
       },
       {"lc10 0"}},
      {"above the RGB range", [](TExData& d) { d.S_SCol(16777216); }, {"lc10 0"}},
      {"largest RGB value", [](TExData& d) { d.S_SCol(16777215); }, {"lc10 16777215"}},
      {"components outside 0..255 become 0",
       [](TExData& d) {
         // Only the bad component is zeroed: (255, 0, 300) gives 255, and (-1, 256, 255) keeps its
         // blue, 255 * 65536 = 16711680.
         d.S_SColRGB(255, 0, 300);
         d.S_SColRGB(-1, 256, 255);
         d.S_SColRGB(255, 255, 255);
       },
       {"lc10 255", "lc10 16711680", "lc10 16777215"}},
  });
}

// Bits 1, 2, 4, 8 and 16 stand for z1 to z5, and z5 suppresses z4: 24 is 8 + 16 but gives only z5.
// With no known bit set, no line is written. The five-argument overloads follow the same rule.
TEST(AttributeFlags, ZLinesInOrderWithZ5OverridingZ4) {
  ExpectScripts({
      {"none", [](TExData& d) { d.S_Attr(0); }, {}},
      {"bits 1 to 8", [](TExData& d) { d.S_Attr(15); }, {"z1", "z2", "z3", "z4"}},
      {"8 with 16", [](TExData& d) { d.S_Attr(24); }, {"z5"}},
      {"8 alone", [](TExData& d) { d.S_Attr(8); }, {"z4"}},
      {"all five bits", [](TExData& d) { d.S_Attr(31); }, {"z1", "z2", "z3", "z5"}},
      {"other bits ignored", [](TExData& d) { d.S_Attr(32 | 64 | 2); }, {"z2"}},
      {"booleans, at4 with at5", [](TExData& d) { d.S_Attr(false, false, false, true, true); }, {"z5"}},
      {"booleans, mixed", [](TExData& d) { d.S_Attr(true, false, true, true, false); }, {"z1", "z3", "z4"}},
      {"integers, any non-zero is on", [](TExData& d) { d.S_Attr(0, 2, 0, -7, 0); }, {"z2", "z4"}},
      {"integers, all on", [](TExData& d) { d.S_Attr(1, 1, 1, 1, 1); }, {"z1", "z2", "z3", "z5"}},
  });
}

struct TMapCase {
  int32_t from, to;
};

// Gapless colours from 10 up are shifted by 91, so 25 becomes 116. Line types 10 to 18 shift by 1
// and those from 19 up by 12. Zero and below give the host's value. Sums beyond the 32-bit range
// stop at INT32_MAX: INT32_MAX - 91 still fits exactly, INT32_MAX - 90 does not.
TEST(AttributeMapping, GaplessColourAndLineTypeNumbers) {
  TExData data;
  TExDataProbe probe(data);
  data.CurCol = 7;
  data.CurLtp = 5;
  const TMapCase colours[] = {{-3, 7},
                              {0, 7},
                              {1, 1},
                              {9, 9},
                              {10, 101},
                              {25, 116},
                              {1000, 1091},
                              {INT32_MAX - 91, INT32_MAX},
                              {INT32_MAX - 90, INT32_MAX},
                              {INT32_MAX, INT32_MAX}};
  for (const TMapCase& c : colours) EXPECT_EQ(probe.ColNo(c.from), c.to) << "colour " << c.from;
  const TMapCase lineTypes[] = {{-1, 5},
                                {0, 5},
                                {1, 1},
                                {9, 9},
                                {10, 11},
                                {18, 19},
                                {19, 31},
                                {100, 112},
                                {INT32_MAX - 12, INT32_MAX},
                                {INT32_MAX, INT32_MAX}};
  for (const TMapCase& c : lineTypes) EXPECT_EQ(probe.LtpNo(c.from), c.to) << "line type " << c.from;
}

// Only 1 to 9 and 101 to 116 have entries; the values just outside both ranges, colour 10 and
// negative numbers must yield 0 and not read past the table. Values are packed with red in the low
// byte, so 102 is 255.
TEST(AttributeMapping, PaletteGivesTheHostColoursAndZeroElsewhere) {
  TExData data;
  TExDataProbe probe(data);
  const TMapCase palette[] = {
      {1, 12632064},   {2, 0},          {3, 49152},      {4, 49344},      {5, 12583104},
      {6, 16711680},   {7, 8421376},    {8, 8388863},    {9, 16744703},   {101, 0},
      {102, 255},      {103, 65280},    {104, 16711680}, {105, 65535},    {106, 16711935},
      {107, 16776960}, {108, 0},        {109, 8388800},  {110, 4227264},  {111, 33023},
      {112, 8437888},  {113, 16744448}, {114, 16728192}, {115, 12632256}, {116, 8421504},
  };
  for (const TMapCase& c : palette) EXPECT_EQ(probe.ColToRGB(c.from), c.to) << "colour " << c.from;
  for (int32_t outside : {-1, -101, 0, 10, 11, 100, 117, 356})
    EXPECT_EQ(probe.ColToRGB(outside), 0) << "colour " << outside;
}

// The attribute lines that TScriptLine builds in place against the text of
// their value (decimal, or upper-case hexadecimal of the 32-bit pattern), and
// against that text given to SendMem: generated values with the extremes,
// across chunk ends and marks, from an empty buffer and with the store's count
// of lines moved now and then.
TEST(AttributeLines, BuiltInPlaceAreTheirTextSent) {
  // The fixed seed makes a failing step repeatable, and SCOPED_TRACE reports its number.
  std::mt19937 random(43);
  const int32_t values[] = {0, 1, -1, 9, 10, 15, 16, 255, 4096, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  const std::string_view codes[] = {"lg", "ly", "lc", "cn"};
  TExData placed, copied;
  for (int step = 0; step < 30000; ++step) {
    SCOPED_TRACE(step);
    if (random() % 5000 == 0) placed.StopExData(), copied.StopExData();
    // Shifts the count by -2 to +2, never below 0. One computed value is assigned to both stores;
    // drawing separately would let them diverge and make the later comparisons meaningless.
    if (random() % 900 == 0)
      placed.t_MemN = copied.t_MemN = std::max(0, placed.t_MemN - static_cast<int32_t>(random() % 5) + 2);
    const int32_t v = random() % 2 == 0 ? values[random() % std::size(values)] : static_cast<int32_t>(random());
    const std::string_view code = codes[random() % std::size(codes)];
    const bool hex = random() % 2 == 0;
    // The next line is stored at the current count, so its index has to be taken before Send
    // advances it.
    const size_t index = static_cast<size_t>(placed.t_MemN);
    TScriptLine line(placed, code, 1);
    (hex ? line.AttachedHex(v) : line.Attached(v)).Send();
    std::string digits = hex ? std::string(8, '0') : N(IntStr(v));
    if (hex) {
      static constexpr char kHexDigits[] = "0123456789ABCDEF";
      // Takes four bits at a time from the low end and fills the text from right to left. The cast
      // to unsigned makes negative values yield their bit pattern.
      for (int k = 0; k < 8; ++k)
        digits[static_cast<size_t>(7 - k)] = kHexDigits[(static_cast<uint32_t>(v) >> (4 * k)) & 15];
      // Strips leading zeros but keeps the last digit: 255 goes from 000000FF to FF. For 0 the
      // search finds nothing and returns npos, which the minimum limits to 7, leaving a single 0.
      digits.erase(0, std::min(digits.find_first_not_of('0'), size_t{7}));
    }
    copied.SendMem(U(std::string(code) + digits));
    ASSERT_EQ(placed.t_MemN, copied.t_MemN);
    ASSERT_EQ(N(placed.t_Mem[index]), std::string(code) + digits);
  }
  ASSERT_EQ(placed.t_Mem.Lines(), copied.t_Mem.Lines());
  ASSERT_EQ(placed.t_Mem.size(), copied.t_Mem.size());
  // The checks inside the loop look at the newest line only; this one compares the packed form of
  // each stored line, so a difference left behind by an earlier step shows up too.
  for (size_t i = 0; i < placed.t_Mem.Lines(); ++i) ASSERT_EQ(placed.t_Mem.Packed(i), copied.t_Mem.Packed(i)) << i;
}

// What a setter stores, the writer sends and the reader takes back: an entity
// appended with the working attributes, answered and read again as the host
// would read it, carries the value the setter stored. Each setter is tried at
// a value inside its range, at both ends, one beyond each, far beyond and
// negative.
struct TSetterEdges {
  const char* setter;
  std::function<void(TExData&, int32_t)> set;
  std::function<int32_t(TExDataProbe&)> stored;     // the working attribute
  std::function<void(TExData&)> append;             // an entity that carries it
  std::function<int32_t(const TExData&)> readBack;  // its value in the store read
  // The second number of each pair is expected twice: in the working attribute right after the
  // setter, and in the entity after the round trip.
  std::vector<std::array<int32_t, 2>> edges;        // given, stored
};

void AppendLine(TExData& d) { d.A_Line(0, 0, 1, 0); }
void AppendPoint(TExData& d) { d.A_Ten(1, 2); }
void AppendText(TExData& d) { d.A_Text(0, 0, 0, 1, 0, u"t"); }
// Solid colour travels on colour 10, so the working colour is set to 10 before the solid is
// appended.
void AppendSolid(TExData& d) {
  d.A_Col(10, 0);
  d.A_Solid2(0, 0, 1, 1);
}
const TExEntAttr& LineAtt(const TExData& r) { return r.EntLine[0].att; }

// The answer of a store, read into a fresh one line by line.
void ReadAnswer(TExData& from, TExData& into) {
  from.S_Init();
  from.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
  TExDataProbe probe(into);
  for (const std::string& line : Lines(from)) probe.ReadTempLine(U(line));
}

TEST(SetterRanges, WhatASetterStoresIsWhatTheAnswerIsReadBackAs) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  // Groups and layers are limited to the nearest end of 0..15, so 16 gives 15 and -1 gives 0.
  const std::vector<std::array<int32_t, 2>> layerEdges = {{7, 7},   {0, 0},     {15, 15}, {16, 15},
                                                          {40, 15}, {kMax, 15}, {-1, 0},  {kMin, 0}};
  // Colours are limited to the nearest end of 1..356, unlike widths and solid colours, where a
  // value out of range falls to 0.
  const std::vector<std::array<int32_t, 2>> colourEdges = {{5, 5},      {1, 1}, {356, 356}, {357, 356}, {70000, 356},
                                                           {kMax, 356}, {0, 1}, {-1, 1},    {kMin, 1}};
  // Mapping precedes limiting: gapless colour 266 becomes 357 and then 356, and gapless line type
  // 32756 becomes 32768 and then 32767. Colour 0 takes the host's 500, which is also cut to 356.
  // Width -1 takes the host's 9, but -2 gives 0. Attribute flags keep the low five bits and drop 8
  // when 16 is set, so 31 is stored as 23.
  const TSetterEdges setters[] = {
      {"A_LGrp", [](TExData& d, int32_t v) { d.A_LGrp(v); }, [](TExDataProbe& p) { return p.w_LGrp(); }, AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).LGrp}; }, layerEdges},
      {"A_Lay", [](TExData& d, int32_t v) { d.A_Lay(v); }, [](TExDataProbe& p) { return p.w_Lay(); }, AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Lay}; }, layerEdges},
      {"A_Col", [](TExData& d, int32_t v) { d.A_Col(v, 0); }, [](TExDataProbe& p) { return p.w_Col(); }, AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Col}; }, colourEdges},
      // Gapless 10 and up is 101 and up; 0 and below the host's colour, 500 here.
      {"A_Col, gapless",
       [](TExData& d, int32_t v) { d.A_Col(v, 1); },
       [](TExDataProbe& p) { return p.w_Col(); },
       AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Col}; },
       {{12, 103}, {265, 356}, {266, 356}, {kMax, 356}, {0, 356}, {kMin, 356}}},
      {"A_PCol", [](TExData& d, int32_t v) { d.A_PCol(v, 0); }, [](TExDataProbe& p) { return p.w_PtCol(); },
       AppendPoint, [](const TExData& r) { return int32_t{r.EntPnt[0].att.Col}; }, colourEdges},
      {"A_Ltp",
       [](TExData& d, int32_t v) { d.A_Ltp(v, 0); },
       [](TExDataProbe& p) { return p.w_Ltp(); },
       AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Ltp}; },
       {{11, 11}, {1, 1}, {32767, 32767}, {32768, 32767}, {kMax, 32767}, {0, 1}, {-3, 1}, {kMin, 1}}},
      {"A_Ltp, gapless",
       [](TExData& d, int32_t v) { d.A_Ltp(v, 1); },
       [](TExDataProbe& p) { return p.w_Ltp(); },
       AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Ltp}; },
       {{19, 31}, {32755, 32767}, {32756, 32767}, {kMax, 32767}}},
      {"A_Wid",
       [](TExData& d, int32_t v) { d.A_Wid(v); },
       [](TExDataProbe& p) { return p.w_Wid(); },
       AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Wid}; },
       {{120, 120}, {0, 0}, {30000, 30000}, {30001, 0}, {kMax, 0}, {-1, 9}, {-2, 0}, {kMin, 0}}},
      // The host's style is 4, numbered.
      {"A_Mjs",
       [](TExData& d, int32_t v) { d.A_Mjs(v, 1.5, 2.5, 0.5, 3, 0); },
       [](TExDataProbe& p) { return p.w_Mjs(); },
       AppendText,
       [](const TExData& r) { return int32_t{r.EntText[0].cn}; },
       {{3, 3}, {0, 0}, {10, 10}, {11, 4}, {kMax, 4}, {-1, 4}, {kMin, 4}}},
      {"A_Mjs, a damaged host style 12",
       [](TExData& d, int32_t v) {
         // Overrides the 4 that the loop sets before calling the setter. A_Mjs limits the host's
         // number as well, so 11 resolves to 12 and is stored as 10, whereas S_Mjs writes such a
         // host style unchanged.
         d.CurMjs = 12;
         d.A_Mjs(v, 1.5, 2.5, 0.5, 3, 0);
       },
       [](TExDataProbe& p) { return p.w_Mjs(); },
       AppendText,
       [](const TExData& r) { return int32_t{r.EntText[0].cn}; },
       {{5, 5}, {11, 10}, {-1, 10}}},
      {"A_Mjs, the free style's colour", [](TExData& d, int32_t v) { d.A_Mjs(0, 1.5, 2.5, 0.5, v, 0); },
       [](TExDataProbe& p) { return p.w_MjsC(); }, AppendText,
       [](const TExData& r) { return int32_t{r.EntText[0].att.Col}; }, colourEdges},
      {"A_Mbs",
       [](TExData& d, int32_t v) { d.A_Mbs(v); },
       [](TExDataProbe& p) { return p.w_Mbs(); },
       AppendText,
       [](const TExData& r) { return int32_t{r.EntText[0].cc}; },
       {{3, 3}, {0, 0}, {8, 8}, {9, 0}, {kMax, 0}, {-1, 0}, {kMin, 0}}},
      {"A_SCol",
       [](TExData& d, int32_t v) { d.A_SCol(v); },
       [](TExDataProbe& p) { return p.w_SlCol(); },
       AppendSolid,
       [](const TExData& r) { return r.EntSld2[0].Color; },
       {{255, 255}, {0, 0}, {0xFFFFFF, 0xFFFFFF}, {0x1000000, 0}, {kMax, 0}, {-1, 0}, {kMin, 0}}},
      {"A_SColRGB, blue",
       [](TExData& d, int32_t v) { d.A_SColRGB(0, 0, v); },
       [](TExDataProbe& p) { return p.w_SlCol(); },
       AppendSolid,
       [](const TExData& r) { return r.EntSld2[0].Color; },
       {{128, 128 << 16}, {0, 0}, {255, 255 << 16}, {256, 0}, {kMax, 0}, {-1, 0}, {kMin, 0}}},
      {"A_Attr",
       [](TExData& d, int32_t v) { d.A_Attr(v); },
       [](TExDataProbe& p) { return p.w_Attr(); },
       AppendLine,
       [](const TExData& r) { return int32_t{LineAtt(r).Attr}; },
       {{5, 5}, {0, 0}, {15, 15}, {16, 16}, {24, 16}, {31, 23}, {32, 0}, {kMax, 23}, {-1, 23}, {kMin, 0}}},
  };
  for (const TSetterEdges& s : setters) {
    for (const auto& [given, expected] : s.edges) {
      SCOPED_TRACE(std::string(s.setter) + "(" + std::to_string(given) + ")");
      // Both stores are new for each edge, so no cached value or entity from the previous one can
      // influence the result.
      TExData d, r;
      TExDataProbe p(d);
      d.CurCol = 500;  // only a damaged header holds such a colour
      d.CurWid = 9;
      d.CurMjs = 4;
      // Needed for the width edges: with WidF off no width line is sent and nothing could be read
      // back.
      d.WidF = true;
      // The setter must run before the append, because the entity takes the working attributes
      // current at that moment.
      s.set(d, given);
      EXPECT_EQ(s.stored(p), expected);
      s.append(d);
      ReadAnswer(d, r);
      // Stops the test here if the answer did not yield exactly one entity; the reader below
      // indexes element 0 without a check.
      ASSERT_EQ(r.EntN, 1);
      EXPECT_EQ(s.readBack(r), expected);
    }
  }
}

// A font name goes out behind the quote to the end of its line: read back
// whole, blanks included, with a line break in it as the blank it is sent as.
TEST(SetterRanges, AFontNameIsReadBackAsStored) {
  struct TCase {
    const char* given;
    const char* stored;
  };
  // CR LF counts as one break and gives one blank, as do a lone CR and a lone LF. A quote inside
  // the name survives because the name ends with the line, not with a quote. An empty name and
  // "<>" store the host's font.
  const TCase cases[] = {
      {"Mincho", "Mincho"},   {" two  words ", " two  words "}, {"", "host font"},
      {"<>", "host font"},    {"a\r\nb\rc\nd", "a b c d"},      {"\r\n", " "},
      {"q\"uote", "q\"uote"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.given);
    TExData d, r;
    TExDataProbe p(d);
    // Must be set before A_Font, which resolves the empty name and "<>" when it is called.
    d.CurFont = u"host font";
    d.A_Font(U(c.given));
    EXPECT_EQ(N(p.w_Font()), c.stored);
    AppendText(d);
    ReadAnswer(d, r);
    ASSERT_EQ(r.EntTextN, 1);
    EXPECT_EQ(N(r.EntText[0].fo), c.stored);
  }
}

}  // namespace
