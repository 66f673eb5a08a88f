// POSIX file primitives of the whole-file writer: descriptors, flock (where
// the file system takes it), rename, and the process table in /proc for
// telling whether the writer of a left new file still runs.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/WriteProbe.h"
#include "platform/posix/Native.h"
#include "util/TextCodec.h"

namespace files {
namespace {

int Fd(const TFile& file) { return static_cast<int>(file.Handle()); }

// Errors that say the folder or the file refuses the step, not that it failed.
bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

// A file-size limit below the answer is an ordinary failed write (EFBIG)
// instead of the end of the process, which would leave its new file behind and
// the host without a word. A handler the program set stays.
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    struct sigaction now {};
    if (sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// Locks the file against other runs, waiting for one that holds it: a step
// that the file system may refuse (ENOLCK on a share, EINVAL, ...), which
// then only leaves the file unlocked.
void LockAsFarAsTaken(int fd, int how) {
  if (WriteStepFails(TWriteStep::Lock)) return;
  while (flock(fd, how) != 0 && errno == EINTR) {
  }
}

enum class TLock { Taken, Held, Unsupported };
TLock TryLock(int fd) {
  if (WriteStepFails(TWriteStep::Lock)) return TLock::Unsupported;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return TLock::Taken;
  return errno == EWOULDBLOCK ? TLock::Held : TLock::Unsupported;
}

// When the process started, in clock ticks after the system's start (the
// 22nd field of /proc/<pid>/stat); none when it does not run or cannot be
// looked at (`known` then says whether /proc could answer at all).
std::optional<uint64_t> StartOf(uint64_t process, bool& known) {
  // Read with the system's calls: a stream would set up the C++ locale, a
  // fixed cost larger than the rest of a small run's clean-up.
  const std::string path = "/proc/" + std::to_string(process) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  known = fd >= 0 || errno == ENOENT || errno == ESRCH;
  if (fd < 0) return std::nullopt;
  std::string stat;
  char piece[512];
  ssize_t got = 0;
  while ((got = read(fd, piece, sizeof piece)) > 0) stat.append(piece, static_cast<size_t>(got));
  close(fd);
  // The name in parentheses may hold anything: the fields follow its last ")".
  const size_t nameEnd = stat.rfind(')');
  if (got < 0 || nameEnd == std::string::npos) {
    known = got >= 0;
    return std::nullopt;
  }
  constexpr const char* kBlanks = " \t\n\v\f\r";
  size_t at = nameEnd + 1;
  for (int i = 3; i <= 22; ++i) {
    at = stat.find_first_not_of(kBlanks, at);
    if (at == std::string::npos) break;
    const size_t end = std::min(stat.find_first_of(kBlanks, at), stat.size());
    if (i == 22) return std::strtoull(stat.substr(at, end - at).c_str(), nullptr, 10);
    at = end;
  }
  known = false;
  return std::nullopt;
}

// Whether the writer of a left new file no longer runs, as far as the system
// tells: a lock held on it says it runs; else the process table, where it
// answers; else a lock free says the writer is gone (it would hold it), and
// with neither, the file is taken to be still written.
bool WriterGone(int fd, const TWriter& writer) {
  const TLock lock = TryLock(fd);
  if (lock == TLock::Held) return false;
  const TWriter self = ThisWriter();
  if (writer.process == self.process && writer.started == self.started) return lock == TLock::Taken;
  bool known = false;
  const std::optional<uint64_t> started = StartOf(writer.process, known);
  if (known && self.started != 0) return started != writer.started;
  return lock == TLock::Taken;
}

// The folder part of a path ("." for a bare name) and the name in it.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a path names: a symbolic link is followed to its end, so that the
// answer replaces the file it points to and the link stays a link; a link
// that leads nowhere is kept as it is, to be written through.
std::string FinalPath(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* const resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string final(resolved);
  std::free(resolved);
  return final;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

}  // namespace

bool TFile::Close() {
  if (!*this) return true;
  return close(static_cast<int>(Release())) == 0;
}

TTarget Examine(const std::u16string& path) {
  TTarget target;
  const std::string native = NativePath(path);
  const std::string final = FinalPath(native);
  target.path = final == native ? path : EscapedUtf8ToUtf16(final);
  struct stat info {};
  if (lstat(final.c_str(), &info) != 0) return target;
  target.kind = S_ISREG(info.st_mode) ? TKind::Regular : S_ISDIR(info.st_mode) ? TKind::Folder : TKind::Special;
  target.mayWrite = target.kind == TKind::Special || access(final.c_str(), W_OK) == 0;
  target.mode = info.st_mode & 07777;
  return target;
}

TWriter ThisWriter() {
  static TWriter self;
  // Asked again in a child process, which has a number of its own.
  if (self.process != static_cast<uint64_t>(getpid())) {
    self.process = static_cast<uint64_t>(getpid());
    bool known = false;
    self.started = StartOf(self.process, known).value_or(0);
  }
  return self;
}

TMade MakeNewFile(const std::u16string& name, const TTarget& old, TFile& file) {
  IgnoreFileSizeSignal();
  const std::string native = NativePath(name);
  const int fd =
      open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, old.kind == TKind::Regular ? 0600 : 0666);
  if (fd < 0) return errno == EEXIST ? TMade::NameTaken : Refused(errno) ? TMade::Refused : TMade::Failed;
  file = TFile(fd);
  LockAsFarAsTaken(fd, LOCK_EX);
  // Another run may have taken it for a left one and removed it in the
  // moment before the lock: then the next name is tried.
  struct stat held {
  }, named{};
  if (fstat(fd, &held) == 0 && stat(native.c_str(), &named) == 0 && SameFile(held, named)) return TMade::Made;
  file.Close();
  return TMade::NameTaken;
}

void TakePermissions(const TFile& file, const TTarget& old) { fchmod(Fd(file), static_cast<mode_t>(old.mode)); }

size_t WriteSome(const TFile& file, std::string_view bytes) {
  ssize_t n;
  while ((n = write(Fd(file), bytes.data(), bytes.size())) < 0 && errno == EINTR) {
  }
  return n > 0 ? static_cast<size_t>(n) : 0;
}

std::optional<size_t> ReadSome(const TFile& file, char* buffer, size_t size) {
  ssize_t n;
  while ((n = read(Fd(file), buffer, size)) < 0 && errno == EINTR) {
  }
  if (n < 0) return std::nullopt;
  return static_cast<size_t>(n);
}

void StartWriteback(const TFile& file, uint64_t from, uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
  // A hint: where the file system has no such call, fsync does it all.
  sync_file_range(Fd(file), static_cast<off_t>(from), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
#else
  (void)file, (void)from, (void)bytes;
#endif
}

bool Flush(const TFile& file) { return fsync(Fd(file)) == 0; }

bool Empty(const TFile& file) { return ftruncate(Fd(file), 0) == 0 && lseek(Fd(file), 0, SEEK_SET) == 0; }

// Renamed while still open and locked, so that no other run takes it for one
// left behind.
TReplaced Replace(TFile&, const std::u16string& name, const std::u16string& target) {
  if (rename(NativePath(name).c_str(), NativePath(target).c_str()) == 0) return TReplaced::Done;
  return Refused(errno) ? TReplaced::Refused : TReplaced::Failed;
}

TFile OpenToRead(const std::u16string& name) {
  const int fd = open(NativePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? TFile() : TFile(fd);
}

// O_NONBLOCK: a named pipe without a reader fails at once instead of blocking
// for good; regular files ignore the flag.
TFile OpenInPlace(const std::u16string& target, bool& existed) {
  IgnoreFileSizeSignal();
  const std::string native = NativePath(target);
  existed = access(native.c_str(), F_OK) == 0;
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return TFile();
  LockAsFarAsTaken(fd, LOCK_EX);
  return TFile(fd);
}

bool CutAt(const TFile& file, uint64_t size) {
  struct stat info {};
  if (fstat(Fd(file), &info) != 0) return false;
  return !S_ISREG(info.st_mode) || ftruncate(Fd(file), static_cast<off_t>(size)) == 0;
}

void RemoveLeftFiles(const std::u16string& target,
                     const std::function<std::optional<TWriter>(std::string_view tag)>& writerOf) {
  constexpr std::string_view kSuffix = ".tmp";
  const auto [folder, name] = SplitFolder(NativePath(target));
  DIR* const dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() <= name.size() + 1 + kSuffix.size() || !entryName.starts_with(name) ||
        entryName[name.size()] != '.' || !entryName.ends_with(kSuffix))
      continue;
    const std::optional<TWriter> writer =
        writerOf(entryName.substr(name.size() + 1, entryName.size() - name.size() - 1 - kSuffix.size()));
    if (!writer) continue;
    // O_NOFOLLOW: a link is never opened; O_NONBLOCK: nor does a pipe wait.
    const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() && WriterGone(fd, *writer) &&
        fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
      unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace files
