// Building entities in the store: the setters of the working attributes, the
// appenders' rejections, corrections and records, block growth, and the
// attribute overload that gives a new record the caller's attributes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/Kinds.h"
#include "support.h"
#include "util/MyFunc.h"

namespace {

// The tuple refers to the fields of the record instead of copying them, so it must not outlive the
// record; a temporary still lives long enough for a comparison within one expression.
auto Tie(const TExEntAttr& a) { return std::tie(a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr); }

// Prints the fields in the order of Tie, so kGiven reads {3 2 5 7 4 9 16} and two records in a
// failure message can be compared position by position.
std::string Show(const TExEntAttr& a) {
  return "{" + std::to_string(a.IPNo) + " " + std::to_string(a.LGrp) + " " + std::to_string(a.Lay) + " " +
         std::to_string(a.Col) + " " + std::to_string(a.Ltp) + " " + std::to_string(a.Wid) + " " +
         std::to_string(a.Attr) + "}";
}

// Both arguments are written twice, and the second use, in Show, runs when the comparison fails.
// An argument such as LastAtt(d, kind) may thus be evaluated again for the message and must not
// change the store.
#define EXPECT_ATTR_EQ(actual, expected) \
  EXPECT_TRUE(Tie(actual) == Tie(expected)) << Show(actual) << " vs " << Show(expected)

// The last record in use of an array with the count n.
template <typename T>
const T& Last(const TExBlockArray<T>& array, int32_t n) {
  // n must be at least 1: a count of 0 turns into the largest size_t after the subtraction, an
  // index far outside the array. The caller passes the count because the array's own size is a
  // separate number, which Snap records beside it.
  return array[static_cast<size_t>(n) - 1];
}

// What f(array, count) gives for the array and count of an entity kind.
template <typename F>
auto WithKind(TExData& d, int32_t kind, F f) {
  // The result type comes from f applied to the line array, and f is instantiated for each kind,
  // so it has to compile for all record types and give something assignable to that type. A kind
  // that matches none returns the value-initialized result, which is 0 from CountOf.
  decltype(f(d.EntLine, d.EntLineN)) result{};
  TExKinds::ForEach([&](const auto& k) {
    // f runs for the matching kind alone, so LastAtt does not index into other kinds that are
    // still empty.
    if (k.code == kind) result = f(d.*k.array, d.*k.count);
  });
  return result;
}

// Every kind that is written back can be appended: the codes of the table's
// rows with a pen.
const std::vector<int32_t> kAppendableKinds = [] {
  std::vector<int32_t> kinds;
  TExKinds::ForEach([&kinds](const auto& kind) {
    if (kind.pen != TExPen::None) kinds.push_back(kind.code);
  });
  return kinds;
}();

int32_t CountOf(TExData& d, int32_t kind) {
  return WithKind(d, kind, [](auto&, int32_t& count) { return count; });
}

// Returns a copy, which keeps its value when later appends write to the store. The kind must have
// at least one record, because Last subtracts 1 from the count.
TExEntAttr LastAtt(TExData& d, int32_t kind) {
  return WithKind(d, kind, [](auto& array, int32_t& count) { return Last(array, count).att; });
}

// Everything an append could touch: the order list, every kind's count and
// length, and every record's attributes.
struct TSnapshot {
  // Pairs of a kind and an index within that kind's array, in append order: a first line followed
  // by a first circle gives (kKindLine, 0) and (kKindCircle, 0).
  std::vector<std::tuple<int32_t, int32_t>> order;
  // The first entry belongs to the order list, the others to the kinds in ForEach order. The
  // length beside the count lets a comparison notice a block that was added although no record
  // was.
  std::vector<std::tuple<int32_t, size_t>> counts;
  // The records of all kinds run on in one list, and the counts above tell where one kind ends.
  // Coordinates and texts are not part of a snapshot.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> atts;
  bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snap(TExData& d) {
  TSnapshot s;
  for (int32_t i = 0; i < d.EntN; ++i) {
    const TExEntNo& entry = d.EntNo[static_cast<size_t>(i)];
    s.order.emplace_back(entry.yn, entry.no);
  }
  s.counts.emplace_back(d.EntN, d.EntNo.size());
  TExKinds::ForEach([&](const auto& kind) {
    const auto& array = d.*kind.array;
    const int32_t count = d.*kind.count;
    s.counts.emplace_back(count, array.size());
    // push_back converts Tie's references into int32_t values here. Kept as references, a snapshot
    // taken before an append would follow the store and could not show what the append changed in
    // a record.
    for (int32_t i = 0; i < count; ++i) s.atts.push_back(Tie(array[static_cast<size_t>(i)].att));
  });
  return s;
}

// The attributes that the attribute overload hands over, distinct from the
// working ones of the fixture.
const TExEntAttr kGiven{3, 2, 5, 7, 4, 9, 16};

// A store with one entity of every kind, appended with working attributes
// that differ from kGiven in every field.
class TAppendTest : public ::testing::Test {
 protected:
  // Four colours are in play and no two are equal: 3 for lines, 8 for points and marks, 6 for
  // texts of style 3 and 255 for solid fills. A record that took its colour from the wrong setter
  // therefore fails a comparison. The tests repeat these numbers, so a change here has to be
  // carried into them.
  void SetUp() override {
    TExDataProbe p(d);
    p.w_IPNo() = 1;
    d.A_LGrp(4);
    d.A_Lay(6);
    d.A_Col(3, 0);
    d.A_Ltp(2, 0);
    d.A_Wid(1);
    d.A_Attr(1);
    d.A_PCol(8, 0);
    d.A_SCol(255);
    d.A_Mbs(3);
    d.A_Font(u"F");
    d.Mojisyu[3] = TExMojisyu{4.5, 5.5, 0.5, 6};
    // Selects style 3 but hands over free values that differ from Mojisyu[3]: 1.0, 1.5, 0.25 and
    // colour 9 against 4.5, 5.5, 0.5 and 6. The free values stay stored, which the test of the
    // style values relies on when it switches to style 0 without calling this setter again.
    d.A_Mjs(3, 1.0, 1.5, 0.25, 9, 0);
  }

