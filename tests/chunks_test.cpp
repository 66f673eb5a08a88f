// The storage of the store's containers: large chunks taken side by side from
// shared regions keep apart, keep their bytes and are taken again once given
// back; chunks from the heap and from the regions mix freely; the last stretch
// of a store that an input fills is backed in ordinary pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/BlockArray.h"

namespace {

struct TTaken {
  TChunkStorage storage;
  size_t bytes;
  uint8_t mark;
};

void Fill(const TTaken& chunk) { std::fill_n(chunk.storage.get(), chunk.bytes, std::byte{chunk.mark}); }
bool Holds(const TTaken& chunk) {
  return std::all_of(chunk.storage.get(), chunk.storage.get() + chunk.bytes,
                     [&](std::byte b) { return b == std::byte{chunk.mark}; });
}

// Chunks of the sizes the containers ask for (entries of 136, 48 and 8 bytes,
// the command buffer's 128 KiB, a line longer than that), large and small
// interleaved as containers growing side by side take them, over several
// regions; some given back and taken again, the pages backed ahead given back
// in between. Every chunk is aligned as new
// aligns and holds what was written to it, whatever was written to the others.
TEST(Chunks, LargeChunksKeepApartAndAreTakenAgain) {
  const size_t sizes[] = {17408, 24576, 32768, 131072, 300001};
  std::vector<TTaken> taken;
  uint8_t mark = 0;
  const auto take = [&](size_t bytes, bool large) {
    taken.push_back(TTaken{NewChunk(bytes, large), bytes, ++mark});
    ASSERT_EQ(reinterpret_cast<uintptr_t>(taken.back().storage.get()) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
    Fill(taken.back());
  };
  for (int round = 0; round < 120; ++round)
    for (const size_t bytes : sizes) take(bytes, round % 10 != 0);
  // Larger than the first regions: one of its own.
  take(size_t{40} << 20, true);
  for (const TTaken& chunk : taken) ASSERT_TRUE(Holds(chunk)) << chunk.bytes;

  // The pages backed ahead given back, between chunks taken: those taken keep
  // their bytes, and those taken after are backed as before.
  ReleaseChunksBackedAhead();
  for (int round = 0; round < 20; ++round)
    for (const size_t bytes : sizes) {
      take(bytes, true);
      if (round % 7 == 3) ReleaseChunksBackedAhead();
    }
  for (const TTaken& chunk : taken) ASSERT_TRUE(Holds(chunk)) << chunk.bytes;

  // A large chunk given back is the next one of its size.
  std::byte* const given = taken[11].storage.get();
  const size_t givenBytes = taken[11].bytes;
  taken.erase(taken.begin() + 11);
  take(givenBytes, true);
  EXPECT_EQ(taken.back().storage.get(), given);

  for (size_t i = 0; i < taken.size(); i += 3) taken[i].storage.reset();
  std::erase_if(taken, [](const TTaken& chunk) { return !chunk.storage; });
  for (int round = 0; round < 40; ++round)
    for (const size_t bytes : sizes) take(bytes, true);
  for (const TTaken& chunk : taken) EXPECT_TRUE(Holds(chunk)) << chunk.bytes;

  // All given back, the regions go; chunks taken after that are fresh ones.
  taken.clear();
  take(sizes[0], true);
  take(sizes[0], true);
  for (const TTaken& chunk : taken) EXPECT_TRUE(Holds(chunk));
}

// The process's resident memory in KiB, counted page by page (the status
// file's figure is only near it); 0 where the system does not tell it.
long ResidentKiB() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
  return 0;
}

constexpr size_t kInputChunk = size_t{32} << 10;
constexpr size_t kChunksPerMiB = (size_t{1} << 20) / kInputChunk;

// The chunks of 32 KiB that an input filling the store at 2 bytes a byte read
// takes, told to the regions before each chunk as a reader tells them its
// pieces; without `told` the regions are told nothing. Each chunk is filled.
std::vector<TTaken> TakeForInput(size_t chunks, bool told) {
  std::vector<TTaken> taken;
  taken.reserve(chunks);
  const uint64_t input = chunks * kInputChunk / 2;
  for (size_t i = 0; i < chunks; ++i) {
    const uint64_t read = i * kInputChunk / 2;
    if (told) ExpectChunkInput(read, input - read);
    taken.push_back(TTaken{NewChunk(kInputChunk, true), kInputChunk, static_cast<uint8_t>(i)});
    Fill(taken.back());
  }
  if (told) ExpectChunkInput(input, 0);
  return taken;
}

// The chunks taken end to end from the first one on.
size_t EndToEnd(const std::vector<TTaken>& taken) {
  size_t n = 1;
  while (n < taken.size() && taken[n].storage.get() == taken[n - 1].storage.get() + kInputChunk) ++n;
  return n;
}

// An input whose store ends part way into a huge page (which, backed whole,
// would be mostly empty), at several points past 40 MiB and just past the
// second region: the resident memory holds what was taken and at most an
// ordinary step more, and every chunk its bytes, also those taken before the
// last pages were switched to ordinary ones. Without huge pages the bound
// holds all the same.
TEST(Chunks, TheLastStretchOfAnInputLiesInOrdinaryPages) {
  for (const size_t chunks : {1048, 1296, 1320, 1344}) {
    const long before = ResidentKiB();
    const std::vector<TTaken> taken = TakeForInput(chunks, true);
    const long grown = ResidentKiB() - before;
    ExpectChunkInput(0, 0);
    for (const TTaken& chunk : taken) ASSERT_TRUE(Holds(chunk)) << chunk.mark;
    if (before > 0) {
      EXPECT_LE(grown, static_cast<long>(chunks * kInputChunk / 1024 + 256 + 64)) << chunks;
    }
  }
}

// The first region, in ordinary pages so that a small store holds few pages
// it does not use, holds the whole of a store that fits it, and of a store
// that the input shows to be larger only what was taken before the input
// showed it: the rest goes to regions of huge pages. Told nothing, the
// regions fill the first one (16 MiB) as before.
TEST(Chunks, AStoreThatOutgrowsTheFirstRegionLeavesIt) {
  struct TCase {
    size_t chunks;
    bool told;
    size_t firstAtMost, firstAtLeast;  // the chunks end to end from the first
  };
  const TCase cases[] = {
      {12 * kChunksPerMiB, true, 12 * kChunksPerMiB, 12 * kChunksPerMiB},
      {40 * kChunksPerMiB, true, kChunksPerMiB, 1},
      // The next region may lie right behind the first (VirtualAlloc).
      {40 * kChunksPerMiB, false, 40 * kChunksPerMiB, 16 * kChunksPerMiB},
  };
  for (const TCase& c : cases) {
    const std::vector<TTaken> taken = TakeForInput(c.chunks, c.told);
    ExpectChunkInput(0, 0);
    const size_t first = EndToEnd(taken);
    EXPECT_LE(first, c.firstAtMost) << c.chunks << (c.told ? " told" : "");
    EXPECT_GE(first, c.firstAtLeast) << c.chunks << (c.told ? " told" : "");
    for (const TTaken& chunk : taken) ASSERT_TRUE(Holds(chunk)) << chunk.mark;
  }
}

}  // namespace
