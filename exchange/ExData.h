// The exchange-file data layer: one store that holds what the host CAD program
// handed over in JWC_TEMP.TXT (header values, layer tables, text styles, the
// host's current settings and every selected entity), the attribute state
// shared by reader and writer, and the command buffer that is written back as
// the command script.
//
// One source file per concern: store.cpp (life, order list, command buffer,
// output file), reader.cpp (input records), attributes.cpp (attribute
// commands), drawing.cpp (drawing commands), reemit.cpp (re-emission of the
// stored entities) and append.cpp (building new entities).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BlockArray.h"
#include "CompactText.h"
#include "MemBuffer.h"
#include "platform/Platform.h"

// An indicated point; `sta` is the form of the record that set it (0 to 4).
struct TExIndPoint {
  bool flg = false;
  double x = 0, y = 0;
  int32_t sta = 0;
};

// An order-list entry: kind code `yn` and index `no` in that kind's array.
struct TExEntNo {
  int32_t yn = 0, no = 0;
};

// Attributes common to all entities, in the narrowest types that hold every
// value a drawing has (point numbers 1 to 99, layer groups and layers 0 to 15,
// colours and line types in the hundreds, widths up to 30000): a selection of
// many entities holds one in each. `Attr` holds the flag bits 1, 2, 4, 8, 16.
// The store puts a value from outside a field's range in as the nearest end
// of the range (AttributeValue).
struct TExEntAttr {
  int16_t IPNo = 0;
  int8_t LGrp = 0, Lay = 0;
  int16_t Col = 0, Ltp = 0, Wid = 0;
  uint8_t Attr = 0;
};

// v as a narrow field of a record holds it: v itself, or the nearest end of
// the field type's range.
template <typename T>
constexpr T AttributeValue(int32_t v) {
  constexpr int32_t low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
  return static_cast<T>(v < low ? low : v > high ? high : v);
}