  // The arguments have to pass the appenders' checks, or a kind would stay empty and LastAtt would
  // have no record to read. Hence the non-blank texts, the four distinct corners of the 4-point
  // solid, which would otherwise end up as a 3-point one, and inner radii of 1 in rings of radius
  // 2.
  void FillOneOfEach() {
    d.A_Line(0, 0, 1, 0);
    d.A_Circle(0, 0, 1);
    d.A_Arc(0, 0, 1, 0, 90, 1, 0);
    d.A_Text(0, 0, 0, 1, 0, u"t");
    d.A_Ten(0, 0);
    d.A_Mark(0, 0, 1, 0, 1);
    d.A_Dim(0, 0, 1, 0, 0, 0, 1, 0, u"d");
    d.A_Solid2(0, 0, 1, 0);
    d.A_Solid3(0, 0, 1, 0, 0, 1);
    d.A_Solid4(0, 0, 1, 0, 1, 1, 0, 1);
    d.A_SolidC(0, 0, 1, 1, 0, 0, 360, 0);
    // A_SolidD appends to kKindSolidE and the array EntSldE; the letters of the call and of the
    // kind differ.
    d.A_SolidD(0, 0, 1, 1, 0, 0, 360, 0);
    d.A_SolidO(0, 0, 2, 1, 0, 0, 360, 1);
    d.A_SolidG(0, 0, 2, 1, 0, 0, 360, 1);
  }

  TExEntAttr Working() {
    TExEntAttr a;
    // The store fills the record, so the result follows the setters called up to this moment. It
    // carries the line colour, which is why the tests on points and texts replace Col before they
    // compare.
    TExDataProbe(d).MakeEntAttr(a);
    return a;
  }

