// The command buffer of the store: the lines of the outgoing script.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BlockArray.h"

// Reads like an array of texts whose length grows in blocks of kBlock
// (entries past the lines written are empty). A large selection buffers
// millions of short lines, so they are held in the packed form of lines
// (PackedLines.h, the exchange layer's own) in a few chunks of bytes instead
// of one string each.
class TExMemBuffer {
 public:
  // The bytes of a chunk of storage (a line longer than that gets one of its
  // own size). A line and its end go behind the last line when they fit in
  // the chunk's free bytes, else at the start of a new chunk.
  static constexpr size_t kChunkBytes = size_t{1} << 17;
  // The byte behind every line: the packed form's kPackedLineEnd, named here
  // too so that this header, which transform authors get, stands without
  // the packed form's (MemBuffer.cpp checks that the two agree). A buffer
  // that streams the lines as the file holds them (SetSink) ends them with
  // CR LF instead.
  static constexpr char kLineEnd = '\xFF';

  TExMemBuffer() = default;
  // The write position points into the buffer's own chunks.
  TExMemBuffer(const TExMemBuffer&) = delete;
  TExMemBuffer& operator=(const TExMemBuffer&) = delete;

  // The array's length: the lines written rounded up to a block.
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Entry i as text; empty past the lines written.
  std::u16string operator[](size_t i) const;

