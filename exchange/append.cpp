// Building new entities in the store: the setters of the working attributes
// and one appender per kind. Appended entities join the order list after the
// ones read and are re-emitted like them.
//
// Every appender first rejects degenerate geometry and corrects its arguments;
// only then does it touch the store, so a rejected call leaves no trace.
// Arguments may refer into the store's own records (a text's string, a
// record's attributes); the arrays never move a record when they grow, so
// such arguments stay valid throughout.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "ExData.h"
#include "Kinds.h"
#include "NewEntity.h"
#include "Rules.h"
#include "util/LineBreaks.h"
#include "util/MyFunc.h"

namespace {

// The attribute overload of every appender: runs the plain overload and, only
// when it appended a record of `kind`, gives that record the attributes `at`
// (a copy, so that a caller may pass the attributes of a stored record). A
// rejected call leaves the last existing record alone. Returns the new
// record, or nullptr.
template <int32_t kind, typename TPlain>
TExRecordOf<kind>* AppendWithAttr(TExData& d, TExEntAttr at, TPlain plain) {
  constexpr const auto& row = TExKinds::Row<kind>();
  const int32_t before = d.*row.count;
  plain();
  if (d.*row.count == before) return nullptr;
  TExRecordOf<kind>& record = (d.*row.array)[static_cast<size_t>(d.*row.count) - 1];
  record.att = at;
  return &record;
}

// A colour number of the palette's entries: the nearest of 1 and
// kPaletteSize for one beyond them (0 and below included).
int32_t ColourNumber(int32_t col) { return std::clamp(col, 1, kPaletteSize); }

// The text as the writer sends it: each line break (CR LF, CR or LF) one blank.
std::u16string WithBlanksForLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  for (;;) {
    const char16_t* const stop = FindLineBreak(p, end);
    out.append(p, stop);
    if (stop == end) return out;
    out += u' ';
    p = stop + LineBreakLength(stop, end);
  }
}

}  // namespace

// --- Setters of the working attributes ---

void TExData::A_LGrp(int32_t lgrp) { w_LGrp = std::clamp(lgrp, 0, kLayerGroups - 1); }

void TExData::A_Lay(int32_t lay) { w_Lay = std::clamp(lay, 0, kLayersPerGroup - 1); }

void TExData::A_Col(int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  w_Col = ColourNumber(col);
  aCol = ColToRGB(w_Col);
}

void TExData::A_Ltp(int32_t ltp, int32_t mode) {
  if (mode == 1) ltp = LtpNo(ltp);
  w_Ltp = std::clamp(ltp, 1, kMaxLineType);
}

void TExData::A_Wid(int32_t wid) { w_Wid = WidthValue(wid, CurWid); }

void TExData::A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  FallBackToHostStyle(*this, mjs, mw, mh, md, col);
  // The host's own style is outside 0..10 only in a damaged header.
  w_Mjs = std::clamp(mjs, 0, kMaxStyle);
  w_MjsW = mw;
  w_MjsH = mh;
  w_MjsD = md;
  w_MjsC = ColourNumber(col);
  aCol = ColToRGB(w_MjsC);
}

void TExData::A_Mbs(int32_t mbs) { w_Mbs = CcValue(mbs); }

void TExData::A_Font(const std::u16string& fnt) { w_Font = WithBlanksForLineBreaks(FontOrCurrent(fnt, CurFont)); }

void TExData::A_PCol(int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  w_PtCol = ColourNumber(col);
  aCol = ColToRGB(w_PtCol);
}

// The palette knows colour numbers only, so aSCol gets the clamped RGB value
// itself, as A_SColRGB gives it.
void TExData::A_SCol(int32_t col) { w_SlCol = aSCol = RgbValue(col); }

void TExData::A_SColRGB(int32_t r, int32_t g, int32_t b) { w_SlCol = aSCol = RgbOf(r, g, b); }