  TExData d;
};

// One appender call, made through the plain overload when `at` is null and
// through the attribute overload otherwise.
using TAppendCall = void (*)(TExData&, const TExEntAttr*);
// The lambda captures nothing, which lets it convert to the function pointer TAppendCall, so the
// arguments have to be constants. They stand in both branches and must suit both overloads, but a
// call runs just one of them.
#define APPEND(name, ...) \
  [](TExData& d, const TExEntAttr* at) { at ? d.name(*at, __VA_ARGS__) : d.name(__VA_ARGS__); }

struct TAppendCase {
  const char* name;
  TAppendCall call;
  int32_t kind;  // the kind appended, 0 when the call must be rejected
};

const TAppendCase kAppendCases[] = {
    {"line ends closer than the tolerance", APPEND(A_Line, 0, 0, 9e-11, -9e-11), 0},
    {"line ends one tolerance apart", APPEND(A_Line, 0, 0, 1e-10, 0), kKindLine},
    {"circle of the tolerance's radius", APPEND(A_Circle, 0, 0, 1e-10), 0},
    {"circle of negative radius", APPEND(A_Circle, 0, 0, -5), 0},
    {"circle just past the tolerance", APPEND(A_Circle, 0, 0, 1.01e-10), kKindCircle},
    {"arc of the tolerance's radius", APPEND(A_Arc, 0, 0, 1e-10, 0, 90, 1, 0), 0},
    {"arc just past the tolerance", APPEND(A_Arc, 0, 0, 1.01e-10, 0, 90, 1, 0), kKindArc},
    {"text without direction", APPEND(A_Text, 0, 5, 5, 1e-10, -1e-10, u"A"), 0},
    {"text direction just past the tolerance", APPEND(A_Text, 0, 5, 5, 0, 1.01e-10, u"A"), kKindText},
    {"text of ideographic spaces", APPEND(A_Text, 0, 5, 5, 1, 0, u"\u3000\u3000"), 0},
    {"text of blanks and controls", APPEND(A_Text, 0, 5, 5, 1, 0, u" \t\x01 "), 0},
    {"point", APPEND(A_Ten, 0, 0), kKindPoint},
    {"mark with out-of-range values", APPEND(A_Mark, 0, 0, 0, 0, 99), kKindMark},
    {"dimension with coinciding line ends", APPEND(A_Dim, 2, 2, 2, 2 + 5e-11, 0, 0, 1, 0, u"x"), 0},
    {"dimension text without direction", APPEND(A_Dim, 0, 0, 1, 0, 0, 0, 1e-10, 0, u"x"), 0},
    {"dimension", APPEND(A_Dim, 0, 0, 1, 0, 0, 0, 0, 1.01e-10, u"x"), kKindDim},
    {"2-point solid with coinciding ends", APPEND(A_Solid2, 1, 1, 1, 1), 0},
    {"2-point solid", APPEND(A_Solid2, 1, 1, 1, 1 + 1e-9), kKindSolid2},
    {"3-point solid, first on second", APPEND(A_Solid3, 0, 0, 0, 0, 1, 1), 0},
    {"3-point solid, second on third", APPEND(A_Solid3, 0, 0, 1, 1, 1, 1), 0},
    {"3-point solid, third on first", APPEND(A_Solid3, 0, 0, 1, 1, 0, 0), 0},
    {"3-point solid", APPEND(A_Solid3, 0, 0, 1, 0, 0, 1), kKindSolid3},
    {"4-point solid folding into a degenerate triangle", APPEND(A_Solid4, 0, 0, 0, 0, 1, 1, 1, 1), 0},
    {"4-point solid folding into a triangle", APPEND(A_Solid4, 0, 0, 1, 0, 1, 1, 1, 1), kKindSolid3},
    {"4-point solid", APPEND(A_Solid4, 0, 0, 1, 0, 1, 1, 0, 1), kKindSolid4},
    {"circular solid C of the tolerance's radius", APPEND(A_SolidC, 0, 0, 1e-10, 1, 0, 0, 360, 0), 0},
    {"circular solid C without flatness", APPEND(A_SolidC, 0, 0, 1, 1e-10, 0, 0, 360, 0), 0},
    {"circular solid C with code 3", APPEND(A_SolidC, 0, 0, 1, 1, 0, 0, 360, 3), 0},
    {"circular solid C with code -1", APPEND(A_SolidC, 0, 0, 1, 1, 0, 0, 360, -1), kKindSolidC},
    {"circular solid C with code 5", APPEND(A_SolidC, 0, 0, 1, 1, 0, 0, 360, 5), kKindSolidC},
    {"circular solid E with code 5", APPEND(A_SolidD, 0, 0, 1, 1, 0, 0, 360, 5), 0},
    {"circular solid E with code 100", APPEND(A_SolidD, 0, 0, 1, 1, 0, 0, 360, 100), kKindSolidE},
    {"ring O with inner radius equal to outer", APPEND(A_SolidO, 0, 0, 2, 1, 0, 0, 360, 2), 0},
    {"ring O with inner radius within the tolerance", APPEND(A_SolidO, 0, 0, 2, 1, 0, 0, 360, 2 - 1e-10), 0},
    {"ring O with no inner radius", APPEND(A_SolidO, 0, 0, 2, 1, 0, 0, 360, 1e-10), 0},
    {"ring O without flatness", APPEND(A_SolidO, 0, 0, 2, 0, 0, 0, 360, 1), 0},
    {"ring O", APPEND(A_SolidO, 0, 0, 2, 1, 0, 0, 360, 1), kKindSolidO},
    {"ring G with inner radius beyond outer", APPEND(A_SolidG, 0, 0, 2, 1, 0, 0, 360, 3), 0},
    {"ring G of the tolerance's radius", APPEND(A_SolidG, 0, 0, 1e-10, 1, 0, 0, 360, 5e-11), 0},
    {"ring G", APPEND(A_SolidG, 0, 0, 2, -1, 0, 0, 360, 1.5), kKindSolidG},
};

// Each case in both overloads: a rejected call leaves the store exactly as it
// was (the attribute overload does not touch the last existing record); an
// accepted one adds one record at the end of its kind and of the order list.
TEST_F(TAppendTest, RejectsDegenerateGeometryAndAppendsTheRest) {
  for (int32_t kind : kAppendableKinds)
    EXPECT_TRUE(std::any_of(std::begin(kAppendCases), std::end(kAppendCases),
                            [kind](const TAppendCase& c) { return c.kind == kind; }))
        << "no case appends kind " << kind;
  FillOneOfEach();
  for (const TExEntAttr* at : {static_cast<const TExEntAttr*>(nullptr), &kGiven}) {
    for (const TAppendCase& c : kAppendCases) {
      SCOPED_TRACE(std::string(c.name) + (at ? " (given attributes)" : " (working attributes)"));
      const TSnapshot before = Snap(d);
      const int32_t countBefore = c.kind ? CountOf(d, c.kind) : 0;
      c.call(d, at);
      if (c.kind == 0) {
        EXPECT_TRUE(Snap(d) == before);
        continue;
      }
      ASSERT_EQ(d.EntN, static_cast<int32_t>(before.order.size()) + 1);
      EXPECT_EQ(Last(d.EntNo, d.EntN).yn, c.kind);
      EXPECT_EQ(Last(d.EntNo, d.EntN).no, countBefore);
      EXPECT_EQ(CountOf(d, c.kind), countBefore + 1);
    }
  }
}

TEST_F(TAppendTest, PlainOverloadTakesTheWorkingAttributes) {
  FillOneOfEach();
  const TExEntAttr working = Working();
  TExEntAttr pointColour = working;
  pointColour.Col = 8;  // the point colour
  TExEntAttr textColour = working;
  textColour.Col = 6;  // the colour of style 3
  for (int32_t kind : kAppendableKinds) {
    SCOPED_TRACE(kind);
    ASSERT_GT(CountOf(d, kind), 0) << "FillOneOfEach appends no entity of this kind";
    const bool isPoint = kind == kKindPoint || kind == kKindMark;
    EXPECT_ATTR_EQ(LastAtt(d, kind), isPoint ? pointColour : kind == kKindText ? textColour : working);
  }
  EXPECT_EQ(d.EntSld2[0].Color, 255);
  EXPECT_EQ(d.EntSld3[0].Color, 255);
  EXPECT_EQ(d.EntSld4[0].Color, 255);
  EXPECT_EQ(d.EntSldC[0].Color, 255);
  EXPECT_EQ(d.EntSldE[0].Color, 255);
  EXPECT_EQ(d.EntSldO[0].Color, 255);
  EXPECT_EQ(d.EntSldG[0].Color, 255);
}

// The working attributes go into the narrow fields exactly up to each end of
// their range and as that end beyond it; one out of range leaves the others
// exact. The setters keep their values in range, so these are set as a
// damaged record may leave the reader's running state.
TEST(AppendNarrowFields, WorkingAttributesAtAndBeyondTheEndsOfTheirFields) {
  struct TCase {
    int32_t lgrp, col;
    int32_t storedLGrp, storedCol;
  };
  constexpr TCase kCases[] = {
      {127, 32767, 127, 32767},
      {-128, -32768, -128, -32768},
      {128, 5, 127, 5},
      {-129, 5, -128, 5},
      {5, 32768, 5, 32767},
      {5, -32769, 5, -32768},
      {INT32_MAX, INT32_MIN, 127, -32768},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.lgrp) + " " + std::to_string(c.col));
    TExData d;
    TExDataProbe p(d);
    p.w_LGrp() = c.lgrp;
    p.w_Lay() = 3;
    p.w_Col() = c.col;
    p.w_Ltp() = -7;
    d.A_Circle(0, 0, 1);
    ASSERT_EQ(d.EntCircN, 1);
    const TExEntAttr& a = d.EntCirc[0].att;
    EXPECT_EQ((std::array<int32_t, 4>{a.LGrp, a.Lay, a.Col, a.Ltp}), (std::array{c.storedLGrp, 3, c.storedCol, -7}));
  }
}

