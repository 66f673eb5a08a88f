// The command buffer of the store: the lines of the outgoing script.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BlockArray.h"
#include "util/TextCodec.h"

// Reads like an array of texts whose length grows in blocks of kBlock
// (entries past the lines written are empty). A large selection buffers
// millions of short lines, so they are held in the packed form of lines
// (util/TextCodec.h) in a few chunks of bytes instead of one string each.
class TExMemBuffer {
 public:
  // The bytes of a chunk of storage (a line longer than that gets one of its
  // own size). A line and its end go behind the last line when they fit in
  // the chunk's free bytes, else at the start of a new chunk.
  static constexpr size_t kChunkBytes = size_t{1} << 17;

  // The array's length: the lines written rounded up to a block.
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Entry i as text; empty past the lines written.
  std::u16string operator[](size_t i) const;

  // Makes line `index` (0-based) `line` and drops the lines after it; when
  // index is a multiple of kBlock the length becomes index + kBlock.
  void SetLine(size_t index, std::u16string_view line);
  // The same for a line given in its packed form (no kPackedLineEnd in it):
  // the bytes are kept as they are, so a writer that builds its lines packed
  // never has them in UTF-16.
  void SetPackedLine(size_t index, std::string_view packed) {
    assert(packed.find(kPackedLineEnd) == std::string_view::npos);
    char* const at = index == lines_ ? Spare(packed.size()) : nullptr;
    if (at == nullptr) return SetPackedLineAnywhere(index, packed);
    std::memcpy(at, packed.data(), packed.size());
    EndNextLine(packed.size());
  }

  // Where the next line would start if it took at most `bytes` bytes: the
  // free bytes behind the last line, when the last chunk has room there for
  // them and the line end; else null. Nothing changes until SetSpareLine, so
  // a writer can build a line there and still drop it.
  char* Spare(size_t bytes) {
    if (chunks_.empty()) return nullptr;
    TChunk& chunk = chunks_.back();
    return chunk.capacity - chunk.size > bytes ? chunk.Bytes() + chunk.size : nullptr;
  }
  // SetPackedLine(index, the `bytes` bytes written at Spare()), for a line
  // built in place: the next line is closed where it stands, and any other
  // index gets a copy of the bytes before the lines are changed. The bytes
  // are the same as SetPackedLine's because a line that fits in the last
  // chunk goes right behind the last line there, exactly where Spare points.
  void SetSpareLine(size_t index, size_t bytes) {
    if (index != lines_) [[unlikely]]
      return SetPackedLineAnywhere(index, std::string(chunks_.back().Bytes() + chunks_.back().size, bytes));
    EndNextLine(bytes);
  }
  // Frees everything: no lines, length 0.
  void Release();

  // The lines written, and the packed bytes of line i (i below Lines()).
  size_t Lines() const { return lines_; }
  std::string_view Packed(size_t i) const;

  // Reads the first lines front to back, packed, in pieces of whole lines
  // each followed by kPackedLineEnd: for writing a large buffer out.
  class TPieces {
   public:
    // The first `lines` lines (at most Lines()) of a buffer that stays
    // unchanged while they are read.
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
    std::unique_ptr<std::byte[]> storage;
    size_t size = 0, capacity = 0;
    char* Bytes() const { return reinterpret_cast<char*>(storage.get()); }
  };
  // Where line i (below Lines()) starts, and where the line starting at `at` ends.
  TPlace Start(size_t i) const;
  size_t EndOf(TPlace at) const;
  // The place behind the end of the line that ends at `end` in chunk `chunk`.
  TPlace After(size_t chunk, size_t end) const;
  // Makes line `index` the next one to write (dropping it and the lines after
  // it, adding empty ones before it) and returns where its `bytes` bytes go,
  // with room for them and the line end; EndLine then closes it at `end`.
  char* LineRoom(size_t index, size_t bytes);
  void EndLine(char* end) {
    *end = kPackedLineEnd;
    chunks_.back().size = static_cast<size_t>(end + 1 - chunks_.back().Bytes());
    CountLine();
  }
  // Counts the line just closed as line lines_, with the length rule: a line
  // that is the first of a block makes the length the whole blocks that hold
  // it.
  void CountLine() {
    if (lines_ % kBlock == 0) [[unlikely]]
      length_ = lines_ + kBlock;
    length_ = std::max(length_, lines_ + 1);
    ++lines_;
  }
  // Where a new line of at most `bytes` bytes starts, in a chunk with room for
  // them and the line end.
  char* NewLine(size_t bytes);
  // SetPackedLine in general, and the close of the next line (index
  // Lines()) written at Spare(): what NewLine and EndLine do for a line that
  // fits in the last chunk, in a few steps.
  void SetPackedLineAnywhere(size_t index, std::string_view packed);
  void EndNextLine(size_t bytes) {
    TChunk& chunk = chunks_.back();
    if (lines_ % kMarkEvery == 0) [[unlikely]]
      marks_.push_back(TPlace{chunks_.size() - 1, chunk.size});
    chunk.Bytes()[chunk.size + bytes] = kPackedLineEnd;
    chunk.size += bytes + 1;
    CountLine();
  }

  std::vector<TChunk> chunks_;
  std::vector<TPlace> marks_;  // the start of line k * kMarkEvery
  size_t lines_ = 0;
  size_t length_ = 0;
};
