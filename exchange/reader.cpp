// The reader of the exchange file: one record per line, split into words
// (Words.h) and classified by a fixed chain of rows (Records.h), the first
// that takes it (RecordChain.h); header records fill the header fields,
// attribute records the running attribute state, entity records the arrays.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "ExData.h"
#include "Kinds.h"
#include "NewEntity.h"
#include "RecordChain.h"
#include "Records.h"
#include "Rules.h"
#include "Words.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

bool TExData::OpenTempFile(const std::u16string& fn) {
  MojiCode = false;
  ReadFault = TReadFault::Missing;
  if (!FileThere(fn)) return false;
  // Line by line: a large selection is never held as a list of lines. A
  // UTF-8 line (every line of a UTF-8 file, the ASCII lines of an ANSI one)
  // stays bytes, and only the words asked for as text are decoded. The host
  // writes no NUL and whole UTF-16 units: either means a damaged file. The
  // bytes left tell the store's regions when its end is near.
  const TTextRead read = ForEachTextLine(
      fn, [this](std::string_view line) { ReadTempUtf8Line(line); },
      [this](const std::u16string& line) { ReadTempLine(line); }, TTextCheck::Whole, ExpectChunkInput);
  ExpectChunkInput(0, 0);
  ReadFault = read.fault;
  if (!read) {
    // A file not read to its end is no selection: the store is left as it
    // was created, so that part of a selection is never answered as if it
    // were the whole.
    DataInit();
    RGB.fill(0);
    return false;
  }
  MojiCode = read.encoding == TTextEncoding::Utf8;
  return false;
}

namespace {

constexpr auto kPackedFlagCodes = PackCodes<5>({u"z1", u"z2", u"z3", u"z4", u"z5"});
constexpr auto kPackedTextCodes = PackCodes(kTextCodes);

struct TPt {
  double x, y;
};

// Corners of a solid read are one point when both coordinates differ by at
// most this: only a corner the host repeats for a solid of fewer corners, and
// no solid is dropped. Re-emission applies the writers' Solid4Reduction.
constexpr double kSameCorner = 1e-12;

bool Same(TPt a, TPt b) { return std::fabs(a.x - b.x) <= kSameCorner && std::fabs(a.y - b.y) <= kSameCorner; }

// The hexadecimal digit behind the code of a layer group or layer record
// (index 2 of word 0); 0 when missing or not a digit.
template <typename TView>
int32_t HexDigitBehindCode(TView w0) {
  const int v = w0.size() < 3 ? -1 : HexDigitValue(static_cast<char16_t>(w0[2]));
  return v < 0 ? 0 : v;
}

// The number text of an indicated-point record: word 0 behind its code, cut
// before the last of the form codes found in it; form is set to that code's form.
std::u16string PointNumberText(std::u16string_view w0, int32_t codeLength,
                               std::span<const std::u16string_view> formCodes, int32_t& form) {
  std::u16string number = TextFrom(w0, codeLength);
  for (size_t k = 0; k < formCodes.size(); ++k) {
    const int32_t p = TextPos(formCodes[k], w0);
    if (p < 0) continue;
    number = TextMid(w0, codeLength, p - codeLength);
    form = static_cast<int32_t>(k) + 1;
  }
  return number;
}

constexpr std::u16string_view kPointForms[] = {u"-", u"ln", u"ci", u"ch"};  // forms 1 to 4
constexpr std::u16string_view kEntityPointForms[] = {u"ln", u"ci", u"ch"};

// One buffer for all lines, so that its words keep their storage.
TWords& LineWords() {
  thread_local TWords words;
  return words;
}

}  // namespace

// The record handlers; a friend of the store.
class TExReader {
 public:
  // --- Header records ---

