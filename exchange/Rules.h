// The rules that the reader, the writers and the appenders of the store share:
// the colour that carries an RGB value, the geometric tolerance, each kind's
// degenerate geometry, what counts as a blank text, the text codes, the
// reduction of a four-point solid, and the preparation of attribute values.
// The numbering of styles, palette entries, layer groups and layers sizes the
// store's arrays and so lives in ExData.h (kMaxStyle, kPaletteSize,
// kLayerGroups, kLayersPerGroup).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ExData.h"
#include "util/MyFunc.h"

// --- Colours ---

// The colour number that stands for an RGB value of its own: a solid's fill,
// which rides on the "lc10 " line.
inline constexpr int32_t kRgbColour = 10;

// --- Geometry ---

constexpr double kTolerance = 1e-10;

// Points coincide when both differences are strictly below the tolerance.
inline bool Coincide(double xa, double ya, double xb, double yb) {
  return std::fabs(xa - xb) < kTolerance && std::fabs(ya - yb) < kTolerance;
}
// A radius, ratio or vector component is zero when at most the tolerance.
inline bool IsZero(double v) { return std::fabs(v) <= kTolerance; }
inline bool IsNullVector(double x, double y) { return IsZero(x) && IsZero(y); }
// The pieces of the degenerate-geometry rules below. Each is a comparison
// that NaN fails, so a NaN is no reason to drop: an appender keeps a record
// with a NaN radius as given, and a writer drops it all the same, as it drops
// every line with a number that is not finite.
inline bool IsDegenerateRadius(double r) { return r <= kTolerance; }
// A circle turned into an ellipse by the flatness h: an arc or circular solid.
inline bool IsDegenerateEllipse(double r, double h) { return IsDegenerateRadius(r) || IsZero(h); }
// The inner radius of a ring lies strictly between zero and the outer radius.
inline bool IsDegenerateRing(double r, double ri) { return ri <= kTolerance || ri >= r - kTolerance; }

// --- Degenerate geometry: what each kind's writer and appender drop, one
// rule per kind for both (an appender corrects its arguments first, a writer
// drops a number that is not finite besides). A new kind's rule goes here.

inline bool IsDegenerateLine(double x1, double y1, double x2, double y2) { return Coincide(x1, y1, x2, y2); }
inline bool IsDegenerateCircle(double r) { return IsDegenerateRadius(r); }
inline bool IsDegenerateArc(double r, double h) { return IsDegenerateEllipse(r, h); }
inline bool IsDegenerateDimension(double lx1, double ly1, double lx2, double ly2, double tx2, double ty2) {
  return Coincide(lx1, ly1, lx2, ly2) || IsNullVector(tx2, ty2);
}
inline bool IsDegenerateSolid2(double x1, double y1, double x2, double y2) { return Coincide(x1, y1, x2, y2); }
// Any two corners of three on each other.
inline bool IsDegenerateSolid3(double x1, double y1, double x2, double y2, double x3, double y3) {
  return Coincide(x1, y1, x2, y2) || Coincide(x1, y1, x3, y3) || Coincide(x2, y2, x3, y3);
}
// A four-point solid is not dropped but reduced: Solid4Reduction below. The
// circular solid C takes the codes 100, 5, 0 and -1, E the codes 100 and 0.
inline bool IsDegenerateSolidC(double r, double h, int32_t cod) {
  return IsDegenerateEllipse(r, h) || !(cod == 100 || cod == 5 || cod == 0 || cod == -1);
}
inline bool IsDegenerateSolidE(double r, double h, int32_t cod) {
  return IsDegenerateEllipse(r, h) || !(cod == 100 || cod == 0);
}
// The rings O and G.
inline bool IsDegenerateRingSolid(double r, double h, double ri) {
  return IsDegenerateEllipse(r, h) || IsDegenerateRing(r, ri);
}

// A dimension's length to the nearest multiple of the tolerance. The rounding
// runs in double, so no integer can overflow; from 2^52 steps on a double has
// no fraction left to round, and d / 1e-10 could even overflow to infinity, so
// such a length is kept as it is.
inline double RoundToTolerance(double d) {
  const double steps = d / kTolerance;
  if (!(steps < 0x1p52)) return d;
  return std::trunc(steps + 0.5) * kTolerance;
}

