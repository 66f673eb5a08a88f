// Drawing commands: the line of each entity kind, the degenerate geometry that
// is dropped (at and just inside the 1e-10 tolerance), the reduction of
// four-point solids, the pending polyline and the length text of dimensions.
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/ScriptLine.h"
#include "tests/support.h"
#include "util/MyFunc.h"

namespace {

using TLines = std::vector<std::string>;

constexpr double kTol = 1e-10;
// One representable step below the tolerance, and kAboveTol one step above, so the cases below can
// tell a strict comparison from one that includes the limit. The step is far too small to show in
// a line: a radius of kAboveTol still prints as 1E-10.
const double kBelowTol = std::nextafter(kTol, 0.0);  // the largest double below the tolerance
const double kAboveTol = std::nextafter(kTol, 1.0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(DrawingTest, EachKindWritesItsLine) {
  // A row gives a case name, the calls made on a TExData and the exact lines expected from them.
  // S_Area differs from its neighbours in taking its corners from the fields AreaX1 to AreaY2, so
  // those must be set before the call. S_SolidD is the method that writes the "se" line.
  ExpectScripts({
      {"area",
       [](TExData& d) { d.AreaX1 = 0, d.AreaY1 = -5, d.AreaX2 = 420, d.AreaY2 = 297.5, d.S_Area(); },
       {"hn 0 -5 420 297.5"}},
      {"line has no code", [](TExData& d) { d.S_Line(1, 2.5, -3, 4); }, {"1 2.5 -3 4"}},
      {"polyline brackets", [](TExData& d) { d.S_PLineStart(), d.S_PLineEnd(); }, {"pl", "#"}},
      {"point", [](TExData& d) { d.S_Ten(10, -20.25); }, {"pt 10 -20.25"}},
      {"mark", [](TExData& d) { d.S_Mark(10, 20, 2.5, 45, 3); }, {"pt 10 20 2.5 45 3"}},
      {"circle", [](TExData& d) { d.S_Circle(1, 2, 3); }, {"ci 1 2 3"}},
      {"arc keeps a full turn", [](TExData& d) { d.S_Arc(1, 2, 3, 0, 360, 0.5, 30); }, {"ci 1 2 3 0 360 0.5 30"}},
      {"text", [](TExData& d) { d.S_Text(0, 10, 20, 30, 0, u"ABC"); }, {"ch 10 20 30 0 \"ABC"}},
      {"solid 2", [](TExData& d) { d.S_Solid2(0, 0, 1, 1); }, {"sl 0 0 1 1"}},
      {"solid 3", [](TExData& d) { d.S_Solid3(0, 0, 1, 0, 0, 1); }, {"sl 0 0 1 0 0 1"}},
      {"solid 4", [](TExData& d) { d.S_Solid4(0, 0, 1, 0, 1, 1, 0, 1); }, {"sl 0 0 1 0 1 1 0 1"}},
      {"solid C", [](TExData& d) { d.S_SolidC(1, 2, 3, 1, 15, 0, 90, -1); }, {"sc 1 2 3 1 15 0 90 -1"}},
      {"solid E", [](TExData& d) { d.S_SolidD(1, 2, 3, 1, 15, 0, 90, 100); }, {"se 1 2 3 1 15 0 90 100"}},
      {"solid O", [](TExData& d) { d.S_SolidO(1, 2, 3, 1, 15, 0, 90, 1.5); }, {"so 1 2 3 1 15 0 90 1.5"}},
      {"solid G", [](TExData& d) { d.S_SolidG(1, 2, 3, -1, 15, 0, 90, 2); }, {"sg 1 2 3 -1 15 0 90 2"}},
      {"scientific numbers", [](TExData& d) { d.S_Circle(1.5e-7, 2e15, 1e-9); }, {"ci 1.5E-7 2E15 1E-9"}},
  });
}

TEST(DrawingTest, DecimalSeparatorOfTheRegionAppearsInsideNumbersOnly) {
  // The separator is a setting outside TExData and so reaches beyond this test; holding it in a
  // scoped object keeps the comma from the other tests, which expect a point.
  const TScopedSetting<char16_t> comma(SetDecimalSeparator, u',', u'.');
  // Fields stay parted by blanks, so a comma never ends a number. In the second case the text is
  // empty and the length 0.5 takes its place, formatted by the same rule: 0,5 appears in the line
  // and in the text.
  ExpectScripts({
      {"circle", [](TExData& d) { d.S_Circle(1.5, -2, 1.5e-7); }, {"ci 1,5 -2 1,5E-7"}},
      {"dimension length",
       [](TExData& d) { d.S_Dim(0, 0, 0.5, 0, 0, 1, 1, 0, u""); },
       {"msg", "0 0 0,5 0", "cs 0 1 1 0 \"0,5"}},
  });
}

// Each degenerate form is paired with the nearest form that is still written.
TEST(DrawingTest, DegenerateGeometryIsDroppedAtTheTolerance) {
  // The limit itself falls on different sides. Two points exactly 1e-10 apart are still distinct,
  // while a radius, a height or a text direction whose parts are at most 1e-10 in size counts as
  // zero. A ring also needs its inner radius more than 1e-10 away from 0 and from the outer one,
  // and smaller than it. Solid C refuses code 1 but takes -1, 0, 5 and 100; solid E takes 0 and
  // 100 but refuses -1 and 5.
  ExpectScripts({
      {"line, points 5e-11 apart in x and y", [](TExData& d) { d.S_Line(0, 0, 5e-11, 5e-11); }, {}},
      {"line, just below 1e-10 in x", [](TExData& d) { d.S_Line(0, 0, kBelowTol, 0); }, {}},
      {"line, exactly 1e-10 in x", [](TExData& d) { d.S_Line(0, 0, kTol, 0); }, {"0 0 1E-10 0"}},
      {"line, exactly 1e-10 in y", [](TExData& d) { d.S_Line(0, 0, 0, -kTol); }, {"0 0 0 -1E-10"}},
      {"line, 2e-10 in x alone", [](TExData& d) { d.S_Line(0, 0, 2e-10, 0); }, {"0 0 2E-10 0"}},
      {"circle, r 0", [](TExData& d) { d.S_Circle(0, 0, 0); }, {}},
      {"circle, r negative", [](TExData& d) { d.S_Circle(0, 0, -5); }, {}},
      {"circle, r exactly 1e-10", [](TExData& d) { d.S_Circle(0, 0, kTol); }, {}},
      {"circle, r just above 1e-10", [](TExData& d) { d.S_Circle(0, 0, kAboveTol); }, {"ci 0 0 1E-10"}},
      {"arc, h 0", [](TExData& d) { d.S_Arc(0, 0, 5, 0, 90, 0, 0); }, {}},
      {"arc, h -1e-10", [](TExData& d) { d.S_Arc(0, 0, 5, 0, 90, -kTol, 0); }, {}},
      {"arc, h -2e-10", [](TExData& d) { d.S_Arc(0, 0, 5, 0, 90, -2e-10, 0); }, {"ci 0 0 5 0 90 -2E-10 0"}},
      {"arc, r 1e-10", [](TExData& d) { d.S_Arc(0, 0, kTol, 0, 90, 1, 0); }, {}},
      {"text, null direction", [](TExData& d) { d.S_Text(0, 0, 0, kTol, -kTol, u"A"); }, {}},
      {"text, direction (0, 5e-11)", [](TExData& d) { d.S_Text(0, 0, 0, 0, 5e-11, u"A"); }, {}},
      {"text, direction (0, 1e-9)", [](TExData& d) { d.S_Text(0, 0, 0, 0, 1e-9, u"A"); }, {"ch 0 0 0 1E-9 \"A"}},
      {"text, direction (2e-10, 0)", [](TExData& d) { d.S_Text(0, 0, 0, 2e-10, 0, u"A"); }, {"ch 0 0 2E-10 0 \"A"}},
      {"solid 2, coinciding", [](TExData& d) { d.S_Solid2(1, 1, 1 + 5e-11, 1); }, {}},
      {"solid 3, P1 on P3", [](TExData& d) { d.S_Solid3(0, 0, 1, 0, 0, kBelowTol); }, {}},
      {"solid 3, P2 on P3", [](TExData& d) { d.S_Solid3(0, 0, 1, 0, 1, 0); }, {}},
      {"solid 3, P3 1e-10 from P1", [](TExData& d) { d.S_Solid3(0, 0, 1, 0, 0, kTol); }, {"sl 0 0 1 0 0 1E-10"}},
      {"solid C, code 1", [](TExData& d) { d.S_SolidC(0, 0, 1, 1, 0, 0, 0, 1); }, {}},
      {"solid C, code 5", [](TExData& d) { d.S_SolidC(0, 0, 1, 1, 0, 0, 0, 5); }, {"sc 0 0 1 1 0 0 0 5"}},
      {"solid C, code 0", [](TExData& d) { d.S_SolidC(0, 0, 1, 1, 0, 0, 0, 0); }, {"sc 0 0 1 1 0 0 0 0"}},
      {"solid C, code 100", [](TExData& d) { d.S_SolidC(0, 0, 1, 1, 0, 0, 0, 100); }, {"sc 0 0 1 1 0 0 0 100"}},
      {"solid C, r 1e-10", [](TExData& d) { d.S_SolidC(0, 0, kTol, 1, 0, 0, 0, 0); }, {}},
      {"solid C, h -1e-10", [](TExData& d) { d.S_SolidC(0, 0, 1, -kTol, 0, 0, 0, 0); }, {}},
      {"solid E, code 5", [](TExData& d) { d.S_SolidD(0, 0, 1, 1, 0, 0, 0, 5); }, {}},
      {"solid E, code -1", [](TExData& d) { d.S_SolidD(0, 0, 1, 1, 0, 0, 0, -1); }, {}},
      {"solid E, code 0", [](TExData& d) { d.S_SolidD(0, 0, 1, 1, 0, 0, 0, 0); }, {"se 0 0 1 1 0 0 0 0"}},
      {"solid E, h 0", [](TExData& d) { d.S_SolidD(0, 0, 1, 0, 0, 0, 0, 0); }, {}},
      {"solid O, ri equal to r", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 1); }, {}},
      {"solid O, ri 0", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 0); }, {}},
      {"solid O, ri 1e-10", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, kTol); }, {}},
      {"solid O, ri 2e-10", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 2e-10); }, {"so 0 0 1 1 0 0 0 2E-10"}},
      {"solid O, ri 1e-10 inside r", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 1 - kTol); }, {}},
      {"solid O, ri 2e-10 inside r",
       [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 1 - 2e-10); },
       {"so 0 0 1 1 0 0 0 0.9999999998"}},
      {"solid O, ri beyond r", [](TExData& d) { d.S_SolidO(0, 0, 1, 1, 0, 0, 0, 2); }, {}},
      {"solid O, r 0", [](TExData& d) { d.S_SolidO(0, 0, 0, 1, 0, 0, 0, -1); }, {}},
      {"solid G, h 1e-10", [](TExData& d) { d.S_SolidG(0, 0, 2, kTol, 0, 0, 0, 1); }, {}},
      {"solid G, ri equal to r", [](TExData& d) { d.S_SolidG(0, 0, 2, 1, 0, 0, 0, 2); }, {}},
  });
}