  static void DrawingFile(TExData& d, const TWords& w) { d.ZumenFile = TextFrom(w[0], 5); }
  static void AxisAngle(TExData& d, const TWords& w) { d.Jikukaku = w.Real(1); }
  static void GroupScales(TExData& d, const TWords& w) {
    for (int32_t g = 0; g < kLayerGroups; ++g) d.LGrpScale[static_cast<size_t>(g)] = w.Real(g + 1);
  }
  static void SheetSize(TExData& d, const TWords& w) {
    d.ZumenXsize = w.Real(1);
    d.ZumenYsize = w.Real(2);
  }
  static void StyleWidths(TExData& d, const TWords& w) {
    for (int32_t s = 1; s <= kMaxStyle; ++s) d.Mojisyu[static_cast<size_t>(s)].MjsW = w.Real(s);
  }
  static void StyleHeights(TExData& d, const TWords& w) {
    for (int32_t s = 1; s <= kMaxStyle; ++s) d.Mojisyu[static_cast<size_t>(s)].MjsH = w.Real(s);
  }
  static void StyleSpacings(TExData& d, const TWords& w) {
    for (int32_t s = 1; s <= kMaxStyle; ++s) d.Mojisyu[static_cast<size_t>(s)].MjsD = w.Real(s);
  }
  static void StyleColours(TExData& d, const TWords& w) {
    for (int32_t s = 1; s <= kMaxStyle; ++s) d.Mojisyu[static_cast<size_t>(s)].MjsC = w.Int(s);
  }
  static void Redraw(TExData& d, const TWords&) { d.Zusun = true; }
  static void Area(TExData& d, const TWords& w) {
    d.AreaX1 = w.Real(1);
    d.AreaY1 = w.Real(2);
    d.AreaX2 = w.Real(3);
    d.AreaY2 = w.Real(4);
  }
  // Values beyond the palette's last entry have no place and are dropped.
  static void Palette(TExData& d, const TWords& w) {
    const int32_t last = std::min<int32_t>(w.Count() - 1, kPaletteSize);
    for (int32_t k = 1; k <= last; ++k) d.RGB[static_cast<size_t>(k)] = w.Int(k);
  }
  static std::u16string Name(const TWords& w) {
    std::u16string name = TextFrom(w[0], 3);
    for (int32_t k = 1; k < w.Count(); ++k) {
      name += u' ';
      name += w[k];
    }
    return name;
  }
  static void GroupName(TExData& d, const TWords& w) { d.LGrpName[static_cast<size_t>(d.w_LGrp)] = Name(w); }
  static void LayerName(TExData& d, const TWords& w) { d.LayName[LayerIndex(d)] = Name(w); }

  // --- Attribute records; each closes an open polyline run ---

  static void LayerGroup(TExData& d, const TWords& w) {
    const int32_t v = w.Look(0, [](auto w0) { return HexDigitBehindCode(w0); });
    Capture(d.w_FlgLGrp, d.CurLGrp, v);
    d.w_LGrp = v;
    if (w.Count() >= 2) d.LGrpStat[static_cast<size_t>(d.w_LGrp)] = w.Int(1);
    d.w_CrvFl = false;
  }
  static void Layer(TExData& d, const TWords& w) {
    const int32_t v = w.Look(0, [](auto w0) { return HexDigitBehindCode(w0); });
    Capture(d.w_FlgLay, d.CurLay, v);
    d.w_Lay = v;
    if (w.Count() >= 2) d.LayStat[LayerIndex(d)] = w.Int(1);
    d.w_CrvFl = false;
  }
  static void Colour(TExData& d, const TWords& w) {
    const int32_t v = ValueBehindCode(w);
    Capture(d.w_FlgCol, d.CurCol, v);
    d.w_Col = v;
    if (v == kRgbColour && w.Count() >= 2) d.w_SlCol = w.Int(1);
    d.w_CrvFl = false;
  }
  static void LineType(TExData& d, const TWords& w) {
    const int32_t v = ValueBehindCode(w);
    Capture(d.w_FlgLtp, d.CurLtp, v);
    d.w_Ltp = v;
    d.w_CrvFl = false;
  }
  static void Width(TExData& d, const TWords& w) {
    const int32_t v = ValueBehindCode(w);
    Capture(d.w_FlgWid, d.CurWid, v);
    d.w_Wid = v;
    d.WidF = true;
    d.w_CrvFl = false;
  }
  static void Font(TExData& d, const TWords& w) {
    const std::u16string f = TextFrom(w[0], 3);
    if (d.CurFont.empty()) d.CurFont = f;
    d.w_Font = f;
    d.w_CrvFl = false;
  }
  // Style 0 is the free size: width, height, spacing and colour follow.
  static void TextStyle(TExData& d, const TWords& w) {
    const int32_t v = ValueBehindCode(w);
    const bool freeSize = v == 0 && w.Count() >= 5;
    if (d.w_FlgMjs) {
      d.CurMjs = v;
      if (freeSize) {
        d.CurMjsW = w.Real(1);
        d.CurMjsH = w.Real(2);
        d.CurMjsD = w.Real(3);
        d.CurMjsC = w.Int(4);
      }
      d.w_FlgMjs = false;
    }
    d.w_Mjs = v;
    if (freeSize) {
      d.w_MjsW = w.Real(1);
      d.w_MjsH = w.Real(2);
      d.w_MjsD = w.Real(3);
      d.w_MjsC = w.Int(4);
    }
    d.w_CrvFl = false;
  }
  static void TextCode(TExData& d, const TWords& w) {
    const int32_t v = w.Look(0, [](auto w0) { return StrToIntZ(w0.substr(std::min<size_t>(2, w0.size()), 1)); });
    d.w_Mbs = v < 0 || v > 8 ? 0 : v;
    d.w_CrvFl = false;
  }
  static void EntityFlag(TExData& d, const TWords& w) {
    d.w_Attr |= 1 << (w.Look(0, [](auto w0) { return static_cast<char16_t>(w0[1]); }) - u'1');
  }
  static void PointColour(TExData& d, const TWords& w) {
    d.w_PtCol = ValueBehindCode(w);
    d.w_CrvFl = false;
  }

