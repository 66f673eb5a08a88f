// Re-emission of the stored entities: every listed entity goes out as the
// attribute commands that changed and one drawing command, with optional
// overrides that apply to the whole run. S_EntAllp gathers the lines that
// arrived as polylines back into "pl" ... "#" runs.
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "ExData.h"
#include "Kinds.h"
#include "Rules.h"
#include "platform/Platform.h"

namespace {

constexpr int32_t kNoOverride = TExOverrides::kNoOverride;
// The overrides of a re-emission that overrides nothing, which the emitters
// read as constants: every pick below is then the stored value.
constexpr TExOverrides kNoOverrides{kNoOverride, kNoOverride, kNoOverride, kNoOverride,
                                    kNoOverride, kNoOverride, kNoOverride, kNoOverride};
// The Esc key is polled at every this many positions of the order list.
constexpr int32_t kEscInterval = 100;

// Whether o overrides any attribute: solidRgb counts only through col.
bool AnyOverride(const TExOverrides& o) {
  return o.lgrp != kNoOverride || o.lay != kNoOverride || o.col != kNoOverride || o.ltp != kNoOverride ||
         o.wid != kNoOverride || o.textCol != kNoOverride || o.cc != kNoOverride;
}

// The picks and senders below are inlined into each kind's emitters, so that
// the constant overrides of kNoOverrides fold away.
[[gnu::always_inline]] inline int32_t Pick(int32_t override, int32_t stored) {
  return override != kNoOverride ? override : stored;
}

// Only an existing layer group or layer overrides, of the `count` there are;
// any other override keeps the stored one.
[[gnu::always_inline]] inline int32_t PickLayer(int32_t override, int32_t stored, int32_t count) {
  return override >= 0 && override < count ? override : stored;
}
[[gnu::always_inline]] inline int32_t PickLayerGroup(const TExOverrides& o, const TExEntAttr& att) {
  return PickLayer(o.lgrp, att.LGrp, kLayerGroups);
}
[[gnu::always_inline]] inline int32_t PickLayerOfGroup(const TExOverrides& o, const TExEntAttr& att) {
  return PickLayer(o.lay, att.Lay, kLayersPerGroup);
}

[[gnu::always_inline]] inline void SendWidth(TExData& d, const TExEntAttr& att, const TExOverrides& o) {
  d.S_Wid(Pick(o.wid, att.Wid));
}

// Points and marks have a point colour and a width, no line type.
[[gnu::always_inline]] inline void SendPointPen(TExData& d, const TExEntAttr& att, const TExOverrides& o) {
  d.S_PCol(Pick(o.col, att.Col), 0);
  SendWidth(d, att, o);
}

// A solid is filled with an RGB value when its colour is 10: its own `color`
// when stored so, the caller's `solidRgb` when the override asks for 10.
[[gnu::always_inline]] inline void SendSolidColour(TExData& d, const TExEntAttr& att, int32_t color,
                                                   const TExOverrides& o) {
  if (o.col == kNoOverride) {
    if (att.Col == kRgbColour)
      d.S_SCol(color);
    else
      d.S_Col(att.Col, 0);
  } else if (o.col == kRgbColour) {
    d.S_SCol(o.solidRgb);
  } else {
    d.S_Col(o.col, 0);
  }
}

// The flag lines of an entity: S_Attr writes none when none of the five flags
// is set, the case of most entities, which is tested here so that they skip
// the call.
void SendFlags(TExData& d, const TExEntAttr& att) {
  if ((att.Attr & 31) != 0) [[unlikely]]
    d.S_Attr(att.Attr);
}

// Polls the Esc key at the first of every kEscInterval positions of the
// order list, asked at each position in turn: a countdown, not a division.
class TEscPoll {
 public:
  bool Down() {
    if (--left_ >= 0) [[likely]]
      return false;
    left_ = kEscInterval - 1;
    return EscDown();
  }

