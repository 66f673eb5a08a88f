// The shared storage of the longer compact texts' units.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "CompactText.h"

namespace {

// A block holds its head and then units of texts end to end. It is aligned
// to its size, so that a text's units find their block's head by their own
// address.
constexpr size_t kBlockBytes = size_t{64} << 10;
// A longer text takes storage of its own: a block holds at least 32 of the
// longest that it takes, so that little of a block is left unused when the
// next text does not fit.
constexpr size_t kLargestShared = 1024;

struct alignas(16) TBlockHead {
  // The texts whose units are in the block, and one more while a thread
  // still fills it.
  std::atomic<size_t> holders;
};

std::atomic<size_t> gBlocks{0};  // the blocks made and not yet given back

void Drop(TBlockHead* block) noexcept {
  if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~TBlockHead();
  ::operator delete (block, std::align_val_t{kBlockBytes});
  gBlocks.fetch_sub(1, std::memory_order_relaxed);
}

// The block a thread fills, and the room it has left.
struct TFiller {
  TBlockHead* block = nullptr;
  char16_t* next = nullptr;
  char16_t* end = nullptr;

  TFiller() = default;
  TFiller(const TFiller&) = delete;
  TFiller& operator=(const TFiller&) = delete;
  ~TFiller() {
    if (block != nullptr) Drop(block);
  }
};
thread_local TFiller tFiller;

}  // namespace

char16_t* TakeTextUnits(size_t n) {
  if (n > kLargestShared) return nullptr;
  TFiller& filler = tFiller;
  if (static_cast<size_t>(filler.end - filler.next) < n) {
    void* const raw = ::operator new (kBlockBytes, std::align_val_t{kBlockBytes}, std::nothrow);
    if (raw == nullptr) return nullptr;
    auto* const block = new (raw) TBlockHead{1};
    gBlocks.fetch_add(1, std::memory_order_relaxed);
    if (filler.block != nullptr) Drop(filler.block);
    filler.block = block;
    filler.next = reinterpret_cast<char16_t*>(block + 1);
    filler.end = reinterpret_cast<char16_t*>(static_cast<std::byte*>(raw) + kBlockBytes);
  }
  filler.block->holders.fetch_add(1, std::memory_order_relaxed);
  char16_t* const units = filler.next;
  filler.next += n;
  return units;
}

void GiveTextUnits(const char16_t* units) noexcept {
  const auto address = reinterpret_cast<uintptr_t>(units);
  Drop(reinterpret_cast<TBlockHead*>(address & ~uintptr_t{kBlockBytes - 1}));
}

size_t SharedTextBlocks() noexcept { return gBlocks.load(std::memory_order_relaxed); }
