// The whole-file writer's promises that only POSIX shows: which left new files
// are removed, the names tried while one is taken, the answer's permissions,
// symbolic links, the flush before the rename, a file-size limit, and runs
// that read or rewrite the same file in place at once.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "WriteFaults.h"
#include "exchange/ExData.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "support.h"

namespace {

// Every fsync and rename of the process, in order, by the file each concerns.
struct TCall {
  char what;  // 'f' fsync, 'r' rename
  ino_t file;
};
std::vector<TCall> gCalls;

}  // namespace

// Done as the C library does them, after they are recorded.
extern "C" int fsync(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0) gCalls.push_back({'f', info.st_ino});
  return static_cast<int>(syscall(SYS_fsync, fd));
}
extern "C" int rename(const char* from, const char* to) noexcept {
  struct stat info {};
  if (lstat(from, &info) == 0) gCalls.push_back({'r', info.st_ino});
  return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

using S = TWriteStep;

ino_t InodeOf(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string WriterTag(const files::TWriter& writer, int attempt) {
  return std::to_string(writer.process) + "-" + std::to_string(writer.started) + "-" + std::to_string(attempt);
}

// The answer's bytes are on the disk before its name is: a crash after the
// rename must not find the name over a file whose bytes never arrived.
TEST(WholeFilePosix, TheNewFileReachesTheDiskBeforeItTakesTheName) {
  const TFolder folder;
  const std::filesystem::path file = folder / "file.txt";
  Put(file, "old");
  gCalls.clear();
  ASSERT_EQ(WriteFileBytes(file.u16string(), "new"), TWriteResult::Written);
  const ino_t answer = InodeOf(file);
  const std::vector<TCall> calls = gCalls;
  bool flushed = false, renamed = false;
  for (const TCall& call : calls) {
    if (call.file != answer) continue;
    if (call.what == 'f') flushed = flushed || !renamed;
    if (call.what == 'r') renamed = true;
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(flushed) << "no fsync of the new file before its rename";
}

// A process that runs until it is killed, and the writer it would be.
class TRunningWriter {
 public:
  TRunningWriter() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      const files::TWriter self = files::ThisWriter();
      if (write(pipeEnds[1], &self, sizeof self) != sizeof self) std::_Exit(1);
      for (;;) pause();
    }
    close(pipeEnds[1]);
    if (read(pipeEnds[0], &writer_, sizeof writer_) != sizeof writer_) writer_ = {};
    close(pipeEnds[0]);
  }
  ~TRunningWriter() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  TRunningWriter(const TRunningWriter&) = delete;
  TRunningWriter& operator=(const TRunningWriter&) = delete;
  const files::TWriter& Writer() const { return writer_; }

 private:
  pid_t pid_;
  files::TWriter writer_;
};

// The number of a process that has ended.
uint64_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) std::_Exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<uint64_t>(child);
}

