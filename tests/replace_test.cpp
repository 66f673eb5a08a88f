// Writing a file whole or not at all, with each step made to fail in turn:
// whatever fails, the file is afterwards exactly the old bytes or exactly the
// new ones, or, only where it had to be written in place, reported damaged;
// and no new file is left beside it. Free of POSIX, so that the Windows build
// runs it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "WriteFaults.h"
#include "exchange/ExData.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

// Bytes of n lines, different for each seed, handed over in pieces of
// different sizes.
std::string Lines(size_t n, char seed) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += std::string(1 + i % 7, static_cast<char>(seed + i % 3)) + "\r\n";
  return bytes;
}

TWriteResult WriteInPieces(const std::filesystem::path& path, const std::string& bytes) {
  size_t at = 0, size = 1;
  return WriteFilePieces(path.u16string(), [&]() -> std::string_view {
    const std::string_view piece = std::string_view(bytes).substr(at, size);
    at += piece.size();
    size = size * 3 + 1;
    return piece;
  });
}

TEST(WholeFile, EachStepFailingLeavesTheOldFileOrTheNewOne) {
  const std::string old = Lines(120, 'a');
  const std::string fresh = Lines(300, 'k');
  const uint64_t last = fresh.size() - 1, mid = fresh.size() / 2;
  using S = TWriteStep;
  using R = TWriteResult;
  struct TCase {
    const char* name;
    std::vector<TFault> faults;
    TWriteResult result;
  };
  const TCase cases[] = {
      {"no fault", {}, R::Written},
      {"the first byte", {{S::Bytes, 0}}, R::Unchanged},
      {"a byte mid-way", {{S::Bytes, mid}}, R::Unchanged},
      {"the last byte", {{S::Bytes, last}}, R::Unchanged},
      {"the flush", {{S::Flush}}, R::Unchanged},
      // A new file that cannot be made for another reason than a refusal is
      // a failed write, not a reason to write in place.
      {"no room for a new file", {{S::NoRoom}}, R::Unchanged},
      // Locks are a help, never a condition: where none is taken, the file is
      // written all the same, and nothing is left beside it.
      {"no locks", {{S::Lock, 0, 0}}, R::Written},
      {"no locks, in place", {{S::Lock, 0, 0}, {S::NewFile, 0, 0}}, R::Written},
      {"no locks, then a byte mid-way", {{S::Lock, 0, 0}, {S::Bytes, mid}}, R::Unchanged},
      // Refused steps fall back to writing in place, which goes well here...
      {"no new file allowed", {{S::NewFile, 0, 0}}, R::Written},
      {"the replace refused", {{S::Replace, 0, 0}}, R::Written},
      // ... or fails at its first byte, which leaves the file as it was...
      {"no new file, then the first byte", {{S::NewFile, 0, 0}, {S::Bytes, 0}}, R::Unchanged},
      {"the replace refused, then the first byte of the copy", {{S::Replace, 0, 0}, {S::Bytes, 0, 2}}, R::Unchanged},
      // ... or later, which leaves neither.
      {"no new file, then mid-way", {{S::NewFile, 0, 0}, {S::Bytes, mid}}, R::Damaged},
      {"no new file, then the last byte", {{S::NewFile, 0, 0}, {S::Bytes, last}}, R::Damaged},
      {"the replace refused, then mid-way in the copy", {{S::Replace, 0, 0}, {S::Bytes, mid, 2}}, R::Damaged},
  };
  for (const TCase& c : cases) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", no file before"));
      const TFolder folder;
      const std::filesystem::path file = folder / "file.txt";
      if (existed) Put(file, old);
      TWriteResult result;
      {
        const TFaults faults(c.faults);
        result = WriteInPieces(file, fresh);
      }
      // A file that was not there before is never left half-written.
      EXPECT_EQ(result, !existed && c.result == R::Damaged ? R::Unchanged : c.result);
      const std::optional<std::string> after = Contents(file);
      switch (result) {
        case R::Written:
          EXPECT_EQ(after, fresh);
          break;
        case R::Unchanged:
          EXPECT_EQ(after, existed ? std::optional(old) : std::nullopt);
          break;
        case R::Damaged:
          EXPECT_NE(after, existed ? std::optional(old) : std::nullopt);
          EXPECT_NE(after, fresh);
          break;
      }
      EXPECT_EQ(folder.Others("file.txt"), std::vector<std::string>{});
    }
  }
}

// Running out of memory while the bytes are produced is a failed write like
// any other: the old file stays, and no new file is left beside it.
TEST(WholeFile, RunningOutOfMemoryWhileProducingTheBytesLeavesTheOldFile) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through a new file");
    const TFolder folder;
    const std::filesystem::path file = folder / "file.txt";
    Put(file, "old");
    const TFaults faults(inPlace ? std::vector<TFault>{{TWriteStep::NewFile, 0, 0}} : std::vector<TFault>{});
    int pieces = 0;
    const TWriteResult result = WriteFilePieces(file.u16string(), [&]() -> std::string_view {
      if (++pieces == 3) throw std::bad_alloc();
      return "new bytes ";
    });
    // In place too: nothing is written before the bytes are all there.
    EXPECT_EQ(result, TWriteResult::Unchanged);
    EXPECT_EQ(Contents(file), "old");
    EXPECT_EQ(folder.Others("file.txt"), std::vector<std::string>{});
  }
}

