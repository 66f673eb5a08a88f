// Folders and files for the tests and the fuzz targets: a fresh folder that
// is removed with everything in it, the folder of a program as the host
// leaves it, and whole-file byte access. Free of the test framework, so that
// the fuzz targets share it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "exchange/ExData.h"
#include "util/TextCodec.h"

// A fresh folder under `base`, removed with everything in it at the end.
class TTempDir {
 public:
  explicit TTempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "q512-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The folder of the tool as the host starts it: the program file "q512"
// (copied in, or only named when the tool runs in-process), the exchange file
// beside it and the settings file named after the program.
class TProgramFolder : public TTempDir {
 public:
  using TTempDir::TTempDir;

  std::filesystem::path Program() const { return *this / "q512"; }
  std::filesystem::path Exchange() const { return *this / Utf16ToUtf8(kExchangeFile); }
  std::filesystem::path DatFile() const { return *this / "q512.dat"; }

  // Copies the built program in, with the given permissions.
  void CopyProgram(const std::filesystem::path& built,
                   std::filesystem::perms perms = std::filesystem::perms::owner_all) const {
    std::filesystem::copy_file(built, Program());
    std::filesystem::permissions(Program(), perms);
  }
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False when the file could not be written whole.
inline bool WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}