 private:
  int32_t left_ = 0;
};

// Entry `no` of a stored array, read only: an emitter reads what the reader
// or the appenders built, so it needs neither the build check nor a build.
template <typename T>
const T& Stored(const TExBlockArray<T>& array, int32_t no) {
  return array[static_cast<size_t>(no)];
}

const TExEntNo& EntryAt(const TExData& d, int32_t i) { return Stored(d.EntNo, i); }

// The line at position i of the order list, or null when that position holds
// no line (another kind, a removed entry, or an index the line array lacks).
const TExEntLine* ListedLine(const TExData& d, int32_t i) {
  if (i < 0 || i >= d.EntN) return nullptr;
  const TExEntNo& entry = EntryAt(d, i);
  if (entry.yn != kKindLine || entry.no < 0 || entry.no >= d.EntLineN) return nullptr;
  return &Stored(d.EntLine, entry.no);
}

// A line of a curve that the first pass of S_EntAllp holds back: its curve
// number (positive) and its position in the order list.
struct TCurveLine {
  int32_t curve, position;
};

// Orders the lines held back by curve number, each curve's lines in the order
// they came: a stable sort into 256 buckets per byte of the curve number, lowest
// byte first, so the time grows with the lines alone.
void SortByCurve(std::vector<TCurveLine>& lines, int32_t lastCurve) {
  std::vector<TCurveLine> sorted(lines.size());
  for (int shift = 0; shift < 32 && (lastCurve >> shift) != 0; shift += 8) {
    const auto bucket = [shift](const TCurveLine& line) { return static_cast<size_t>(line.curve >> shift) & 0xFF; };
    std::array<size_t, 257> start{};  // bucket b starts at start[b]
    for (const TCurveLine& line : lines) ++start[bucket(line) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const TCurveLine& line : lines) sorted[start[bucket(line)]++] = line;
    lines.swap(sorted);
  }
}

}  // namespace

// The layer lines, and the pen lines of lines, circles, arcs and dimension
// lines: each call made only when it would write (its flag set, or its
// value other than the cached one), since most entities share most of
// their attributes with the one before even where one of them changed. The
// layer group's line sets the layer's flag, so that is read after it.
[[gnu::always_inline]] inline void TExData::SendLayer(const TExEntAttr& att, const TExOverrides& o) {
  const int32_t lgrp = PickLayerGroup(o, att);
  if (w_FlgLGrp || lgrp != w_LGrp) S_LGrp(lgrp);
  const int32_t lay = PickLayerOfGroup(o, att);
  if (w_FlgLay || lay != w_Lay) S_Lay(lay);
}
[[gnu::always_inline]] inline void TExData::SendPen(const TExEntAttr& att, const TExOverrides& o) {
  const int32_t col = Pick(o.col, att.Col);
  if (w_FlgCol || col != w_Col) S_Col(col, 0);
  const int32_t ltp = Pick(o.ltp, att.Ltp);
  if (w_FlgLtp || ltp != w_Ltp) S_Ltp(ltp, 0);
  const int32_t wid = Pick(o.wid, att.Wid);
  if (WidF && (w_FlgWid || WidthValue(wid, CurWid) != w_Wid)) S_Wid(wid);
}

// A text colour override turns the text into the free style with its own
// sizes. The cc line, like the pen's, is called for only when it would write.
[[gnu::always_inline]] inline void TExData::SendTextAttrs(const TExEntText& t, const TExOverrides& o) {
  if (o.textCol == kNoOverride)
    S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  else
    S_Mjs(0, t.mw, t.mh, t.md, o.textCol, 0);
  const int32_t cc = Pick(o.cc, t.cc);
  if (w_FlgMbs || CcValue(cc) != w_Mbs) S_Mbs(cc);
  S_Font(t.fo);
}

// Each call of SendLayer and SendPen writes nothing exactly when its flag is
// clear and its value (picked as they pick it, mapped as S_Wid maps it) is
// the cached one; S_Wid writes nothing at all in a drawing without widths.
// None of them changes any state when it writes nothing.
[[gnu::always_inline]] inline bool TExData::LayerCached(const TExEntAttr& att, const TExOverrides& o) const {
  return !w_FlgLGrp && !w_FlgLay && PickLayerGroup(o, att) == w_LGrp && PickLayerOfGroup(o, att) == w_Lay;
}
[[gnu::always_inline]] inline bool TExData::PenCached(const TExEntAttr& att, const TExOverrides& o) const {
  if (!LayerCached(att, o) || w_FlgCol || w_FlgLtp || Pick(o.col, att.Col) != w_Col || Pick(o.ltp, att.Ltp) != w_Ltp)
    return false;
  return !WidF || (!w_FlgWid && WidthValue(Pick(o.wid, att.Wid), CurWid) == w_Wid);
}

