// Re-emission of stored entities: the lines each kind produces, the overrides,
// the order and the closing layer lines, the Esc abort and the regrouping of
// polyline lines into runs.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "exchange/Kinds.h"
#include "platform/Platform.h"
#include "support.h"

namespace {

using TLines = std::vector<std::string>;

// The stored attributes most entities of these tests share.
constexpr TExEntAttr kAtt{.IPNo = 0, .LGrp = 2, .Lay = 3, .Col = 5, .Ltp = 4, .Wid = 7, .Attr = 0};

TExEntAttr AttWith(int32_t col, int32_t bits = 0) {
  TExEntAttr att = kAtt;
  att.Col = col;
  att.Attr = bits;
  return att;
}

// The eight arguments; the defaults are the joining code's "override nothing".
struct TArgs {
  int32_t a1 = -1, a2 = -1, a3 = -1, a4 = -1, a5 = -1, a6 = -1, a7 = -1, a8 = 0;
};

using TEmitAll = void (TExData::*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// The code of the one kind whose records are TRecord, or -1 when there is no
// such kind or several.
template <typename TRecord>
constexpr int32_t KindOf() {
  int32_t code = -1, matches = 0;
  TExKinds::ForEach([&](const auto& kind) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(kind)>::TRecordType, TRecord>)
      code = kind.code, ++matches;
  });
  return matches == 1 ? code : -1;
}

// A store filled the way the reader fills it: an order-list entry for the
// next index of the kind's array, then the record. Widths are on, and the
// host's current layer group and layer are those of kAtt, so the closing lines
// stay silent unless a test moves them.
class TStore {
 public:
  TStore() {
    data.WidF = true;
    data.CurLGrp = kAtt.LGrp;
    data.CurLay = kAtt.Lay;
  }

  // Adds e as an entity of kind `kind`, after the ones added before; the
  // kind may go unnamed where the record type is that of one kind only.
  template <int32_t kind, typename TRecord>
  void Add(const TRecord& e) {
    const auto& row = std::get<kind - 1>(TExKinds::kAll);
    static_assert(std::is_same_v<typename std::decay_t<decltype(row)>::TRecordType, TRecord>);
    TExDataProbe(data).AddEntNo(kind, data.*row.count);
    GrowByOne(data.*row.array, data.*row.count) = e;
  }
  template <typename TRecord>
  void Add(const TRecord& e) {
    static_assert(KindOf<TRecord>() > 0, "the record type of several kinds: name the kind");
    Add<KindOf<TRecord>()>(e);
  }
  // An order-list entry alone, for removed entries and broken ones.
  void AddEntry(int32_t kind, int32_t index) { TExDataProbe(data).AddEntNo(kind, index); }
  // Marks the last order-list entry as removed, as the joins do.
  void RemoveLast() { data.EntNo[static_cast<size_t>(data.EntN - 1)].yn = kKindRemoved; }

  // The tool's sequence: reset the cache, then re-emit.
  TLines Emit(TEmitAll emit, const TArgs& a = {}) {
    data.S_Init();
    (data.*emit)(a.a1, a.a2, a.a3, a.a4, a.a5, a.a6, a.a7, a.a8);
    return Lines(data);
  }
  TLines All(const TArgs& a = {}) { return Emit(&TExData::S_EntAll, a); }
  TLines AllP(const TArgs& a = {}) { return Emit(&TExData::S_EntAllp, a); }

  TExData data;
};

