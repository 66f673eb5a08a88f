// For the tests of whole-or-none writing, on both builds: a fresh folder, a
// file's bytes, and faults made at chosen steps of writing through the write
// seam. Free of POSIX, so that the Windows build runs them too.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Unprivileged.h"
#include "platform/Platform.h"

// A fresh folder, removed with everything in it at the end.
class TFolder {
 public:
  TFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("q512-write-" + std::to_string(seed()));
    std::filesystem::create_directory(path_);
  }
  ~TFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The names in the folder other than `name`.
  std::vector<std::string> Others(const std::string& name) const {
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().filename() != name) others.push_back(entry.path().filename().string());
    return others;
  }

 private:
  std::filesystem::path path_;
};

inline std::optional<std::string> Contents(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The faults of one case: a step fails the nth time (1, 2, ...) it is asked
// about at that offset, or every time when nth is 0.
struct TFault {
  TWriteStep step;
  uint64_t offset = 0;
  int nth = 1;
};
inline std::vector<TFault> gFaults;
inline std::vector<int> gAsked;  // how often each fault's step and offset were asked about

inline bool Probe(TWriteStep step, uint64_t offset) {
  bool fails = false;
  for (size_t i = 0; i < gFaults.size(); ++i) {
    if (gFaults[i].step != step || gFaults[i].offset != offset) continue;
    ++gAsked[i];
    fails = fails || gFaults[i].nth == 0 || gAsked[i] == gFaults[i].nth;
  }
  return fails;
}

class TFaults {
 public:
  explicit TFaults(std::vector<TFault> faults) {
    gFaults = std::move(faults);
    gAsked.assign(gFaults.size(), 0);
    SetWriteProbe(Probe);
  }
  ~TFaults() {
    SetWriteProbe(nullptr);
    gFaults.clear();
  }
  TFaults(const TFaults&) = delete;
  TFaults& operator=(const TFaults&) = delete;
};
