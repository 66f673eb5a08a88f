// POSIX side of the platform layer. There is no ANSI code page here, so it is
// derived from the locale variables the way Windows picks it for a language,
// and iconv converts.
#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/WriteProbe.h"
#include "util/TextCodec.h"

namespace {

std::string NativePath(const std::u16string& path) { return Utf16ToUtf8(path); }

// The locale a category takes from the environment, the way setlocale(cat, "")
// picks it: LC_ALL, the category's own variable, then LANG.
std::string LocaleName(const char* category = "LC_CTYPE") {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Locales whose numbers are those of C: no locale data needs loading for them.
bool IsCLocale(std::string_view name) {
  return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

const char* IconvName(uint32_t codePage) {
  switch (codePage) {
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    default:
      return "CP1252";
  }
}

// Converts with iconv, replacing what the target cannot take: each input unit
// (source) that fails is skipped and `replacement` is appended instead.
std::string Convert(const char* to, const char* from, std::string_view input, size_t unit,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ or EINVAL: drop one unit (a whole surrogate pair when UTF-16,
      // but only a real pair: a lone high surrogate must not take the unit
      // after it, often the line's CR, along).
      size_t skip = std::min(unit, inLeft);
      if (unit == 2 && inLeft >= 4) {
        const auto high = static_cast<unsigned char>(in[1]), next = static_cast<unsigned char>(in[3]);
        if (high >= 0xD8 && high <= 0xDB && next >= 0xDC && next <= 0xDF) skip = 4;
      }
      in += skip;
      inLeft -= skip;
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

// Writes all the bytes at the file's position; `written` counts the bytes of
// the file so far. With a write probe set, one byte at a time.
bool WriteAll(int fd, std::string_view bytes, uint64_t& written) {
  while (!bytes.empty()) {
    const bool probed = WriteProbeSet();
    if (probed && WriteStepFails(TWriteStep::Bytes, written)) return false;
    const ssize_t n = write(fd, bytes.data(), probed ? 1 : bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    written += static_cast<uint64_t>(n);
  }
  return true;
}

using TByteSource = std::function<std::string_view()>;

// A file rewritten in place, the way left when no new file can take its name.
// It is not emptied when opened but cut to its new length at the end: the
// result is the same, and emptying a file with data first costs the file
// system more than a small program's whole run. O_NONBLOCK: a named pipe
// without a reader fails at once instead of blocking for good; regular files
// ignore the flag.
class TInPlace {
 public:
  explicit TInPlace(std::string target)
      : target_(std::move(target)),
        existed_(access(target_.c_str(), F_OK) == 0),
        fd_(open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666)) {}
  TInPlace(const TInPlace&) = delete;
  TInPlace& operator=(const TInPlace&) = delete;
  ~TInPlace() {
    if (fd_ >= 0) close(fd_);
  }
  bool Append(std::string_view bytes) {
    ok_ = ok_ && fd_ >= 0 && WriteAll(fd_, bytes, written_);
    touched_ = touched_ || written_ > 0;
    return ok_;
  }
  // Writes again from the start; what lies behind the new end is cut at the end.
  void Restart() {
    ok_ = ok_ && fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0;
    written_ = 0;
  }
  TWriteResult Finish() {
    if (fd_ < 0) return TWriteResult::Unchanged;
    bool ok = ok_;
    struct stat info {};
    if (ok && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) ok = ftruncate(fd_, static_cast<off_t>(written_)) == 0;
    ok = close(std::exchange(fd_, -1)) == 0 && ok;
    return ok ? TWriteResult::Written : Failed();
  }
  TWriteResult Abandon() {
    if (fd_ < 0) return TWriteResult::Unchanged;
    close(std::exchange(fd_, -1));
    return Failed();
  }

 private:
  // A file that was not there before is not left half-written.
  TWriteResult Failed() const {
    if (!existed_ && unlink(target_.c_str()) == 0) return TWriteResult::Unchanged;
    return touched_ ? TWriteResult::Damaged : TWriteResult::Unchanged;
  }

  std::string target_;
  bool existed_;
  int fd_;
  uint64_t written_ = 0;
  bool touched_ = false;  // a byte was written, so the old bytes are gone
  bool ok_ = true;
};

TWriteResult WriteInPlace(const std::string& target, const TByteSource& next) {
  TInPlace file(target);
  return WritePieces(file, next);
}

// The bytes of an open file from its start, a piece at a time; none at its
// end, or where a read fails (then `failed` is set).
class TFileSource {
 public:
  explicit TFileSource(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}
  std::string_view operator()() {
    const ssize_t n = read(fd_, buffer_.get(), kReadPiece);
    failed_ = failed_ || n < 0;
    return n > 0 ? std::string_view(buffer_.get(), static_cast<size_t>(n)) : std::string_view();
  }
  bool Failed() const { return failed_; }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  bool failed_ = false;
};

// The folder part of a path ("." for a bare name) and the name in it.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The new file of `target`: named after it and this process, so that two
// runs never share one. Its writer holds a lock on it from creation until it
// has taken the old name, which is how another run tells a new file being
// written from one that a killed run left (the lock goes with the process,
// and with no other).
std::string NewFileName(const std::string& target) { return target + "." + std::to_string(getpid()) + ".tmp"; }

// Whether `entry` is the name of a new file of `name`: "<name>.<digits>.tmp".
bool IsNewFileOf(std::string_view entry, std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (entry.size() <= name.size() + 1 + kSuffix.size() || !entry.starts_with(name) || entry[name.size()] != '.' ||
      !entry.ends_with(kSuffix))
    return false;
  const std::string_view digits = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kSuffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the new files of `target` that no run holds any more.
void RemoveLeftNewFiles(const std::string& target) {
  const auto [folder, name] = SplitFolder(target);
  DIR* const dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsNewFileOf(entry->d_name, name)) continue;
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// Errors that say the folder or the file refuses the step, not that it failed.
bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

// A new file being written, locked while this object lives: removed unless
// it took the old name, however its writing ends (a failure, an exception).
class TNewFile {
 public:
  TNewFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;
  ~TNewFile() {
    if (!kept_) unlink(name_.c_str());
    close(fd_);
  }
  void Keep() { kept_ = true; }

 private:
  int fd_;
  std::string name_;
  bool kept_ = false;
};

// Creates and locks the new file, failing when a file of its name is there; a
// probe's failure reads as a folder that refuses new files. Another run may
// remove the file in the moment before the lock: then it is made again.
int CreateNewFile(const std::string& name, mode_t mode) {
  if (WriteStepFails(TWriteStep::NewFile)) {
    errno = EACCES;
    return -1;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat held {
    }, named{};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && stat(name.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Gives the file `from` the name `to` in one step; a probe's failure reads as
// a file another program holds.
bool Rename(const std::string& from, const std::string& to) {
  if (WriteStepFails(TWriteStep::Replace)) {
    errno = EBUSY;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// The file a path names: a symbolic link is followed to its end, so that the
// answer replaces the file it points to and the link stays a link; a link that
// leads nowhere is kept as it is, to be written through as before.
std::string FinalPath(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* const resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string final(resolved);
  std::free(resolved);
  return final;
}

}  // namespace

uint32_t AnsiCodePage() {
  const std::string locale = LocaleName();
  const std::string language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "zh") {
    const std::string territory = locale.size() > 3 && locale[2] == '_' ? locale.substr(3, 2) : "";
    return territory == "TW" || territory == "HK" ? 950 : 936;
  }
  return 1252;
}

std::u16string AnsiToText(std::string_view bytes) {
  const std::string utf16 = Convert("UTF-16LE", IconvName(AnsiCodePage()), bytes, 1, "\xFD\xFF");
  return Utf16BytesToText(utf16, false);
}

std::string TextToAnsi(std::u16string_view text) {
  std::string utf16;
  utf16.reserve(text.size() * 2);
  for (const char16_t u : text) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  return Convert(IconvName(AnsiCodePage()), "UTF-16LE", utf16, 2, "?");
}

char16_t UserDecimalSeparator() {
  char16_t separator = u'.';
  if (IsCLocale(LocaleName("LC_NUMERIC"))) return separator;
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && std::strlen(point) == 1 && static_cast<unsigned char>(point[0]) < 0x80)
      separator = static_cast<char16_t>(point[0]);
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

std::u16string ProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return std::u16string();
  buffer.resize(static_cast<size_t>(n));
  return Utf8ToUtf16(buffer);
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

bool FileThere(const std::u16string& name) {
  struct stat info {};
  return !name.empty() && stat(NativePath(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::u16string& name) { return !name.empty() && unlink(NativePath(name).c_str()) == 0; }

bool EscKeyHeld() { return false; }

bool ReadFilePieces(const std::u16string& path, const std::function<bool(std::string_view)>& piece) {
  const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // A small file costs no more than its size (and one byte to see the end).
  const size_t size = regular ? std::min(static_cast<size_t>(info.st_size) + 1, kReadPiece) : 0;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  ssize_t n = 0;
  while (regular && (n = read(fd, buffer.get(), size)) > 0)
    if (!piece(std::string_view(buffer.get(), static_cast<size_t>(n)))) break;
  close(fd);
  return regular && n >= 0;
}

struct TWholeFileWriter::TState {
  std::string target;
  struct stat old {};
  bool exists = false;
  std::optional<TInPlace> inPlace;  // where no new file can be made
  std::string name;                 // of the new file
  std::unique_ptr<TNewFile> fresh;  // none when refused, failed or done
  int fd = -1;
  uint64_t written = 0;
};

TWholeFileWriter::TWholeFileWriter(const std::u16string& path) : state_(std::make_unique<TState>()) {
  TState& s = *state_;
  s.target = FinalPath(NativePath(path));
  s.exists = lstat(s.target.c_str(), &s.old) == 0;
  // A device, a pipe or a link that leads nowhere is written through, not
  // replaced; a folder takes no writing at all.
  if (s.exists && !S_ISREG(s.old.st_mode)) {
    s.inPlace.emplace(s.target);
    return;
  }
  if (s.exists && access(s.target.c_str(), W_OK) != 0) return;
  RemoveLeftNewFiles(s.target);
  s.name = NewFileName(s.target);
  s.fd = CreateNewFile(s.name, s.exists ? 0600 : 0666);
  if (s.fd >= 0)
    s.fresh = std::make_unique<TNewFile>(s.fd, s.name);
  else if (Refused(errno))
    s.inPlace.emplace(s.target);
}

TWholeFileWriter::~TWholeFileWriter() { Abandon(); }

bool TWholeFileWriter::Append(std::string_view bytes) {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Append(bytes);
  if (s.fresh && !WriteAll(s.fd, bytes, s.written)) s.fresh.reset();
  return s.fresh != nullptr;
}

void TWholeFileWriter::Restart() {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Restart();
  if (s.fresh && (ftruncate(s.fd, 0) != 0 || lseek(s.fd, 0, SEEK_SET) != 0)) s.fresh.reset();
  s.written = 0;
}

TWriteResult TWholeFileWriter::Finish() {
  TState& s = *state_;
  if (s.inPlace) return s.inPlace->Finish();
  if (!s.fresh) return TWriteResult::Unchanged;
  // Whatever comes of it, the new file goes when this returns unless it took
  // the old name.
  const std::unique_ptr<TNewFile> fresh = std::move(s.fresh);
  // The answer keeps the permissions of the file it replaces.
  if (s.exists) fchmod(s.fd, s.old.st_mode & 07777);
  if (WriteStepFails(TWriteStep::Flush) || fsync(s.fd) != 0) return TWriteResult::Unchanged;
  // Renamed while still open and locked, so that no other run takes it for
  // one left behind.
  if (!Rename(s.name, s.target)) {
    if (!Refused(errno)) return TWriteResult::Unchanged;
    const int copy = open(s.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy < 0) return TWriteResult::Unchanged;
    TFileSource source(copy);
    TWriteResult result = WriteInPlace(s.target, std::ref(source));
    if (source.Failed() && result == TWriteResult::Written) result = TWriteResult::Damaged;
    close(copy);
    return result;
  }
  // The folder is not flushed: whether the new name reached the disk or not,
  // it names a whole file, the old one or the new one flushed before it.
  fresh->Keep();
  return TWriteResult::Written;
}

TWriteResult TWholeFileWriter::Abandon() {
  TState& s = *state_;
  s.fresh.reset();
  return s.inPlace ? s.inPlace->Abandon() : TWriteResult::Unchanged;
}
