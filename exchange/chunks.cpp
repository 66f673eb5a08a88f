// The storage of the store's containers: chunks from the heap while a
// container is small, from regions that the large ones share once it grows.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "BlockArray.h"
#include "platform/Platform.h"

namespace {

// The first region; each next one is twice the last, up to kLargestRegion.
// Their pages are backed only as chunks are taken from them, so that a
// region costs only what it hands out. The first holds the store of a
// selection of about 100 000 texts in ordinary pages: past it, a huge page
// backed ahead and not yet used is up to 2 MiB more, a large share of such
// a store. A store that the input being read shows to be larger leaves it
// as soon as that shows, for huge pages.
constexpr size_t kFirstRegion = size_t{16} << 20;
constexpr size_t kLargestRegion = size_t{256} << 20;
// How far ahead of the last chunk taken the pages are backed, in one call:
// 256 KiB in the first region, whose pages are ordinary ones, so that a store
// of a few MiB holds few pages it does not use, and at the end of an input; a
// huge page in the later ones, which are asked for huge pages (a store that
// has outgrown the first region is a large one, for which huge pages save
// much of the system's work).
constexpr size_t kFirstBackingStep = size_t{256} << 10;
constexpr size_t kHugeBackingStep = kRegionAlign;
// The growth still to come, estimated from the input being read, below
// which the regions are backed in ordinary steps of ordinary pages: the last
// huge page of a store is backed whole and mostly not filled. A huge page and
// an ordinary step, so that an estimate somewhat above the growth left still
// finds the last one, while ordinary pages, which cost the system several
// times what a huge page costs for the same bytes, back little more than it.
constexpr double kOrdinaryEnd = kHugeBackingStep + kFirstBackingStep;
// The chunks taken end to end start on cache lines.
constexpr size_t kChunkAlign = 64;

constexpr size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

// The regions shared by every large container of the process. Chunks given
// back wait, one list for each size, to be taken again; once every chunk is
// back the regions go back to the system.
class TRegions {
 public:
  // A chunk of `bytes`, or null when the system gives no region.
  std::byte* Take(size_t bytes) {
    const std::lock_guard lock(mutex_);
    for (TFreeList& list : free_)
      if (list.bytes == bytes && list.first != nullptr) {
        std::byte* const chunk = list.first;
        std::memcpy(&list.first, chunk, sizeof list.first);
        ++live_;
        return chunk;
      }
    const size_t room = RoundUp(bytes, kChunkAlign);
    const bool fits = static_cast<size_t>(end_ - next_) >= room;
    if (!fits || (next_ + room > backed_ && OutgrowsOrdinaryPages())) {
      if (!AddRegion(room) && !fits) return nullptr;
    }
    std::byte* const chunk = next_;
    next_ += room;
    taken_ += room;
    if (next_ > backed_) {
      if (step_ == kHugeBackingStep && EndIsNear()) OrdinaryFromBacked();
      std::byte* const backed = std::min(end_, backed_ + RoundUp(static_cast<size_t>(next_ - backed_), step_));
      PopulateMemory(backed_, static_cast<size_t>(backed - backed_));
      backed_ = backed;
    }
    ++live_;
    return chunk;
  }

  // The input being read, for the estimate of the growth still to come.
  void ExpectInput(uint64_t read, uint64_t left) {
    const std::lock_guard lock(mutex_);
    if (read == 0) takenBeforeInput_ = taken_;
    inputRead_ = read;
    inputLeft_ = left;
  }

  // The pages backed ahead of the last chunk taken go back, and the last
  // region is backed in ordinary steps from then on.
  void ReleaseBackedAhead() {
    const std::lock_guard lock(mutex_);
    if (backed_ <= next_) return;
    ReleaseUnusedPages(next_, static_cast<size_t>(end_ - next_));
    backed_ = next_;
    step_ = kFirstBackingStep;
  }

  // Takes back a chunk of `bytes` that Take gave; false when it lies in no
  // region (a chunk of the heap).
  bool Give(std::byte* chunk, size_t bytes) {
    const std::lock_guard lock(mutex_);
    const auto within = [chunk](const TRegion& region) {
      return chunk >= region.start && chunk < region.start + region.bytes;
    };
    if (std::none_of(regions_.begin(), regions_.end(), within)) return false;
    assert(live_ > 0);
    if (--live_ == 0) {
      ReleaseAll();
      return true;
    }
    auto list = std::find_if(free_.begin(), free_.end(), [bytes](const TFreeList& l) { return l.bytes == bytes; });
    if (list == free_.end()) list = free_.insert(free_.end(), TFreeList{bytes, nullptr});
    std::memcpy(chunk, &list->first, sizeof list->first);
    list->first = chunk;
    return true;
  }