struct TExEntLine {
  TExEntAttr att;
  int32_t CrvNo = 0;  // polyline run of the line, 0 for none
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TExEntCircle {
  TExEntAttr att;
  double cx = 0, cy = 0, cr = 0;
};

struct TExEntArc {
  TExEntAttr att;
  double cx = 0, cy = 0, cr = 0, sa = 0, ea = 0, he = 0, ka = 0;
};

// A text: `no` its kind (0 to 9), `cc` the cc value (0 to 8), `cn` its style
// (1 to 10, 0 for a free size; narrow like the attributes), `mw`/`mh`/`md`
// the character sizes, (x1, y1) the reference point, (x2, y2) the direction,
// `fo` the font, `st` the text. `att.Col` is its text colour, but the answer
// carries it only in the free style: a numbered style goes out as its number
// alone, drawn in the colour the host gives that style, while style 0 goes
// out with its sizes and `att.Col` (or a re-emission's text colour override,
// which writes every text in the free style).
struct TExEntText {
  TExEntAttr att;
  int8_t no = 0, cc = 0;
  int16_t cn = 0;
  double mw = 0, mh = 0, md = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TExCompactText fo, st;
};

struct TExEntPnt {
  TExEntAttr att;
  double px = 0, py = 0;
};

struct TExEntMark {
  TExEntAttr att;
  double px = 0, py = 0, bai = 0, ang = 0;
  int32_t cod = 0;
};

struct TExEntDim {
  TExEntAttr att;
  TExEntLine lin;
  TExEntText txt;
};

struct TExEntBlk {
  TExEntAttr att;
  double px = 0, py = 0;
  std::u16string nam;
};

// Solids carry their fill in `Color` (an RGB integer), used when att.Col is 10.
struct TExEntSld2 {
  TExEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TExEntSld3 {
  TExEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

struct TExEntSld4 {
  TExEntAttr att;
  int32_t Color = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

// Circular solids C and E: centre, radius, flatness, tilt, two angles, code.
struct TExEntSldC {
  TExEntAttr att;
  int32_t Color = 0;
  double cx = 0, cy = 0, cr = 0, he = 0, ka = 0, sa = 0, da = 0;
  int32_t fl = 0;
};

// Circular solids O and G: as C, with an inner radius instead of the code.
struct TExEntSldD {
  TExEntAttr att;
  int32_t Color = 0;
  double cx = 0, cy = 0, cr = 0, he = 0, ka = 0, sa = 0, da = 0, ri = 0;
};

struct TExPLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The drawing's text styles are 1 to kMaxStyle (0 is the host's free style),
// its palette entries 1 to kPaletteSize, its layer groups 0 to kLayerGroups - 1
// and the layers of each group 0 to kLayersPerGroup - 1 (a group and a layer
// are each written as one hexadecimal digit).
inline constexpr int32_t kMaxStyle = 10;
inline constexpr int32_t kPaletteSize = 356;
inline constexpr int32_t kLayerGroups = 16;
inline constexpr int32_t kLayersPerGroup = 16;
// The largest line-type number an entity's field holds; the script's line
// types run from 1 (1 to 9, 11 to 19, 31 and up) with no end of their own.
inline constexpr int32_t kMaxLineType = std::numeric_limits<int16_t>::max();

// One of the drawing's text styles.
struct TExMojisyu {
  double MjsW = 0, MjsH = 0, MjsD = 0;
  int32_t MjsC = 0;
};

// Kind codes of the order list.
enum : int32_t {
  kKindRemoved = 0,
  kKindLine = 1,
  kKindCircle = 2,
  kKindArc = 3,
  kKindText = 4,
  kKindPoint = 5,
  kKindMark = 6,
  kKindDim = 7,
  kKindBlock = 8,
  kKindSolid2 = 9,
  kKindSolid3 = 10,
  kKindSolid4 = 11,
  kKindSolidC = 12,
  kKindSolidE = 13,
  kKindSolidO = 14,
  kKindSolidG = 15,
  kKindCodes,  // how many codes there are, kKindRemoved included: a new kind's code goes before it
};

// The attribute overrides of a re-emission, the arguments a1 to a8 of
// S_EntAll by name. kNoOverride keeps each entity's stored value; the layer
// group and layer are overridden only by an existing one (kLayerGroups,
// kLayersPerGroup). Each reaches the kinds that have the attribute: `col`
// lines, circles, arcs, points, marks, dimension lines and solids; `ltp`
// lines, circles, arcs and dimension lines; `wid` those and points, marks,
// two-point and E solids; `textCol` and `cc` texts and the text of
// dimensions; `solidRgb` the solids when `col` is 10.
struct TExOverrides {
  static constexpr int32_t kNoOverride = -1;
  int32_t lgrp, lay, col, ltp, wid, textCol, cc, solidRgb;
};

// The exchange file's name: the host writes it beside the program that it
// starts, and reads the answer back from it.
inline constexpr char16_t kExchangeFile[] = u"JWC_TEMP.TXT";

// The default font of the attribute state: "<ＭＳ ゴシック>".
inline const std::u16string kDefaultFont = u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>";

class TExAnswerFile;

class TExData {
 public:
  TExData();           // runs DataInit
  virtual ~TExData();  // runs DataFree

  // --- Life, order list, command buffer and output file ---

  // Gives every field its initial value (RGB excepted) and empties every
  // array, the order list, the command buffer and the pending polyline.
  void DataInit();
  // Releases the variable-length arrays; counts stay, so only DataInit or
  // destruction may follow.
  void DataFree();
  // Empties the command buffer (used when the user aborts with Esc).
  void StopExData();
  // Writes the command buffer to fn ("hq" when it is empty), in UTF-8 with a
  // byte-order mark when MojiCode is set, else in the ANSI code page; every
  // line ends with CR LF. The file is replaced whole or not at all (see
  // WriteFilePieces in platform/Platform.h): true when fn now holds the whole
  // script, false when it was left as it was. Where it had to be written in
  // place and that failed part way, it is cut back to "hq" (no change), or
  // deleted when even that fails, so that the host never reads half a script.
  bool SaveTempFile(const std::u16string& fn);
  // Streams the answer into fn's new file as the command buffer fills, so
  // that a large answer is never held whole: each chunk of the buffer that
  // fills is written out (in MojiCode's encoding as it is now) and released,
  // and SaveTempFile(fn) writes the rest and puts the file in fn's place,
  // whole or not at all as ever; the file is byte for byte the one it writes
  // without this. In return a caller that asks for it gives up the lines
  // written out: they read as empty in t_Mem, and neither they nor t_MemN
  // may be set back below them (StopExData alone empties the buffer: what was
  // streamed is then discarded, and the lines after it stream as before). A
  // transform that reads or rewrites the command buffer before it saves does
  // not stream. Begun on an empty buffer, the lines are made as the file holds
  // them, so that the file takes them without a conversion: those not yet
  // written out read back as they stand there (in a UTF-8 answer a lone
  // surrogate reads as U+FFFD). Asked again for the same fn, it goes on
  // streaming into the same new file. Destroying the store, DataFree or DataInit before
  // SaveTempFile removes the new file and leaves fn as it was.
  void StreamTempFile(const std::u16string& fn);
  void CopyEntAttr(TExEntAttr& a1, const TExEntAttr& a2);
  // Appends s, exactly as given, as one line of the command buffer, the way
  // every line of the writers below goes in. s must be one line: a CR or LF
  // in it would hand the host what follows as a command of its own. The
  // writers below that take a caller's text (S_Comment, S_Font, S_Text,
  // S_Dim) write each line break in it as a blank instead.
  void SendMem(std::u16string_view s);
  // Appends "h#" followed by s.
  void S_Comment(const std::u16string& s);

  // --- Reading ---

  // Reads the exchange file fn into this fresh store. Always false. A file
  // that is missing, cannot be read to its end or is damaged (a NUL byte, an
  // odd number of UTF-16 bytes) leaves the defaults, since after "hd" the host
  // would lose whatever part of its selection was not read; ReadFault says
  // which.
  bool OpenTempFile(const std::u16string& fn);

  // --- Attribute commands (each writes its line only when the value changed
  // or the cache flag forces it) ---

  void S_Init();
  void S_LGrp(int32_t lgrp);
  void S_Lay(int32_t lay);
  void S_Col(int32_t col, int32_t mode);
  void S_Ltp(int32_t ltp, int32_t mode);
  void S_Wid(int32_t wid);
  void S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void S_Mbs(int32_t mbs);
  void S_Font(std::u16string_view fnt);
  void S_PCol(int32_t col, int32_t mode);
  void S_SCol(int32_t col);
  void S_SColRGB(int32_t r, int32_t g, int32_t b);
  void S_Attr(int32_t att);
  void S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5);
  void S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5);