// The reader would take "NAN" or "INF" for 0 and place another entity, so a
// line with a number that is not finite is dropped like degenerate geometry.
TEST(DrawingTest, NumbersThatAreNotFiniteDropTheLine) {
  // Every ordered comparison with a NaN is false, so a rule such as "drop when r <= 1e-10" does
  // not catch one; finiteness needs a test of its own. In a dimension one bad number, in the line
  // or in the text point, must hold back all three lines, "msg" included.
  ExpectScripts({
      {"line", [](TExData& d) { d.S_Line(0, 0, kNaN, 1); }, {}},
      {"point", [](TExData& d) { d.S_Ten(kInf, 0); }, {}},
      {"circle radius", [](TExData& d) { d.S_Circle(0, 0, kNaN); }, {}},
      {"mark angle", [](TExData& d) { d.S_Mark(0, 0, 1, -kInf, 1); }, {}},
      {"text point", [](TExData& d) { d.S_Text(0, kNaN, 0, 1, 0, u"A"); }, {}},
      {"solid corner", [](TExData& d) { d.S_Solid4(0, 0, 1, 0, 1, kNaN, 0, 1); }, {}},
      {"ring radius", [](TExData& d) { d.S_SolidG(0, 0, 2, 1, 0, 0, 0, kNaN); }, {}},
      // A NaN that the degenerate-geometry rules let through, as the appenders keep it.
      {"arc flatness", [](TExData& d) { d.S_Arc(0, 0, 1, 0, 90, kNaN, 0); }, {}},
      {"solid C radius", [](TExData& d) { d.S_SolidC(0, 0, kNaN, 1, 0, 0, 360, 0); }, {}},
      {"solid E flatness", [](TExData& d) { d.S_SolidD(0, 0, 1, kNaN, 0, 0, 360, 0); }, {}},
      {"ring O outer radius", [](TExData& d) { d.S_SolidO(0, 0, kNaN, 1, 0, 0, 360, 1); }, {}},
      {"dimension text point", [](TExData& d) { d.S_Dim(0, 0, 1, 0, kInf, 0, 1, 0, u"A"); }, {}},
      {"dimension line", [](TExData& d) { d.S_Dim(0, kNaN, 1, 0, 0, 0, 1, 0, u"A"); }, {}},
  });
}