 private:
  struct TRegion {
    std::byte* start;
    size_t bytes;
  };
  // Chunks of one size given back, each holding the address of the next.
  struct TFreeList {
    size_t bytes;
    std::byte* first;
  };

  // A region after the last, with room for at least `room` bytes; what the
  // last one has left stays unused, its pages backed ahead given back.
  bool AddRegion(size_t room) {
    const size_t grown = regions_.empty() ? kFirstRegion : std::min(kLargestRegion, 2 * regions_.back().bytes);
    const size_t bytes = std::max(grown, RoundUp(room, kRegionAlign));
    const bool hugePages = !regions_.empty() && !EndIsNear();
    auto* const start = static_cast<std::byte*>(ReserveRegion(bytes, hugePages));
    if (start == nullptr) return false;
    if (backed_ > next_) ReleaseUnusedPages(next_, static_cast<size_t>(backed_ - next_));
    step_ = hugePages ? kHugeBackingStep : kFirstBackingStep;
    regions_.push_back(TRegion{start, bytes});
    next_ = backed_ = start;
    end_ = start + bytes;
    return true;
  }
  // The growth still to come from the input being read, at the rate at
  // which its bytes read have filled the regions so far; none is known
  // while nothing of it is read.
  bool KnowsGrowth() const { return inputRead_ > 0; }
  double Growth() const {
    const auto filled = static_cast<double>(taken_ - takenBeforeInput_);
    return filled * static_cast<double>(inputLeft_) / static_cast<double>(inputRead_);
  }
  bool EndIsNear() const { return KnowsGrowth() && Growth() < kOrdinaryEnd; }
  // Whether the last region is backed in ordinary pages (the first region,
  // whose store may stay small) while the input is to fill it and more: the
  // store then goes on in a region of huge pages, and what the last one has
  // left costs only its addresses.
  bool OutgrowsOrdinaryPages() const {
    return step_ == kFirstBackingStep && KnowsGrowth() &&
           Growth() >= static_cast<double>(end_ - next_) + kOrdinaryEnd;
  }
  // The last region's pages not yet backed get ordinary pages, backed in
  // ordinary steps. A hint: where the system keeps huge pages, they stay.
  void OrdinaryFromBacked() {
    ReleaseUnusedPages(backed_, static_cast<size_t>(end_ - backed_));
    step_ = kFirstBackingStep;
  }
  void ReleaseAll() {
    for (const TRegion& region : regions_) ReleaseRegion(region.start, region.bytes);
    regions_.clear();
    free_.clear();
    next_ = backed_ = end_ = nullptr;
  }

  std::mutex mutex_;
  std::vector<TRegion> regions_;
  std::vector<TFreeList> free_;
  // The last region: chunks are taken at next_, its pages are backed up to
  // backed_, it ends at end_.
  std::byte* next_ = nullptr;
  std::byte* backed_ = nullptr;
  std::byte* end_ = nullptr;
  size_t step_ = kFirstBackingStep;  // the last region's backing step
  size_t live_ = 0;                  // the chunks taken and not given back
  size_t taken_ = 0;                 // the bytes taken at next_ in all
  // The input being read: the bytes read and those left, and taken_ when
  // its reading began.
  uint64_t inputRead_ = 0;
  uint64_t inputLeft_ = 0;
  size_t takenBeforeInput_ = 0;
};

// Made once and never destroyed: a container that outlives the program's
// statics still gives its chunks back to it.
TRegions& Regions() {
  static TRegions& regions = *new TRegions;
  return regions;
}

}  // namespace

TChunkStorage NewChunk(size_t bytes, bool large) {
  if (large)
    if (std::byte* const chunk = Regions().Take(bytes)) return TChunkStorage(chunk, TChunkFree{bytes});
  // Where the system gives no region, a large chunk's pages are still asked
  // for in one call.
  TChunkStorage chunk(new std::byte[bytes], TChunkFree{bytes});
  if (large) PopulateMemory(chunk.get(), bytes);
  return chunk;
}

void ReleaseChunksBackedAhead() { Regions().ReleaseBackedAhead(); }

void ExpectChunkInput(uint64_t read, uint64_t left) { Regions().ExpectInput(read, left); }

void TChunkFree::operator()(std::byte* chunk) const {
  if (!Regions().Give(chunk, bytes)) delete[] chunk;
}