// The given attributes replace all seven fields, the colour that points, marks
// and texts take from elsewhere included; a solid's fill stays the working one.
TEST_F(TAppendTest, AttributeOverloadGivesTheNewRecordTheGivenAttributes) {
  for (const TAppendCase& c : kAppendCases) {
    if (c.kind == 0) continue;
    SCOPED_TRACE(c.name);
    // The store starts empty in this test, so for several kinds this call makes the first record.
    // LastAtt can be asked afterwards because the rows marked as rejected were skipped.
    c.call(d, &kGiven);
    EXPECT_ATTR_EQ(LastAtt(d, c.kind), kGiven);
  }
  EXPECT_EQ(d.EntSldO[0].Color, 255);
}

TEST_F(TAppendTest, RecordsTakeTheirArgumentsInOrder) {
  // No two arguments of a call in this test are equal, so a swapped pair is noticed. Index 0 is
  // the new record because the fixture leaves the store empty.
  d.A_Arc(1, 2, 3, 4, 5, 6, 7);
  const TExEntArc& arc = d.EntArc[0];
  EXPECT_EQ(std::tie(arc.cx, arc.cy, arc.cr, arc.sa, arc.ea, arc.he, arc.ka),
            std::make_tuple(1., 2., 3., 4., 5., 6., 7.));

  d.A_SolidC(1, 2, 3, 4, 5, 6, 7, 100);
  const TExEntSldC& c = d.EntSldC[0];
  EXPECT_EQ(std::tie(c.cx, c.cy, c.cr, c.he, c.ka, c.sa, c.da, c.fl),
            std::make_tuple(1., 2., 3., 4., 5., 6., 7., 100));

  d.A_SolidG(1, 2, 3, 4, 5, 6, 7, 2.5);
  const TExEntSldD& g = d.EntSldG[0];
  EXPECT_EQ(std::tie(g.cx, g.cy, g.cr, g.he, g.ka, g.sa, g.da, g.ri),
            std::make_tuple(1., 2., 3., 4., 5., 6., 7., 2.5));

  d.A_Mark(1, 2, 3, 4, 5);
  const TExEntMark& m = d.EntMark[0];
  EXPECT_EQ(std::tie(m.px, m.py, m.bai, m.ang, m.cod), std::make_tuple(1., 2., 3., 4., 5));

  d.A_Text(7, 1, 2, 3, 4, u" A ");
  const TExEntText& t = d.EntText[0];
  // no and the coordinates are arguments; cc and cn, both 3, come from A_Mbs and A_Mjs in SetUp,
  // and the font below from A_Font.
  EXPECT_EQ(std::tie(t.no, t.cc, t.cn, t.x1, t.y1, t.x2, t.y2), std::make_tuple(7, 3, 3, 1., 2., 3., 4.));
  EXPECT_EQ(t.fo, u"F");
  EXPECT_EQ(t.st, u" A ");  // stored unstripped

  d.A_Line(1, 2, 3, 4);
  const TExEntLine& l = d.EntLine[0];
  EXPECT_EQ(std::tie(l.CrvNo, l.x1, l.y1, l.x2, l.y2), std::make_tuple(0, 1., 2., 3., 4.));
}

