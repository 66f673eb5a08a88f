// The packed command buffer.
#include "MemBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "PackedLines.h"

static_assert(TExMemBuffer::kLineEnd == kPackedLineEnd);

std::u16string TExMemBuffer::operator[](size_t i) const {
  std::u16string text;
  if (i < lines_ && i >= handedLines_) AppendPackedAsText(text, Packed(i));
  return text;
}

TExMemBuffer::TPlace TExMemBuffer::After(size_t chunk, size_t end) const {
  const size_t next = end + lineEndBytes_;
  if (next == Used(chunk) && chunk + 1 < chunks_.size()) return TPlace{chunk + 1, 0};
  return TPlace{chunk, next};
}

size_t TExMemBuffer::EndOf(TPlace at) const {
  const TChunk& chunk = chunks_[at.chunk];
  const void* const last = std::memchr(chunk.Bytes() + at.offset, LastLineEndByte(), Used(at.chunk) - at.offset);
  return static_cast<size_t>(static_cast<const char*>(last) - chunk.Bytes()) + 1 - lineEndBytes_;
}

TExMemBuffer::TPlace TExMemBuffer::Start(size_t i) const {
  assert(i >= handedLines_);
  TPlace at = marks_[i / kMarkEvery - marksDropped_];
  size_t k = i % kMarkEvery;
  // The mark may lie in a chunk handed over; the first chunk kept starts
  // with the first line kept.
  if (at.chunk < handedChunks_) {
    at = TPlace{handedChunks_, 0};
    k = i - handedLines_;
  }
  for (; k > 0; --k) at = After(at.chunk, EndOf(at));
  return at;
}

std::string_view TExMemBuffer::Packed(size_t i) const {
  const TPlace at = Start(i);
  return std::string_view(chunks_[at.chunk].Bytes() + at.offset, EndOf(at) - at.offset);
}

void TExMemBuffer::TakeLastChunk() {
  if (chunks_.size() <= handedChunks_) {
    next_ = noChunk_ + 1;
    limit_ = noChunk_;
    return;
  }
  const TChunk& chunk = chunks_.back();
  next_ = chunk.Bytes() + chunk.size;
  limit_ = chunk.Bytes() + chunk.capacity - kLineEndRoom;
}

char* TExMemBuffer::NewLine(size_t bytes) {
  const size_t room = bytes + kLineEndRoom;
  // A chunk handed over has no storage left: the line goes into a new one.
  if (chunks_.size() <= handedChunks_ || Used(chunks_.size() - 1) + room > chunks_.back().capacity) {
    SettleLastChunk();
    // A line longer than a chunk gets one of its own, of the room it asked
    // for, which may be thrice what it takes: only the chunks of the usual
    // size have all their pages backed at once.
    const size_t capacity = std::max(kChunkBytes, room);
    TChunkStorage storage = sink_ ? HandOver(capacity) : nullptr;
    if (!storage) storage = NewChunk(capacity, !chunks_.empty() && capacity == kChunkBytes);
    chunks_.push_back(TChunk{std::move(storage), 0, capacity});
    TakeLastChunk();
  }
  return next_;
}

TChunkStorage TExMemBuffer::HandOver(size_t capacity) {
  TChunkStorage reused;
  for (; handedChunks_ < chunks_.size(); ++handedChunks_) {
    TChunk& chunk = chunks_[handedChunks_];
    sink_(std::string_view(chunk.Bytes(), chunk.size));
    if (chunk.capacity == capacity) reused = std::move(chunk.storage);
    chunk.storage.reset();
  }
  handedLines_ = lines_;
  const size_t dropped = handedLines_ / kMarkEvery - marksDropped_;
  marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(dropped));
  marksDropped_ += dropped;
  return reused;
}

char* TExMemBuffer::LineRoom(size_t index, size_t bytes) {
  if (index < lines_) {
    // Rewriting an earlier line: everything from it on goes, and so does a
    // chunk it would leave empty.
    assert(index >= handedLines_);
    const TPlace at = Start(index);
    SettleLastChunk();
    chunks_[at.chunk].size = at.offset;
    chunks_.resize(at.offset == 0 ? at.chunk : at.chunk + 1);
    TakeLastChunk();
    marks_.resize((index + kMarkEvery - 1) / kMarkEvery - marksDropped_);
    lines_ = index;
  }
  // Missing lines before it (never made by the store itself) stay empty, and
  // leave the length to the line itself.
  while (lines_ < index) Close(NewLine(0));
  FindRuledLine();
  return NewLine(bytes);
}

void TExMemBuffer::EndRuledLine(char* end) {
  if (lines_ % kBlock == 0) length_ = lines_ + kBlock;
  length_ = std::max(length_, lines_ + 1);
  Close(end);
  FindRuledLine();
}

size_t TExMemBuffer::StorageBytes() const {
  size_t bytes = 0;
  for (const TChunk& chunk : chunks_)
    if (chunk.storage) bytes += chunk.capacity;
  return bytes;
}

void TExMemBuffer::Release() {
  std::vector<TChunk>().swap(chunks_);
  std::vector<TPlace>().swap(marks_);
  marksDropped_ = 0;
  lines_ = 0;
  length_ = 0;
  FindRuledLine();
  handedLines_ = handedChunks_ = 0;
  if (!sink_) UseLineEnds(false);
  TakeLastChunk();
}

TExMemBuffer::TPieces::TPieces(const TExMemBuffer& buffer, size_t lines)
    : buffer_(buffer), chunk_(buffer.handedChunks_) {
  if (lines <= buffer.handedLines_) return;
  if (lines == buffer.lines_) {
    // All of them, to the end of the last chunk without finding a line: a
    // caller's line that holds an LF, against the rule, cannot cut off those
    // after it where the lines end with CR LF.
    endChunk_ = buffer.chunks_.size() - 1;
    endOffset_ = buffer.Used(endChunk_);
    return;
  }
  const TPlace last = buffer.Start(lines - 1);
  endChunk_ = last.chunk;
  endOffset_ = buffer.EndOf(last) + buffer.lineEndBytes_;
}

std::string_view TExMemBuffer::TPieces::Next(size_t bytes) {
  if (chunk_ > endChunk_ || (chunk_ == endChunk_ && offset_ >= endOffset_)) return std::string_view();
  const TChunk& chunk = buffer_.chunks_[chunk_];
  const char* const first = chunk.Bytes() + offset_;
  const size_t used = buffer_.Used(chunk_);
  const size_t left = (chunk_ == endChunk_ ? endOffset_ : used) - offset_;
  size_t take = left;
  if (left > bytes) {
    // Up to the last line end within reach, else to the end of the one line.
    const std::string_view ahead(first, left);
    const char last = buffer_.LastLineEndByte();
    const size_t within = ahead.rfind(last, bytes - 1);
    take = (within != std::string_view::npos ? within : ahead.find(last)) + 1;
  }
  offset_ += take;
  if (offset_ == used) {
    ++chunk_;
    offset_ = 0;
  }
  return std::string_view(first, take);
}