  // --- Grouping: polyline runs and dimensions ---

  static void PolylineOpen(TExData& d, const TWords&) {
    ++d.w_CrvNo;
    d.w_CrvFl = true;
    d.w_DimFl = false;
  }
  static void DimensionOpen(TExData& d, const TWords&) {
    d.w_DimFl = true;
    d.w_CrvFl = false;
  }
  static void GroupClose(TExData& d, const TWords&) {
    d.w_CrvFl = false;
    d.w_DimFl = false;
  }

  // --- Indicated points ---

  static void IndicatedPoint(TExData& d, const TWords& w) {
    int32_t sta = 0;
    const int32_t i = StrToIntZ(PointNumberText(w[0], 2, kPointForms, sta));
    if (i < 1 || i > 99) return;
    d.IPoints[static_cast<size_t>(i)] = TExIndPoint{true, w.Real(1), w.Real(2), sta};
    ++d.IPointN;
  }
  static void EntityPoint(TExData& d, const TWords& w) {
    int32_t form = 0;
    d.w_IPNo = StrToIntZ(PointNumberText(w[0], 3, kEntityPointForms, form));
  }

  // --- Entities ---

  // An entity of the usual rules: its Word fields from word 1 on, in order.
  template <int32_t kind>
  static void Entity(TExData& d, const TWords& w) {
    ReadFields(d.NewEntity<kind>(), w, 1);
    EntityStored(d);
  }
  // A text, or the text that completes a dimension after "msg" and its line.
  static void Text(TExData& d, const TWords& w) {
    const int32_t no = w.Look(0, [](auto w0) { return TextKind(w0); });
    if (d.w_DimFl && no == kDimensionTextKind) {
      TExEntDim& e = d.NewEntity<kKindDim>();
      e.lin = d.EntSunLine;
      e.lin.CrvNo = 0;
      FillText(d, w, no, e.txt);
    } else {
      FillText(d, w, no, d.NewEntity<kKindText>());
    }
    EntityStored(d);
  }
  static void Solid2Points(TExData& d, const TWords& w) { StoreSolid(d, {Pt(w, 1), Pt(w, 3)}); }
  static void Solid3Points(TExData& d, const TWords& w) {
    const TPt p1 = Pt(w, 1), p2 = Pt(w, 3), p3 = Pt(w, 5);
    if (Same(p1, p2))
      StoreSolid(d, {p1, p3});
    else if (Same(p2, p3))
      StoreSolid(d, {p1, p2});
    else
      StoreSolid(d, {p1, p2, p3});
  }
  static void Solid4Points(TExData& d, const TWords& w) {
    const TPt p1 = Pt(w, 1), p2 = Pt(w, 3), p3 = Pt(w, 5), p4 = Pt(w, 7);
    if (Same(p1, p2) && Same(p1, p3))
      StoreSolid(d, {p1, p4});
    else if (Same(p2, p3) && Same(p2, p4))
      StoreSolid(d, {p1, p2});
    else if (Same(p1, p2) && Same(p3, p4))
      StoreSolid(d, {p1, p3});
    else if (Same(p4, p1) || Same(p4, p2) || Same(p4, p3))
      StoreSolid(d, {p1, p2, p3});
    else if (Same(p3, p1) || Same(p3, p2))
      StoreSolid(d, {p1, p2, p4});
    else if (Same(p2, p1))
      StoreSolid(d, {p1, p3, p4});
    else
      StoreSolid(d, {p1, p2, p3, p4});
  }
  // Any four words: a line, or while a dimension is read its line part. A
  // line leaves the polyline run open.
  static void Line(TExData& d, const TWords& w) {
    TExEntLine* e = &d.EntSunLine;
    if (d.w_DimFl)
      d.MakeEntAttr(d.EntSunLine.att);
    else
      e = &d.NewEntity<kKindLine>();
    e->CrvNo = d.w_CrvFl && !d.w_DimFl ? d.w_CrvNo : 0;
    ReadFields(*e, w, 0);
    d.w_Attr = 0;
    d.w_IPNo = 0;
  }