TEST_F(TAppendTest, CorrectsOutOfRangeArguments) {
  // A value within 1e-10 of zero, the limit included, becomes 1, while 2e-10 and -0.5 stay.
  // Circular solid C treats its he differently: 1e-10 there gets the call rejected.
  struct {
    double ah, expectedHe;
  } const arcs[] = {{0, 1}, {1e-10, 1}, {-1e-10, 1}, {2e-10, 2e-10}, {-0.5, -0.5}};
  for (const auto& c : arcs) {
    d.A_Arc(0, 0, 1, 0, 90, c.ah, 0);
    EXPECT_EQ(Last(d.EntArc, d.EntArcN).he, c.expectedHe) << c.ah;
  }

  // Codes from -7 to 11 are kept, and their neighbours -8 and 12 become -3. bai follows the rule
  // of the arcs above: 0 and 1e-10 become 1, and a negative value such as -2 stays.
  struct {
    double bai;
    int32_t cod;
    double expectedBai;
    int32_t expectedCod;
  } const marks[] = {{0, 12, 1, -3}, {1e-10, -8, 1, -3}, {2, -7, 2, -7}, {-2, 11, -2, 11}};
  for (const auto& c : marks) {
    d.A_Mark(0, 0, c.bai, 0, c.cod);
    const TExEntMark& mark = Last(d.EntMark, d.EntMarkN);
    EXPECT_EQ(mark.bai, c.expectedBai) << c.bai;
    EXPECT_EQ(mark.cod, c.expectedCod) << c.cod;
  }

  // Numbers 0 to 9 are kept and the values just outside become 0; the text is appended in either
  // case.
  struct {
    int32_t no, expected;
  } const texts[] = {{-1, 0}, {10, 0}, {9, 9}, {0, 0}};
  for (const auto& c : texts) {
    d.A_Text(c.no, 0, 0, 1, 0, u"A");
    EXPECT_EQ(Last(d.EntText, d.EntTextN).no, c.expected) << c.no;
  }
}

// Arguments may come from the store's own records, also across the growth of
// their array to a new block.
TEST_F(TAppendTest, ArgumentsTakenFromTheGrowingArraySurviveTheGrowth) {
  d.A_Text(kGiven, 0, 0, 0, 1, 0, u"a text long enough to live on the heap, not inside the string");
  for (int i = 1; i < 1000; ++i) d.A_Text(0, 0, 0, 1, 0, u"x");
  // Both arguments refer into the array that this call extends. If the appender moved the records
  // before reading them, the references would point to storage that is gone. The loop has brought
  // the count to 1000, so this is record 1001.
  d.A_Text(d.EntText[0].att, 0, 0, 0, 1, 0, d.EntText[0].st);
  ASSERT_EQ(d.EntTextN, 1001);
  EXPECT_EQ(d.EntText[1000].st, d.EntText[0].st);
  EXPECT_ATTR_EQ(d.EntText[1000].att, kGiven);
}

TEST_F(TAppendTest, TextsTakeTheValuesOfTheirStyle) {
  TExDataProbe p(d);
  struct {
    int32_t mjs;
    double mw, mh, md;
    int32_t col;
  } const cases[] = {
      {3, 4.5, 5.5, 0.5, 6},    // numbered: the style's values, whatever the free values hold
      {0, 1.0, 1.5, 0.25, 9},   // free: the working free-style values
      {11, 1.0, 1.5, 0.25, 9},  // no numbered style: the free values too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mjs);
    // Written through the probe because A_Mjs replaces 11 by the host's style, and the number
    // would not reach the appenders.
    p.w_Mjs() = c.mjs;
    d.A_Text(0, 0, 0, 1, 0, u"A");
    d.A_Dim(0, 0, 1, 0, 0, 0, 1, 0, u"1");
    for (const TExEntText& t : {Last(d.EntText, d.EntTextN), Last(d.EntDim, d.EntDimN).txt}) {
      // The style number is recorded as it is, 11 included, even though the sizes then come from
      // the free values.
      EXPECT_EQ(t.cn, c.mjs);
      EXPECT_EQ(std::tie(t.mw, t.mh, t.md, t.att.Col), std::tie(c.mw, c.mh, c.md, c.col));
    }
  }
}