  // --- Drawing commands (degenerate geometry is dropped silently) ---

  void S_Area();
  void S_Line(double x1, double y1, double x2, double y2);
  void S_PLineStart();
  void S_PLineEnd();
  void S_PLineSet(double px1, double py1, double px2, double py2);
  void S_PLine();
  void S_PLineReset();
  void S_Ten(double x, double y);
  void S_Mark(double x, double y, double bai, double ang, int32_t cod);
  void S_Circle(double x, double y, double r);
  void S_Arc(double x, double y, double r, double sa, double ea, double h, double ka);
  void S_Text(int32_t no, double x1, double y1, double x2, double y2, std::u16string_view m);
  void S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
             std::u16string_view m);
  void S_Solid2(double x1, double y1, double x2, double y2);
  void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
  void S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
  void S_SolidC(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod);
  void S_SolidD(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod);
  void S_SolidO(double x, double y, double r, double h, double ka, double sa, double da, double ri);
  void S_SolidG(double x, double y, double r, double h, double ka, double sa, double da, double ri);

  // --- Re-emission of every listed entity in order-list order, with its
  // stored attributes unless an argument overrides one attribute of every
  // entity it reaches (TExOverrides names them: a1 layer group, a2 layer, a3
  // colour, a4 line type, a5 width, a6 text colour, a7 cc value, a8 solid
  // RGB). S_EntAllp gathers the lines of each polyline back into one run ---