 private:
  template <typename T>
  static void Capture(bool& flag, T& cur, const T& v) {
    if (!flag) return;
    cur = v;
    flag = false;
  }
  static size_t LayerIndex(const TExData& d) { return static_cast<size_t>(d.w_LGrp * kLayersPerGroup + d.w_Lay); }
  // The decimal value written right after a two-letter code ("lc10", "pn3").
  static int32_t ValueBehindCode(const TWords& w) {
    return w.Look(0, [](auto w0) { return StrToIntZ(w0.substr(std::min<size_t>(2, w0.size()))); });
  }
  template <typename TView>
  static int32_t TextKind(TView code) {
    const TPackedCode word = PackCode(code);
    for (size_t k = 0; k < kPackedTextCodes.size(); ++k)
      if (IsCode(word, kPackedTextCodes[k])) return static_cast<int32_t>(k);
    return 0;
  }
  static TPt Pt(const TWords& w, int32_t k) { return TPt{w.Real(k), w.Real(k + 1)}; }

  // The Word fields of record e from words first, first + 1, ...: a number
  // or a text, as the field is.
  template <typename TRecord>
  static void ReadFields(TRecord& e, const TWords& w, int32_t first) {
    std::apply([&](const auto&... field) { (Read(e.*field.member, w, first++), ...); }, TExWordFields<TRecord>());
  }
  static void Read(double& v, const TWords& w, int32_t k) { v = w.Real(k); }
  static void Read(int32_t& v, const TWords& w, int32_t k) { v = w.Int(k); }
  static void Read(std::u16string& v, const TWords& w, int32_t k) { v = w[k]; }