// Stock entities.
TExEntLine Line(double x1, double y1, double x2, double y2, int32_t crv = 0, TExEntAttr att = kAtt) {
  return {.att = att, .CrvNo = crv, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
}
TExEntLine StockLine() { return Line(1, 2, 3, 4); }
TExEntPnt StockPoint() { return {.att = kAtt, .px = 1, .py = 2}; }
TExEntText StockText(int16_t cn = 5) {
  return {.att = kAtt,
          .no = 2,
          .cc = 3,
          .cn = cn,
          .mw = 2.5,
          .mh = 3,
          .md = 0.5,
          .x1 = 1,
          .y1 = 2,
          .x2 = 3,
          .y2 = 0,
          .fo = u"F",
          .st = u"ABC"};
}
// Layer group, layer and flags of its own, pen of its line, style of its
// text; the blank text makes the writer put the line's length.
TExEntDim StockDim() {
  TExEntDim dim;
  dim.att = {.IPNo = 0, .LGrp = 4, .Lay = 6, .Col = 1, .Ltp = 1, .Wid = 1, .Attr = 1};
  dim.lin = Line(0, 0, 3, 4, 0, {.IPNo = 0, .LGrp = 9, .Lay = 9, .Col = 7, .Ltp = 8, .Wid = 9, .Attr = 2});
  dim.txt = {.att = {.IPNo = 0, .LGrp = 9, .Lay = 9, .Col = 3, .Ltp = 9, .Wid = 9, .Attr = 4},
             .no = 1,
             .cc = 1,
             .cn = 0,
             .mw = 2,
             .mh = 2,
             .md = 0,
             .x1 = 0,
             .y1 = -1,
             .x2 = 1,
             .y2 = 0,
             .fo = u"F",
             .st = u""};
  return dim;
}
TExEntSld2 RgbSolid2() { return {.att = AttWith(10), .Color = 65280, .x1 = 0, .y1 = 0, .x2 = 1, .y2 = 1}; }
TExEntSld3 StockSolid3() { return {.att = kAtt, .Color = 255, .x1 = 0, .y1 = 0, .x2 = 1, .y2 = 0, .x3 = 0, .y3 = 1}; }
TExEntSldC CircularSolid(int32_t fl) {
  return {.att = kAtt, .Color = 0, .cx = 1, .cy = 2, .cr = 3, .he = 1, .ka = 0, .sa = 0, .da = 90, .fl = fl};
}
TExEntSldD RingSolid() {
  return {.att = kAtt, .Color = 0, .cx = 1, .cy = 2, .cr = 3, .he = 1, .ka = 0, .sa = 0, .da = 90, .ri = 1};
}

const std::string kFont = "cn\"$F";

struct TKindCase {
  const char* name;
  std::function<void(TStore&)> fill;
  TLines lines;
};

// One entity of each kind with its stored attributes; the kind decides which
// attribute lines go before its drawing line and in which order.
const std::vector<TKindCase>& KindCases() {
  static const std::vector<TKindCase> cases = {
      {"line with flags",
       [](TStore& s) { s.Add(Line(1, 2, 3, 4, 0, AttWith(5, 9))); },
       {"lg2", "ly3", "lc5", "lt4", "lw7", "z1", "z4", "1 2 3 4"}},
      {"circle",
       [](TStore& s) { s.Add(TExEntCircle{.att = kAtt, .cx = 1, .cy = 2, .cr = 3}); },
       {"lg2", "ly3", "lc5", "lt4", "lw7", "ci 1 2 3"}},
      {"arc",
       [](TStore& s) {
         s.Add(TExEntArc{.att = kAtt, .cx = 1, .cy = 2, .cr = 3, .sa = 10, .ea = 20, .he = 0.5, .ka = 30});
       },
       {"lg2", "ly3", "lc5", "lt4", "lw7", "ci 1 2 3 10 20 0.5 30"}},
      {"text of a numbered style",
       [](TStore& s) { s.Add(StockText(5)); },
       {"lg2", "ly3", "cn5", "cc3", kFont, "cs 1 2 3 0 \"ABC"}},
      {"text of the free style",
       [](TStore& s) { s.Add(StockText(0)); },
       {"lg2", "ly3", "cn0 2.5 3 0.5 5", "cc3", kFont, "cs 1 2 3 0 \"ABC"}},
      {"point", [](TStore& s) { s.Add(StockPoint()); }, {"lg2", "ly3", "pn5", "lw7", "pt 1 2"}},
      {"mark",
       [](TStore& s) { s.Add(TExEntMark{.att = kAtt, .px = 1, .py = 2, .bai = 2, .ang = 45, .cod = 3}); },
       {"lg2", "ly3", "pn5", "lw7", "pt 1 2 2 45 3"}},
      {"dimension",
       [](TStore& s) { s.Add(StockDim()); },
       {"lg4", "ly6", "lc7", "lt8", "lw9", "cn0 2 2 0 3", "cc1", kFont, "z1", "msg", "0 0 3 4", "cs 0 -1 1 0 \"5",
        "lg2", "ly3"}},
      {"two-point solid in its own RGB",
       [](TStore& s) { s.Add(RgbSolid2()); },
       {"lg2", "ly3", "lc10 65280", "lw7", "sl 0 0 1 1"}},
      {"three-point solid in a colour number",
       [](TStore& s) { s.Add(StockSolid3()); },
       {"lg2", "ly3", "lc5", "sl 0 0 1 0 0 1"}},
      {"four-point solid",
       [](TStore& s) {
         s.Add(TExEntSld4{.att = AttWith(10),
                          .Color = 255,
                          .x1 = 0,
                          .y1 = 0,
                          .x2 = 1,
                          .y2 = 0,
                          .x3 = 1,
                          .y3 = 1,
                          .x4 = 0,
                          .y4 = 1});
       },
       {"lg2", "ly3", "lc10 255", "sl 0 0 1 0 1 1 0 1"}},
      {"circular solid C",
       [](TStore& s) { s.Add<kKindSolidC>(CircularSolid(100)); },
       {"lg2", "ly3", "lc5", "sc 1 2 3 1 0 0 90 100"}},
      {"circular solid E has a width",
       [](TStore& s) { s.Add<kKindSolidE>(CircularSolid(0)); },
       {"lg2", "ly3", "lc5", "lw7", "se 1 2 3 1 0 0 90 0"}},
      {"circular solid O",
       [](TStore& s) { s.Add<kKindSolidO>(RingSolid()); },
       {"lg2", "ly3", "lc5", "so 1 2 3 1 0 0 90 1"}},
      {"circular solid G",
       [](TStore& s) { s.Add<kKindSolidG>(RingSolid()); },
       {"lg2", "ly3", "lc5", "sg 1 2 3 1 0 0 90 1"}},
      {"removed entries, blocks, unknown kinds and dangling indexes",
       [](TStore& s) {
         s.Add(StockLine());
         s.RemoveLast();
         s.Add(TExEntBlk{.att = kAtt, .px = 1, .py = 2, .nam = u"B"});
         s.AddEntry(-3, 0);
         s.AddEntry(16, 0);
         s.AddEntry(kKindCircle, 5);
         s.AddEntry(kKindLine, -1);
         s.AddEntry(kKindLine, 1);  // just past the one line
       },
       {"lg2", "ly3"}},
  };
  return cases;
}

TEST(ReEmission, EachKindWritesItsAttributesInOrderThenItsDrawingLine) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    TStore store;
    c.fill(store);
    EXPECT_EQ(store.All(), c.lines);
  }
}