// Flag 8 and flag 16 exclude each other; 16 wins.
void TExData::A_Attr(int32_t att) {
  int32_t bits = att & (1 | 2 | 4 | 16);
  if ((att & 16) == 0) bits |= att & 8;
  w_Attr = bits;
}

// --- Appenders with the working attributes ---

void TExData::A_Line(double ax1, double ay1, double ax2, double ay2) {
  if (IsDegenerateLine(ax1, ay1, ax2, ay2)) return;
  NewEntity<kKindLine>(ax1, ay1, ax2, ay2);
}

void TExData::A_Circle(double ax, double ay, double ar) {
  if (IsDegenerateCircle(ar)) return;
  NewEntity<kKindCircle>(ax, ay, ar);
}

void TExData::A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka) {
  if (IsZero(ah)) ah = 1;
  if (IsDegenerateArc(ar, ah)) return;
  NewEntity<kKindArc>(ax, ay, ar, asa, aea, ah, aka);
}

// The text takes the working style's sizes and colour (MakeText); only a free
// style's colour is written with it, a numbered style's is the host's own.
void TExData::A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2, const std::u16string& am) {
  if (IsDegenerateText(ax2, ay2, am)) return;
  if (ano < 0 || ano > 9) ano = 0;
  MakeText(NewEntity<kKindText>(), ano, ax1, ay1, ax2, ay2, am);
}

void TExData::A_Ten(double ax, double ay) { NewEntity<kKindPoint>(ax, ay); }

void TExData::A_Mark(double ax, double ay, double abai, double aang, int32_t acod) {
  acod = MarkCode(acod);
  if (IsZero(abai)) abai = 1;
  NewEntity<kKindMark>(ax, ay, abai, aang, acod);
}

void TExData::A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
                    const std::u16string& m) {
  if (IsDegenerateDimension(lx1, ly1, lx2, ly2, tx2, ty2)) return;
  // A blank text becomes the measured length, to a multiple of the tolerance.
  const std::u16string label = IsBlank(m) ? FloatStr(RoundToTolerance(PointDist(lx1, ly1, lx2, ly2))) : m;
  TExEntDim& dim = NewEntity<kKindDim>();
  MakeEntAttr(dim.lin.att);
  dim.lin.x1 = lx1;
  dim.lin.y1 = ly1;
  dim.lin.x2 = lx2;
  dim.lin.y2 = ly2;
  MakeText(dim.txt, kDimensionTextKind, tx1, ty1, tx2, ty2, label);
}

void TExData::A_Solid2(double ax1, double ay1, double ax2, double ay2) {
  if (IsDegenerateSolid2(ax1, ay1, ax2, ay2)) return;
  NewEntity<kKindSolid2>(ax1, ay1, ax2, ay2);
}

void TExData::A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3) {
  if (IsDegenerateSolid3(ax1, ay1, ax2, ay2, ax3, ay3)) return;
  NewEntity<kKindSolid3>(ax1, ay1, ax2, ay2, ax3, ay3);
}

// A triangle found by the corner rules still passes through A_Solid3 and its
// own rejection test.
void TExData::A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3, double ax4,
                       double ay4) {
  const std::array<double, 4> x = {ax1, ax2, ax3, ax4}, y = {ay1, ay2, ay3, ay4};
  if (const TSolid4Rule* rule = Solid4Reduction(x, y)) {
    if (rule->keep) {
      const auto [i, j, k] = rule->triangle;
      A_Solid3(x[i], y[i], x[j], y[j], x[k], y[k]);
    }
    return;
  }
  NewEntity<kKindSolid4>(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4);
}

void TExData::A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa, double ada, int32_t acod) {
  if (IsDegenerateSolidC(ar, ah, acod)) return;
  NewEntity<kKindSolidC>(ax, ay, ar, ah, aka, asa, ada, acod);
}

void TExData::A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa, double ada, int32_t acod) {
  if (IsDegenerateSolidE(ar, ah, acod)) return;
  NewEntity<kKindSolidE>(ax, ay, ar, ah, aka, asa, ada, acod);
}

