// The command buffer of the store: the lines of the outgoing script.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads like an array of texts whose length grows in blocks of 1000 (entries
// past the lines written are empty). A large selection buffers millions of
// short lines, so they are packed in one block of bytes instead of one string
// each: UTF-8, with a lone surrogate in its own three-byte form so that every
// text comes back unit for unit.
class TExMemBuffer {
 public:
  // The array's length: the lines written rounded up to a block.
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Entry i as text; empty past the lines written.
  std::u16string operator[](size_t i) const;

  // Makes line `index` (0-based) `line` and drops the lines after it; when
  // index is a multiple of 1000 the length becomes index + 1000.
  void SetLine(size_t index, std::u16string_view line);
  // Frees everything: no lines, length 0.
  void Release();

  // The lines written, and the packed bytes of line i (i below Lines()).
  size_t Lines() const { return starts_.size(); }
  std::string_view Packed(size_t i) const;

 private:
  // The bytes live in blocks that are filled and never moved, so that the
  // buffer grows without ever copying what it holds (a growing single block
  // would need twice its size at each reallocation). A line never straddles
  // two blocks.
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  struct TStart {
    uint32_t block;
    uint32_t offset;
  };
  // Where each line starts, in arrays of a fixed size that are never moved
  // either: a plain shift and mask find entry i.
  class TStarts {
   public:
    size_t size() const { return size_; }
    const TStart& operator[](size_t i) const { return chunks_[i >> kShift][i & kMask]; }
    void push_back(TStart start) {
      if ((size_ & kMask) == 0) chunks_.push_back(std::make_unique<TStart[]>(kMask + 1));
      chunks_.back()[size_ & kMask] = start;
      ++size_;
    }
    // Drops the entries from n on.
    void resize(size_t n) {
      size_ = std::min(size_, n);
      chunks_.resize((size_ + kMask) >> kShift);
    }

   private:
    static constexpr size_t kShift = 12;
    static constexpr size_t kMask = (size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<TStart[]>> chunks_;
    size_t size_ = 0;
  };
  // A block of bytes: written straight through, never zero-filled first.
  struct TBlock {
    std::unique_ptr<char[]> bytes;
    size_t size = 0, capacity = 0;
  };
  std::vector<TBlock> blocks_;
  TStarts starts_;
  size_t length_ = 0;
};

// Packed bytes as proper UTF-8 (a lone surrogate becomes U+FFFD), appended.
void AppendPackedAsUtf8(std::string& out, std::string_view packed);
// Packed bytes as UTF-16, appended.
void AppendPackedAsText(std::u16string& out, std::string_view packed);