// Without polyline lines the grouping variant has nothing to regroup.
TEST(ReEmission, GroupingVariantWithoutCurvesWritesTheSameAsThePlainOne) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    TStore plain, grouped;
    c.fill(plain);
    c.fill(grouped);
    EXPECT_EQ(grouped.AllP(), plain.All());
  }
}

// The re-emission that overrides nothing has an emitter of its own: it writes
// what the general one writes for overrides that keep every stored value (a
// layer group or layer that does not exist), for every kind.
TEST(ReEmission, NoOverridesWriteWhatOverridesKeepingEveryValueWrite) {
  for (const TKindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    for (const TArgs& keeping : {TArgs{.a1 = 16}, TArgs{.a1 = -5, .a2 = 16}}) {
      TStore plain, general;
      c.fill(plain);
      c.fill(general);
      EXPECT_EQ(general.All(keeping), plain.All());
    }
  }
}

// Lines, circles and arcs whose attributes mostly repeat the one before, with
// points and texts among them that move the cache, re-emitted with and without
// overrides and widths, twice in a row: the lines are those of the attribute
// calls made one by one for each entity, as an emitter without the shortcut
// for an unchanged pen makes them.
TEST(ReEmission, UnchangedPensWriteWhatTheCallsOneByOneWrite) {
  std::mt19937 random(61);
  const auto small = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)) - 1; };
  for (int round = 0; round < 2000; ++round) {
    TStore store;
    store.data.WidF = random() % 3 != 0;
    store.data.CurWid = small(4);
    TExData plain;
    plain.WidF = store.data.WidF;
    plain.CurWid = store.data.CurWid;
    plain.CurLGrp = store.data.CurLGrp;
    plain.CurLay = store.data.CurLay;
    const TArgs args = random() % 2 ? TArgs{} : TArgs{small(18), small(18), small(4), small(4), small(4), -1, -1, 0};
    const auto pick = [](int32_t override, int32_t stored) { return override != -1 ? override : stored; };
    const auto pickLayer = [](int32_t override, int32_t stored) {
      return override >= 0 && override <= 15 ? override : stored;
    };
    // Values near the cache's starting ones, so that a flag alone often
    // decides whether a line goes out.
    // LGrp, Lay, Col, Ltp, Wid and Attr, each small enough for its field.
    std::array<int32_t, 6> values{small(3) + 1, small(3) + 1, small(3) + 1, small(3) + 1, small(3) + 1, 0};
    const auto attOf = [](const std::array<int32_t, 6>& v) {
      return TExEntAttr{.IPNo = 0,
                        .LGrp = static_cast<int8_t>(v[0]),
                        .Lay = static_cast<int8_t>(v[1]),
                        .Col = static_cast<int16_t>(v[2]),
                        .Ltp = static_cast<int16_t>(v[3]),
                        .Wid = static_cast<int16_t>(v[4]),
                        .Attr = static_cast<uint8_t>(v[5])};
    };
    const TExEntAttr first = attOf(values);
    std::vector<std::function<void()>> calls;  // what `plain` writes, entity by entity
    for (int k = static_cast<int>(random() % 40); k > 0; --k) {
      if (random() % 3 == 0) values[random() % 6] = small(4);
      const TExEntAttr a = attOf(values);
      const auto pen = [&plain, a, args, pick, pickLayer] {
        plain.S_LGrp(pickLayer(args.a1, a.LGrp));
        plain.S_Lay(pickLayer(args.a2, a.Lay));
        plain.S_Col(pick(args.a3, a.Col), 0);
        plain.S_Ltp(pick(args.a4, a.Ltp), 0);
        plain.S_Wid(pick(args.a5, a.Wid));
        plain.S_Attr(a.Attr);
      };
      switch (random() % 5) {
        case 0:
          store.Add(Line(1, 2, 3, 4, 0, a));
          calls.push_back([&plain, pen] { pen(), plain.S_Line(1, 2, 3, 4); });
          break;
        case 1:
          store.Add(TExEntCircle{.att = a, .cx = 1, .cy = 2, .cr = 3});
          calls.push_back([&plain, pen] { pen(), plain.S_Circle(1, 2, 3); });
          break;
        case 2:
          store.Add(TExEntArc{.att = a, .cx = 1, .cy = 2, .cr = 3, .sa = 10, .ea = 20, .he = 1, .ka = 0});
          calls.push_back([&plain, pen] { pen(), plain.S_Arc(1, 2, 3, 10, 20, 1, 0); });
          break;
        default: {
          // A point or a solid between them: layer lines, a point colour or a
          // solid's colour 10, and a width, each of which the next pen sees.
          const bool point = random() % 2;
          TExEntSld2 solid{.att = a, .Color = 0x123456, .x1 = 0, .y1 = 0, .x2 = 1, .y2 = 1};
          solid.att.Col = 10;
          if (point)
            store.Add(TExEntPnt{.att = a, .px = 1, .py = 2});
          else
            store.Add(solid);
          calls.push_back([&plain, a, args, pick, pickLayer, point] {
            plain.S_LGrp(pickLayer(args.a1, a.LGrp));
            plain.S_Lay(pickLayer(args.a2, a.Lay));
            if (point) {
              plain.S_PCol(pick(args.a3, a.Col), 0);
            } else if (args.a3 == -1) {
              plain.S_SCol(0x123456);
            } else if (args.a3 == 10) {
              plain.S_SCol(args.a8);
            } else {
              plain.S_Col(args.a3, 0);
            }
            plain.S_Wid(pick(args.a5, a.Wid));
            plain.S_Attr(a.Attr);
            if (point)
              plain.S_Ten(1, 2);
            else
              plain.S_Solid2(0, 0, 1, 1);
          });
        }
      }
    }
    // A transform may state attributes of its own before the re-emission,
    // which leaves some cache flags set and others clear.
    const auto reset = [&] {
      for (TExData* d : {&store.data, &plain}) d->S_Init();
      const uint32_t stated = static_cast<uint32_t>(random());
      for (TExData* d : {&store.data, &plain}) {
        if (stated & 1) d->S_LGrp(first.LGrp);
        if (stated & 2) d->S_Lay(first.Lay);
        if (stated & 4) d->S_Col(first.Col, 0);
        if (stated & 8) d->S_Ltp(first.Ltp, 0);
        if (stated & 16) d->S_Wid(first.Wid);
      }
    };
    reset();
    for (int pass = 0; pass < 2; ++pass) {
      if (pass > 0 && random() % 2) reset();
      store.data.S_EntAll(args.a1, args.a2, args.a3, args.a4, args.a5, args.a6, args.a7, args.a8);
      for (const auto& call : calls) call();
      plain.S_LGrp(plain.CurLGrp);
      plain.S_Lay(plain.CurLay);
    }
    ASSERT_EQ(Lines(store.data), Lines(plain)) << round;
  }
}

