// The store's life, its order list, the command buffer and the output file.
#include "ExData.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <new>
#include <optional>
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

// The bytes of the command script's file, a piece at a time (empty at the
// end), straight from the buffer: the first `count` lines ("hq" alone when
// there are none) that were not handed to a sink, in UTF-8 or in the ANSI
// code page, without the byte-order mark. Lines that are the file's bytes
// already (asIs: proper UTF-8 ending with CR LF) go as they are; the others
// are converted, whichever line end they have.
class TScriptBytes {
 public:
  TScriptBytes(const TExMemBuffer& mem, int32_t count, bool utf8, bool asIs)
      : lines_(count <= 0 ? 0 : static_cast<size_t>(count)),
        packedLines_(std::min(lines_, mem.Lines())),
        pieces_(mem, packedLines_),
        emptyLines_(lines_ - packedLines_),
        hqDue_(lines_ == 0),
        lineEnd_(mem.EndsLinesAsFile() ? "\r\n" : std::string(1, kPackedLineEnd)),
        asIs_(asIs),
        file_(utf8) {}
  std::string_view operator()() { return asIs_ ? Next() : file_.Of(Next()); }

 private:
  // The lines piece by piece, then the empty ones.
  std::string_view Next() {
    if (std::exchange(hqDue_, false)) return spare_ = "hq" + lineEnd_;
    if (const std::string_view piece = pieces_.Next(kWritePiece); !piece.empty()) return piece;
    spare_.clear();
    for (; emptyLines_ > 0 && spare_.size() < kWritePiece; --emptyLines_) spare_ += lineEnd_;
    return spare_;
  }

  size_t lines_, packedLines_;
  TExMemBuffer::TPieces pieces_;
  size_t emptyLines_;  // counted past the buffer's lines
  bool hqDue_;
  std::string lineEnd_;  // the buffer's
  bool asIs_;
  std::string spare_;
  TPackedFileBytes file_;
};

TWriteResult WriteScript(const std::u16string& fn, const TExMemBuffer& mem, int32_t count, bool utf8, bool asIs) {
  TScriptBytes bytes(mem, count, utf8, asIs);
  return SaveTextBytes(fn, std::ref(bytes), utf8);
}

}  // namespace

// The answer's new file while the command buffer streams into it, behind the
// byte-order mark of a UTF-8 file: the chunks the buffer hands over go in as
// they are where they are the file's bytes already (asIs, the lines of a
// UTF-8 answer written as the file holds them), else they are converted a
// piece of whole lines at a time, each line ending with lineEnd's last byte.
class TExAnswerFile {
 public:
  TExAnswerFile(const std::u16string& fn, bool utf8, bool asIs, char lineEnd)
      : fn_(fn), utf8_(utf8), asIs_(asIs), lineEnd_(lineEnd), writer_(fn), bytes_(utf8) {
    Begin();
  }
  const std::u16string& Path() const { return fn_; }

  void Add(std::string_view packed) {
    if (!ok_) return;
    if (asIs_) {
      ok_ = writer_.Append(packed);
      return;
    }
    try {
      while (ok_ && !packed.empty()) {
        // Up to the last line end within a piece, else the one long line.
        size_t take = packed.size();
        if (take > kWritePiece) {
          const size_t within = packed.rfind(lineEnd_, kWritePiece - 1);
          take = (within != std::string_view::npos ? within : packed.find(lineEnd_)) + 1;
        }
        ok_ = writer_.Append(bytes_.Of(packed.substr(0, take)));
        packed.remove_prefix(take);
      }
    } catch (const std::bad_alloc&) {
      // As in a whole write: running out of memory fails the writing, and
      // what it left is what the save reports.
      abandoned_ = writer_.Abandon();
      ok_ = false;
    }
  }
  // Everything written so far goes; the file starts again.
  void Restart() {
    if (!ok_) return;
    writer_.Restart();
    Begin();
  }
  // The rest of the script (the lines of `mem` not handed over, as many as
  // `count` asks), and the file in fn's place.
  TWriteResult Finish(const TExMemBuffer& mem, int32_t count) {
    if (abandoned_) return *abandoned_;
    TScriptBytes rest(mem, count, utf8_, asIs_);
    return writer_.FinishWith(std::ref(rest));
  }

 private:
  void Begin() {
    if (const std::string_view start = TextFileStart(utf8_); !start.empty()) ok_ = writer_.Append(start);
  }

