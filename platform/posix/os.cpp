// POSIX side of the platform layer: files and the process. The code page
// conversions are in codepage.cpp, the file primitives of the whole-file
// writer in files.cpp.
#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/posix/Native.h"
#include "util/TextCodec.h"

// A path's bytes as the system gave them, also where they are no UTF-8: the
// text of a path carries such bytes as escapes (EscapedUtf8ToUtf16).
std::string NativePath(const std::u16string& path) { return Utf16ToEscapedUtf8(path); }

std::u16string ProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return std::u16string();
  buffer.resize(static_cast<size_t>(n));
  return EscapedUtf8ToUtf16(buffer);
}

std::vector<std::u16string> CommandLineParams(int argc, char** argv) {
  std::vector<std::u16string> params;
  for (int i = 1; i < argc; ++i) params.push_back(Utf8ToUtf16(argv[i]));
  return params;
}

void WriteStandardOutput(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void PopulateMemory(void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  // Refused by kernels older than the call: then the pages come one by one.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)start, (void)bytes;
#endif
}

void* ReserveRegion(size_t bytes, bool hugePages) {
  // Over-asked by an alignment's worth, so that an aligned region lies
  // within; the ends outside it go back at once.
  const size_t asked = bytes + kRegionAlign;
  void* const mapped = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (first + kRegionAlign - 1) / kRegionAlign * kRegionAlign;
  if (start > first) munmap(mapped, start - first);
  if (const size_t tail = first + asked - (start + bytes); tail > 0)
    munmap(reinterpret_cast<void*>(start + bytes), tail);
#ifdef MADV_HUGEPAGE
  // Refused where huge pages are switched off or unknown: ordinary pages then.
  if (hugePages) madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#else
  (void)hugePages;
#endif
  return reinterpret_cast<void*>(start);
}

void ReleaseRegion(void* region, size_t bytes) { munmap(region, bytes); }

void ReleaseUnusedPages(void* start, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  if (end <= first) return;
  void* const pages = reinterpret_cast<void*>(first);
#ifdef MADV_NOHUGEPAGE
  // First, so that a huge page across `first` is split, not kept whole.
  madvise(pages, end - first, MADV_NOHUGEPAGE);
#endif
  madvise(pages, end - first, MADV_DONTNEED);
}

bool FileThere(const std::u16string& name) {
  struct stat info {};
  return !name.empty() && stat(NativePath(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderThere(const std::u16string& name) {
  struct stat info {};
  return !name.empty() && stat(NativePath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::u16string& name) { return !name.empty() && unlink(NativePath(name).c_str()) == 0; }

bool EscKeyHeld() { return false; }

bool ReadFilePieces(const std::u16string& path,
                    const std::function<bool(std::string_view piece, uint64_t fileBytes)>& piece) {
  const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Not while a run rewrites it in place (which holds it locked for as long
  // as its copy takes), so that no run answers half of another's answer. A
  // file system that takes no locks reads it as it stands.
  if (regular)
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
  // A small file costs no more than its size (and one byte to see the end).
  const size_t size = regular ? std::min(static_cast<size_t>(info.st_size) + 1, kReadPiece) : 0;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  ssize_t n = 0;
  while (regular && (n = read(fd, buffer.get(), size)) > 0)
    if (!piece(std::string_view(buffer.get(), static_cast<size_t>(n)), static_cast<uint64_t>(info.st_size))) break;
  close(fd);
  return regular && n >= 0;
}