  void S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8);
  void S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8);

  // --- Building new entities: setters of the working attributes, then one
  // appender per kind in a plain overload (working attributes) and an
  // attribute overload (the attributes of `at`) ---

  // The setters store only values that their record in the script carries,
  // so that the host reads back what was set. A number that names something
  // (a layer group or layer, a colour, a line type) is kept at the nearest
  // end of its range; a value with a neutral one (a width, a cc value, an RGB
  // fill) becomes that, and a text style or font out of range stands for the
  // host's current one, as the attribute commands do. `mode` 1 maps a gapless
  // colour or line-type number (ColNo, LtpNo) first; the range applies to the
  // mapped number.

  // Layer group 0 to kLayerGroups - 1 (15), layer 0 to kLayersPerGroup - 1
  // (15): one hexadecimal digit each.
  void A_LGrp(int32_t lgrp);
  void A_Lay(int32_t lay);
  // Colour of lines, circles, arcs, dimension lines and solids: 1 to
  // kPaletteSize (10 is a solid's own RGB fill); aCol := its palette RGB.
  void A_Col(int32_t col, int32_t mode);
  // Line type 1 to kMaxLineType.
  void A_Ltp(int32_t ltp, int32_t mode);
  // Width: -1 takes CurWid; then one outside 0 to 30000 becomes 0.
  void A_Wid(int32_t wid);
  // Text style: 0 (free, with the sizes and colour given) to kMaxStyle. One
  // outside becomes CurMjs, with its free-style values when that is 0 (and a
  // CurMjs outside too the nearest end). The colour as for A_Col; aCol := its
  // palette RGB.
  void A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  // cc value 0 to 8 (one digit); one outside becomes 0.
  void A_Mbs(int32_t mbs);
  // Font name: empty or "<>" takes CurFont; each line break in it (CR LF, CR
  // or LF) is stored as one blank, as the font line carries it.
  void A_Font(const std::u16string& fnt);
  // Colour of points and marks, as for A_Col.
  void A_PCol(int32_t col, int32_t mode);
  // A solid's RGB fill, 0 to 0xFFFFFF (one outside becomes 0), or from
  // components 0 to 255 (one outside becomes 0); both set aSCol to it.
  void A_SCol(int32_t col);
  void A_SColRGB(int32_t r, int32_t g, int32_t b);
  // Entity flags: the bits 1, 2, 4, 8 and 16 of att, 8 left out when 16 is
  // set; other bits are dropped.
  void A_Attr(int32_t att);

  void A_Line(double ax1, double ay1, double ax2, double ay2);
  void A_Line(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Circle(double ax, double ay, double ar);
  void A_Circle(const TExEntAttr& at, double ax, double ay, double ar);
  void A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka);
  void A_Arc(const TExEntAttr& at, double ax, double ay, double ar, double asa, double aea, double ah, double aka);
  // A text's colour is the one of its style: Mojisyu's for the numbered
  // styles, which the host draws whatever att.Col says, the free style's own
  // for style 0, the one colour that the answer writes with the text. The
  // attribute overload stores `at.Col`, which likewise reaches the host only
  // in the free style.
  void A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2, const std::u16string& am);
  void A_Text(const TExEntAttr& at, int32_t ano, double ax1, double ay1, double ax2, double ay2,
              const std::u16string& am);
  void A_Ten(double ax, double ay);
  void A_Ten(const TExEntAttr& at, double ax, double ay);
  void A_Mark(double ax, double ay, double abai, double aang, int32_t acod);
  void A_Mark(const TExEntAttr& at, double ax, double ay, double abai, double aang, int32_t acod);
  void A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
             const std::u16string& m);
  void A_Dim(const TExEntAttr& at, double lx1, double ly1, double lx2, double ly2, double tx1, double ty1, double tx2,
             double ty2, const std::u16string& m);
  void A_Solid2(double ax1, double ay1, double ax2, double ay2);
  void A_Solid2(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
  void A_Solid3(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
  void A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3, double ax4, double ay4);
  void A_Solid4(const TExEntAttr& at, double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                double ax4, double ay4);
  void A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa, double ada, int32_t acod);
  void A_SolidC(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                int32_t acod);
  void A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa, double ada, int32_t acod);
  void A_SolidD(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                int32_t acod);
  void A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa, double ada, double ari);
  void A_SolidO(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                double ari);
  void A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa, double ada, double ari);
  void A_SolidG(const TExEntAttr& at, double ax, double ay, double ar, double ah, double aka, double asa, double ada,
                double ari);

  // --- Fields, in the order of the data model; DataInit gives each its
  // initial value ---

 private:
  friend class TExDataProbe;  // tests reach the private state through it
  friend class TExDataJson;   // the inspector prints the private state too
  friend class TExReader;     // the reader's record handlers (reader.cpp)
  friend struct TExKinds;     // the table of entity kinds (Kinds.h)
  friend class TScriptLine;   // builds its lines in the command buffer

  bool w_FlgLGrp, w_FlgLay, w_FlgCol, w_FlgLtp, w_FlgWid, w_FlgMjs, w_FlgMbs, w_FlgFont, w_FlgPCol, w_FlgSCol;
  int32_t w_IPNo;
  int32_t w_LGrp;
  int32_t w_Lay;
  int32_t w_Col;
  int32_t w_Ltp;
  int32_t w_Wid;
  int32_t w_Mjs;
  double w_MjsW;
  double w_MjsH;
  double w_MjsD;
  int32_t w_MjsC;
  int32_t w_Mbs;
  std::u16string w_Font;
  int32_t w_Attr;
  int32_t w_CrvNo;
  bool w_CrvFl;
  bool w_DimFl;
  int32_t w_PtCol;
  int32_t w_SlCol;

 public:
  TReadFault ReadFault = TReadFault::None;  // why the last OpenTempFile read nothing
  bool MojiCode;
  double Jikukaku;
  std::u16string ZumenFile;
  std::array<double, kLayerGroups> LGrpScale;
  double ZumenXsize;
  double ZumenYsize;
  std::array<TExMojisyu, kMaxStyle + 1> Mojisyu;  // styles 1 to kMaxStyle; entry 0 unused
  std::array<int32_t, kPaletteSize + 1> RGB{};    // entry 0 unused; zero in a new store, kept by DataInit
  bool Zusun;
  double AreaX1, AreaY1, AreaX2, AreaY2;
  int32_t CurLGrp;
  int32_t CurLay;
  int32_t CurCol;
  int32_t CurLtp;
  int32_t CurWid;
  int32_t CurMjs;
  double CurMjsW;
  double CurMjsH;
  double CurMjsD;
  int32_t CurMjsC;
  std::u16string CurFont;
  std::vector<TExIndPoint> IPoints;  // 100 entries; 1 to 99 used
  int32_t IPointN;
  bool WidF;
  std::vector<int32_t> LGrpStat;         // kLayerGroups entries
  std::vector<std::u16string> LGrpName;  // kLayerGroups entries
  std::vector<int32_t> LayStat;          // every group's layers: group * kLayersPerGroup + layer
  std::vector<std::u16string> LayName;   // every group's layers: group * kLayersPerGroup + layer
  int32_t EntN;
  TExBlockArray<TExEntNo> EntNo;
  int32_t EntLineN;
  TExBlockArray<TExEntLine> EntLine;
  TExEntLine EntSunLine;  // line part of the dimension being read
  int32_t EntCircN;
  TExBlockArray<TExEntCircle> EntCirc;
  int32_t EntArcN;
  TExBlockArray<TExEntArc> EntArc;
  int32_t EntTextN;
  TExBlockArray<TExEntText> EntText;
  int32_t EntPntN;
  TExBlockArray<TExEntPnt> EntPnt;
  int32_t EntMarkN;
  TExBlockArray<TExEntMark> EntMark;
  int32_t EntDimN;
  TExBlockArray<TExEntDim> EntDim;
  int32_t EntBlkN;
  TExBlockArray<TExEntBlk> EntBlk;
  int32_t EntSld2N;
  TExBlockArray<TExEntSld2> EntSld2;
  int32_t EntSld3N;
  TExBlockArray<TExEntSld3> EntSld3;
  int32_t EntSld4N;
  TExBlockArray<TExEntSld4> EntSld4;
  int32_t EntSldCN;
  TExBlockArray<TExEntSldC> EntSldC;
  int32_t EntSldEN;
  TExBlockArray<TExEntSldC> EntSldE;
  int32_t EntSldON;
  TExBlockArray<TExEntSldD> EntSldO;
  int32_t EntSldGN;
  TExBlockArray<TExEntSldD> EntSldG;
  int32_t t_MemN;
  TExMemBuffer t_Mem;
  int32_t t_PLineN;
  std::vector<TExPLine> t_PLine;
  int32_t aCol;
  int32_t aSCol;

 private:
  // The one way a line enters the command buffer, for SendMem and the line
  // builder (ScriptLine.h): BeginLine counts the next line in t_MemN and
  // returns where its packed bytes go in t_Mem, with room for `bytes` of
  // them; EndLine closes it where they end (TExMemBuffer::BeginLine).
  char* BeginLine(size_t bytes) { return t_Mem.BeginLine(static_cast<size_t>(t_MemN++), bytes); }
  void EndLine(char* end) { t_Mem.EndLine(end); }
  // The answer's file while the command buffer streams into it.
  std::unique_ptr<TExAnswerFile> answerFile_;
  // Whether the lines are written as a UTF-8 answer's file holds them (a
  // lone surrogate as U+FFFD), for StreamTempFile to hand them on as they are.
  bool utf8Lines_ = false;
  // Appends (kind, index) to the order list; called before the kind's count grows.
  void AddEntNo(int32_t kind, int32_t index);
  // Fills a from the running attribute state.
  void MakeEntAttr(TExEntAttr& a);
  // The same for running attributes that do not all fit: each as its nearest.
  [[gnu::noinline]] void MakeEntAttrNearest(TExEntAttr& a);
  // The writer of the circular solid E under its kind's name, for the kind
  // table; S_SolidD is its public name.
  void S_SolidE(double x, double y, double r, double h, double ka, double sa, double da, int32_t cod);
  // Fills a text from the running state (attributes, cc value, style, font)
  // and the given kind, reference point, direction and text.
  void MakeText(TExEntText& t, int32_t no, double x1, double y1, double x2, double y2, std::u16string_view st);
  // Starts a new entity of `kind` at the end of its array, from the given
  // values of its Word fields or none (NewEntity.h).
  template <int32_t kind, typename... TValues>
  auto& NewEntity(const TValues&... values);

  // Reading one line of the exchange file.
  void ReadTempLine(const std::u16string& line);
  // The same for a line of UTF-8 bytes: the same store as ReadTempLine on the
  // decoded line.
  void ReadTempUtf8Line(std::string_view line);

  // The lines of S_Mjs and S_Font and their records in the cache, out of
  // line: most calls find the style and the font cached, and should cost
  // only the test.
  [[gnu::noinline]] void SendMjs(int32_t mjs, double mw, double mh, double md, int32_t col);
  [[gnu::noinline]] void SendFont(std::u16string_view name);

  // Gapless colour / line-type numbering to the script's, and the palette.
  int32_t ColNo(int32_t col);
  int32_t LtpNo(int32_t ltp);
  int32_t ColToRGB(int32_t col);

  // The layer lines (S_LGrp, S_Lay) of a re-emitted entity, and the pen lines
  // (S_Col, S_Ltp, S_Wid) of a line, circle, arc or dimension line.
  void SendLayer(const TExEntAttr& att, const TExOverrides& o);
  void SendPen(const TExEntAttr& att, const TExOverrides& o);
  // The style, cc and font lines of a re-emitted text or dimension text.
  void SendTextAttrs(const TExEntText& t, const TExOverrides& o);
  // True when the layer calls of a re-emitted entity (S_LGrp, S_Lay) would
  // write nothing, and the layer lines unless they would.
  bool LayerCached(const TExEntAttr& att, const TExOverrides& o) const;
  void SendChangedLayer(const TExEntAttr& att, const TExOverrides& o);
  // True when the layer and pen calls of a re-emitted line, circle or arc
  // (S_LGrp, S_Lay, S_Col, S_Ltp, S_Wid) would all write nothing.
  bool PenCached(const TExEntAttr& att, const TExOverrides& o) const;
  // The layer and pen lines of a re-emitted line, circle or arc.
  void SendLayerAndPen(const TExEntAttr& att, const TExOverrides& o);

  // The emitter of one kind for the re-emission, driven by its row in the
  // kind table (the dimension's has a rule of its own), and the dispatch of
  // one order-list entry to its kind's emitter. Without kOverridden they
  // ignore `o` and emit every stored attribute, as overrides that are all
  // kNoOverride would: the tool's own path, with no picks left to make.
  template <int32_t kind, bool kOverridden>
  void E_Kind(int32_t no, const TExOverrides& o);
  template <bool kOverridden>
  void E_Entry(const TExEntNo& entry, const TExOverrides& o);
  // Every entry of the order list in turn, polling Esc, as S_EntAll runs it.
  template <bool kOverridden>
  void E_All(const TExOverrides& o);
  // A line of S_EntAllp; `pos` is its position in the order list and `crv`
  // the polyline run open before it.
  void E_PLine(int32_t no, int32_t pos, int32_t& crv, const TExOverrides& o);
};