// The cleaner removes only what is its own: a regular file of this user,
// named as the writer names new files, whose writer no longer runs. With
// locks, a held one tells a file being written; without them, the writer's
// number and start tell, and what neither tells stays.
TEST(WholeFilePosix, OnlyLeftNewFilesOfThisToolAndUserAreRemoved) {
  const files::TWriter self = files::ThisWriter();
  const TRunningWriter running;
  ASSERT_NE(running.Writer().process, 0u);
  const files::TWriter gone{EndedProcess(), 1}, reused{self.process, self.started + 1};
  enum class TMake { Regular, Held, Fifo, Link, OtherUser };
  const struct {
    const char* name;
    files::TWriter writer;
    TMake make;
    bool removed, removedWithoutLocks;
  } cases[] = {
      {"a killed run's", gone, TMake::Regular, true, true},
      {"a killed run's whose number came round again", reused, TMake::Regular, true, true},
      {"a killed run's whose number another process has now",
       {running.Writer().process, running.Writer().started + 1},
       TMake::Regular,
       true,
       true},
      {"another run's, not yet locked", running.Writer(), TMake::Regular, false, false},
      {"this process's, held by its writer", self, TMake::Held, false, false},
      {"this process's, held by none", self, TMake::Regular, true, false},
      {"a pipe", gone, TMake::Fifo, false, false},
      {"a link", gone, TMake::Link, false, false},
      {"another user's", gone, TMake::OtherUser, false, false},
  };
  for (const auto& c : cases) {
    for (const bool locks : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (locks ? "" : ", no locks"));
      if (c.make == TMake::OtherUser && geteuid() != 0) {
        std::printf("note: another user's file needs root to be made (CI runs as root)\n");
        continue;
      }
      const TFolder folder;
      const std::filesystem::path file = folder / "file.txt",
                                  left = folder / ("file.txt." + WriterTag(c.writer, 0) + ".tmp");
      Put(file, "old");
      Put(folder / "linked.txt", "a user's file");
      int held = -1;
      switch (c.make) {
        case TMake::Regular:
          Put(left, "left");
          break;
        case TMake::Held:
          Put(left, "left");
          held = open(left.c_str(), O_RDONLY);
          ASSERT_EQ(flock(held, LOCK_EX), 0);
          break;
        case TMake::Fifo:
          ASSERT_EQ(mkfifo(left.c_str(), 0600), 0);
          break;
        case TMake::Link:
          std::filesystem::create_symlink(folder / "linked.txt", left);
          break;
        case TMake::OtherUser:
          Put(left, "left");
          ASSERT_EQ(chown(left.c_str(), 65534, 65534), 0);
          break;
      }
      {
        const TFaults faults(locks ? std::vector<TFault>{} : std::vector<TFault>{{S::Lock, 0, 0}});
        EXPECT_EQ(WriteFileBytes(file.u16string(), "new"), TWriteResult::Written);
      }
      if (held >= 0) close(held);
      EXPECT_EQ(Contents(file), "new");
      EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(left)),
                locks ? c.removed : c.removedWithoutLocks);
      EXPECT_EQ(Contents(folder / "linked.txt"), "a user's file");
    }
  }
}

// A name already taken, even at the writer's own predictable name, is tried
// again under the next number, a bounded number of times.
TEST(WholeFilePosix, ATakenNameIsTriedAgainUnderAnother) {
  for (const int taken : {1, 16}) {
    SCOPED_TRACE(std::to_string(taken) + " names taken");
    const TFolder folder;
    const std::filesystem::path file = folder / "file.txt";
    Put(file, "old");
    std::vector<std::string> planted;
    for (int attempt = 0; attempt < taken; ++attempt) {
      planted.push_back("file.txt." + WriterTag(files::ThisWriter(), attempt) + ".tmp");
      ASSERT_EQ(mkfifo((folder / planted.back()).c_str(), 0600), 0);  // never removed as a left file
    }
    const bool free = taken < 16;
    EXPECT_EQ(WriteFileBytes(file.u16string(), "new"), free ? TWriteResult::Written : TWriteResult::Unchanged);
    EXPECT_EQ(Contents(file), free ? "new" : "old");
    std::vector<std::string> others = folder.Others("file.txt");
    std::sort(others.begin(), others.end());
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(others, planted);
  }
}

// The answer keeps the permissions of the file it replaces; a file made anew
// gets those of any new file (the umask's), not the owner's only.
TEST(WholeFilePosix, TheAnswerKeepsThePermissionsOfTheFileItReplaces) {
  const struct {
    mode_t umask;
    std::optional<mode_t> old;
    mode_t after;
  } cases[] = {{022, 0640, 0640}, {022, 0604, 0604}, {022, std::nullopt, 0644}, {027, std::nullopt, 0640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old ? "over a file of " + std::to_string(*c.old)
                       : "no file before, umask " + std::to_string(c.umask));
    const TFolder folder;
    const std::filesystem::path file = folder / "file.txt";
    if (c.old) {
      Put(file, "old");
      ASSERT_EQ(chmod(file.c_str(), *c.old), 0);
    }
    const mode_t before = umask(c.umask);
    const TWriteResult result = WriteFileBytes(file.u16string(), "new");
    umask(before);
    ASSERT_EQ(result, TWriteResult::Written);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
  }
}

