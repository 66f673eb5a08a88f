// The store's life, its order list, the command buffer and the output file.
#include "ExData.h"

#include <algorithm>
#include <utility>

#include "Kinds.h"
#include "PackedLines.h"
#include "ScriptLine.h"
#include "platform/Platform.h"

namespace {

template <typename TArray>
void Release(TArray& array) {
  TArray empty;
  using std::swap;
  swap(array, empty);
}

void Release(TExMemBuffer& buffer) { buffer.Release(); }

template <typename T>
void Reset(std::vector<T>& table, size_t length) {
  table.assign(length, T());
}

// The command script as a text file, written straight from the packed buffer
// a piece at a time: the first `count` lines ("hq" alone when there are none),
// in UTF-8 or in the ANSI code page.
TWriteResult WriteScript(const std::u16string& fn, const TExMemBuffer& mem, int32_t count, bool utf8) {
  const size_t lines = count <= 0 ? 0 : static_cast<size_t>(count);
  const size_t packedLines = std::min(lines, mem.Lines());
  TExMemBuffer::TPieces pieces(mem, packedLines);
  size_t emptyLines = lines - packedLines;  // counted past the buffer's lines
  bool hqDue = lines == 0;
  std::string spare;
  TPackedFileBytes file(utf8);
  // The packed lines piece by piece, then the empty ones; empty at the end.
  const auto next = [&]() -> std::string_view {
    if (std::exchange(hqDue, false)) return spare = std::string("hq") + kPackedLineEnd;
    if (const std::string_view piece = pieces.Next(kWritePiece); !piece.empty()) return piece;
    const size_t n = std::min(emptyLines, kWritePiece);
    emptyLines -= n;
    return spare.assign(n, kPackedLineEnd);
  };
  return SaveTextBytes(
      fn, [&]() { return file.Of(next()); }, utf8);
}

}  // namespace

TExData::TExData() { DataInit(); }

TExData::~TExData() { DataFree(); }

void TExData::DataInit() {
  DataFree();  // every variable-length array starts empty
  S_Init();    // the attribute cache starts as the writer's reset leaves it
  w_IPNo = 0;
  w_Attr = 0;
  w_CrvNo = 0;
  w_CrvFl = false;
  w_DimFl = false;

  MojiCode = false;
  Jikukaku = 0.0;
  ZumenFile.clear();
  LGrpScale.fill(1.0);
  ZumenXsize = 1189.0;
  ZumenYsize = 841.0;
  Mojisyu.fill(TExMojisyu{3.0, 3.0, 0.0, 2});
  Zusun = false;
  AreaX1 = AreaY1 = AreaX2 = AreaY2 = 0.0;
  CurLGrp = 0;
  CurLay = 0;
  CurCol = 1;
  CurLtp = 1;
  CurWid = 0;
  CurMjs = 1;
  CurMjsW = 2.0;
  CurMjsH = 2.0;
  CurMjsD = 0.0;
  CurMjsC = 1;
  CurFont.clear();
  Reset(IPoints, 100);
  IPointN = 0;
  WidF = false;
  Reset(LGrpStat, 16);
  Reset(LGrpName, 16);
  Reset(LayStat, 256);
  Reset(LayName, 256);

  EntN = 0;
  TExKinds::ForEach([this](const auto& kind) { this->*kind.count = 0; });
  EntSunLine = TExEntLine{};
  EntSunLine.att.Col = 1;
  EntSunLine.att.Ltp = 1;
  EntSunLine.x2 = 1.0;
  t_MemN = 0;
  t_PLineN = 0;
  aCol = 0;
  aSCol = 0;
}

void TExData::DataFree() {
  Release(LGrpStat);
  Release(LGrpName);
  Release(LayStat);
  Release(LayName);
  Release(IPoints);
  Release(EntNo);
  TExKinds::ForEach([this](const auto& kind) { Release(this->*kind.array); });
  Release(t_Mem);
  Release(t_PLine);
}

void TExData::StopExData() {
  t_MemN = 0;
  Release(t_Mem);
}

bool TExData::SaveTempFile(const std::u16string& fn) {
  const TWriteResult result = WriteScript(fn, t_Mem, t_MemN, MojiCode);
  if (result == TWriteResult::Damaged && WriteScript(fn, t_Mem, 0, MojiCode) != TWriteResult::Written) RemoveFile(fn);
  return result == TWriteResult::Written;
}

void TExData::CopyEntAttr(TExEntAttr& a1, const TExEntAttr& a2) { a1 = a2; }

void TExData::SendMem(std::u16string_view s) { EndLine(PackText(s, BeginLine(kPackedUnitBytes * s.size()))); }

void TExData::S_Comment(const std::u16string& s) { TScriptLine(*this, "h#", 0, s.size()).AttachedText(s).Send(); }

// A text takes the sizes and colour of its numbered style, or the free-style
// values of the running state when its style number is none of 1 to 10.
void TExData::MakeText(TExEntText& t, int32_t no, double x1, double y1, double x2, double y2,
                       std::u16string_view st) {
  MakeEntAttr(t.att);
  t.no = no;
  t.cc = w_Mbs;
  t.cn = w_Mjs;
  const TExMojisyu freeStyle{w_MjsW, w_MjsH, w_MjsD, w_MjsC};
  const TExMojisyu& style = t.cn >= 1 && t.cn <= 10 ? Mojisyu[static_cast<size_t>(t.cn)] : freeStyle;
  t.mw = style.MjsW;
  t.mh = style.MjsH;
  t.md = style.MjsD;
  t.att.Col = style.MjsC;
  t.x1 = x1;
  t.y1 = y1;
  t.x2 = x2;
  t.y2 = y2;
  t.fo = w_Font;
  t.st = st;
}
