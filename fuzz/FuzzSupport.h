// Shared by the fuzz targets: one scratch folder per fuzzing process (on tmpfs
// when there is one, so that each input costs a memory write, not a disk
// write) and whole-file writes into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/Folders.h"
#include "util/TextCodec.h"

// The scratch folder of this process, removed at exit: the tool's folder as
// the host leaves it.
inline TProgramFolder& Scratch() {
  static TProgramFolder dir(std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                : std::filesystem::temp_directory_path());
  return dir;
}

inline std::u16string U16(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

inline void WriteWhole(const std::filesystem::path& path, std::string_view bytes) {
  if (!WriteBytes(path, bytes)) std::abort();
}

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
#define Q512_FUZZ_CHECK(condition)                                                            \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
