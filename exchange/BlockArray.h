// The array type of the store's order list and entity arrays.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// An array that grows in blocks of 1000 entries and never moves an entry:
// growing adds whole blocks, so a large selection is read without copying
// what was read before, and the memory held is the entries themselves (an
// array that reallocated would need its old and its new storage at once).
template <typename T>
class TExBlockArray {
 public:
  static constexpr size_t kBlock = 1000;

  // The length: always a whole number of blocks.
  size_t size() const { return blocks_.size() * kBlock; }
  bool empty() const { return blocks_.empty(); }

  // Makes the length `length` rounded up to whole blocks; added entries are
  // value-initialised, entries beyond the new length are dropped.
  void resize(size_t length) {
    const size_t blocks = (length + kBlock - 1) / kBlock;
    if (blocks < blocks_.size()) blocks_.resize(blocks);
    while (blocks_.size() < blocks) blocks_.push_back(std::make_unique<T[]>(kBlock));
  }

  T& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

  friend void swap(TExBlockArray& a, TExBlockArray& b) noexcept { std::swap(a.blocks_, b.blocks_); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
};