TEST(DrawingTest, MarkCodeAndScaleAreCorrected) {
  // Marks are corrected rather than dropped. The codes -7 and 11 are the outermost ones kept, and
  // their neighbours -8 and 12 become -3. A scale within 1e-10 of zero becomes 1, but a negative
  // scale beyond that, such as -2e-10, is left alone.
  ExpectScripts({
      {"code 12", [](TExData& d) { d.S_Mark(10, 20, 1, 0, 12); }, {"pt 10 20 1 0 -3"}},
      {"code -8", [](TExData& d) { d.S_Mark(10, 20, 1, 0, -8); }, {"pt 10 20 1 0 -3"}},
      {"code -7", [](TExData& d) { d.S_Mark(10, 20, 1, 0, -7); }, {"pt 10 20 1 0 -7"}},
      {"code 11", [](TExData& d) { d.S_Mark(10, 20, 1, 0, 11); }, {"pt 10 20 1 0 11"}},
      {"scale 0", [](TExData& d) { d.S_Mark(10, 20, 0, 0, 1); }, {"pt 10 20 1 0 1"}},
      {"scale -1e-10", [](TExData& d) { d.S_Mark(10, 20, -kTol, 0, 1); }, {"pt 10 20 1 0 1"}},
      {"scale -2e-10", [](TExData& d) { d.S_Mark(10, 20, -2e-10, 0, 1); }, {"pt 10 20 -2E-10 0 1"}},
  });
}

TEST(DrawingTest, TextCodeFollowsTheKind) {
  // Kinds 1 to 9 have codes of their own; 0 and anything outside the range give "ch". INT32_MIN is
  // there because a check that negates the kind or takes its absolute value would overflow on it.
  const struct {
    int32_t no;
    const char* code;
  } kinds[] = {{0, "ch"}, {1, "cv"}, {2, "cs"}, {3, "cr"},  {4, "co"},  {5, "cp"},        {6, "ct"},
               {7, "ck"}, {8, "cz"}, {9, "c2"}, {10, "ch"}, {-1, "ch"}, {INT32_MIN, "ch"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.no);
    TExData d;
    d.S_Text(k.no, 1, 2, 3, 4, u"x");
    EXPECT_EQ(Lines(d), TLines{std::string(k.code) + " 1 2 3 4 \"x"});
  }
}