  std::u16string fn_;
  bool utf8_, asIs_;
  char lineEnd_;
  TWholeFileWriter writer_;
  TPackedFileBytes bytes_;
  bool ok_ = true;
  std::optional<TWriteResult> abandoned_;
};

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
  Reset(LGrpStat, kLayerGroups);
  Reset(LGrpName, kLayerGroups);
  Reset(LayStat, kLayerGroups * kLayersPerGroup);
  Reset(LayName, kLayerGroups * kLayersPerGroup);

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
  t_Mem.SetSink(nullptr);
  answerFile_.reset();
  Release(t_Mem);
  utf8Lines_ = false;
  Release(t_PLine);
}

void TExData::StopExData() {
  t_MemN = 0;
  Release(t_Mem);
  if (answerFile_) answerFile_->Restart();
}

void TExData::StreamTempFile(const std::u16string& fn) {
  // Asked again for the same file: the new file begun holds the lines
  // already written out, which the buffer no longer has.
  if (answerFile_ && answerFile_->Path() == fn) return;
  t_Mem.SetSink(nullptr);
  answerFile_.reset();  // a new file begun before goes first: it has the same name
  // An empty buffer takes its lines as the file holds them, and those of a
  // UTF-8 answer, made so, are written as they are; lines already there
  // keep their form and are converted.
  const bool fileLines = t_Mem.Lines() == 0;
  utf8Lines_ = fileLines && MojiCode;
  answerFile_ = std::make_unique<TExAnswerFile>(fn, MojiCode, utf8Lines_, fileLines ? '\n' : kPackedLineEnd);
  t_Mem.SetSink([file = answerFile_.get()](std::string_view packed) { file->Add(packed); }, fileLines);
}

bool TExData::SaveTempFile(const std::u16string& fn) {
  TWriteResult result;
  if (answerFile_) {
    assert(fn == answerFile_->Path());
    t_Mem.SetSink(nullptr);
    const std::unique_ptr<TExAnswerFile> answer = std::move(answerFile_);
    result = answer->Finish(t_Mem, t_MemN);
  } else {
    result = WriteScript(fn, t_Mem, t_MemN, MojiCode, MojiCode && utf8Lines_);
  }
  if (result == TWriteResult::Damaged && WriteScript(fn, t_Mem, 0, MojiCode, false) != TWriteResult::Written)
    RemoveFile(fn);
  return result == TWriteResult::Written;
}

void TExData::CopyEntAttr(TExEntAttr& a1, const TExEntAttr& a2) { a1 = a2; }

void TExData::SendMem(std::u16string_view s) {
  char* const first = BeginLine(kPackedUnitBytes * s.size());
  EndLine(utf8Lines_ ? PutUtf8Text(s, first) : PackText(s, first));
}

void TExData::S_Comment(const std::u16string& s) { TScriptLine(*this, "h#", 0, s.size()).AttachedText(s).Send(); }

void TExData::MakeEntAttrNearest(TExEntAttr& a) {
  a.IPNo = AttributeValue<int16_t>(w_IPNo);
  a.LGrp = AttributeValue<int8_t>(w_LGrp);
  a.Lay = AttributeValue<int8_t>(w_Lay);
  a.Col = AttributeValue<int16_t>(w_Col);
  a.Ltp = AttributeValue<int16_t>(w_Ltp);
  a.Wid = AttributeValue<int16_t>(w_Wid);
  a.Attr = AttributeValue<uint8_t>(w_Attr);
}

// A text takes the sizes and colour of its numbered style, or the free-style
// values of the running state when its style number is none of 1 to 10.
void TExData::MakeText(TExEntText& t, int32_t no, double x1, double y1, double x2, double y2,
                       std::u16string_view st) {
  MakeEntAttr(t.att);
  t.no = static_cast<int8_t>(no);     // a text kind, 0 to 9
  t.cc = static_cast<int8_t>(w_Mbs);  // a "cc" value, 0 to 8, however it was set
  t.cn = AttributeValue<int16_t>(w_Mjs);
  const TExMojisyu freeStyle{w_MjsW, w_MjsH, w_MjsD, w_MjsC};
  const TExMojisyu& style = t.cn >= 1 && t.cn <= kMaxStyle ? Mojisyu[static_cast<size_t>(t.cn)] : freeStyle;
  t.mw = style.MjsW;
  t.mh = style.MjsH;
  t.md = style.MjsD;
  t.att.Col = AttributeValue<int16_t>(style.MjsC);
  t.x1 = x1;
  t.y1 = y1;
  t.x2 = x2;
  t.y2 = y2;
  t.fo = w_Font;
  t.st = st;
}