struct TOverrideCase {
  const char* name;
  std::function<void(TStore&)> fill;
  TArgs args;
  TLines lines;
};

TEST(ReEmission, OverridesReachTheirKindsAndOnlyMinusOneKeepsTheStoredValue) {
  const auto line = [](TStore& s) { s.Add(StockLine()); };
  const auto point = [](TStore& s) { s.Add(StockPoint()); };
  const auto text = [](TStore& s) { s.Add(StockText(5)); };
  const auto rgbSolid = [](TStore& s) { s.Add(RgbSolid2()); };
  const auto solid3 = [](TStore& s) { s.Add(StockSolid3()); };
  const TLines stockLine = {"lg2", "ly3", "lc5", "lt4", "lw7", "1 2 3 4"};
  const TLines stockPoint = {"lg2", "ly3", "pn5", "lw7", "pt 1 2"};
  const std::string textLine = "cs 1 2 3 0 \"ABC";
  const std::vector<TOverrideCase> cases = {
      {"layer group 0", line, {.a1 = 0}, {"lg0", "ly3", "lc5", "lt4", "lw7", "1 2 3 4", "lg2", "ly3"}},
      {"layer group 15", line, {.a1 = 15}, {"lgF", "ly3", "lc5", "lt4", "lw7", "1 2 3 4", "lg2", "ly3"}},
      {"layer group 16 keeps the stored one", line, {.a1 = 16}, stockLine},
      {"layer group -5 keeps the stored one", line, {.a1 = -5}, stockLine},
      {"layer 15", line, {.a2 = 15}, {"lg2", "lyF", "lc5", "lt4", "lw7", "1 2 3 4", "ly3"}},
      {"layer 16 keeps the stored one", line, {.a2 = 16}, stockLine},
      {"colour -2 is an override", line, {.a3 = -2}, {"lg2", "ly3", "lc-2", "lt4", "lw7", "1 2 3 4"}},
      {"colour 10 on a line", line, {.a3 = 10, .a8 = 255}, {"lg2", "ly3", "lc10", "lt4", "lw7", "1 2 3 4"}},
      {"colour of a point", point, {.a3 = 7}, {"lg2", "ly3", "pn7", "lw7", "pt 1 2"}},
      {"colour 10 on a point", point, {.a3 = 10, .a8 = 255}, {"lg2", "ly3", "pn10", "lw7", "pt 1 2"}},
      {"colour 10 fills a solid with a8",
       rgbSolid,
       {.a3 = 10, .a8 = 255},
       {"lg2", "ly3", "lc10 255", "lw7", "sl 0 0 1 1"}},
      {"colour 10 fills a numbered solid with a8",
       solid3,
       {.a3 = 10, .a8 = 255},
       {"lg2", "ly3", "lc10 255", "sl 0 0 1 0 0 1"}},
      {"another colour on an RGB solid ignores a8",
       rgbSolid,
       {.a3 = 3, .a8 = 255},
       {"lg2", "ly3", "lc3", "lw7", "sl 0 0 1 1"}},
      {"a8 alone changes nothing", rgbSolid, {.a8 = 255}, {"lg2", "ly3", "lc10 65280", "lw7", "sl 0 0 1 1"}},
      {"line type", line, {.a4 = 6}, {"lg2", "ly3", "lc5", "lt6", "lw7", "1 2 3 4"}},
      {"line type -2 is an override", line, {.a4 = -2}, {"lg2", "ly3", "lc5", "lt-2", "lw7", "1 2 3 4"}},
      {"line type does not reach points", point, {.a4 = 6}, stockPoint},
      {"width of a line", line, {.a5 = 12}, {"lg2", "ly3", "lc5", "lt4", "lw12", "1 2 3 4"}},
      {"width of a point", point, {.a5 = 12}, {"lg2", "ly3", "pn5", "lw12", "pt 1 2"}},
      {"width of a two-point solid", rgbSolid, {.a5 = 12}, {"lg2", "ly3", "lc10 65280", "lw12", "sl 0 0 1 1"}},
      {"width does not reach three-point solids", solid3, {.a5 = 12}, {"lg2", "ly3", "lc5", "sl 0 0 1 0 0 1"}},
      {"text colour turns a numbered text free",
       text,
       {.a6 = 3},
       {"lg2", "ly3", "cn0 2.5 3 0.5 3", "cc3", kFont, textLine}},
      {"cc value", text, {.a7 = 8}, {"lg2", "ly3", "cn5", "cc8", kFont, textLine}},
      {"cc value -2 is an override", text, {.a7 = -2}, {"lg2", "ly3", "cn5", "cc0", kFont, textLine}},
      {"text overrides and colour do not reach a text's pen",
       text,
       {.a3 = 7, .a4 = 6, .a5 = 12},
       {"lg2", "ly3", "cn5", "cc3", kFont, textLine}},
      {"text overrides do not reach lines", line, {.a6 = 3, .a7 = 8}, stockLine},
      {"dimension takes pen and text overrides",
       [](TStore& s) { s.Add(StockDim()); },
       {.a3 = 2, .a4 = 6, .a5 = 12, .a6 = 6, .a7 = 8},
       {"lg4", "ly6", "lc2", "lt6", "lw12", "cn0 2 2 0 6", "cc8", kFont, "z1", "msg", "0 0 3 4", "cs 0 -1 1 0 \"5",
        "lg2", "ly3"}},
  };
  for (const TOverrideCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStore store;
    c.fill(store);
    EXPECT_EQ(store.All(c.args), c.lines);
  }
}