TEST_F(TAppendTest, BlankDimensionTextIsTheLengthOfTheLinePart) {
  // The line part starts at 0,0, so 3 and 4 give 5. Scaling 2e9 by 1e10 to round at ten decimals
  // gives 2e19, above the largest signed 64-bit value of about 9.22e18. A blank text makes A_Text
  // reject the call, but here the length takes its place.
  struct {
    double x2, y2;
    const char16_t* m;
    const char16_t* expected;
  } const cases[] = {
      {3, 4, u"", u"5"},
      {3, 4, u" \u3000", u"5"},
      {1, 1, u"", u"1.4142135624"},  // rounded to ten decimals
      {2e9, 0, u"", u"2000000000"},  // too long for a whole-number rounding
      {3, 4, u" 12 ", u" 12 "},      // a given text stays as it is
  };
  for (const auto& c : cases) {
    d.A_Dim(0, 0, c.x2, c.y2, 0, 0, 1, 0, c.m);
    EXPECT_EQ(N(Last(d.EntDim, d.EntDimN).txt.st), N(c.expected)) << c.x2 << "," << c.y2;
  }
}

TEST_F(TAppendTest, DimensionFillsItsThreeAttributeRecords) {
  d.A_Dim(1, 2, 3, 4, 5, 6, 7, 8, u"m");
  const TExEntDim& dim = d.EntDim[0];
  TExEntAttr text = Working();
  text.Col = 6;  // colour of style 3
  EXPECT_ATTR_EQ(dim.att, Working());
  EXPECT_ATTR_EQ(dim.lin.att, Working());
  EXPECT_ATTR_EQ(dim.txt.att, text);
  const TExEntLine& l = dim.lin;
  EXPECT_EQ(std::tie(l.CrvNo, l.x1, l.y1, l.x2, l.y2), std::make_tuple(0, 1., 2., 3., 4.));
  const TExEntText& t = dim.txt;
  // The text part gets no equal to 2, though the call has no such argument; cc and cn are the
  // fixture's 3.
  EXPECT_EQ(std::tie(t.no, t.cc, t.cn, t.x1, t.y1, t.x2, t.y2), std::make_tuple(2, 3, 3, 5., 6., 7., 8.));
  EXPECT_EQ(t.fo, u"F");
}

// The given attributes reach all three records of a dimension, but a text of a
// numbered style keeps that style's colour; a plain text takes the given colour.
TEST_F(TAppendTest, AttributeOverloadOfDimensionKeepsTheStyleColour) {
  TExEntAttr styled = kGiven;
  styled.Col = 6;
  TExDataProbe p(d);
  // Style 3 has colour 6, which wins over the given 7 inside the dimension. With style 0 the given
  // 7 goes into all three records, and the fixture's free colour 9 into none.
  for (int32_t mjs : {3, 0}) {
    SCOPED_TRACE(mjs);
    p.w_Mjs() = mjs;
    d.A_Dim(kGiven, 0, 0, 1, 0, 0, 0, 1, 0, u"m");
    d.A_Text(kGiven, 0, 0, 0, 1, 0, u"m");
    const TExEntDim& dim = Last(d.EntDim, d.EntDimN);
    EXPECT_ATTR_EQ(dim.att, kGiven);
    EXPECT_ATTR_EQ(dim.lin.att, kGiven);
    EXPECT_ATTR_EQ(dim.txt.att, mjs == 3 ? styled : kGiven);
    EXPECT_ATTR_EQ(Last(d.EntText, d.EntTextN).att, kGiven);
  }
}