// A new file that cannot be made for a reason other than a refusal (here its
// name too long for the file system, as a disk with no room or no free inode
// fails it) is a failed write: the file is not rewritten in place instead.
TEST(WholeFilePosix, ANewFileThatCannotBeMadeLeavesTheFileUnchanged) {
  const TFolder folder;
  const std::filesystem::path file = folder / (std::string(244, 'n') + ".txt");
  Put(file, "old");
  EXPECT_EQ(WriteFileBytes(file.u16string(), "new"), TWriteResult::Unchanged);
  EXPECT_EQ(Contents(file), "old");
  EXPECT_EQ(folder.Others(file.filename().string()), std::vector<std::string>{});
}

// A symbolic link to the exchange file stays a link: the file it leads to is
// replaced, and where writing fails, stays as it was.
TEST(WholeFilePosix, ALinkedFileIsReplacedAndTheLinkStays) {
  const struct {
    const char* name;
    std::vector<TFault> faults;
    TWriteResult result;
  } cases[] = {
      {"no fault", {}, TWriteResult::Written},
      {"the disk full mid-way", {{S::Bytes, 2}}, TWriteResult::Unchanged},
      {"no room for a new file", {{S::NoRoom}}, TWriteResult::Unchanged},
      {"no new file allowed: in place", {{S::NewFile, 0, 0}}, TWriteResult::Written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFolder folder;
    std::filesystem::create_directory(folder / "real");
    const std::filesystem::path real = folder / "real" / "data.txt", link = folder / "file.txt";
    Put(real, "the input");
    std::filesystem::create_symlink(real, link);
    TWriteResult result;
    {
      const TFaults faults(c.faults);
      result = WriteFileBytes(link.u16string(), "the answer");
    }
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(real), result == TWriteResult::Written ? "the answer" : "the input");
    EXPECT_EQ(folder.Others("file.txt"), std::vector<std::string>{"real"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "real"), {}), 1);
  }
}

// Under a file-size limit below the answer, the run is not ended by the
// signal: the write fails like any other, the new file goes and the input
// stays; in place, the file is cut back to "hq".
TEST(WholeFilePosix, AFileSizeLimitIsAFailedWrite) {
  const struct {
    const char* name;
    std::vector<TFault> faults;
    const char* left;
  } cases[] = {{"a new file", {}, "input"}, {"in place", {{S::NewFile, 0, 0}}, "hq\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFolder folder;
    const std::filesystem::path file = folder / "JWC_TEMP.TXT";
    Put(file, "input");
    const pid_t child = fork();
    if (child == 0) {
      const rlimit limit{16384, 16384};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
      TExData data;
      data.SendMem(u"hd");
      for (int i = 0; i < 5000; ++i) data.S_Line(0, i, 10, i);
      const TFaults faults(c.faults);
      std::_Exit(data.SaveTempFile(file.u16string()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved in spite of the limit, 2: no limit set";
    EXPECT_EQ(Contents(file), c.left);
    EXPECT_EQ(folder.Others("JWC_TEMP.TXT"), std::vector<std::string>{});
  }
}

// A run that rewrites the file in place holds a lock on it: another run
// neither rewrites nor reads it meanwhile, but waits and then goes on.
TEST(WholeFilePosix, RunsInPlaceWaitForEachOther) {
  using namespace std::chrono_literals;
  for (const bool reads : {false, true}) {
    SCOPED_TRACE(reads ? "a run reading it" : "a run rewriting it");
    const TFolder folder;
    const std::filesystem::path file = folder / "file.txt";
    Put(file, "old\r\n");
    const int other = open(file.c_str(), O_RDONLY);  // a run copying its answer in place
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    std::future<std::string> done = std::async(std::launch::async, [&]() -> std::string {
      if (reads) {
        const std::optional<TTextFile> text = LoadTextLines(file.u16string());
        return text && text->lines.size() == 1 ? Utf16ToUtf8(text->lines[0]) : "not read";
      }
      const TFaults faults({{S::NewFile, 0, 0}});
      return WriteFileBytes(file.u16string(), "new") == TWriteResult::Written ? "written" : "not written";
    });
    EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(Contents(file), "old\r\n");
    close(other);
    EXPECT_EQ(done.get(), reads ? "old" : "written");
    if (!reads) {
      EXPECT_EQ(Contents(file), "new");
    }
  }
}

}  // namespace