// The reduction of a four-point solid that is sent or appended, tried in
// order: the first pair of corners (indexes 0..3) that coincides decides,
// giving a triangle of the listed corners, or nothing when opposite corners
// meet and no area is left. The reader folds the corners it reads by a finer
// rule of its own (kSameCorner); what it stores meets this one when re-emitted.
struct TSolid4Rule {
  int a, b;
  bool keep;
  std::array<int, 3> triangle;
};
inline constexpr std::array<TSolid4Rule, 6> kSolid4Rules = {{
    {1, 0, true, {0, 2, 3}},  // p2 on p1
    {2, 0, false, {}},        // p3 on p1
    {3, 0, true, {0, 1, 2}},  // p4 on p1
    {2, 1, true, {0, 1, 3}},  // p3 on p2
    {3, 1, false, {}},        // p4 on p2
    {3, 2, true, {0, 1, 2}},  // p4 on p3
}};
// The rule that decides for corners (x[k], y[k]), or nullptr when no two
// corners coincide and the solid keeps all four.
inline const TSolid4Rule* Solid4Reduction(const std::array<double, 4>& x, const std::array<double, 4>& y) {
  for (const TSolid4Rule& rule : kSolid4Rules)
    if (Coincide(x[rule.a], y[rule.a], x[rule.b], y[rule.b])) return &rule;
  return nullptr;
}

// The mark codes the host knows; any other draws the default mark.
inline int32_t MarkCode(int32_t cod) { return cod < -7 || cod > 11 ? -3 : cod; }

// --- Texts ---

// Nothing left by StripBlanks: every unit is one it drops (an ideographic
// space, a space or a unit below U+0020); tested without building the text.
inline bool IsBlank(std::u16string_view m) {
  return std::all_of(m.begin(), m.end(), [](char16_t c) { return c == u'\u3000' || c == u' ' || c < 0x20; });
}

// The text codes, each at the index of its text kind `no`.
inline constexpr std::array<std::u16string_view, 10> kTextCodes = {u"ch", u"cv", u"cs", u"cr", u"co",
                                                                   u"cp", u"ct", u"ck", u"cz", u"c2"};
// The text kind of a dimension's text ("cs"), read and built.
inline constexpr int32_t kDimensionTextKind = 2;

// A text needs a direction and something to show.
inline bool IsDegenerateText(double x2, double y2, std::u16string_view m) {
  return IsNullVector(x2, y2) || IsBlank(m);
}

// --- Attribute values ---

inline int32_t ZeroOutside(int32_t value, int32_t low, int32_t high) {
  return value < low || value > high ? 0 : value;
}

constexpr int32_t kMaxRGB = 0xFFFFFF;

// -1 stands for the host's width; a width outside 0..30000 becomes 0.
inline int32_t WidthValue(int32_t wid, int32_t curWid) { return ZeroOutside(wid == -1 ? curWid : wid, 0, 30000); }
// A "cc" value outside 0..8 becomes 0.
inline int32_t CcValue(int32_t mbs) { return ZeroOutside(mbs, 0, 8); }
// An RGB integer outside 0..FFFFFF, or a component outside 0..255, becomes 0.
inline int32_t RgbValue(int32_t rgb) { return ZeroOutside(rgb, 0, kMaxRGB); }
inline int32_t RgbOf(int32_t r, int32_t g, int32_t b) {
  return MakeRGB(ZeroOutside(r, 0, 255), ZeroOutside(g, 0, 255), ZeroOutside(b, 0, 255));
}
// An empty name or "<>" stands for the host's font.
inline std::u16string_view FontOrCurrent(std::u16string_view fnt, std::u16string_view curFont) {
  constexpr std::u16string_view kHostFont = u"<>";
  return fnt.empty() || fnt == kHostFont ? curFont : fnt;
}
// A style number outside 0..10 stands for the host's style, and with the
// host's free style (0) for its sizes and colour too.
inline void FallBackToHostStyle(const TExData& d, int32_t& mjs, double& mw, double& mh, double& md, int32_t& col) {
  if (mjs >= 0 && mjs <= kMaxStyle) return;
  mjs = d.CurMjs;
  if (mjs == 0) mw = d.CurMjsW, mh = d.CurMjsH, md = d.CurMjsD, col = d.CurMjsC;
}