// A quadrilateral with two coinciding corners becomes a triangle, or nothing
// when opposite corners coincide; the first matching pair decides.
TEST_F(TAppendTest, FourPointSolidFoldsIntoATriangle) {
  struct TCase {
    const char* name;
    double p[8];
    int32_t kind;
    double corners[8];  // the appended solid's corners
  };
  // The foldings drop different corners but lead to the same triangle: with p2 on p1 the corners
  // p1, p3 and p4 remain, with p3 on p2 the corners p1, p2 and p4, and both read 0,0 1,0 1,1.
  // Coinciding opposite corners, p1 with p3 or p2 with p4, would leave a mere line. In the row
  // with 5e-11 the corner kept is p1, so x1 is exactly 0.
  const TCase cases[] = {
      {"p2 on p1", {0, 0, 0, 0, 1, 0, 1, 1}, kKindSolid3, {0, 0, 1, 0, 1, 1}},
      {"p3 on p1", {0, 0, 1, 0, 0, 0, 1, 1}, 0, {}},
      {"p4 on p1", {0, 0, 1, 0, 1, 1, 0, 0}, kKindSolid3, {0, 0, 1, 0, 1, 1}},
      {"p3 on p2", {0, 0, 1, 0, 1, 0, 1, 1}, kKindSolid3, {0, 0, 1, 0, 1, 1}},
      {"p4 on p2", {0, 0, 1, 0, 1, 1, 1, 0}, 0, {}},
      {"p4 on p3", {0, 0, 1, 0, 1, 1, 1, 1}, kKindSolid3, {0, 0, 1, 0, 1, 1}},
      {"p2 within the tolerance of p1", {0, 0, 5e-11, 0, 1, 0, 1, 1}, kKindSolid3, {0, 0, 1, 0, 1, 1}},
      {"four distinct corners", {0, 0, 2, 0, 2, 1, 0, 1}, kKindSolid4, {0, 0, 2, 0, 2, 1, 0, 1}},
  };
  for (const TExEntAttr* at : {static_cast<const TExEntAttr*>(nullptr), &kGiven}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (at ? " (given attributes)" : ""));
      const TSnapshot before = Snap(d);
      const double* p = c.p;
      if (at)
        d.A_Solid4(*at, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      else
        d.A_Solid4(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      if (c.kind == 0) {
        EXPECT_TRUE(Snap(d) == before);
        continue;
      }
      ASSERT_EQ(Last(d.EntNo, d.EntN).yn, c.kind);
      // Also shows that the attributes survive the way from the 4-point call into a 3-point
      // record, in both overloads.
      EXPECT_ATTR_EQ(LastAtt(d, c.kind), at ? kGiven : Working());
      std::vector<double> corners;
      if (c.kind == kKindSolid3) {
        const TExEntSld3& s = Last(d.EntSld3, d.EntSld3N);
        corners = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
      } else {
        const TExEntSld4& s = Last(d.EntSld4, d.EntSld4N);
        corners = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4};
      }
      // Compares as many values as the solid has, six for a triangle; the last two of the table
      // row are then unused.
      EXPECT_EQ(corners, std::vector<double>(c.corners, c.corners + corners.size()));
    }
  }
}

// Appended entities follow the ones read, in append order, each with its own
// attributes: the working ones or the given ones.
TEST(AppendReemitTest, AppendedEntitiesFollowTheOnesRead) {
  TExData d;
  TExDataProbe p(d);
  for (const char16_t* record : {u"lg0", u"ly1", u"lc2", u"0 0 1 0"}) p.ReadTempLine(record);
  d.A_LGrp(2);
  d.A_Lay(3);
  d.A_Col(5, 0);
  d.A_Circle(0, 0, 2);
  d.A_Line(TExEntAttr{0, 1, 4, 7, 2, 0, 0}, 0, 0, 0, 3);
  d.A_Ten(1, 1);

  d.S_Init();
  d.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  // An attribute line appears where a value changes from the entity before. The circle has no lt
  // line because line type 1 still holds, and the point has pn1 but no lc5, since the colour of
  // points is a separate attribute.
  const std::vector<std::string> expected = {
      "lg0", "ly1", "lc2", "lt1",      "0 0 1 0",  // read
      "lg2", "ly3", "lc5", "ci 0 0 2",             // working attributes
      "lg1", "ly4", "lc7", "lt2",      "0 0 0 3",  // given attributes
      "lg2", "ly3", "pn1", "pt 1 1",               // working point colour
      "lg0", "ly1",                                // the host's current layer again
  };
  EXPECT_EQ(Lines(d), expected);
}

// --- Setters ---

class TSetterTest : public ::testing::Test {
 protected:
  TSetterTest() : p(d) {
    d.CurCol = 4;
    d.CurLtp = 5;
    d.CurWid = 7;
    d.CurFont = u"host font";
  }
  TExData d;
  // Has to follow d: members are initialized in the order of their declaration, and the
  // constructor hands d to p.
  TExDataProbe p;
};

TEST_F(TSetterTest, ColourAndLineTypeMapTheGaplessNumbering) {
  struct {
    int32_t col, mode, expected, rgb;
  } const colours[] = {
      {12, 1, 103, 65280}, {0, 1, 4, 49344}, {9, 1, 9, 16744703}, {5, 0, 5, 12583104}, {12, 0, 12, 0}, {10, 0, 10, 0},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(std::to_string(c.col) + " mode " + std::to_string(c.mode));
    d.A_Col(c.col, c.mode);
    EXPECT_EQ(p.w_Col(), c.expected);
    EXPECT_EQ(d.aCol, c.rgb);
    d.aCol = -1;
    d.A_PCol(c.col, c.mode);
    EXPECT_EQ(p.w_PtCol(), c.expected);
    EXPECT_EQ(d.aCol, c.rgb);
  }

  struct {
    int32_t ltp, mode, expected;
  } const types[] = {{10, 1, 11}, {19, 1, 31}, {0, 1, 5}, {19, 0, 19}, {-3, 0, 1}};
  for (const auto& c : types) {
    d.A_Ltp(c.ltp, c.mode);
    EXPECT_EQ(p.w_Ltp(), c.expected) << c.ltp << " mode " << c.mode;
  }

  d.A_LGrp(20);  // layer group and layer are one hexadecimal digit
  d.A_Lay(-1);
  EXPECT_EQ(p.w_LGrp(), 15);
  EXPECT_EQ(p.w_Lay(), 0);
}