void TExData::A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa, double ada, double ari) {
  if (IsDegenerateRingSolid(ar, ah, ari)) return;
  NewEntity<kKindSolidO>(ax, ay, ar, ah, aka, asa, ada, ari);
}

void TExData::A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa, double ada, double ari) {
  if (IsDegenerateRingSolid(ar, ah, ari)) return;
  NewEntity<kKindSolidG>(ax, ay, ar, ah, aka, asa, ada, ari);
}

// --- Appenders with the attributes of `at` ---

void TExData::A_Line(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
  AppendWithAttr<kKindLine>(*this, at, [&] { A_Line(ax1, ay1, ax2, ay2); });
}

void TExData::A_Circle(const TExEntAttr& at, double ax, double ay, double ar) {
  AppendWithAttr<kKindCircle>(*this, at, [&] { A_Circle(ax, ay, ar); });
}

void TExData::A_Arc(const TExEntAttr& at, double ax, double ay, double ar, double asa, double aea, double ah,
                    double aka) {
  AppendWithAttr<kKindArc>(*this, at, [&] { A_Arc(ax, ay, ar, asa, aea, ah, aka); });
}

void TExData::A_Text(const TExEntAttr& at, int32_t ano, double ax1, double ay1, double ax2, double ay2,
                     const std::u16string& am) {
  AppendWithAttr<kKindText>(*this, at, [&] { A_Text(ano, ax1, ay1, ax2, ay2, am); });
}

void TExData::A_Ten(const TExEntAttr& at, double ax, double ay) {
  AppendWithAttr<kKindPoint>(*this, at, [&] { A_Ten(ax, ay); });
}

void TExData::A_Mark(const TExEntAttr& at, double ax, double ay, double abai, double aang, int32_t acod) {
  AppendWithAttr<kKindMark>(*this, at, [&] { A_Mark(ax, ay, abai, aang, acod); });
}

// All three attribute records of a dimension follow `at`; a numbered style
// keeps its own text colour.
void TExData::A_Dim(const TExEntAttr& at, double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, const std::u16string& m) {
  TExEntDim* dim = AppendWithAttr<kKindDim>(*this, at, [&] { A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, m); });
  if (dim == nullptr) return;
  dim->lin.att = dim->att;
  dim->txt.att = dim->att;
  if (dim->txt.cn >= 1 && dim->txt.cn <= kMaxStyle)
    dim->txt.att.Col = AttributeValue<int16_t>(Mojisyu[static_cast<size_t>(dim->txt.cn)].MjsC);
}

void TExData::A_Solid2(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
  AppendWithAttr<kKindSolid2>(*this, at, [&] { A_Solid2(ax1, ay1, ax2, ay2); });
}

void TExData::A_Solid3(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3, double ay3) {
  AppendWithAttr<kKindSolid3>(*this, at, [&] { A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3); });
}

// The plain call appends a four-point solid, a three-point one or nothing;
// `at` goes to whichever array grew.
void TExData::A_Solid4(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                       double ax4, double ay4) {
  AppendWithAttr<kKindSolid3>(*this, at, [&] {
    AppendWithAttr<kKindSolid4>(*this, at, [&] { A_Solid4(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4); });
  });
}

void TExData::A_SolidC(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  AppendWithAttr<kKindSolidC>(*this, at, [&] { A_SolidC(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TExData::A_SolidD(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  AppendWithAttr<kKindSolidE>(*this, at, [&] { A_SolidD(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TExData::A_SolidO(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  AppendWithAttr<kKindSolidO>(*this, at, [&] { A_SolidO(ax, ay, ar, ah, aka, asa, ada, ari); });
}

void TExData::A_SolidG(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  AppendWithAttr<kKindSolidG>(*this, at, [&] { A_SolidG(ax, ay, ar, ah, aka, asa, ada, ari); });
}