// Blanks decide only whether a text is written; the line carries it unchanged.
TEST(DrawingTest, TextIsTestedStrippedAndWrittenUnchanged) {
  // Ideographic spaces, tabs and control characters count as blanks here, so a text made of these
  // alone writes no line. The text runs from the first quote to the end of the line with no
  // closing quote, which is why quotes inside it need no escape.
  ExpectScripts({
      {"empty", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u""); }, {}},
      {"spaces, ideographic spaces, tab", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u" \u3000\t \u3000"); }, {}},
      {"control characters", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u"\x01\x1F"); }, {}},
      {"leading and trailing blanks",
       [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, U("\u3000 A B ")); },
       {"ch 0 0 1 0 \"\u3000 A B "}},
      {"double quotes inside",
       [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u"say \"hi\""); },
       {"ch 0 0 1 0 \"say \"hi\""}},
      {"surrogate pair",
       [](TExData& d) { d.S_Text(2, 0, 0, 1, 0, U("\U00020BB7野家")); },
       {"cs 0 0 1 0 \"\U00020BB7野家"}},
  });
}

// A caller's text never splits its line: the host would take what follows a
// line break for a command of its own. Each break becomes one blank.
TEST(DrawingTest, LineBreaksInsideTextValuesAreWrittenAsBlanks) {
  // CR LF counts as one break and gives one blank, so "a\r\nci 0 0 5" becomes "a ci 0 0 5". LF CR
  // is not a pair and gives two.
  const TLines inject = {"ch 0 0 1 0 \"a ci 0 0 5"};
  ExpectScripts({
      {"text, CR LF", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u"a\r\nci 0 0 5"); }, inject},
      {"text, CR and LF alone", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u"\ra\n\nb\r"); }, {"ch 0 0 1 0 \" a  b "}},
      {"text, LF CR is two breaks", [](TExData& d) { d.S_Text(0, 0, 0, 1, 0, u"a\n\rb"); }, {"ch 0 0 1 0 \"a  b"}},
      {"dimension",
       [](TExData& d) { d.S_Dim(0, 0, 10, 0, 5, 1, 1, 0, u"10\nhq"); },
       {"msg", "0 0 10 0", "cs 5 1 1 0 \"10 hq"}},
      {"font", [](TExData& d) { d.S_Font(u"<a>\r\nhd"); }, {"cn\"$<a> hd"}},
      {"comment", [](TExData& d) { d.S_Comment(u"note\rhd"); }, {"h#note hd"}},
      {"appended text, re-emitted",
       [](TExData& d) {
         // Here the text reaches its line by way of the stored entity: A_Text keeps it in EntText
         // and S_EntAll writes it out later, after the lines that set its attributes. The break
         // has to be replaced on this path as well.
         d.A_Font(u"<f>");
         d.A_Text(0, 0, 0, 1, 0, u"a\r\nci 0 0 5");
         d.S_Init();
         d.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
       },
       {"lg0", "ly0", "cn1", "cc0", "cn\"$<f>", "ch 0 0 1 0 \"a ci 0 0 5"}},
      {"appended dimension, re-emitted",
       [](TExData& d) {
         // No font was appended, so the default font name is expected. Since a dimension has a
         // line as well as a text, lc and lt lines are expected too, which the text case above
         // does not have.
         d.A_Dim(0, 0, 10, 0, 5, 1, 1, 0, u"x\ny");
         d.S_Init();
         d.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
       },
       {"lg0", "ly0", "lc1", "lt1", "cn1", "cc0", N(u"cn\"$" + kDefaultFont), "msg", "0 0 10 0", "cs 5 1 1 0 \"x y"}},
  });
  // The stored texts stay as given; only their lines change.
  TExData data;
  data.A_Text(0, 0, 0, 1, 0, u"a\nb");
  EXPECT_EQ(N(data.EntText[0].st), "a\nb");
}

// Generated texts with line breaks of every kind, lone surrogates and pairs
// among ASCII and Japanese: the buffered line holds the text with each break
// as one blank, replaced the plain way, unit for unit.
TEST(DrawingTest, TextValuesAreTheTextWithBreaksReplaced) {
  // A fixed seed makes std::mt19937 give the same sequence on every run, so a failing round can be
  // repeated.
  std::mt19937 random(17);
  // Characters are drawn from this string by UTF-16 unit, not by code point. The emoji therefore
  // also falls apart into lone halves, and halves drawn side by side may form a pair by chance.
  const std::u16string units = u"a \"\r\n\u6587\U0001F600\xD800\xDC00";
  for (int round = 0; round < 3000; ++round) {
    // The leading x keeps the text from being blank. A text of blanks and breaks alone would be
    // dropped by S_Text, and the count of three lines below would fail.
    std::u16string text = u"x";
    for (int k = static_cast<int>(random() % 30); k > 0; --k) text += units[random() % units.size()];
    std::u16string expected;
    for (size_t i = 0; i < text.size(); ++i) {
      // The plain model of the rule: a CR directly followed by LF adds one blank, and the LF is
      // then skipped. "a\r\nb" gives "a b", while "a\n\rb" gives two blanks between the letters.
      const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
      expected += text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i];
      if (crlf) ++i;
    }
    TExData d;
    d.S_Text(0, 0, 0, 1, 0, text);
    d.S_Comment(text);
    d.S_Font(text);
    // This must stop the test on failure, because the indexes 0 to 2 below rely on all three lines
    // being there.
    ASSERT_EQ(d.t_MemN, 3);
    ASSERT_EQ(d.t_Mem[0], u"ch 0 0 1 0 \"" + expected);
    ASSERT_EQ(d.t_Mem[1], u"h#" + expected);
    ASSERT_EQ(d.t_Mem[2], u"cn\"$" + expected);
  }
}

