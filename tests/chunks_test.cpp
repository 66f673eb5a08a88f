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

// The process's resident memory in KiB, where the system tells it; else 0.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// An input that fills the store at 2 bytes a byte read, told to the regions
// before each chunk of 32 KiB as a reader tells them its pieces, ending a
// little past the start of a huge page (a huge page backed whole would then
// be mostly empty): in a region reserved before the end was near, and in one
// reserved after. The resident memory then holds what was taken and at most
// an ordinary step more, and every chunk its bytes, also those taken before
// the last pages were switched to ordinary ones. Without huge pages the
// bound holds all the same.
TEST(Chunks, TheLastStretchOfAnInputLiesInOrdinaryPages) {
  constexpr size_t kBytes = size_t{32} << 10;
  constexpr size_t kPerMiB = (size_t{1} << 20) / kBytes;
  // 16 MiB fill the first region, 32 the second; 256 KiB past that.
  for (const size_t chunks : {(16 + 24) * kPerMiB + 8, (16 + 32) * kPerMiB + 8}) {
    const long before = ResidentKiB();
    std::vector<TTaken> taken;
    taken.reserve(chunks);
    const uint64_t input = chunks * kBytes / 2;
    for (size_t i = 0; i < chunks; ++i) {
      const uint64_t read = i * kBytes / 2;
      ExpectChunkInput(read, input - read);
      taken.push_back(TTaken{NewChunk(kBytes, true), kBytes, static_cast<uint8_t>(i)});
      Fill(taken.back());
    }
    ExpectChunkInput(input, 0);
    const long grown = ResidentKiB() - before;
    ExpectChunkInput(0, 0);
    for (const TTaken& chunk : taken) ASSERT_TRUE(Holds(chunk)) << chunk.mark;
    if (before > 0) {
      EXPECT_LE(grown, static_cast<long>(chunks * kBytes / 1024 + 256 + 64)) << chunks;
    }
  }
}

}  // namespace