  // The flags that apply to one entity end with it, and so do an open
  // polyline run and a dimension being read.
  static void EntityStored(TExData& d) {
    d.w_Attr = 0;
    d.w_IPNo = 0;
    d.w_CrvFl = false;
    d.w_DimFl = false;
  }
  static void FillText(TExData& d, const TWords& w, int32_t no, TExEntText& t) {
    d.MakeText(t, no, w.Real(1), w.Real(2), w.Real(3), w.Real(4), w[5]);
  }
  // A solid of two, three or four corners (kinds 9, 10, 11).
  static void StoreSolid(TExData& d, std::initializer_list<TPt> corners) {
    const TPt* p = corners.begin();
    switch (corners.size()) {
      case 2:
        d.NewEntity<kKindSolid2>(p[0].x, p[0].y, p[1].x, p[1].y);
        break;
      case 3:
        d.NewEntity<kKindSolid3>(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      default:
        assert(corners.size() == 4);
        d.NewEntity<kKindSolid4>(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        break;
    }
    EntityStored(d);
  }

 public:
  // Hands split words to the handler of their record (behind the row table).
  static void ReadWords(TExData& d, const TWords& words);
};

using TRow = TRecordRow<void (*)(TExData&, const TWords&)>;

// The classification chain: the first row whose code test and word-count
// condition both hold takes the line (RecordChain.h); a line that no row
// takes is ignored. The word count includes word 0, the code: "ci x y r" is
// four words. A row that must see a line before a later row does stands
// before it: "lgn" before "lg", "cn$" before "cn", the circle's exact count
// before the arc's, and the line of any four words last of all.
constexpr TRow kRows[] = {
    {Contains(u"file="), AnyCount, TExReader::DrawingFile},
    {Equals(u"hk"), AtLeast(2), TExReader::AxisAngle},
    {Equals(u"hs"), AtLeast(17), TExReader::GroupScales},
    {Equals(u"hzs"), AtLeast(3), TExReader::SheetSize},
    {Equals(u"hcw"), AtLeast(11), TExReader::StyleWidths},
    {Equals(u"hch"), AtLeast(11), TExReader::StyleHeights},
    {Equals(u"hcd"), AtLeast(11), TExReader::StyleSpacings},
    {Equals(u"hcc"), AtLeast(11), TExReader::StyleColours},
    {Equals(u"bz"), AnyCount, TExReader::Redraw},
    {Equals(u"hn"), AtLeast(5), TExReader::Area},
    {Equals(u"hrgb"), AtLeast(9), TExReader::Palette},
    {BeginsWith(u"lgn"), AnyCount, TExReader::GroupName},
    {BeginsWith(u"lyn"), AnyCount, TExReader::LayerName},
    {BeginsWith(u"lg"), AnyCount, TExReader::LayerGroup},
    {BeginsWith(u"ly"), AnyCount, TExReader::Layer},
    {BeginsWith(u"lc"), AnyCount, TExReader::Colour},
    {BeginsWith(u"lt"), AnyCount, TExReader::LineType},
    {BeginsWith(u"lw"), AnyCount, TExReader::Width},
    {BeginsWith(u"cn$"), AnyCount, TExReader::Font},
    {BeginsWith(u"cn"), AnyCount, TExReader::TextStyle},
    {BeginsWith(u"cc"), AnyCount, TExReader::TextCode},
    {OneOf(kPackedFlagCodes), AnyCount, TExReader::EntityFlag},
    {BeginsWith(u"pn"), AnyCount, TExReader::PointColour},
    {Equals(u"pl"), AnyCount, TExReader::PolylineOpen},
    {Equals(u"msg"), AnyCount, TExReader::DimensionOpen},
    {Equals(u"#"), AnyCount, TExReader::GroupClose},
    {BeginsWith(u"hp"), AtLeast(3), TExReader::IndicatedPoint},
    {BeginsWith(u"hhp"), AnyCount, TExReader::EntityPoint},
    {Equals(u"ci"), Exactly(4), TExReader::Entity<kKindCircle>},
    {Equals(u"ci"), AtLeast(8), TExReader::Entity<kKindArc>},
    {OneOf(kPackedTextCodes), AtLeast(6), TExReader::Text},
    {Equals(u"pt"), Exactly(3), TExReader::Entity<kKindPoint>},
    {Equals(u"pt"), AtLeast(6), TExReader::Entity<kKindMark>},
    {Equals(u"BL"), AtLeast(4), TExReader::Entity<kKindBlock>},
    {Equals(u"sl"), Exactly(5), TExReader::Solid2Points},
    {Equals(u"sl"), Exactly(7), TExReader::Solid3Points},
    {Equals(u"sl"), AtLeast(9), TExReader::Solid4Points},
    {Equals(u"sc"), AtLeast(9), TExReader::Entity<kKindSolidC>},
    {Equals(u"se"), AtLeast(9), TExReader::Entity<kKindSolidE>},
    {Equals(u"so"), AtLeast(9), TExReader::Entity<kKindSolidO>},
    {Equals(u"sg"), AtLeast(9), TExReader::Entity<kKindSolidG>},
    {Anything(), Exactly(4), TExReader::Line},
};

// Inline in the two line readers, as every line of a file comes through it:
// there the row's search and the handler's call follow the split without a
// call and a frame of their own in between.
[[gnu::always_inline]] inline void TExReader::ReadWords(TExData& d, const TWords& words) {
  if (const TRow* row = FindRecordRow<kRows>(words)) row->handle(d, words);
}

void TExData::ReadTempLine(const std::u16string& line) {
  TWords& words = LineWords();
  words.Split(line);
  if (words.Count() == 1 && words[0].empty()) return;
  TExReader::ReadWords(*this, words);
}

void TExData::ReadTempUtf8Line(std::string_view line) {
  TWords& words = LineWords();
  words.SplitUtf8(line);
  if (words.Count() == 1 && words.Look(0, [](auto w0) { return w0.empty(); })) return;
  TExReader::ReadWords(*this, words);
}
