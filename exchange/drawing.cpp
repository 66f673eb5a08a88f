// Drawing commands: one line per entity (three for a dimension), built with
// TScriptLine. Degenerate geometry is dropped without a trace, and so is any
// entity with a number that is not finite.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "exchange/ExData.h"
#include "exchange/Rules.h"
#include "exchange/ScriptLine.h"
#include "util/MyFunc.h"

namespace {

// The text codes as the bytes of a command line: each is ASCII.
constexpr auto kTextCodeBytes = [] {
  std::array<std::array<char, 2>, kTextCodes.size()> codes{};
  for (size_t i = 0; i < kTextCodes.size(); ++i)
    for (size_t k = 0; k < 2; ++k) codes[i][k] = static_cast<char>(kTextCodes[i][k]);
  return codes;
}();
static_assert(std::all_of(kTextCodes.begin(), kTextCodes.end(), [](std::u16string_view code) {
  return code.size() == 2 && code[0] < 0x80 && code[1] < 0x80;
}));

// Every kind outside 1..9 is written as a kind 0 text.
std::string_view TextCode(int32_t no) {
  const auto& code = kTextCodeBytes[no >= 1 && no <= 9 ? static_cast<size_t>(no) : 0];
  return std::string_view(code.data(), code.size());
}

// A line of real fields alone, the commonest lines of all, dropped when one
// of them is not finite (inlined, so that the code is a constant there too).
template <typename... TReals>
[[gnu::always_inline]] inline void SendReals(TExData& data, std::string_view code, TReals... reals) {
  if (!AllFinite(reals...)) return;
  TScriptLine(data, code, sizeof...(TReals)).Reals(reals...).Send();
}

// A text line: its code, the four fields and the text.
[[gnu::always_inline]] inline void SendText(TExData& data, std::string_view code, double x1, double y1, double x2,
                                            double y2, std::u16string_view m) {
  TScriptLine(data, code, 4, m.size()).Reals(x1, y1, x2, y2).Quoted(m).Send();
}

// The circular solids C and E: seven fields and the code of the kind.
void SendCircularSolid(TExData& data, std::string_view code, double x, double y, double r, double h, double ka,
                       double sa, double da, int32_t cod) {
  if (!AllFinite(x, y, r, h, ka, sa, da)) return;
  TScriptLine(data, code, 8).Reals(x, y, r, h, ka, sa, da).Int(cod).Send();
}

}  // namespace

void TExData::S_Area() { SendReals(*this, "hn", AreaX1, AreaY1, AreaX2, AreaY2); }

void TExData::S_Line(double x1, double y1, double x2, double y2) {
  if (IsDegenerateLine(x1, y1, x2, y2)) return;
  SendReals(*this, "", x1, y1, x2, y2);
}

void TExData::S_PLineStart() { TScriptLine(*this, "pl").Send(); }

void TExData::S_PLineEnd() { TScriptLine(*this, "#").Send(); }

void TExData::S_PLineSet(double px1, double py1, double px2, double py2) {
  t_PLine.push_back(TExPLine{px1, py1, px2, py2});
  t_PLineN = static_cast<int32_t>(t_PLine.size());
}

void TExData::S_PLine() {
  if (t_PLineN == 0) return;
  const bool bracketed = t_PLineN > 1;
  if (bracketed) S_PLineStart();
  for (const TExPLine& s : t_PLine) S_Line(s.x1, s.y1, s.x2, s.y2);
  if (bracketed) S_PLineEnd();
}

void TExData::S_PLineReset() {
  t_PLineN = 0;
  std::vector<TExPLine>().swap(t_PLine);
}

void TExData::S_Ten(double x, double y) { SendReals(*this, "pt", x, y); }

void TExData::S_Mark(double x, double y, double bai, double ang, int32_t cod) {
  cod = MarkCode(cod);
  if (IsZero(bai)) bai = 1;
  if (!AllFinite(x, y, bai, ang)) return;
  TScriptLine(*this, "pt", 5).Reals(x, y, bai, ang).Int(cod).Send();
}

void TExData::S_Circle(double x, double y, double r) {
  if (IsDegenerateCircle(r)) return;
  SendReals(*this, "ci", x, y, r);
}

void TExData::S_Arc(double x, double y, double r, double sa, double ea, double h, double ka) {
  if (IsDegenerateArc(r, h)) return;
  SendReals(*this, "ci", x, y, r, sa, ea, h, ka);
}

void TExData::S_Text(int32_t no, double x1, double y1, double x2, double y2, std::u16string_view m) {
  if (IsDegenerateText(x2, y2, m)) return;
  if (!AllFinite(x1, y1, x2, y2)) return;
  SendText(*this, TextCode(no), x1, y1, x2, y2, m);
}

void TExData::S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
                    std::u16string_view m) {
  if (IsDegenerateDimension(lx1, ly1, lx2, ly2, tx2, ty2)) return;
  std::u16string measured;
  std::u16string_view text = m;
  if (IsBlank(m)) {
    const double length = RoundToTolerance(PointDist(lx1, ly1, lx2, ly2));
    if (!std::isfinite(length)) return;
    measured = FloatStr(length);
    text = measured;
  }
  // All three lines or none: a dimension without its line or text is no dimension.
  if (!AllFinite(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2)) return;
  TScriptLine(*this, "msg").Send();
  TScriptLine(*this, "", 4).Reals(lx1, ly1, lx2, ly2).Send();
  SendText(*this, "cs", tx1, ty1, tx2, ty2, text);
}

void TExData::S_Solid2(double x1, double y1, double x2, double y2) {
  if (IsDegenerateSolid2(x1, y1, x2, y2)) return;
  SendReals(*this, "sl", x1, y1, x2, y2);
}

void TExData::S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (IsDegenerateSolid3(x1, y1, x2, y2, x3, y3)) return;
  SendReals(*this, "sl", x1, y1, x2, y2, x3, y3);
}

void TExData::S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const std::array<double, 4> x = {x1, x2, x3, x4}, y = {y1, y2, y3, y4};
  if (const TSolid4Rule* rule = Solid4Reduction(x, y)) {
    if (rule->keep) {
      const auto [i, j, k] = rule->triangle;
      S_Solid3(x[i], y[i], x[j], y[j], x[k], y[k]);
    }
    return;
  }
  SendReals(*this, "sl", x1, y1, x2, y2, x3, y3, x4, y4);
}

void TExData::S_SolidC(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod) {
  if (IsDegenerateSolidC(r, h, cod)) return;
  SendCircularSolid(*this, "sc", x, y, r, h, ka, sa, da, cod);
}

void TExData::S_SolidD(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod) {
  S_SolidE(x, y, r, h, ka, sa, da, cod);
}

void TExData::S_SolidE(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod) {
  if (IsDegenerateSolidE(r, h, cod)) return;
  SendCircularSolid(*this, "se", x, y, r, h, ka, sa, da, cod);
}

void TExData::S_SolidO(double x, double y, double r, double h, double ka, double sa, double da, double ri) {
  if (IsDegenerateRingSolid(r, h, ri)) return;
  SendReals(*this, "so", x, y, r, h, ka, sa, da, ri);
}

void TExData::S_SolidG(double x, double y, double r, double h, double ka, double sa, double da, double ri) {
  if (IsDegenerateRingSolid(r, h, ri)) return;
  SendReals(*this, "sg", x, y, r, h, ka, sa, da, ri);
}