TEST(ReEmission, KeepsListOrderWritesOnlyChangedAttributesAndRestoresTheHostLayer) {
  TStore store;
  store.data.Zusun = true;
  store.data.CurLGrp = 0;
  store.data.CurLay = 1;
  store.Add(StockLine());
  store.Add(TExEntCircle{.att = kAtt, .cx = 1, .cy = 2, .cr = 3});
  store.Add(StockText(5));
  store.Add(TExEntPnt{.att = AttWith(6), .px = 1, .py = 2});
  store.Add(Line(5, 6, 7, 8, 0, AttWith(6)));
  store.data.S_Init();
  store.data.SendMem(u"hd");
  store.data.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(Lines(store.data),
            (TLines{"hd", "bz", "lg2", "ly3", "lc5", "lt4", "lw7", "1 2 3 4", "ci 1 2 3", "cn5", "cc3", kFont,
                    "cs 1 2 3 0 \"ABC", "pn6", "pt 1 2", "lc6", "5 6 7 8", "lg0", "ly1"}));
}

TEST(ReEmission, EmptyStoreWritesDrawingMarkAndClosingLayerLinesOnly) {
  for (TEmitAll emit : {&TExData::S_EntAll, &TExData::S_EntAllp}) {
    TStore store;
    store.data.Zusun = true;
    store.data.CurLGrp = 0;
    store.data.CurLay = 0;
    EXPECT_EQ(store.Emit(emit), (TLines{"bz", "lg0", "ly0"}));
  }
}

// The Esc key as a script: held from the given poll on (0: never), recording
// how many lines the buffer held at each poll.
struct TEscScript {
  int heldFromPoll = 0;
  const TExData* store = nullptr;
  std::vector<int32_t> bufferAtPoll;
};
TEscScript gEsc;

bool ScriptedEsc() {
  gEsc.bufferAtPoll.push_back(gEsc.store->t_MemN);
  const int poll = static_cast<int>(gEsc.bufferAtPoll.size());
  return gEsc.heldFromPoll > 0 && poll >= gEsc.heldFromPoll;
}