// The layer lines of the other kinds, skipped without a call when the cache
// holds both values, as it mostly does.
[[gnu::always_inline]] inline void TExData::SendChangedLayer(const TExEntAttr& att, const TExOverrides& o) {
  if (!LayerCached(att, o)) SendLayer(att, o);
}

// Skipped as a whole when PenCached says the cache holds every value
// already: the common case, since a drawing's entities mostly share the
// attributes of the one before. Inlined into the emitters of lines, circles
// and arcs, so that the common case costs no call.
[[gnu::always_inline]] inline void TExData::SendLayerAndPen(const TExEntAttr& att, const TExOverrides& o) {
  if (PenCached(att, o)) return;
  SendLayer(att, o);
  SendPen(att, o);
}

// --- Emitters: layer group and layer, the kind's own attributes (its pen),
// the flag lines, then the writer with the stored Word fields ---

template <int32_t kind, bool kOverridden>
void TExData::E_Kind(int32_t no, const TExOverrides& given) {
  const TExOverrides& o = kOverridden ? given : kNoOverrides;
  if constexpr (kind == kKindBlock) {
    // Blocks are read but never written back.
  } else if constexpr (kind == kKindDim) {
    // A dimension takes its layer and flags from its own attributes, its pen
    // from the line part and everything textual from the text part.
    const TExEntDim& e = Stored(EntDim, no);
    SendChangedLayer(e.att, o);
    SendPen(e.lin.att, o);
    SendTextAttrs(e.txt, o);
    SendFlags(*this, e.att);
    S_Dim(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2, e.txt.y2, e.txt.st);
  } else {
    constexpr const auto& row = TExKinds::Row<kind>();
    const auto& e = Stored(this->*row.array, no);
    if constexpr (row.pen == TExPen::Lines) {
      SendLayerAndPen(e.att, o);
    } else {
      SendChangedLayer(e.att, o);
      if constexpr (row.pen == TExPen::Points) SendPointPen(*this, e.att, o);
      if constexpr (row.pen == TExPen::Texts) SendTextAttrs(e, o);
      if constexpr (row.pen == TExPen::Solids || row.pen == TExPen::SolidsWithWidth)
        SendSolidColour(*this, e.att, e.Color, o);
      if constexpr (row.pen == TExPen::SolidsWithWidth) SendWidth(*this, e.att, o);
    }
    SendFlags(*this, e.att);
    std::apply([&](const auto&... field) { (this->*row.writer)(e.*field.member...); },
               TExWordFields<TExRecordOf<kind>>());
  }
}

// A line of S_EntAllp: opens a run with "pl" when it starts a new curve, and
// closes it with "#" unless the order list's position pos + 1 holds the next
// line of the same curve.
void TExData::E_PLine(int32_t no, int32_t pos, int32_t& crv, const TExOverrides& o) {
  const TExEntLine& e = Stored(EntLine, no);
  SendLayerAndPen(e.att, o);
  if (e.CrvNo > 0 && e.CrvNo != crv) {
    S_PLineStart();
    crv = e.CrvNo;
  }
  SendFlags(*this, e.att);
  S_Line(e.x1, e.y1, e.x2, e.y2);
  const TExEntLine* next = pos < EntN - 1 ? ListedLine(*this, pos + 1) : nullptr;
  if (crv > 0 && next != nullptr && next->CrvNo == crv) return;
  if (crv > 0) S_PLineEnd();
  crv = 0;
}

// --- Dispatch of one order-list entry ---