  // Writing a line, the one way lines enter the buffer: BeginLine makes line
  // `index` (0-based) the next one to write, dropping it and the lines after
  // it and adding empty ones before it, and returns where its bytes go, with
  // room for `bytes` of them (the most the line may take) and its line end.
  // The writer puts the line's bytes there, in the packed form (no line end
  // among them), and EndLine closes the line where they end; nothing else
  // touches the buffer in between, and a line begun is always ended. When
  // index is a multiple of kBlock the length becomes index + kBlock.
  //
  // The next line of a buffer whose last chunk has the room goes right behind
  // the last line there, so that a line is written where it stays and never
  // copied; the test for that, and the close, are inline, since every line
  // of a large selection's script passes them.
  char* BeginLine(size_t index, size_t bytes) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(next_) + bytes;
    if (index == lines_ && end <= reinterpret_cast<uintptr_t>(limit_)) [[likely]]
      return next_;
    return LineRoom(index, bytes);
  }
  void EndLine(char* end) {
    if (lines_ == ruledLine_) [[unlikely]]
      return EndRuledLine(end);
    PutLineEnd(end);
  }
  // Frees everything: no lines, length 0. A sink stays set.
  void Release();

  // Streaming the lines out as they are written: while a sink is set, the
  // chunks that have filled are handed to it, each as its packed bytes (whole
  // lines, each followed by kLineEnd), when a line starts the next chunk, and
  // the storage of the last is reused for that one, so that the buffer holds
  // a chunk or two however many lines pass through it. Lines handed over are
  // gone: they read as empty and Packed may not be asked for them, and no
  // line before Handed() may be written again (BeginLine with a lower index);
  // Release empties the buffer as ever, and what follows is handed on as
  // before. An empty sink stops the streaming.
  //
  // With fileLines, given while the buffer holds no line, every line from
  // then on ends with CR LF, as in a text file, instead of kLineEnd, and is
  // handed over so: the writer puts a line's bytes in as the file holds them,
  // and a UTF-8 file takes the chunks as they are. A line may then hold no
  // LF, and Packed and the pieces give its bytes as written (without their
  // CR LF). The lines end so until the buffer is released with no sink set.
  using TSink = std::function<void(std::string_view)>;
  void SetSink(TSink sink, bool fileLines = false) {
    if (sink && lines_ == 0) {
      SettleLastChunk();
      UseLineEnds(fileLines);
      TakeLastChunk();
    }
    sink_ = std::move(sink);
  }
  // Whether the lines end with CR LF (SetSink).
  bool EndsLinesAsFile() const { return lineEndBytes_ == 2; }
  // The lines handed to the sink: all before this one.
  size_t Handed() const { return handedLines_; }
  // The bytes of storage the buffer holds for its lines.
  size_t StorageBytes() const;

  // The lines written, and the packed bytes of line i (i below Lines(), and
  // not handed to a sink).
  size_t Lines() const { return lines_; }
  std::string_view Packed(size_t i) const;

  // Reads the first lines front to back, packed, in pieces of whole lines
  // each followed by its line end: for writing a large buffer out.
  class TPieces {
   public:
    // The first `lines` lines (at most Lines()) of a buffer that stays
    // unchanged while they are read, those handed to a sink left out.
    TPieces(const TExMemBuffer& buffer, size_t lines);
    // The next piece: the lines that fit in `bytes` bytes, or the next line
    // when it alone is longer; empty after the last line.
    std::string_view Next(size_t bytes);

   private:
    const TExMemBuffer& buffer_;
    size_t chunk_ = 0, offset_ = 0;        // where the next piece starts
    size_t endChunk_ = 0, endOffset_ = 0;  // just behind the last line's end
  };

 private:
  // The bytes live in chunks that are filled and never moved, so that the
  // buffer grows without ever copying what it holds (a growing single chunk
  // would need twice its size at each reallocation). A line never straddles
  // two chunks: the next line starts behind its line end, or at the start of
  // the next chunk. The start of every kMarkEvery-th line is kept, so that
  // finding line i reads at most that many lines, and the lines cost one byte
  // each to index. Every chunk after the first gets its pages at once; chunks
  // are small, so that the pages of the last one that stay unused are few.
  static constexpr size_t kMarkEvery = 64;
  struct TPlace {
    size_t chunk = 0, offset = 0;
  };
  // A chunk of bytes: written straight through, never zero-filled first.
  struct TChunk {
    TChunkStorage storage;
    size_t size = 0, capacity = 0;
    char* Bytes() const { return reinterpret_cast<char*>(storage.get()); }
  };
  // The bytes that chunk k holds: those behind the last line's end are the
  // free room of the last chunk, whose own size is settled only when the
  // buffer changes otherwise than by a line written behind the last.
  size_t Used(size_t k) const {
    if (k + 1 < chunks_.size() || k < handedChunks_) return chunks_[k].size;
    return static_cast<size_t>(next_ - chunks_[k].Bytes());
  }
  // The last chunk's size settled from the write position, before the chunks
  // change; and the write position and its limit taken from the last chunk
  // after (none without a chunk that has storage).
  void SettleLastChunk() {
    if (chunks_.size() > handedChunks_) chunks_.back().size = Used(chunks_.size() - 1);
  }
  void TakeLastChunk();
  // Where line i (below Lines()) starts, and where the line starting at `at` ends.
  TPlace Start(size_t i) const;
  size_t EndOf(TPlace at) const;
  // The place behind the end of the line that ends at `end` in chunk `chunk`.
  TPlace After(size_t chunk, size_t end) const;
  // BeginLine for a line that does not go behind the last line of the last
  // chunk: another index than the next, or too little room there.
  [[gnu::noinline]] char* LineRoom(size_t index, size_t bytes);
  // Where a new line of at most `bytes` bytes starts, in a chunk with room for
  // them and the line end.
  char* NewLine(size_t bytes);
  // Closes line lines_, begun behind the last line of the last chunk, at
  // `end`: its place among the marks, its line end and the count of lines.
  void Close(char* end) {
    if (lines_ % kMarkEvery == 0) marks_.push_back(TPlace{chunks_.size() - 1, Used(chunks_.size() - 1)});
    PutLineEnd(end);
  }
  // Closes line lines_ where neither the marks nor the length have a rule
  // for it: its line end and the count of lines.
  // Both bytes of lineEnd_ are stored whatever the line end, in one step
  // without a test: the room behind a line is kLineEndRoom, and a byte past
  // a line end of one byte lies where the next line or the free room begins.
  void PutLineEnd(char* end) {
    std::memcpy(end, lineEnd_, sizeof lineEnd_);
    next_ = end + lineEndBytes_;
    ++lines_;
  }
  void UseLineEnds(bool fileLines) {
    lineEndBytes_ = fileLines ? 2 : 1;
    lineEnd_[0] = fileLines ? '\r' : kLineEnd;
    lineEnd_[1] = fileLines ? '\n' : kLineEnd;
  }
  // EndLine for line ruledLine_: the length rule (a line that is the first
  // of a block makes the length the whole blocks that hold it, and no line
  // lies beyond the length), then Close, then the next such line.
  [[gnu::noinline]] void EndRuledLine(char* end);
  // The first line from lines_ on that a rule of EndLine concerns: the first
  // of a block or of a mark's lines, or one that reaches past the length.
  // Every change of lines_ or length_ but EndLine's own passes through here.
  void FindRuledLine() {
    const auto next = [this](size_t every) { return (lines_ + every - 1) / every * every; };
    ruledLine_ = std::min({next(kMarkEvery), next(kBlock), std::max(length_, lines_)});
  }
  // The last byte of every line end, which no line holds: kLineEnd, or the
  // LF of CR LF.
  char LastLineEndByte() const { return lineEndBytes_ == 2 ? '\n' : kLineEnd; }

  // Hands the chunks not yet handed over to the sink, in order, and returns
  // the storage of one of them that has `capacity` bytes (none when none
  // has), for the next chunk, whose first line is lines_.
  TChunkStorage HandOver(size_t capacity);

  std::vector<TChunk> chunks_;  // those handed to the sink without storage
  // The start of line k * kMarkEvery, from k = marksDropped_ on: the marks
  // of lines handed to the sink are dropped, so that a streamed buffer holds
  // those of its last chunks only.
  std::vector<TPlace> marks_;
  size_t marksDropped_ = 0;
  size_t lines_ = 0;
  size_t length_ = 0;
  size_t ruledLine_ = 0;  // FindRuledLine
  TSink sink_;
  size_t handedLines_ = 0, handedChunks_ = 0;
  size_t lineEndBytes_ = 1;                 // kLineEnd, or CR LF
  char lineEnd_[2] = {kLineEnd, kLineEnd};  // its bytes, the second past a kLineEnd
  // The room a line leaves behind its bytes: that of the longer line end.
  static constexpr size_t kLineEndRoom = 2;
  // Where the next line goes behind the last line of the last chunk, and
  // the last place where a line may start there: behind it, the room for a
  // line end alone (kLineEndRoom). Without a chunk, the limit lies before the position, so
  // that no line has room.
  static inline char noChunk_[1] = {};
  char* next_ = noChunk_ + 1;
  char* limit_ = noChunk_;
};
