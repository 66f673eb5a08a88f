// Re-emission of the stored entities: every listed entity goes out as the
// attribute commands that changed and one drawing command, with optional
// overrides that apply to the whole run. S_EntAllp gathers the lines that
// arrived as polylines back into "pl" ... "#" runs.
#include <algorithm>
#include <array>

#include "ExData.h"
#include "platform/platform.h"

namespace {

// The only value of a3 to a8 that keeps an entity's stored attribute.
constexpr int32_t kNoOverride = -1;
// The colour number that stands for a solid's own RGB fill.
constexpr int32_t kRgbColour = 10;
// The Esc key is polled at every this many positions of the order list.
constexpr int32_t kEscInterval = 100;

// The eight arguments of a re-emission, named as the callers pass them.
struct TOverrides {
  int32_t a1, a2, a3, a4, a5, a6, a7, a8;
};

int32_t Pick(int32_t override, int32_t stored) { return override != kNoOverride ? override : stored; }

// Layer groups and layers exist only as 0..15; any other override keeps the stored one.
int32_t PickLayer(int32_t override, int32_t stored) { return override >= 0 && override <= 15 ? override : stored; }

void SendLayer(TExData& d, const TExEntAttr& att, int32_t lgrp, int32_t lay) {
  d.S_LGrp(PickLayer(lgrp, att.LGrp));
  d.S_Lay(PickLayer(lay, att.Lay));
}

// Colour, line type and width of lines, circles, arcs and dimension lines.
void SendPen(TExData& d, const TExEntAttr& att, int32_t col, int32_t ltp, int32_t wid) {
  d.S_Col(Pick(col, att.Col), 0);
  d.S_Ltp(Pick(ltp, att.Ltp), 0);
  d.S_Wid(Pick(wid, att.Wid));
}

// Points and marks have a point colour and a width, no line type.
void SendPointPen(TExData& d, const TExEntAttr& att, int32_t col, int32_t wid) {
  d.S_PCol(Pick(col, att.Col), 0);
  d.S_Wid(Pick(wid, att.Wid));
}

// A text colour override turns the text into the free style with its own sizes.
void SendTextAttrs(TExData& d, const TExEntText& t, int32_t mcol, int32_t mbs) {
  if (mcol == kNoOverride)
    d.S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  else
    d.S_Mjs(0, t.mw, t.mh, t.md, mcol, 0);
  d.S_Mbs(Pick(mbs, t.cc));
  d.S_Font(t.fo);
}

// A solid is filled with an RGB value when its colour is 10: its own `color`
// when stored so, the caller's `scol` when the override asks for 10.
void SendSolidColour(TExData& d, const TExEntAttr& att, int32_t color, int32_t col, int32_t scol) {
  if (col == kNoOverride) {
    if (att.Col == kRgbColour)
      d.S_SCol(color);
    else
      d.S_Col(att.Col, 0);
  } else if (col == kRgbColour) {
    d.S_SCol(scol);
  } else {
    d.S_Col(col, 0);
  }
}

bool EscAt(int32_t position) { return position % kEscInterval == 0 && EscDown(); }

const TExEntNo& EntryAt(const TExData& d, int32_t i) { return d.EntNo[static_cast<size_t>(i)]; }

// The line at position i of the order list, or null when that position holds
// no line (another kind, a removed entry, or an index the line array lacks).
const TExEntLine* ListedLine(const TExData& d, int32_t i) {
  if (i < 0 || i >= d.EntN) return nullptr;
  const TExEntNo& entry = EntryAt(d, i);
  if (entry.yn != kKindLine || entry.no < 0 || entry.no >= d.EntLineN) return nullptr;
  return &d.EntLine[static_cast<size_t>(entry.no)];
}

// Position of the next line of curve `curve` after position i, or -1.
int32_t NextLineOfCurve(const TExData& d, int32_t i, int32_t curve) {
  for (int32_t k = i + 1; k < d.EntN; ++k) {
    const TExEntLine* line = ListedLine(d, k);
    if (line != nullptr && line->CrvNo == curve) return k;
  }
  return -1;
}

}  // namespace

// --- Emitters: layer group and layer, the kind's own attributes, the flag
// lines, then the drawing command with the stored geometry ---

