// The growth rule of the store's arrays, the storage they are made of, and the
// array type of the store's order list and entity arrays.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// The store's arrays (order list, entity arrays, command buffer) grow in
// blocks of this many entries: their length is always a whole number of them.
inline constexpr size_t kBlock = 1000;

// `length` rounded up to whole blocks.
constexpr size_t WholeBlocks(size_t length) { return (length + kBlock - 1) / kBlock * kBlock; }

// Gives a chunk's storage back the way NewChunk took it: its size is that of
// the chunk.
struct TChunkFree {
  size_t bytes = 0;
  void operator()(std::byte* chunk) const;
};
using TChunkStorage = std::unique_ptr<std::byte[], TChunkFree>;

// Storage for a chunk of a container: `bytes` bytes, not zero-filled, aligned
// as operator new aligns. A chunk of a container that may stay small comes
// from the heap. A `large` one, of a container that has outgrown its first
// chunks, comes from the regions that all large containers share: taken end
// to end, so that the containers growing side by side while a file is read
// leave no gaps between them, with their pages backed in steps of a huge page
// (one system call each, instead of a page fault at the first write to each
// page, and huge pages where the system gives them). A chunk given back is
// taken again by the next of its size.
TChunkStorage NewChunk(size_t bytes, bool large);
// Gives back the pages the regions have backed ahead of the chunks taken
// (up to a huge page), and backs what they hand out later in small steps: for
// a store that has been read whole and grows little more, so that its peak
// holds only what it uses.
void ReleaseChunksBackedAhead();
// Tells the regions how far the reading of an input that fills the store has
// come: `read` bytes of it handed on, `left` still to come. From the rate at
// which the bytes read have filled the regions they judge the growth still to
// come: a store that will outgrow the first region (ordinary pages) leaves it
// for huge pages at once, and the last MiB or so of a store is backed in
// ordinary pages instead of a huge page mostly left empty. A hint: (0, 0) once
// the input is read, or never called, they back as before.
void ExpectChunkInput(uint64_t read, uint64_t left);

// An array whose length grows in blocks of kBlock entries and that never moves
// an entry: its storage grows by whole chunks, so a large selection is read
// without copying what was read before, and the memory held is the entries
// themselves (an array that reallocated would need its old and its new
// storage at once).
//
// Every entry reads as value-initialised until it is written, but an entry is
// built, and its chunk allocated, only when it is first reached for writing,
// in order: a longer length costs no work and no memory until the entries are
// used, which keeps a small selection as cheap as starting the program. The
// chunks are small enough to come from the heap, packed end to end, rather
// than each from pages of its own. An array that outgrows its first few
// chunks is a large one, whose further chunks get their pages at once.
template <typename T>
class TExBlockArray {
 public:
  TExBlockArray() = default;
  TExBlockArray(const TExBlockArray&) = delete;
  TExBlockArray& operator=(const TExBlockArray&) = delete;
  ~TExBlockArray() { DestroyFrom(0); }

  // The length: always a whole number of blocks.
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  // Makes the length `length` rounded up to whole blocks; added entries read
  // as value-initialised, entries beyond the new length are dropped.
  void resize(size_t length) {
    length_ = WholeBlocks(length);
    DestroyFrom(length_);
    chunks_.resize((built_ + kChunk - 1) / kChunk);
    FindRun();
  }

  T& operator[](size_t i) {
    assert(i < length_);
    if (built_ <= i) {
      for (; built_ <= i; ++built_) {
        if (built_ % kChunk == 0) chunks_.push_back(NewChunk(kChunkBytes, chunks_.size() >= kSmallChunks));
        std::construct_at(Slot(built_));
      }
      FindRun();
    }
    return *Slot(i);
  }
  // Entry i as a fresh one: built now when first reached, else reset.
  T& Fresh(size_t i) {
    if (i < built_) return *Slot(i) = T{};
    return (*this)[i];
  }
  // Entry i appended as the store appends: when i is the first entry of a
  // block the length becomes the whole blocks that hold it, and the entry is
  // a fresh one; that is, AppendPlain(i). The next entry to build, when it is
  // neither the first of a block nor of a chunk, is built in one step where
  // the run of FindRun points: AppendPlain would not resize for it, and its
  // Fresh would build just this entry, in this chunk, value-initialised.
  T& Append(size_t i) {
    if (i == built_ && next_ != stop_) [[likely]] {
      ++built_;
      return *std::construct_at(next_++);
    }
    return AppendPlain(i);
  }
  // Append without the run: the plain form of the rule (out of line, so
  // that an inlined Append stays the few steps of its run).
  [[gnu::noinline]] T& AppendPlain(size_t i) {
    if (i % kBlock == 0) resize(i + 1);
    return Fresh(i);
  }
  const T& operator[](size_t i) const {
    assert(i < length_);
    return i < built_ ? *Slot(i) : Blank();
  }