// Removed entries (0), blocks (8) and codes outside the table emit nothing,
// and neither does an entry whose index lies outside its array.
template <bool kOverridden>
void TExData::E_Entry(const TExEntNo& entry, const TExOverrides& o) {
  // Each kind code's count and emitter, side by side.
  struct TRow {
    int32_t TExData::*count;
    void (*emit)(TExData& d, int32_t no, const TExOverrides& o);
  };
  static constexpr auto kRows = []<size_t... index>(std::index_sequence<index...>) {
    return std::array<TRow, TExKinds::kCount + 1>{
        TRow{nullptr, nullptr},
        TRow{TExKinds::Row<index + 1>().count, [](TExData& d, int32_t no, const TExOverrides& given) {
               d.E_Kind<index + 1, kOverridden>(no, given);
             }}...};
  }
  (std::make_index_sequence<TExKinds::kCount>());
  if (entry.yn <= kKindRemoved || static_cast<size_t>(entry.yn) >= kRows.size()) return;
  const TRow& row = kRows[static_cast<size_t>(entry.yn)];
  if (entry.no < 0 || entry.no >= this->*row.count) return;
  row.emit(*this, entry.no, o);
}

// Esc is polled at the first of every kEscInterval positions, before the
// run of positions up to the next poll.
template <bool kOverridden>
void TExData::E_All(const TExOverrides& o) {
  for (int32_t i = 0; i < EntN;) {
    if (EscDown()) {
      StopExData();
      break;
    }
    const int32_t stop = EntN - i > kEscInterval ? i + kEscInterval : EntN;
    // The positions past the order list's built entries read as removed
    // ones, which emit nothing.
    EntNo.ForEachBuilt(static_cast<size_t>(i), static_cast<size_t>(stop),
                       [&](size_t, const TExEntNo& entry) { E_Entry<kOverridden>(entry, o); });
    i = stop;
  }
}

// --- The two re-emissions ---

void TExData::S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                       int32_t a8) {
  const TExOverrides o{a1, a2, a3, a4, a5, a6, a7, a8};
  if (Zusun) SendMem(u"bz");
  if (AnyOverride(o))
    E_All<true>(o);
  else
    E_All<false>(o);
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}

// First pass: every entity in order, except the lines of a curve, which are
// held back. Second pass: each curve number in ascending order, its lines in
// order-list order as one run. The lines held back are sorted by curve once,
// so that each curve finds its lines, and each line the next one of its
// curve, without a scan of the order list.
void TExData::S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                        int32_t a8) {
  const TExOverrides o{a1, a2, a3, a4, a5, a6, a7, a8};
  if (Zusun) SendMem(u"bz");
  int32_t crv = 0;
  int32_t lastCurve = 0;
  bool aborted = false;
  std::vector<TCurveLine> held;

  TEscPoll esc;
  for (int32_t i = 0; i < EntN && !aborted; ++i) {
    if (esc.Down()) {
      aborted = true;
      break;
    }
    const TExEntNo& entry = EntryAt(*this, i);
    if (entry.yn != kKindLine) {
      E_Entry<true>(entry, o);
      continue;
    }
    const TExEntLine* line = ListedLine(*this, i);
    if (line == nullptr) continue;
    if (line->CrvNo > 0) {
      lastCurve = std::max(lastCurve, line->CrvNo);
      held.push_back(TCurveLine{line->CrvNo, i});
    } else {
      E_PLine(entry.no, i, crv, o);
    }
  }

  // Esc is polled once per curve number, listed or not, as a scan of the
  // order list for each would poll it. The curve counter is wider than a
  // curve number so that the loop ends even for the largest one.
  if (!aborted) SortByCurve(held, lastCurve);
  size_t next = 0;  // the first line held back of the curves still to come
  for (int64_t curve = 1; !aborted && curve <= lastCurve; ++curve) {
    if (EscDown()) {
      aborted = true;
      break;
    }
    crv = 0;
    for (; next < held.size() && held[next].curve == curve; ++next) {
      // The position before the curve's next line makes E_PLine keep the run
      // open; one past the order list closes it.
      const bool more = next + 1 < held.size() && held[next + 1].curve == curve;
      E_PLine(EntryAt(*this, held[next].position).no, more ? held[next + 1].position - 1 : EntN + 1, crv, o);
    }
  }

  if (aborted) StopExData();
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}