// The lines that TScriptLine builds in place against the UTF-16 text of their
// fields, and against that text given to SendMem (one store each, compared
// byte for byte): generated reals of every kind, texts with breaks and
// lone surrogates, both separators, across chunk ends, marks and blocks of the
// buffer, from an empty one, and with the store's count of lines moved back
// (a rewrite) or ahead (a gap) now and then.
TEST(DrawingTest, LinesBuiltInPlaceAreTheirTextSent) {
  std::mt19937 random(41);
  // Awkward reals: negative zero, the smallest denormal, values at and just below 1e15 and 1e-4,
  // sums and fractions with no short decimal form, one past the 32-bit integer range, and the
  // three that are not finite.
  const double reals[] = {
      0,    -0.0,   1,      -2.5,  0.1 + 0.2, 1.0 / 3, 123456.789012345678, 1e15, 9.99999999999999e14,
      1e-4, 9.9e-5, 1.5e-7, 1e300, -1e-300,   5e-324,  2147483648.0,        kNaN, kInf,
      -kInf};
  // Two draws in three come from the table; the rest are a 32-bit integer scaled by 2 to a power
  // from -80 to 39, with a random sign. Three of the 19 table entries are not finite, so about one
  // value in ten is not, and a line of four reals is dropped roughly one time in three.
  const auto real = [&] {
    if (random() % 3 > 0) return reals[random() % std::size(reals)];
    const double scaled = std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 120) - 80);
    return random() % 2 == 0 ? scaled : -scaled;
  };
  const std::u16string units = u"a \"\r\n\u6587\U0001F600\xD800\xDC00";
  const std::string_view codes[] = {"", "ci", "ch", "sl"};
  // U+066B lies outside ASCII, unlike the point and the comma, so it shows up code that takes the
  // separator for a single ASCII character.
  for (const char16_t separator : {u'.', u',', u'\u066B'}) {
    const TScopedSetting<char16_t> setting(SetDecimalSeparator, separator, u'.');
    // Both stores live through all the steps for one separator and get the same resets and count
    // changes. Any difference between them must then come from how a line was built.
    TExData placed, copied;
    for (int step = 0; step < 20000; ++step) {
      SCOPED_TRACE(step);
      if (random() % 3000 == 0) placed.StopExData(), copied.StopExData();
      if (random() % 700 == 0) {
        // The count moves by -9 to +2 and is held at 0 or more: from 100 it may land on 91 to 102.
        // Both stores must get the same value, or the comparisons below lose their meaning.
        const int32_t moved = std::max(0, placed.t_MemN + static_cast<int32_t>(random() % 12) - 9);
        placed.t_MemN = copied.t_MemN = moved;
      }
      const std::string_view code = codes[random() % std::size(codes)];
      // Both sets of reals are drawn whichever kind of line follows, so the choice below does not
      // change how many numbers a step takes for them.
      const std::array<double, 4> four = {real(), real(), real(), real()};
      const std::array<double, 8> eight = {real(), real(), real(), real(), real(), real(), real(), real()};
      std::u16string text;
      // Most texts have fewer than 20 units; about one in 40 may have up to 599, to make a line
      // much longer than its neighbours.
      for (int k = static_cast<int>(random() % (random() % 40 == 0 ? 600 : 20)); k > 0; --k)
        text += units[random() % units.size()];
      // The count is also the index where the next line goes, so the line written in this step is
      // looked up at this position afterwards.
      const int32_t before = placed.t_MemN;
      std::u16string fields;  // the line as text, field by field
      bool finite = true;
      // A blank goes before each field except the first one of a line without a code: "ci 1 2",
      // but "1 2". The lambda also notes whether any value was not finite, which later decides if
      // the line is expected at all.
      const auto field = [&](double v) {
        fields += fields.empty() && code.empty() ? u"" : u" ";
        fields += FloatStr(v);
        finite = finite && std::isfinite(v);
      };
      std::u16string expected = Utf8ToUtf16(code);
      // A line of reals alone, built in place, dropped when one is not finite.
      const auto sendReals = [&](const auto&... values) {
        // AllFinite comes before the TScriptLine is made, so a line with a bad number never
        // touches the store or its count. The number of reals comes from the pack itself and
        // cannot disagree with what Reals is given.
        if (AllFinite(values...)) TScriptLine(placed, code, sizeof...(values)).Reals(values...).Send();
        (field(values), ...);
      };
      const auto [a, b, c, d] = four;
      switch (random() % 3) {
        case 0:
          sendReals(a, b, c, d);
          break;
        case 1:
          std::apply(sendReals, eight);
          break;
        default: {
          // The length passed is that of the text as given, which may exceed what is written:
          // "a\r\nb" has 4 units but leaves 3 once its break is a blank.
          if (AllFinite(a, b, c, d)) TScriptLine(placed, code, 4, text.size()).Reals(a, b, c, d).Quoted(text).Send();
          for (const double v : four) field(v);
          std::u16string unbroken;
          for (size_t i = 0; i < text.size(); ++i) {
            unbroken += text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i];
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          }
          fields += u" \"" + unbroken;
        }
      }
      // The reference store skips the same lines that the other one drops; otherwise the two
      // counts would drift apart at the first NaN.
      if (finite) copied.SendMem(expected + fields);
      ASSERT_EQ(placed.t_MemN, copied.t_MemN);
      // The count goes up by exactly one from wherever it stood, also after it was moved back or
      // ahead, and a dropped line leaves it unchanged.
      ASSERT_EQ(placed.t_MemN, finite ? before + 1 : before);
      if (finite) {
        ASSERT_EQ(placed.t_Mem[static_cast<size_t>(before)], expected + fields);
      }
    }
    // The loop is bounded by Lines() and not by t_MemN, so it also compares what the stores hold
    // beyond the current count, such as lines left over when that was moved back.
    ASSERT_EQ(placed.t_Mem.Lines(), copied.t_Mem.Lines());
    ASSERT_EQ(placed.t_Mem.size(), copied.t_Mem.size());
    for (size_t i = 0; i < placed.t_Mem.Lines(); ++i) ASSERT_EQ(placed.t_Mem.Packed(i), copied.t_Mem.Packed(i)) << i;
  }
}