void TExData::E_Line(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid) {
  const TExEntLine& e = EntLine[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPen(*this, e.att, col, ltp, wid);
  S_Attr(e.att.Attr);
  S_Line(e.x1, e.y1, e.x2, e.y2);
}

// A line of S_EntAllp: opens a run with "pl" when it starts a new curve, and
// closes it with "#" unless the order list's position pos + 1 holds the next
// line of the same curve.
void TExData::E_PLine(int32_t no, int32_t pos, int32_t& crv, int32_t lgrp, int32_t lay, int32_t col, int32_t ltp,
                      int32_t wid) {
  const TExEntLine& e = EntLine[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPen(*this, e.att, col, ltp, wid);
  if (e.CrvNo > 0 && e.CrvNo != crv) {
    S_PLineStart();
    crv = e.CrvNo;
  }
  S_Attr(e.att.Attr);
  S_Line(e.x1, e.y1, e.x2, e.y2);
  const TExEntLine* next = pos < EntN - 1 ? ListedLine(*this, pos + 1) : nullptr;
  if (crv > 0 && next != nullptr && next->CrvNo == crv) return;
  if (crv > 0) S_PLineEnd();
  crv = 0;
}

void TExData::E_Circle(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid) {
  const TExEntCircle& e = EntCirc[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPen(*this, e.att, col, ltp, wid);
  S_Attr(e.att.Attr);
  S_Circle(e.cx, e.cy, e.cr);
}

void TExData::E_Arc(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid) {
  const TExEntArc& e = EntArc[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPen(*this, e.att, col, ltp, wid);
  S_Attr(e.att.Attr);
  S_Arc(e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka);
}

void TExData::E_Ten(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t wid) {
  const TExEntPnt& e = EntPnt[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPointPen(*this, e.att, col, wid);
  S_Attr(e.att.Attr);
  S_Ten(e.px, e.py);
}

void TExData::E_Mark(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t wid) {
  const TExEntMark& e = EntMark[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPointPen(*this, e.att, col, wid);
  S_Attr(e.att.Attr);
  S_Mark(e.px, e.py, e.bai, e.ang, e.cod);
}

void TExData::E_Text(int32_t no, int32_t lgrp, int32_t lay, int32_t mcol, int32_t mbs) {
  const TExEntText& e = EntText[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendTextAttrs(*this, e, mcol, mbs);
  S_Attr(e.att.Attr);
  S_Text(e.no, e.x1, e.y1, e.x2, e.y2, e.st);
}

// A dimension takes its layer and flags from its own attributes, its pen from
// the line part and everything textual from the text part.
void TExData::E_Dim(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid, int32_t mcol,
                    int32_t mbs) {
  const TExEntDim& e = EntDim[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendPen(*this, e.lin.att, col, ltp, wid);
  SendTextAttrs(*this, e.txt, mcol, mbs);
  S_Attr(e.att.Attr);
  S_Dim(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2, e.txt.y2, e.txt.st);
}

void TExData::E_Solid2(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol, int32_t wid) {
  const TExEntSld2& e = EntSld2[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Wid(Pick(wid, e.att.Wid));
  S_Attr(e.att.Attr);
  S_Solid2(e.x1, e.y1, e.x2, e.y2);
}

void TExData::E_Solid3(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol) {
  const TExEntSld3& e = EntSld3[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Attr(e.att.Attr);
  S_Solid3(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
}

void TExData::E_Solid4(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol) {
  const TExEntSld4& e = EntSld4[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Attr(e.att.Attr);
  S_Solid4(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4);
}

void TExData::E_SolidC(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol) {
  const TExEntSldC& e = EntSldC[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Attr(e.att.Attr);
  S_SolidC(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
}

// The E solids live in EntSldE and are the only circular solids with a width.
void TExData::E_SolidD(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol, int32_t wid) {
  const TExEntSldC& e = EntSldE[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Wid(Pick(wid, e.att.Wid));
  S_Attr(e.att.Attr);
  S_SolidD(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
}

void TExData::E_SolidO(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol) {
  const TExEntSldD& e = EntSldO[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Attr(e.att.Attr);
  S_SolidO(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
}

void TExData::E_SolidG(int32_t no, int32_t lgrp, int32_t lay, int32_t col, int32_t scol) {
  const TExEntSldD& e = EntSldG[static_cast<size_t>(no)];
  SendLayer(*this, e.att, lgrp, lay);
  SendSolidColour(*this, e.att, e.Color, col, scol);
  S_Attr(e.att.Attr);
  S_SolidG(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
}

// --- Dispatch of one order-list entry ---

// One row per kind code: the count of the kind's array and its emitter with
// the overrides that reach that kind. Removed entries (0), blocks (8) and
// codes outside the table emit nothing, and neither does an entry whose index
// lies outside its array.
void TExData::E_Entry(const TExEntNo& entry, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                      int32_t a6, int32_t a7, int32_t a8) {
  using TEmit = void (*)(TExData& d, int32_t no, const TOverrides& o);
  struct TKindRow {
    int32_t TExData::*count;
    TEmit emit;
  };
  static constexpr std::array<TKindRow, 16> kKinds{{
      {nullptr, nullptr},  // removed
      {&TExData::EntLineN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Line(n, o.a1, o.a2, o.a3, o.a4, o.a5); }},
      {&TExData::EntCircN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Circle(n, o.a1, o.a2, o.a3, o.a4, o.a5); }},
      {&TExData::EntArcN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Arc(n, o.a1, o.a2, o.a3, o.a4, o.a5); }},
      {&TExData::EntTextN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Text(n, o.a1, o.a2, o.a6, o.a7); }},
      {&TExData::EntPntN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Ten(n, o.a1, o.a2, o.a3, o.a5); }},
      {&TExData::EntMarkN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Mark(n, o.a1, o.a2, o.a3, o.a5); }},
      {&TExData::EntDimN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Dim(n, o.a1, o.a2, o.a3, o.a4, o.a5, o.a6, o.a7); }},
      {nullptr, nullptr},  // blocks are never written back
      {&TExData::EntSld2N,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Solid2(n, o.a1, o.a2, o.a3, o.a8, o.a5); }},
      {&TExData::EntSld3N,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Solid3(n, o.a1, o.a2, o.a3, o.a8); }},
      {&TExData::EntSld4N,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_Solid4(n, o.a1, o.a2, o.a3, o.a8); }},
      {&TExData::EntSldCN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_SolidC(n, o.a1, o.a2, o.a3, o.a8); }},
      {&TExData::EntSldEN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_SolidD(n, o.a1, o.a2, o.a3, o.a8, o.a5); }},
      {&TExData::EntSldON,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_SolidO(n, o.a1, o.a2, o.a3, o.a8); }},
      {&TExData::EntSldGN,
       [](TExData& d, int32_t n, const TOverrides& o) { d.E_SolidG(n, o.a1, o.a2, o.a3, o.a8); }},
  }};
  if (entry.yn < 0 || entry.yn >= static_cast<int32_t>(kKinds.size())) return;
  const TKindRow& row = kKinds[static_cast<size_t>(entry.yn)];
  if (row.emit == nullptr || entry.no < 0 || entry.no >= this->*row.count) return;
  row.emit(*this, entry.no, TOverrides{a1, a2, a3, a4, a5, a6, a7, a8});
}

// --- The two re-emissions ---

void TExData::S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                       int32_t a8) {
  if (Zusun) SendMem(u"bz");
  for (int32_t i = 0; i < EntN; ++i) {
    if (EscAt(i)) {
      StopExData();
      break;
    }
    E_Entry(EntryAt(*this, i), a1, a2, a3, a4, a5, a6, a7, a8);
  }
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}

// First pass: every entity in order, except the lines of a curve, which are
// held back. Second pass: each curve number in ascending order, its lines in
// order list order as one run.
void TExData::S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                        int32_t a8) {
  if (Zusun) SendMem(u"bz");
  int32_t crv = 0;
  int32_t lastCurve = 0;
  bool aborted = false;

  for (int32_t i = 0; i < EntN && !aborted; ++i) {
    if (EscAt(i)) {
      aborted = true;
      break;
    }
    const TExEntNo& entry = EntryAt(*this, i);
    if (entry.yn != kKindLine) {
      E_Entry(entry, a1, a2, a3, a4, a5, a6, a7, a8);
      continue;
    }
    const TExEntLine* line = ListedLine(*this, i);
    if (line == nullptr) continue;
    if (line->CrvNo > 0)
      lastCurve = std::max(lastCurve, line->CrvNo);
    else
      E_PLine(entry.no, i, crv, a1, a2, a3, a4, a5);
  }

  // The curve counter is wider than a curve number so that the loop ends even
  // for the largest one.
  for (int64_t curve = 1; !aborted && curve <= lastCurve; ++curve) {
    if (EscDown()) {
      aborted = true;
      break;
    }
    crv = 0;
    for (int32_t i = 0; i < EntN; ++i) {
      const TExEntLine* line = ListedLine(*this, i);
      if (line == nullptr || line->CrvNo != curve) continue;
      const int32_t next = NextLineOfCurve(*this, i, line->CrvNo);
      E_PLine(EntryAt(*this, i).no, next >= 0 ? next - 1 : EntN + 1, crv, a1, a2, a3, a4, a5);
    }
  }

  if (aborted) StopExData();
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}