// Holds Esc from the given poll on while the guard lives.
class TEscGuard {
 public:
  TEscGuard(const TExData& store, int heldFromPoll) : probe_(SetEscProbe, Scripted(store, heldFromPoll), nullptr) {}

 private:
  static TEscProbe Scripted(const TExData& store, int heldFromPoll) {
    gEsc = {heldFromPoll, &store, {}};
    return &ScriptedEsc;
  }
  TScopedSetting<TEscProbe> probe_;
};

struct TEmitCase {
  const char* name;
  TEmitAll emit;
};
const TEmitCase kEmitCases[] = {{"plain", &TExData::S_EntAll}, {"grouped", &TExData::S_EntAllp}};

TEST(ReEmissionEsc, HeldAtTheStartDiscardsEverythingButTheClosingLayerLines) {
  struct TCase {
    int32_t curLGrp, curLay;
    TLines lines;
  };
  const TCase cases[] = {{0, 0, {"lg0", "ly0"}}, {2, 3, {"lg2", "ly3"}}};
  for (const TEmitCase& e : kEmitCases) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(e.name);
      TStore store;
      store.data.Zusun = true;
      store.data.CurLGrp = c.curLGrp;
      store.data.CurLay = c.curLay;
      store.Add(StockLine());
      store.Add(Line(0, 0, 1, 0, 1));
      TEscGuard esc(store.data, 1);
      store.data.S_Init();
      store.data.SendMem(u"hd");
      (store.data.*e.emit)(-1, -1, -1, -1, -1, -1, -1, 0);
      EXPECT_EQ(Lines(store.data), c.lines);
      EXPECT_EQ(gEsc.bufferAtPoll.size(), 1u);
    }
  }
}

// 250 plain lines of equal attributes: the first writes its five attribute
// lines, every one its drawing line, so the polls at positions 0, 100 and 200
// see 0, 105 and 205 buffered lines.
TEST(ReEmissionEsc, PollsEveryHundredthPositionAndAbortsAtTheThirdPoll) {
  struct TCase {
    const char* name;
    int heldFromPoll;
    int32_t curLGrp, curLay;
    int32_t bufferedAfter;
    TLines tail;
  };
  const TCase cases[] = {
      {"never held", 0, 2, 3, 255, {"lw7", "0 0 0 1", "1 0 1 1"}},
      {"held at 200, host layer differs", 3, 0, 0, 2, {"lg0", "ly0"}},
      {"held at 200, host layer as last written", 3, 2, 3, 0, {}},
  };
  for (const TEmitCase& e : kEmitCases) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.name);
      TStore store;
      store.data.CurLGrp = c.curLGrp;
      store.data.CurLay = c.curLay;
      for (int i = 0; i < 250; ++i) store.Add(Line(i, 0, i, 1));
      TEscGuard esc(store.data, c.heldFromPoll);
      const TLines lines = store.Emit(e.emit);
      EXPECT_EQ(gEsc.bufferAtPoll, (std::vector<int32_t>{0, 105, 205}));
      ASSERT_EQ(static_cast<int32_t>(lines.size()), c.bufferedAfter);
      if (c.heldFromPoll == 0) {
        EXPECT_EQ(TLines(lines.begin() + 4, lines.begin() + 7), c.tail);
        EXPECT_EQ(lines.back(), "249 0 249 1");
      } else {
        EXPECT_EQ(lines, c.tail);
      }
    }
  }
}

TEST(ReEmissionGrouped, WritesEachCurveAsOneRunAfterAllOtherEntities) {
  TStore store;
  store.Add(Line(0, 0, 1, 0, 1));                                         // curve 1, a
  store.Add(TExEntCircle{.att = AttWith(6), .cx = 1, .cy = 2, .cr = 3});  // in place
  store.Add(Line(0, 1, 1, 1, 2));                                         // curve 2, b
  store.Add(Line(1, 0, 2, 0, 1, AttWith(6, 2)));                          // curve 1, c: other colour, a flag
  store.Add(Line(5, 5, 6, 6));                                            // no curve: in place
  store.Add(Line(9, 9, 8, 8, 2));                                         // curve 2, removed
  store.RemoveLast();
  store.Add(Line(1, 1, 2, 1, 2));                                                                   // curve 2, d
  EXPECT_EQ(store.AllP(), (TLines{"lg2", "ly3", "lc6", "lt4", "lw7", "ci 1 2 3", "lc5", "5 5 6 6",  // first pass
                                  "pl", "0 0 1 0", "lc6", "z2", "1 0 2 0", "#",                     // curve 1
                                  "lc5", "pl", "0 1 1 1", "1 1 2 1", "#"}));                        // curve 2
}