TEST_F(TSetterTest, OutOfRangeValuesAreReplaced) {
  // -1 asks for the host's width, 7 here; the other values outside 0 to 30000 become 0.
  struct {
    int32_t wid, expected;
  } const widths[] = {{-1, 7}, {-2, 0}, {30001, 0}, {30000, 30000}, {0, 0}};
  for (const auto& c : widths) {
    d.A_Wid(c.wid);
    EXPECT_EQ(p.w_Wid(), c.expected) << c.wid;
  }

  struct {
    int32_t mbs, expected;
  } const ccs[] = {{9, 0}, {-1, 0}, {8, 8}, {0, 0}};
  for (const auto& c : ccs) {
    d.A_Mbs(c.mbs);
    EXPECT_EQ(p.w_Mbs(), c.expected) << c.mbs;
  }

  // Bits above 16 are dropped, and 16 suppresses 8: 24 is 16 + 8 and becomes 16, 31 becomes 23. -1
  // has all bits set and so ends like 31, at 23.
  struct {
    int32_t att, expected;
  } const flags[] = {{24, 16}, {15, 15}, {32, 0}, {31, 23}, {8, 8}, {-1, 23}};
  for (const auto& c : flags) {
    d.A_Attr(c.att);
    EXPECT_EQ(p.w_Attr(), c.expected) << c.att;
  }

  struct {
    const char16_t* font;
    const char16_t* expected;
  } const fonts[] = {{u"", u"host font"}, {u"<>", u"host font"}, {u"<x>", u"<x>"}, {u" ", u" "}};
  for (const auto& c : fonts) {
    d.A_Font(c.font);
    EXPECT_EQ(N(p.w_Font()), N(c.expected));
  }
}

// Solid colours are RGB integers; aSCol receives the stored value.
TEST_F(TSetterTest, SolidColourIsClampedToTheRgbRange) {
  // A colour out of range becomes 0 and not the nearest end: 16777216 gives 0, although 16777215
  // is kept.
  struct {
    int32_t col, expected;
  } const colours[] = {{-5, 0}, {16777216, 0}, {16777215, 16777215}, {255, 255}};
  for (const auto& c : colours) {
    d.A_SCol(c.col);
    EXPECT_EQ(p.w_SlCol(), c.expected) << c.col;
    EXPECT_EQ(d.aSCol, c.expected) << c.col;
  }

  // Red is the lowest byte: 1, 2, 3 gives 1 + 512 + 196608 = 197121. The components are checked
  // one by one, so a blue of 300 turns into 0 and leaves the red 255 in place.
  struct {
    int32_t r, g, b, expected;
  } const components[] = {{255, 0, 300, 255}, {1, 2, 3, 1 + 2 * 256 + 3 * 65536}, {-1, 256, 255, 255 * 65536}};
  for (const auto& c : components) {
    d.A_SColRGB(c.r, c.g, c.b);
    EXPECT_EQ(p.w_SlCol(), c.expected);
    EXPECT_EQ(d.aSCol, c.expected);
  }
}

TEST_F(TSetterTest, TextStyleFallsBackToTheHostsCurrentStyle) {
  d.CurMjsW = 7;
  d.CurMjsH = 8;
  d.CurMjsD = 0.5;
  d.CurMjsC = 12;  // taken as it is, not mapped
  // A number out of range is replaced by CurMjs. If that is a numbered style, sizes and colour are
  // still those of the call; if it is 0, they come from the host too. In the fourth row the host's
  // colour 12 stays 12 in spite of mode 1, which would turn it into 103.
  struct {
    const char* name;
    int32_t mjs, col, mode, curMjs;
    int32_t expectedMjs;
    double mw, mh, md;
    int32_t expectedCol;
  } const cases[] = {
      {"free style as given", 0, 3, 0, 2, 0, 1, 2, 0.25, 3},
      {"numbered style, mapped colour", 4, 10, 1, 2, 4, 1, 2, 0.25, 101},
      {"out of range: the host's numbered style", 11, 3, 0, 2, 2, 1, 2, 0.25, 3},
      {"out of range: the host's free style", 12, 3, 1, 0, 0, 7, 8, 0.5, 12},
      {"negative: the host's free style", -1, 3, 0, 0, 0, 7, 8, 0.5, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.CurMjs = c.curMjs;
    d.A_Mjs(c.mjs, 1, 2, 0.25, c.col, c.mode);
    EXPECT_EQ(p.w_Mjs(), c.expectedMjs);
    EXPECT_EQ(std::tie(p.w_MjsW(), p.w_MjsH(), p.w_MjsD()), std::tie(c.mw, c.mh, c.md));
    EXPECT_EQ(p.w_MjsC(), c.expectedCol);
    EXPECT_EQ(d.aCol, p.ColToRGB(c.expectedCol));
  }
}

}  // namespace