TEST(DrawingTest, DimensionWritesLineAndTextOrNothing) {
  // The three lines stand or fall together: if the text direction is null, a good dimension line
  // is held back too. A given text keeps its leading blank, while one of blanks alone is replaced
  // by the length, here 5 for a line from (0,0) to (3,4).
  ExpectScripts({
      {"given text",
       [](TExData& d) { d.S_Dim(0, 0, 10, 0, 5, 1, 1, 0, U(" 10mm")); },
       {"msg", "0 0 10 0", "cs 5 1 1 0 \" 10mm"}},
      {"blank text gives the length",
       [](TExData& d) { d.S_Dim(0, 0, 3, 4, 1, 2, 0, 1, u" \u3000"); },
       {"msg", "0 0 3 4", "cs 1 2 0 1 \"5"}},
      {"line points coincide", [](TExData& d) { d.S_Dim(0, 0, 5e-11, 0, 0, 0, 1, 0, u"A"); }, {}},
      {"line exactly 1e-10 long",
       [](TExData& d) { d.S_Dim(0, 0, 0, kTol, 0, 0, 1, 0, u""); },
       {"msg", "0 0 0 1E-10", "cs 0 0 1 0 \"1E-10"}},
      {"null text direction", [](TExData& d) { d.S_Dim(0, 0, 1, 0, 0, 0, kTol, 0, u"A"); }, {}},
      {"text direction just beyond",
       [](TExData& d) { d.S_Dim(0, 0, 1, 0, 0, 0, 0, -2e-10, u"A"); },
       {"msg", "0 0 1 0", "cs 0 0 0 -2E-10 \"A"}},
  });
}

// The length is rounded to a multiple of 1e-10 before it becomes text.
TEST(DrawingTest, DimensionLengthIsRoundedToTheTolerance) {
  // In steps of 1e-10, 0.12345678904 is 1234567890.4 and rounds down to 0.123456789, while
  // 0.12345678906 is 1234567890.6 and rounds up to 0.1234567891. The length 2e9 would be 2e19
  // steps, more than the 9.2e18 a signed 64-bit integer holds. The square of 1e150 is 1e300, which
  // a double can still hold.
  const struct {
    double length;
    const char* text;
  } cases[] = {
      {0.12345678904, "0.123456789"},
      {0.12345678906, "0.1234567891"},
      {0.3, "0.3"},
      {1.4e-10, "1E-10"},
      {1.6e-10, "2E-10"},
      {2e9, "2000000000"},  // beyond the range of a 64-bit count of 1e-10 steps
      {123456.123456789, "123456.123456789"},
      {1e150, "1E150"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TExData d;
    d.S_Dim(0, 0, c.length, 0, 0, 0, 1, 0, u"");
    ASSERT_EQ(d.t_MemN, 3);
    EXPECT_EQ(Lines(d)[2], std::string("cs 0 0 1 0 \"") + c.text);
  }
}

TEST(DrawingTest, DimensionWhoseLengthOverflowsIsDropped) {
  TExData d;
  // The points are 2e200 apart, and the square of that, 4e400, is beyond the largest double of
  // about 1.8e308. A length taken through squares is thus infinite and cannot be written.
  // Computing it with std::hypot would give 2e200 and change this result.
  d.S_Dim(-1e200, 0, 1e200, 0, 0, 0, 1, 0, u"");
  EXPECT_EQ(d.t_MemN, 0);
  d.S_Dim(-1e200, 0, 1e200, 0, 0, 0, 1, 0, u"A");  // a given text needs no length
  EXPECT_EQ(Lines(d), (TLines{"msg", "-1E200 0 1E200 0", "cs 0 0 1 0 \"A"}));
}

// Corners: P1 (0,0), P2 (4,0), P3 (4,3), P4 (0,3); each case moves some onto others.
TEST(DrawingTest, FourPointSolidReducesToATriangleOrNothing) {
  // Neighbouring corners that meet lose one of the two; opposite corners that meet leave nothing.
  // The triangle that remains is tested again, so two merged pairs give no line. In the first row
  // of corners 6e-11 apart, P2 goes and P1, P3 are 1.2e-10 apart, enough for a triangle; testing
  // P3 on P2 first would leave P1 and P2 coinciding and write nothing. In the second, testing P4
  // on P3 first would wrongly leave a triangle.
  ExpectScripts({
      {"P2 on P1", [](TExData& d) { d.S_Solid4(0, 0, 5e-11, 0, 4, 3, 0, 3); }, {"sl 0 0 4 3 0 3"}},
      {"P3 on P1", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 0, 0, 0, 3); }, {}},
      {"P4 on P1", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 3, 0, kBelowTol); }, {"sl 0 0 4 0 4 3"}},
      {"P3 on P2", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 0, 0, 3); }, {"sl 0 0 4 0 0 3"}},
      {"P4 on P2", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 3, 4, 0); }, {}},
      {"P4 on P3", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 3, 4, 3); }, {"sl 0 0 4 0 4 3"}},
      {"P1 = P2 = P3", [](TExData& d) { d.S_Solid4(0, 0, 0, 0, 0, 0, 0, 3); }, {}},
      {"P2 on P1 and P4 on P3", [](TExData& d) { d.S_Solid4(0, 0, 0, 0, 4, 3, 4, 3); }, {}},
      // Coincidence is not transitive: these corners lie 6e-11 apart in a row, so only the order decides.
      {"P2 on P1 before P3 on P2",
       [](TExData& d) { d.S_Solid4(0, 0, 6e-11, 0, 1.2e-10, 0, 0, 3); },
       {"sl 0 0 1.2E-10 0 0 3"}},
      {"P4 on P2 before P4 on P3", [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 1.2e-10, 4, 6e-11); }, {}},
      {"P4 2e-10 from P3",
       [](TExData& d) { d.S_Solid4(0, 0, 4, 0, 4, 3, 4 + 2e-10, 3); },
       {"sl 0 0 4 0 4 3 4.0000000002 3"}},
  });
}