// Curves 1 and 3 are listed; the only line of curve 2 was removed. Esc is
// polled at position 0 and once per curve number 1, 2 and 3.
TEST(ReEmissionGrouped, MissingCurvesWriteNothingAndEscIsPolledOncePerCurveNumber) {
  const auto fill = [](TStore& s) {
    s.Add(Line(0, 0, 1, 0, 3));
    s.Add(Line(0, 0, 0, 1, 1));
    s.Add(Line(7, 7, 8, 8, 2));
    s.RemoveLast();
    s.Add(Line(0, 1, 1, 1, 1));
  };
  struct TCase {
    const char* name;
    int heldFromPoll;
    TLines lines;
    std::vector<int32_t> bufferAtPoll;
  };
  const TCase cases[] = {
      {"never held",
       0,
       {"lg2", "ly3", "lc5", "lt4", "lw7", "pl", "0 0 0 1", "0 1 1 1", "#", "pl", "0 0 1 0", "#", "lg0", "ly0"},
       {0, 0, 9, 9}},
      {"held before curve 2", 3, {"lg0", "ly0"}, {0, 0, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TStore store;
    store.data.CurLGrp = 0;
    store.data.CurLay = 0;
    fill(store);
    TEscGuard esc(store.data, c.heldFromPoll);
    EXPECT_EQ(store.AllP(), c.lines);
    EXPECT_EQ(gEsc.bufferAtPoll, c.bufferAtPoll);
  }
}

// The grouping re-emission by its rule, for stores of lines, circles and
// points (and removed and broken entries): every entry but the lines of a
// curve in order-list order, each as its emitter writes it; then each curve
// by ascending number, its lines in order-list order, "pl" behind the first
// one's layer and pen lines and "#" behind the last one's drawing line; then
// the host's layer group and layer. Written with the public commands on the
// same store, its buffer emptied and its cache reset as Emit resets it.
TLines GroupedByRule(TExData& d, const TArgs& a) {
  const auto pick = [](int32_t override, int32_t stored) { return override != -1 ? override : stored; };
  const auto pickLayer = [](int32_t override, int32_t stored) {
    return override >= 0 && override <= 15 ? override : stored;
  };
  const auto layer = [&](const TExEntAttr& att) {
    d.S_LGrp(pickLayer(a.a1, att.LGrp));
    d.S_Lay(pickLayer(a.a2, att.Lay));
  };
  const auto pen = [&](const TExEntAttr& att) {
    layer(att);
    d.S_Col(pick(a.a3, att.Col), 0);
    d.S_Ltp(pick(a.a4, att.Ltp), 0);
    d.S_Wid(pick(a.a5, att.Wid));
  };
  const TExData& view = d;
  std::map<int32_t, std::vector<const TExEntLine*>> curves;
  d.StopExData();
  d.S_Init();
  if (d.Zusun) d.SendMem(u"bz");
  for (int32_t i = 0; i < d.EntN; ++i) {
    const TExEntNo& entry = view.EntNo[static_cast<size_t>(i)];
    const size_t no = static_cast<size_t>(entry.no);
    if (entry.yn == kKindLine && entry.no >= 0 && entry.no < d.EntLineN) {
      const TExEntLine& e = view.EntLine[no];
      if (e.CrvNo > 0) {
        curves[e.CrvNo].push_back(&e);
        continue;
      }
      pen(e.att);
      d.S_Attr(e.att.Attr);
      d.S_Line(e.x1, e.y1, e.x2, e.y2);
    } else if (entry.yn == kKindCircle && entry.no >= 0 && entry.no < d.EntCircN) {
      const TExEntCircle& e = view.EntCirc[no];
      pen(e.att);
      d.S_Attr(e.att.Attr);
      d.S_Circle(e.cx, e.cy, e.cr);
    } else if (entry.yn == kKindPoint && entry.no >= 0 && entry.no < d.EntPntN) {
      const TExEntPnt& e = view.EntPnt[no];
      layer(e.att);
      d.S_PCol(pick(a.a3, e.att.Col), 0);
      d.S_Wid(pick(a.a5, e.att.Wid));
      d.S_Attr(e.att.Attr);
      d.S_Ten(e.px, e.py);
    }
  }
  for (const auto& [curve, lines] : curves) {
    for (size_t k = 0; k < lines.size(); ++k) {
      const TExEntLine* e = lines[k];
      pen(e->att);
      if (k == 0) d.S_PLineStart();
      d.S_Attr(e->att.Attr);
      d.S_Line(e->x1, e->y1, e->x2, e->y2);
    }
    d.S_PLineEnd();
  }
  d.S_LGrp(d.CurLGrp);
  d.S_Lay(d.CurLay);
  return Lines(d);
}

// Generated stores against the rule: curves of one line and of many, their
// lines spread among other lines, circles and points, some of them of no
// length; a line listed twice; removed entries and entries past the line
// array; curve numbers dense, spread (one, two or three bytes) or one of
// four bytes; with and without overrides, widths, "bz" and a host layer of
// their own.
TEST(ReEmissionGrouped, WritesWhatItsRuleWritesOnGeneratedStores) {
  std::mt19937 random(83);
  const auto below = [&random](uint32_t n) { return static_cast<int32_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    TStore store;
    store.data.WidF = below(3) != 0;
    store.data.Zusun = below(2) != 0;
    store.data.CurLGrp = below(3);
    store.data.CurLay = below(3);
    // Numbers of three bytes only for stores of few curves: Esc is polled
    // for every number up to the largest.
    const bool few = round % 3 == 0;
    const int32_t curves = 1 + below(few ? 4 : 60);
    static constexpr int32_t kSpreads[] = {1, 1, 3, 255, 256, 257, 65537};
    const int32_t spread = kSpreads[below(std::size(kSpreads) - (few ? 0 : 1))];
    const auto attr = [&] {
      TExEntAttr a;
      a.LGrp = AttributeValue<int8_t>(below(2));
      a.Lay = AttributeValue<int8_t>(below(2));
      a.Col = AttributeValue<int16_t>(1 + below(2));
      a.Ltp = AttributeValue<int16_t>(1 + below(2));
      a.Wid = AttributeValue<int16_t>(1 + below(2));
      a.Attr = below(4) == 0 ? 2 : 0;
      return a;
    };
    for (int k = below(400); k > 0; --k) {
      const double x = below(4), y = below(4), x2 = x + below(2), y2 = y + below(2);  // now and then no length
      const int what = below(100);
      if (what < 50) {
        store.Add(Line(x, y, x2, y2, (1 + below(static_cast<uint32_t>(curves))) * spread, attr()));
      } else if (what < 70) {
        store.Add(Line(x, y, x2, y2, below(10) == 0 ? -1 - below(3) : 0, attr()));
      } else if (what < 80) {
        store.Add(TExEntCircle{.att = attr(), .cx = x, .cy = y, .cr = 1 + x2});
      } else if (what < 88) {
        store.Add(TExEntPnt{.att = attr(), .px = x, .py = y});
      } else if (what < 93 && store.data.EntLineN > 0) {
        store.AddEntry(kKindLine, below(static_cast<uint32_t>(store.data.EntLineN)));  // listed twice
      } else if (what < 96) {
        store.Add(Line(x, y, x2, y2, 1 + below(static_cast<uint32_t>(curves)), attr()));
        store.RemoveLast();
      } else {
        store.AddEntry(kKindLine, below(2) == 0 ? -1 : store.data.EntLineN + below(3));
      }
    }
    if (round == 7) store.Add(Line(0, 0, 1, 1, (1 << 24) + 5));
    const TArgs args = below(2) != 0
                           ? TArgs{}
                           : TArgs{below(18) - 1, below(18) - 1, below(4) - 1, below(4) - 1, below(4) - 1, -1, -1, 0};
    const TLines grouped = store.AllP(args);
    ASSERT_EQ(grouped, GroupedByRule(store.data, args)) << "round " << round;
  }
}

// 16 000 lines in 8 000 curves, the two lines of each 8 000 positions apart:
// written in about the time of the plain re-emission, as they are when each
// curve finds its lines without a scan of the order list (with a scan for
// each curve and one from each line to the next of its curve, this takes
// ten times the bound and more). The bound leaves ten times the plain time
// and a second besides, so that a busy machine does not reach it.
TEST(ReEmissionGrouped, TakesAboutTheTimeOfThePlainOneOnManyCurves) {
  constexpr int32_t kCurves = 8000;
  TStore store;
  for (int32_t k = 0; k < 2 * kCurves; ++k) store.Add(Line(k, 0, k, 1, 1 + (k * 7919) % kCurves));
  const auto seconds = [&store](TEmitAll emit) {
    store.data.StopExData();
    store.data.S_Init();
    const auto start = std::chrono::steady_clock::now();
    (store.data.*emit)(-1, -1, -1, -1, -1, -1, -1, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double plain = seconds(&TExData::S_EntAll);
  for (int run = 0; run < 2; ++run) plain = std::min(plain, seconds(&TExData::S_EntAll));
  const double grouped = seconds(&TExData::S_EntAllp);
  EXPECT_LT(grouped, 10 * plain + 1.0) << "plain " << plain << " s";
  const TLines lines = Lines(store.data);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "pl"), kCurves);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "#"), kCurves);
}

// A selection read from an exchange file and written back whole: the plain
// variant writes the polyline lines in place as single lines, the grouping
// variant gathers each polyline into one run after the other entities.
TEST(ReEmissionFromFile, PolylinesOfTheHostComeBackAsRunsOnlyWhenGrouped) {
  const std::filesystem::path dir = std::filesystem::path(Q512_FIXTURES) / "reemit";
  for (const auto& [emit, expected] : {std::pair{&TExData::S_EntAll, "polylines.plain.txt"},
                                       std::pair{&TExData::S_EntAllp, "polylines.grouped.txt"}}) {
    SCOPED_TRACE(expected);
    TTempDir temp;
    TExData data;
    data.OpenTempFile(U16Path(dir / "polylines.txt"));
    data.S_Init();
    (data.*emit)(-1, -1, -1, -1, -1, -1, -1, 0);
    data.SaveTempFile(U16Path(temp / "out.txt"));
    EXPECT_EQ(ReadBytes(temp / "out.txt"), ReadBytes(dir / expected));
  }
}

}  // namespace