// Appends one entry to an array that grows in blocks of kBlock: the count
// rises by one, and when it becomes the first of a block (1, 1001, 2001, ...)
// the array's length becomes the whole blocks that hold it, count + 999.
// Returns the new entry (index count - 1), a fresh one.
template <typename T>
T& GrowByOne(TExBlockArray<T>& array, int32_t& count) {
  return array.Append(static_cast<size_t>(count++));
}

// Inline, as every entity read comes through them.
inline void TExData::AddEntNo(int32_t kind, int32_t index) { GrowByOne(EntNo, EntN) = TExEntNo{kind, index}; }
// The running attributes fit their fields as they are in all but a damaged
// selection: one test of them all, then plain copies. v fits an int16_t
// exactly when v + 0x8000, as unsigned, is below 0x10000 (an int8_t: v + 0x80
// below 0x100), so the or of them has no higher bit set when all fit.
inline void TExData::MakeEntAttr(TExEntAttr& a) {
  const auto offset = [](int32_t v, uint32_t half) { return static_cast<uint32_t>(v) + half; };
  const uint32_t wide =
      offset(w_IPNo, 0x8000) | offset(w_Col, 0x8000) | offset(w_Ltp, 0x8000) | offset(w_Wid, 0x8000);
  const uint32_t narrow = offset(w_LGrp, 0x80) | offset(w_Lay, 0x80) | offset(w_Attr, 0);
  if (((wide >> 16) | (narrow >> 8)) == 0) [[likely]]
    a = TExEntAttr{static_cast<int16_t>(w_IPNo), static_cast<int8_t>(w_LGrp), static_cast<int8_t>(w_Lay),
                   static_cast<int16_t>(w_Col),  static_cast<int16_t>(w_Ltp), static_cast<int16_t>(w_Wid),
                   static_cast<uint8_t>(w_Attr)};
  else
    MakeEntAttrNearest(a);
}