// The store's answer: a script that could not be written whole leaves the
// host's file as it was, or, where it had to be written in place and broke
// off, "hq" (no change); true only when the whole script is there.
TEST(WholeFile, AScriptThatBreaksOffInPlaceIsCutBackToHq) {
  const std::string input = Lines(200, 'a');
  using S = TWriteStep;
  const struct {
    const char* name;
    std::vector<TFault> faults;
    bool saved;
    const char* left;  // "input", "hq" or "script"
  } cases[] = {
      {"no fault", {}, true, "script"},
      {"the flush", {{S::Flush}}, false, "input"},
      {"a byte mid-way", {{S::Bytes, 300}}, false, "input"},
      {"in place, mid-way", {{S::NewFile, 0, 0}, {S::Bytes, 300}}, false, "hq"},
      {"the replace refused, mid-way in the copy", {{S::Replace, 0, 0}, {S::Bytes, 300, 2}}, false, "hq"},
  };
  TExData data;
  data.SendMem(u"hd");
  for (int i = 0; i < 100; ++i) data.S_Line(0, i, 10, i);
  const TFolder plain;
  ASSERT_TRUE(data.SaveTempFile((plain / "JWC_TEMP.TXT").u16string()));
  const std::optional<std::string> script = Contents(plain / "JWC_TEMP.TXT");
  ASSERT_GT(script.value_or("").size(), 1000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFolder folder;
    const std::filesystem::path file = folder / "JWC_TEMP.TXT";
    Put(file, input);
    bool saved;
    {
      const TFaults faults(c.faults);
      saved = data.SaveTempFile(file.u16string());
    }
    EXPECT_EQ(saved, c.saved);
    const std::string left = c.left;
    EXPECT_EQ(Contents(file), left == "input" ? input : left == "hq" ? "hq\r\n" : script);
    EXPECT_EQ(folder.Others("JWC_TEMP.TXT"), std::vector<std::string>{});
  }
}

// In place, the old file is rewritten only once the answer is whole: until
// Finish it is exactly as it was, and a restart leaves nothing of what came
// before it. A failure at the first byte of the copy, after a restart too,
// leaves the file as it was and says so; one after it says Damaged.
TEST(WholeFile, InPlaceTheOldFileStaysUntilTheAnswerIsWhole) {
  using S = TWriteStep;
  const struct {
    const char* name;
    std::vector<TFault> faults;
    TWriteResult result;
    const char* left;
  } cases[] = {
      {"no fault", {{S::NewFile, 0, 0}}, TWriteResult::Written, "second"},
      {"the first byte", {{S::NewFile, 0, 0}, {S::Bytes, 0}}, TWriteResult::Unchanged, "old file"},
      {"the second byte", {{S::NewFile, 0, 0}, {S::Bytes, 1}}, TWriteResult::Damaged, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TFolder folder;
    const std::filesystem::path file = folder / "file.txt";
    Put(file, "old file");
    const TFaults faults(c.faults);
    TWholeFileWriter writer(file.u16string());
    ASSERT_TRUE(writer.Append("first try, "));
    writer.Restart();
    ASSERT_TRUE(writer.Append("second"));
    EXPECT_EQ(Contents(file), "old file");
    EXPECT_EQ(writer.Finish(), c.result);
    if (c.left != nullptr) {
      EXPECT_EQ(Contents(file), c.left);
    } else {
      EXPECT_NE(Contents(file), "old file");
      EXPECT_NE(Contents(file), "second");
    }
    EXPECT_EQ(folder.Others("file.txt"), std::vector<std::string>{});
  }
}

// A new file that a killed run left behind (its writer is gone) is removed
// by the next write of the same file; other files stay. A file carrying this
// process's own number but another start is a killed run's whose number came
// round again (Wine gives process numbers out anew after its server restarts).
TEST(WholeFile, NewFilesOfRunsThatAreGoneAreRemoved) {
  const files::TWriter self = files::ThisWriter();
  const std::string own = std::to_string(self.process);
  const std::string gone = "file.txt.999999999-1-0.tmp", reused = "file.txt." + own + "-1-3.tmp";
  const std::vector<std::string> kept = {"file.txt.x.tmp",           "file.txt.999999999.tmp",
                                         "file.txt.999999999-1.tmp", "file.txt.999999999-1-0-0.tmp",
                                         "file.txt.-5-1-0.tmp",      "other.txt.999999999-1-0.tmp"};
  const TFolder folder;
  const std::filesystem::path file = folder / "file.txt";
  Put(file, "old");
  Put(folder / gone, "left by a killed run");
  Put(folder / reused, "left by a killed run of the same number");
  for (const std::string& name : kept) Put(folder / name, "not a new file of ours");
  ASSERT_EQ(WriteFileBytes(file.u16string(), "new"), TWriteResult::Written);
  EXPECT_EQ(Contents(file), "new");
  EXPECT_EQ(Contents(folder / gone), std::nullopt);
  EXPECT_EQ(Contents(folder / reused), std::nullopt);
  for (const std::string& name : kept) EXPECT_EQ(Contents(folder / name), "not a new file of ours") << name;
}

// A file this process may not write is not replaced either: replacing it
// would get round its protection. Run as a user whom permissions stop (root
// drops to one in a child), in a folder that user may write; on Windows the
// file is read-only.
TEST(WholeFile, AFileThatMayNotBeWrittenStaysAsItIs) {
  const TFolder folder;
  const std::filesystem::path file = folder / "file.txt";
  Put(file, "old");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const int result = Unprivileged({folder / "", file}, [&] {
#ifndef _WIN32
    if (std::ofstream(file, std::ios::binary | std::ios::app)) return -2;  // permissions did not stop this user
#endif
    return static_cast<int>(WriteFileBytes(file.u16string(), "new"));
  });
  EXPECT_EQ(result, static_cast<int>(TWriteResult::Unchanged));
  EXPECT_EQ(Contents(file), "old");
  EXPECT_EQ(folder.Others("file.txt"), std::vector<std::string>{});
}

}  // namespace
