// Attribute commands of the command script, each written only when its value
// changed or the cache forces it, and the colour and line-type mappings.
#include "ExData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Rules.h"
#include "ScriptLine.h"
#include "util/MyFunc.h"
#include "util/WordAtATime.h"

namespace {

// The upper numbering has no bound, so the shift saturates rather than
// overflow into a negative number.
int32_t ShiftUp(int32_t value, int32_t by) { return value > INT32_MAX - by ? INT32_MAX : value + by; }

struct TPaletteEntry {
  int32_t colour, red, green, blue;
};

// The host's fixed colours by colour number.
constexpr TPaletteEntry kPalette[] = {
    {1, 0, 192, 192},     {2, 0, 0, 0},       {3, 0, 192, 0},      {4, 192, 192, 0},     {5, 192, 0, 192},
    {6, 0, 0, 255},       {7, 0, 128, 128},   {8, 255, 0, 128},    {9, 255, 128, 255},   {101, 0, 0, 0},
    {102, 255, 0, 0},     {103, 0, 255, 0},   {104, 0, 0, 255},    {105, 255, 255, 0},   {106, 255, 0, 255},
    {107, 0, 255, 255},   {108, 0, 0, 0},     {109, 192, 0, 128},  {110, 192, 128, 64},  {111, 255, 128, 0},
    {112, 128, 192, 128}, {113, 0, 128, 255}, {114, 128, 64, 255}, {115, 192, 192, 192}, {116, 128, 128, 128},
};

// How an attribute line carries its value behind the code.
enum class TValueForm { Decimal, Hex };

// The line of SendCachedInt and its record in the cache, out of line: most
// calls find the value cached and should cost only the test. The record is
// made first, so that the cache's places need not outlive the calls the
// line may make.
[[gnu::noinline]] void SendAndCacheInt(TExData& data, bool& flag, int32_t& cache, int32_t value,
                                       std::string_view code, TValueForm form) {
  cache = value;
  flag = false;
  TScriptLine line(data, code, 1);
  (form == TValueForm::Hex ? line.AttachedHex(value) : line.Attached(value)).Send();
}

// The cache rule of one integer attribute: the line `code` + text of `value`
// goes out when the flag forces it or the value differs from the one last
// written; the cache then records it. Returns whether the line was written, for
// the couplings between attributes.
[[gnu::always_inline]] inline bool SendCachedInt(TExData& data, bool& flag, int32_t& cache, int32_t value,
                                                 std::string_view code, TValueForm form = TValueForm::Decimal) {
  if (!flag && value == cache) [[likely]]
    return false;
  SendAndCacheInt(data, flag, cache, value, code, form);
  return true;
}

// Whether two texts hold the same units, compared as their bytes (equal
// units are equal bytes and the other way round): the font of every text is
// compared with the one last written.
// Names of four units and more (a font's, such as "<ＭＳ ゴシック>") are
// compared eight bytes at a time, the last eight overlapping the others,
// without a call.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 4) return std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  const size_t last = a.size() - 4;
  for (size_t i = 0; i < last; i += 4)
    if (LoadFourUnits(a.data() + i) != LoadFourUnits(b.data() + i)) return false;
  return LoadFourUnits(a.data() + last) == LoadFourUnits(b.data() + last);
}

// The attribute-flag lines of one entity, z1 to z5; "z4" gives way to "z5".
void SendAttrLines(TExData& data, bool at1, bool at2, bool at3, bool at4, bool at5) {
  if (at1) TScriptLine(data, "z1").Send();
  if (at2) TScriptLine(data, "z2").Send();
  if (at3) TScriptLine(data, "z3").Send();
  if (at4 && !at5) TScriptLine(data, "z4").Send();
  if (at5) TScriptLine(data, "z5").Send();
}

}  // namespace

int32_t TExData::ColNo(int32_t col) {
  if (col <= 0) return CurCol;
  if (col <= 9) return col;
  return ShiftUp(col, 91);
}

int32_t TExData::LtpNo(int32_t ltp) {
  if (ltp <= 0) return CurLtp;
  if (ltp <= 9) return ltp;
  if (ltp <= 18) return ltp + 1;
  return ShiftUp(ltp, 12);
}

int32_t TExData::ColToRGB(int32_t col) {
  for (const TPaletteEntry& entry : kPalette)
    if (entry.colour == col) return MakeRGB(entry.red, entry.green, entry.blue);
  return 0;
}