TEST(DrawingTest, PendingPolylineGrowsByOneAndIsWrittenUntilReset) {
  TExData d;
  // With nothing pending not even the brackets are written.
  d.S_PLine();
  EXPECT_EQ(d.t_MemN, 0);

  const TExPLine segments[] = {{0, 0, 1, 0}, {1, 0, 1, 5e-11}, {1, 0, 1, 1}, {1, 1, 0, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    const TExPLine& s = segments[i];
    d.S_PLineSet(s.x1, s.y1, s.x2, s.y2);
    // Degenerate segments are stored and counted like the others and are left out only on writing.
    // t_PLineN and the size of t_PLine must stay equal throughout.
    EXPECT_EQ(d.t_PLineN, i + 1);
    EXPECT_EQ(d.t_PLine.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(d.t_PLine.back().y2, s.y2);
  }
  // The degenerate second segment is left out, the brackets stay.
  const TLines polyline = {"pl", "0 0 1 0", "1 0 1 1", "1 1 0 1", "#"};
  d.S_PLine();
  EXPECT_EQ(Lines(d), polyline);
  // Writing does not empty the pending segments: a second call adds the same five lines again,
  // making ten. S_PLineReset is what clears them, and it leaves the lines already written in
  // place.
  d.S_PLine();
  TLines twice = polyline;
  twice.insert(twice.end(), polyline.begin(), polyline.end());
  EXPECT_EQ(Lines(d), twice);

  d.S_PLineReset();
  EXPECT_EQ(d.t_PLineN, 0);
  EXPECT_TRUE(d.t_PLine.empty());
  d.S_PLine();
  EXPECT_EQ(d.t_MemN, 10);
}

TEST(DrawingTest, PendingPolylineOfOneOrDegenerateSegments) {
  // The number of pending segments decides on the brackets, not the number that survive. One
  // segment gives a plain line or nothing; two give "pl" and "#" even when both are dropped
  // between them.
  ExpectScripts({
      {"one segment is a plain line", [](TExData& d) { d.S_PLineSet(0, 0, 2, 3), d.S_PLine(); }, {"0 0 2 3"}},
      {"one degenerate segment", [](TExData& d) { d.S_PLineSet(1, 1, 1, 1), d.S_PLine(); }, {}},
      {"two degenerate segments keep the brackets",
       [](TExData& d) { d.S_PLineSet(1, 1, 1, 1), d.S_PLineSet(2, 2, 2, 2), d.S_PLine(); },
       {"pl", "#"}},
  });
}

// Every drawing line is read back into the entity it was written from.
TEST(DrawingTest, ReaderTakesBackWhatWasWritten) {
  TExData w;
  // The two segments share the point (3, 4e-7), whose y is written in scientific form, so the
  // reader must take an exponent too.
  w.S_PLineSet(1.25, -2, 3, 4e-7);
  w.S_PLineSet(3, 4e-7, -5, 6);
  w.S_PLine();
  w.S_Circle(1, 2, 3.5);
  w.S_Arc(-1, 2, 3, 10, 350, 0.5, -30);
  w.S_Ten(-1.5, 2e15);
  w.S_Mark(5, 6, 2.5, 45, -7);
  w.S_Text(7, 1, 2, 3, 4, U(" \"引用\" \U00020BB7"));
  w.S_Dim(0, 0, 3, 4, 1, 2, 0, 1, u"");
  w.S_Solid2(0, 0, 1, 1);
  w.S_Solid3(0, 0, 1, 0, 0, 1);
  w.S_Solid4(0, 0, 1, 0, 1, 1, 0, 1);
  w.S_SolidC(1, 2, 3, 0.5, 15, 0, 90, -1);
  w.S_SolidD(1, 2, 3, 0.5, 15, 0, 90, 100);
  w.S_SolidO(1, 2, 3, 0.5, 15, 0, 90, 1.5);
  w.S_SolidG(1, 2, 3, 0.5, 15, 0, 90, 2.5);

  TExData r;
  TExDataProbe probe(r);
  // Lines go to the reader one at a time and in the order written, because "pl", "#" and "msg"
  // decide how the lines around them are taken.
  for (int32_t i = 0; i < w.t_MemN; ++i) probe.ReadTempLine(w.t_Mem[static_cast<size_t>(i)]);

  // Two, although three plain coordinate lines were written: the one after "msg" belongs to the
  // dimension and goes into EntDim.
  ASSERT_EQ(r.EntLineN, 2);
  const TExEntLine& l = r.EntLine[1];
  EXPECT_EQ(std::tie(l.x1, l.y1, l.x2, l.y2), std::make_tuple(3.0, 4e-7, -5.0, 6.0));
  // Both segments came from between the same brackets, so they must carry the same curve number,
  // and not 0.
  EXPECT_NE(l.CrvNo, 0);
  EXPECT_EQ(r.EntLine[0].CrvNo, l.CrvNo);
  ASSERT_EQ(r.EntCircN, 1);
  EXPECT_EQ(std::tie(r.EntCirc[0].cx, r.EntCirc[0].cy, r.EntCirc[0].cr), std::make_tuple(1.0, 2.0, 3.5));
  ASSERT_EQ(r.EntArcN, 1);
  const TExEntArc& a = r.EntArc[0];
  EXPECT_EQ(std::tie(a.cx, a.cy, a.cr, a.sa, a.ea, a.he, a.ka),
            std::make_tuple(-1.0, 2.0, 3.0, 10.0, 350.0, 0.5, -30.0));
  // A point and a mark both start with "pt", and only the number of fields tells them apart. The
  // same goes for circle and arc under "ci", and for solids of two, three and four corners under
  // "sl".
  ASSERT_EQ(r.EntPntN, 1);
  EXPECT_EQ(std::tie(r.EntPnt[0].px, r.EntPnt[0].py), std::make_tuple(-1.5, 2e15));
  ASSERT_EQ(r.EntMarkN, 1);
  const TExEntMark& m = r.EntMark[0];
  EXPECT_EQ(std::tie(m.px, m.py, m.bai, m.ang, m.cod), std::make_tuple(5.0, 6.0, 2.5, 45.0, -7));
  ASSERT_EQ(r.EntTextN, 1);
  const TExEntText& t = r.EntText[0];
  EXPECT_EQ(std::tie(t.no, t.x1, t.y1, t.x2, t.y2), std::make_tuple(7, 1.0, 2.0, 3.0, 4.0));
  EXPECT_EQ(N(t.st), " \"引用\" \U00020BB7");
  ASSERT_EQ(r.EntDimN, 1);
  const TExEntDim& dim = r.EntDim[0];
  EXPECT_EQ(std::tie(dim.lin.x2, dim.lin.y2, dim.txt.x1, dim.txt.y2), std::make_tuple(3.0, 4.0, 1.0, 1.0));
  // The dimension was written with an empty text, so its computed length went into the line. It is
  // read back as an ordinary text, "5", and not as an empty one.
  EXPECT_EQ(N(dim.txt.st), "5");
  ASSERT_EQ(r.EntSld2N, 1);
  ASSERT_EQ(r.EntSld3N, 1);
  EXPECT_EQ(r.EntSld3[0].y3, 1.0);
  ASSERT_EQ(r.EntSld4N, 1);
  EXPECT_EQ(std::tie(r.EntSld4[0].x3, r.EntSld4[0].y4), std::make_tuple(1.0, 1.0));
  ASSERT_EQ(r.EntSldCN, 1);
  const TExEntSldC& c = r.EntSldC[0];
  EXPECT_EQ(std::tie(c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, c.fl),
            std::make_tuple(1.0, 2.0, 3.0, 0.5, 15.0, 0.0, 90.0, -1));
  ASSERT_EQ(r.EntSldEN, 1);
  EXPECT_EQ(r.EntSldE[0].fl, 100);
  ASSERT_EQ(r.EntSldON, 1);
  EXPECT_EQ(r.EntSldO[0].ri, 1.5);
  ASSERT_EQ(r.EntSldGN, 1);
  EXPECT_EQ(std::tie(r.EntSldG[0].he, r.EntSldG[0].ri), std::make_tuple(0.5, 2.5));
  // Two lines, one each of circle, arc, point, mark, text and dimension, and seven solids: 2 + 6 +
  // 7 = 15. The dimension counts once although it took three lines.
  EXPECT_EQ(r.EntN, 15);
}

}  // namespace