  // The built entries from i on that lie in the chunk of entry i, empty when
  // entry i is not built (it and those after it read as value-initialised):
  // for reading a range of entries a chunk at a time, without finding the
  // chunk of every entry.
  std::span<const T> BuiltRun(size_t i) const {
    if (i >= built_) return {};
    return {Slot(i), std::min(built_, (i / kChunk + 1) * kChunk) - i};
  }
  // Calls f(i, entry i) for the built entries i of [first, stop) in turn, a
  // run of BuiltRun at a time; those from the first entry not built on read
  // as value-initialised and are passed over.
  template <typename F>
  void ForEachBuilt(size_t first, size_t stop, F f) const {
    for (size_t i = first; i < stop;) {
      const std::span<const T> run = BuiltRun(i);
      if (run.empty()) return;
      const size_t n = std::min(run.size(), stop - i);
      for (size_t k = 0; k < n; ++k) f(i + k, run[k]);
      i += n;
    }
  }

  friend void swap(TExBlockArray& a, TExBlockArray& b) noexcept {
    std::swap(a.chunks_, b.chunks_);
    std::swap(a.built_, b.built_);
    std::swap(a.length_, b.length_);
    std::swap(a.next_, b.next_);
    std::swap(a.stop_, b.stop_);
  }

 private:
  // Entries a chunk: a power of two of about 32 KiB. A chunk is raw storage:
  // its entries are built by operator[].
  static constexpr size_t kChunk = std::bit_floor(std::max<size_t>(1, (size_t{32} << 10) / sizeof(T)));
  static constexpr size_t kChunkBytes = sizeof(T) * kChunk;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a chunk holds entries of any alignment new gives");
  // The chunks of an array that may stay small, about 100 KiB.
  static constexpr size_t kSmallChunks = 3;

  T* Slot(size_t i) const { return std::launder(reinterpret_cast<T*>(chunks_[i / kChunk].get())) + i % kChunk; }
  static const T& Blank() {
    static const T blank{};
    return blank;
  }
  // Destroys the built entries from index `first` on, last first, a chunk at
  // a time; entries that need no destruction are only counted off.
  void DestroyFrom(size_t first) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      built_ = std::min(built_, first);
    } else {
      while (built_ > first) {
        const size_t start = std::max(first, (built_ - 1) / kChunk * kChunk);
        T* const begin = Slot(start);
        for (T* entry = begin + (built_ - start); entry != begin;) std::destroy_at(--entry);
        built_ = start;
      }
    }
  }
  // Sets the run of Append after built_ changed: the unbuilt entries from
  // built_ on that are up to the end of its chunk and before the next first
  // entry of a block; none when built_ is itself the first of either (its
  // chunk is not there yet, or its append resizes). The run lies within the
  // length, which is whole blocks and at least built_.
  void FindRun() {
    next_ = stop_ = nullptr;
    if (built_ % kChunk == 0 || built_ % kBlock == 0) return;
    assert(built_ < length_);
    const size_t stop = std::min((built_ / kChunk + 1) * kChunk, WholeBlocks(built_));
    next_ = Slot(built_);
    stop_ = next_ + (stop - built_);
  }

  std::vector<TChunkStorage> chunks_;
  size_t built_ = 0;   // entries [0, built_) are built
  size_t length_ = 0;  // a multiple of kBlock
  T* next_ = nullptr;  // the run of Append: Slot(built_) up to stop_
  T* stop_ = nullptr;
};