void TExData::S_Init() {
  w_FlgLGrp = w_FlgLay = w_FlgCol = w_FlgLtp = w_FlgWid = w_FlgMjs = w_FlgMbs = w_FlgFont = w_FlgPCol = w_FlgSCol =
      true;
  w_LGrp = 0;
  w_Lay = 0;
  w_Col = 1;
  w_Ltp = 1;
  w_Wid = 0;
  w_Mjs = 1;
  w_MjsW = 2.0;
  w_MjsH = 2.0;
  w_MjsD = 0.0;
  w_MjsC = 1;
  w_Mbs = 0;
  w_Font = kDefaultFont;
  w_PtCol = 1;
  w_SlCol = 0;
}

void TExData::S_LGrp(int32_t lgrp) {
  // A layer number counts within its group, so after a new group line the
  // layer is stated again.
  if (SendCachedInt(*this, w_FlgLGrp, w_LGrp, lgrp, "lg", TValueForm::Hex)) w_FlgLay = true;
}

void TExData::S_Lay(int32_t lay) { SendCachedInt(*this, w_FlgLay, w_Lay, lay, "ly", TValueForm::Hex); }

void TExData::S_Col(int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  if (SendCachedInt(*this, w_FlgCol, w_Col, col, "lc")) w_FlgSCol = false;
}

void TExData::S_Ltp(int32_t ltp, int32_t mode) {
  if (mode == 1) ltp = LtpNo(ltp);
  SendCachedInt(*this, w_FlgLtp, w_Ltp, ltp, "lt");
}

void TExData::S_Wid(int32_t wid) {
  if (!WidF) return;  // a drawing without widths gets no width lines
  SendCachedInt(*this, w_FlgWid, w_Wid, WidthValue(wid, CurWid), "lw");
}

void TExData::S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  FallBackToHostStyle(*this, mjs, mw, mh, md, col);
  const bool freeStyle = mjs == 0;
  const bool freeChanged = freeStyle && (mw != w_MjsW || mh != w_MjsH || md != w_MjsD || col != w_MjsC);
  if (!w_FlgMjs && mjs == w_Mjs && !freeChanged) return;
  SendMjs(mjs, mw, mh, md, col);
}

void TExData::SendMjs(int32_t mjs, double mw, double mh, double md, int32_t col) {
  if (mjs == 0) {
    TScriptLine(*this, "cn0", 4).Reals(mw, mh, md).Int(col).Send();
    w_MjsW = mw;
    w_MjsH = mh;
    w_MjsD = md;
    w_MjsC = col;
  } else {
    TScriptLine(*this, "cn", 1).Attached(mjs).Send();
  }
  w_Mjs = mjs;
  w_FlgMjs = false;
}

void TExData::S_Mbs(int32_t mbs) { SendCachedInt(*this, w_FlgMbs, w_Mbs, CcValue(mbs), "cc"); }

void TExData::S_Font(std::u16string_view fnt) {
  const std::u16string_view name = FontOrCurrent(fnt, CurFont);
  if (!w_FlgFont && SameUnits(name, w_Font)) return;
  SendFont(name);
}

void TExData::SendFont(std::u16string_view name) {
  // The quote makes the reader take the rest of the line, blanks included, as the name.
  TScriptLine(*this, "cn\"$", 0, name.size()).AttachedText(name).Send();
  w_Font = name;
  w_FlgFont = false;
}

void TExData::S_PCol(int32_t col, int32_t mode) {
  if (mode == 1) col = ColNo(col);
  SendCachedInt(*this, w_FlgPCol, w_PtCol, col, "pn");
}

void TExData::S_SCol(int32_t col) {
  col = RgbValue(col);
  // The RGB value means something only with colour 10, so any other colour
  // written since forces the line again.
  if (!w_FlgCol && w_Col == kRgbColour && !w_FlgSCol && col == w_SlCol) return;
  TScriptLine(*this, "lc10", 1).Int(col).Send();
  w_SlCol = col;
  w_FlgSCol = false;
  w_Col = kRgbColour;
  w_FlgCol = false;
}

void TExData::S_SColRGB(int32_t r, int32_t g, int32_t b) {
  // The same line as S_SCol, so the same bookkeeping: the line sets colour 10,
  // and the next S_Col with another colour must be written.
  S_SCol(RgbOf(r, g, b));
}

void TExData::S_Attr(int32_t att) {
  if ((att & 31) == 0) return;  // no flag line: most entities
  SendAttrLines(*this, (att & 1) != 0, (att & 2) != 0, (att & 4) != 0, (att & 8) != 0, (att & 16) != 0);
}

void TExData::S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5) {
  SendAttrLines(*this, at1, at2, at3, at4, at5);
}

void TExData::S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5) {
  SendAttrLines(*this, at1 != 0, at2 != 0, at3 != 0, at4 != 0, at5 != 0);
}
