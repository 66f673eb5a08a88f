// The built program on hostile and broken inputs, run as the host runs it: a
// copy in a fresh folder beside the exchange file, parameter "1" (or "2"), no input.
// Whatever the input, the program must end by itself (no hang: each run has a
// time limit), without a sanitizer report, and leave the exchange file either
// as the host wrote it or as a complete script, never a half-written one. A
// file it cannot read or write is reported on the standard error, status 1.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Unprivileged.h"
#include "support.h"

namespace {

constexpr int kTimeLimitSeconds = 30;  // the slowest case takes a few seconds under the sanitizers
constexpr int kTimedOut = 124;         // the exit code of timeout(1)

// Two texts that mode "1" joins into "ab" at the place of the left one.
const std::string kTwoTexts = Crlf({"ch 0 0 1 0 \"a", "ch 5 0 1 0 \"b"});
const std::string kJoinedAb = "ch 0 0 1 0 \"ab";

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// UTF-16 little-endian bytes of UTF-16 units.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return bytes;
}

// The lines of a script without its byte-order mark, or nothing when a line
// is not ended by CR LF (a half-written file).
std::optional<std::vector<std::string>> ScriptLines(std::string text) {
  if (text.rfind(kBom, 0) == 0) text.erase(0, 3);
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return std::nullopt;
  std::vector<std::string> lines;
  for (size_t start = 0, end = 0; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

size_t CountLine(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class THostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to everyone, so that a run as an unprivileged user works in it.
    dir.CopyProgram(Q512_PROGRAM, std::filesystem::perms::all);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
  }

  // Runs "q512 <mode>" in its folder in the Japanese locale, under a time
  // limit. prefix: shell commands run first in the same shell (limits, traps),
  // or a command that runs the program.
  // Returns the exit code, kTimedOut on a hang, -1 when killed by a signal.
  // unprivileged: as a user whom permissions stop (Unprivileged), who then
  // owns the folder of the output.
  int Run(const std::string& prefix = "", const std::string& mode = "1", bool unprivileged = false) {
    const std::string command = "cd '" + dir.Path().string() + "' && " + prefix +
                                " env LC_ALL=ja_JP.UTF-8 timeout -s KILL " + std::to_string(kTimeLimitSeconds) +
                                " ./q512 " + mode + " </dev/null >" + Output("stdout") + " 2>" + Output("stderr");
    for (const char* name : {"stdout", "stderr"}) std::filesystem::remove(output / name);
    const auto run = [&command] {
      const int status = std::system(command.c_str());
      if (!WIFEXITED(status)) return -1;
      const int code = WEXITSTATUS(status);
      return code == 128 + SIGKILL ? kTimedOut : code;
    };
    return unprivileged ? Unprivileged({output.Path()}, run) : run();
  }
  std::string Stderr() const { return ReadBytes(output / "stderr"); }
  // The new files that runs left beside the files they write.
  size_t LeftNewFiles() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      n += entry.path().extension() == ".tmp" ? 1 : 0;
    return n;
  }

  TProgramFolder dir;
  TTempDir output;  // the program's standard output and error, apart from its folder

 private:
  std::string Output(const char* name) const { return "'" + (output / name).string() + "'"; }
};

// --- Hostile contents of the exchange file ---

struct TContentCase {
  const char* name;
  std::function<std::string()> bytes;
  // The script expected: "hq" alone, or "hd" with exactly one joined text line.
  std::string joinedLine;  // empty: "hq"
  bool utf8;               // the input had the UTF-8 mark, so the script has it too
  std::vector<std::pair<std::string, size_t>> lineCounts = {};  // further lines and how often each appears
};

TEST_F(THostileTest, HostileContentsGiveACompleteScript) {
  const std::string hugeWord(50u << 20, 'x');
  const TContentCase cases[] = {
      {"random binary", [] { return "\x01" + RandomBytes(1u << 20, 7); }, "", false},
      {"a file of NULs", [] { return std::string(1u << 20, '\0'); }, "", false},
      // A NUL or a missing UTF-16 byte means a damaged file: answering "hd"
      // with the part before it would take the rest out of the drawing.
      {"a NUL after the texts", [] { return kTwoTexts + std::string("\0", 1) + "ch 9 0 1 0 \"c\r\n"; }, "", false},
      {"a NUL 20 000 bytes into 1 000 entities",
       [] {
         std::string text = kTwoTexts;
         for (int i = 0; i < 1000; ++i)
           text += "100.125 " + std::to_string(i) + " 200.125 " + std::to_string(i) + "\r\n";
         text.at(20000) = '\0';
         return text;
       },
       "", false},
      {"a UTF-16 file missing a byte in the middle",
       [] {
         std::u16string text = U(kTwoTexts);
         for (int i = 0; i < 1000; ++i) text += U("0 " + std::to_string(i) + " 10 " + std::to_string(i) + "\r\n");
         std::string bytes = "\xFF\xFE" + Utf16Le(text);
         return bytes.erase(bytes.size() / 2, 1);
       },
       "", false},
      {"a 50 MB single line before the texts", [&] { return hugeWord + "\r\n" + kTwoTexts; }, kJoinedAb, false},
      {"a 50 MB line alone", [&] { return hugeWord; }, "", false},
      {"a line of 100 000 words",
       [] {
         std::string line = "ch 0 0 1 0 a";
         for (int i = 0; i < 100000; ++i) line += " w";
         return line + "\r\nch 5 0 1 0 \"b\r\n";
       },
       kJoinedAb, false},
      // Each ill-formed UTF-8 sequence (a maximal invalid subpart) becomes one
      // U+FFFD: C3 before "(", then FF and FE alone.
      {"invalid UTF-8 after the mark",
       [] {
         return kBom + Crlf({"ch 0 0 1 0 \"a\xC3(",
                             "ch 5 0 1 0 \"\xFF\xFE"
                             "b"});
       },
       "ch 0 0 1 0 \"a\uFFFD(\uFFFD\uFFFDb", true},
      // An encoded surrogate is ill-formed UTF-8: three replacements; an
      // overlong form two; a sequence cut by the line end one.
      {"encoded surrogates, overlong and cut sequences",
       [] {
         return kBom + Crlf({"ch 0 0 1 0 \"a\xED\xA0\x80\xC0\xAF",
                             "ch 5 0 1 0 \"\xE3\x81"
                             "b"});
       },
       "ch 0 0 1 0 \"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb", true},
      {"an odd byte after the UTF-16 mark",
       [] { return "\xFF\xFE" + Utf16Le(u"ch 0 0 1 0 \"a\r\nch 5 0 1 0 \"b") + "c"; }, "", false},
      // UTF-16 input is answered in the ANSI code page, where lone surrogates
      // have no form and are written as "?".
      {"lone surrogates in UTF-16",
       [] {
         return "\xFF\xFE" + Utf16Le(
                                 u"ch 0 0 1 0 \"\xDC00"
                                 "a\r\nch 5 0 1 0 \"b\xD800\r\n");
       },
       "ch 0 0 1 0 \"?ab?", false},
      // A lead byte without a valid trail byte is one U+FFFD, the byte after
      // it is read on its own.
      {"invalid CP932 byte pairs",
       [] {
         return Crlf({"ch 0 0 1 0 \"\x81 a", "ch 5 0 1 0 \"b\x82"});
       },
       "ch 0 0 1 0 \"? ab?", false},
      // Numbers beyond the double range read as 0, as any other non-number.
      {"numbers of 10 000 digits",
       [] {
         return Crlf({"ch " + std::string(10000, '9') + " 0 1 0 \"a", "ch 5 0 1 0 \"b"});
       },
       kJoinedAb, false},
      {"exponents beyond the double range",
       [] {
         return Crlf({"ch 1e400 1e-400 1 0 \"a", "ch 5 0 1 0 \"b"});
       },
       kJoinedAb, false},
      {"thousands of polylines never closed",
       [] {
         std::string text;
         for (int i = 0; i < 3000; ++i) text += "pl\r\n0 0 1 1\r\n";
         return text + kTwoTexts;
       },
       kJoinedAb,
       false,
       {{"0 0 1 1", 3000}}},
      // The line held for the dimension never becomes an entity.
      {"msg never followed by its text",
       [] {
         return Crlf({"msg", "0 0 10 0"}) + kTwoTexts + "msg\r\n";
       },
       kJoinedAb,
       false,
       {{"0 0 10 0", 0}, {"msg", 0}}},
  };
  for (const TContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Exchange(), c.bytes());
    std::filesystem::remove(dir.DatFile());
    ASSERT_EQ(Run(), 0) << Stderr();

    const std::string script = ReadBytes(dir.Exchange());
    EXPECT_EQ(script.rfind(kBom, 0) == 0, c.utf8);
    const auto lines = ScriptLines(script);
    ASSERT_TRUE(lines.has_value()) << "not a complete script";
    if (c.joinedLine.empty()) {
      EXPECT_EQ(*lines, std::vector<std::string>{"hq"});
    } else {
      ASSERT_FALSE(lines->empty());
      EXPECT_EQ(lines->front(), "hd");
      EXPECT_EQ(CountLine(*lines, c.joinedLine), 1u) << N(U(script.substr(0, 2000)));
    }
    for (const auto& [line, count] : c.lineCounts) EXPECT_EQ(CountLine(*lines, line), count) << line;
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
  }
}

// A text whose direction is the null vector cannot be written back. When the
// join puts the joined text into it, the host, told by "hd" to take the
// selection away, must still receive the other text: either the answer is
// "hq" (nothing changes) or a written text line still carries it.
TEST_F(THostileTest, JoinLosesNoTextThatCanBeWritten) {
  for (const char* mode : {"1", "2"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    WriteBytes(dir.Exchange(), Crlf({"ch 0 0 0 0 \"a", "ch 5 0 1 0 \"b"}));
    ASSERT_EQ(Run("", mode), 0) << Stderr();
    const auto lines = ScriptLines(ReadBytes(dir.Exchange()));
    ASSERT_TRUE(lines.has_value());
    const bool unchanged = *lines == std::vector<std::string>{"hq"};
    const bool keptB = std::any_of(lines->begin(), lines->end(), [](const std::string& line) {
      return line.rfind("ch ", 0) == 0 && line.back() == 'b';
    });
    EXPECT_TRUE(unchanged || keptB) << ::testing::PrintToString(*lines);
  }
}

// --- An exchange file that cannot be read ---

TEST_F(THostileTest, AnExchangeFileThatCannotBeReadStaysAsItIs) {
  struct TCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool unprivileged;  // run as a user that file permissions stop
    int code;           // 1: reported as a file that cannot be read or written
  };
  const TCase cases[] = {
      // No file to read: answered "hq", but a folder takes no file.
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, false, 1},
      {"a link to itself", [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
       false, 1},
      // Opening a pipe for reading must not wait for a writer that never comes;
      // it is no file to read or write.
      {"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false, 1},
      // There, but neither readable nor writable: nothing to answer it with.
      {"no access",
       [](const std::filesystem::path& p) {
         WriteBytes(p, kTwoTexts);
         chmod(p.c_str(), 0);
       },
       true, 1},
      // Writable but not readable (its owner's, the user the run drops to
      // when root): answering it as if it were missing ("hq") would put a
      // guess in place of the host's selection.
      {"write-only",
       [](const std::filesystem::path& p) {
         WriteBytes(p, kTwoTexts);
         if (geteuid() == 0) {
           ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
         }
         chmod(p.c_str(), 0200);
       },
       true, 1},
      // Readable but not writable: the answer cannot replace it.
      {"read-only",
       [](const std::filesystem::path& p) {
         WriteBytes(p, kTwoTexts);
         chmod(p.c_str(), 0444);
       },
       true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    std::filesystem::remove_all(dir.Exchange(), ignored);
    std::filesystem::remove(dir.DatFile(), ignored);
    c.make(dir.Exchange());
    const auto before = std::filesystem::symlink_status(dir.Exchange());
    ASSERT_EQ(Run("", "1", c.unprivileged), c.code) << Stderr();
    EXPECT_NE(Stderr().find("JWC_TEMP.TXT"), std::string::npos) << Stderr();
    const auto after = std::filesystem::symlink_status(dir.Exchange());
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    if (std::filesystem::is_regular_file(after)) {
      chmod(dir.Exchange().c_str(), 0644);
      EXPECT_EQ(ReadBytes(dir.Exchange()), kTwoTexts);
    }
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
    EXPECT_EQ(LeftNewFiles(), 0u);
  }
}

// --- A system without iconv's modules ---

// The ANSI code page needs no converter loaded at run time: with the system's
// conversion modules hidden (a private mount namespace with an empty folder
// over theirs), an ANSI file and a UTF-16 one, whose answer goes out in the
// ANSI code page, are answered as always, never with an empty file.
TEST_F(THostileTest, AnsiFilesAreAnsweredWithoutTheSystemsConverterModules) {
  const std::filesystem::path modules = "/usr/lib/x86_64-linux-gnu/gconv";
  if (!std::filesystem::is_directory(modules)) GTEST_SKIP() << "no " << modules << " to hide";
  // Root (as in CI) has its own mount namespace; another user needs one of its own.
  const std::string unshare = geteuid() == 0 ? "unshare -m" : "unshare -rm";
  if (geteuid() != 0 && std::system((unshare + " true 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no private mount namespace for this user";
  const std::string texts = "ch 0 0 1 0 \"\x95\xB6\r\nch 5 0 1 0 \"\x8E\x9A\r\n";  // 文, 字 in CP932
  const std::string joined = "ch 0 0 1 0 \"\x95\xB6\x8E\x9A";
  for (const std::string& bytes : {texts, "\xFF\xFE" + Utf16Le(u"ch 0 0 1 0 \"文\r\nch 5 0 1 0 \"字\r\n")}) {
    WriteBytes(dir.Exchange(), bytes);
    const std::string hidden =
        unshare + " sh -c 'mount -t tmpfs none " + modules.string() + " && exec \"$0\" \"$@\"' ";
    ASSERT_EQ(Run(hidden), 0) << Stderr();
    const auto lines = ScriptLines(ReadBytes(dir.Exchange()));
    ASSERT_TRUE(lines.has_value()) << ReadBytes(dir.Exchange());
    EXPECT_EQ(CountLine(*lines, joined), 1u) << ::testing::PrintToString(*lines);
  }
}

// --- A folder where the program may not write ---

// A full disk: the file-size limit (which stops root as well) lets the small
// settings file through but not the script; with SIGXFSZ ignored the write
// fails as on a full disk. The answer never reached the exchange file, which
// stays exactly as the host wrote it, and the new file is gone.
TEST_F(THostileTest, FailedWriteLeavesTheExchangeFileAsTheHostWroteIt) {
  std::string selection;
  for (int i = 0; i < 200; ++i) selection += "0 " + std::to_string(i) + " 10 " + std::to_string(i) + "\r\n";
  WriteBytes(dir.Exchange(), selection + kTwoTexts);
  ASSERT_EQ(Run("trap '' XFSZ; ulimit -f 1;"), 1) << Stderr();
  EXPECT_NE(Stderr().find("could not write the answer"), std::string::npos) << Stderr();
  EXPECT_EQ(ReadBytes(dir.Exchange()), selection + kTwoTexts);
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
  EXPECT_EQ(LeftNewFiles(), 0u);
}

// A read-only folder with a read-only exchange file: it can be neither
// replaced nor written, so it stays exactly as the host wrote it, and no
// settings file can be made.
TEST_F(THostileTest, ReadOnlyFolderLeavesExchangeFileUntouched) {
  WriteBytes(dir.Exchange(), kTwoTexts);
  chmod(dir.Exchange().c_str(), 0444);
  chmod(dir.Path().c_str(), 0555);
  const int code = Run("", "1", true);
  chmod(dir.Path().c_str(), 0777);
  ASSERT_EQ(code, 1) << Stderr();
  EXPECT_EQ(ReadBytes(dir.Exchange()), kTwoTexts);
  EXPECT_FALSE(std::filesystem::exists(dir.DatFile()));
}

// A read-only folder with a writable exchange file: no new file can be made
// beside it, so the answer is written in place, whole.
TEST_F(THostileTest, ReadOnlyFolderTakesTheAnswerInPlace) {
  WriteBytes(dir.Exchange(), kTwoTexts);
  ASSERT_EQ(Run(), 0) << Stderr();
  const std::string script = ReadBytes(dir.Exchange());
  WriteBytes(dir.Exchange(), kTwoTexts);
  WriteBytes(dir.DatFile(), Settings({"50", "50", "0", ""}));
  chmod(dir.Exchange().c_str(), 0666);
  chmod(dir.DatFile().c_str(), 0666);
  chmod(dir.Path().c_str(), 0555);
  const int code = Run("", "1", true);
  chmod(dir.Path().c_str(), 0777);
  ASSERT_EQ(code, 0) << Stderr();
  EXPECT_EQ(ReadBytes(dir.Exchange()), script);
}

// A read-only folder with a writable exchange file on a full disk: the file
// can be written but not deleted, so a write that fails part-way must not be
// left behind. The host must find the file as it wrote it or the whole script.
TEST_F(THostileTest, ReadOnlyFolderOnAFullDiskNeverLeavesAHalfWrittenFile) {
  std::string selection;
  for (int i = 0; i < 200; ++i) selection += "0 " + std::to_string(i) + " 10 " + std::to_string(i) + "\r\n";
  selection += kTwoTexts;
  // A separator long enough that the settings file outgrows the limit too.
  const std::string settings = Settings({"10", "20", "0", std::string(1000, '-')});
  WriteBytes(dir.Exchange(), selection);
  WriteBytes(dir.DatFile(), settings);
  ASSERT_EQ(Run(), 0) << Stderr();
  const std::string script = ReadBytes(dir.Exchange());

  WriteBytes(dir.Exchange(), selection);
  WriteBytes(dir.DatFile(), settings);
  chmod(dir.Exchange().c_str(), 0666);
  chmod(dir.DatFile().c_str(), 0666);
  chmod(dir.Path().c_str(), 0555);
  const int code = Run("trap '' XFSZ; ulimit -f 1;", "1", true);
  chmod(dir.Path().c_str(), 0777);
  ASSERT_EQ(code, 1) << Stderr();
  // Neither file can be deleted in that folder: each is cut back to what
  // means "no change", the script to "hq" and the settings to nothing.
  const std::string after = ReadBytes(dir.Exchange());
  EXPECT_TRUE(after == "hq\r\n" || after == script)
      << "half written: " << after.size() << " bytes, of them " << after.substr(0, 200);
  EXPECT_EQ(ReadBytes(dir.DatFile()), kBom);
}

// --- Hostile settings files ---

TEST_F(THostileTest, HostileSettingsFilesLeaveDefaultsOrTheirFirstFourLines) {
  struct TCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string joinedLine;
    std::optional<std::string> settingsAfter;  // none: left as it was (not a file), and reported
  };
  const TCase cases[] = {
      // One line of bytes that are not a number: left 0, the rest defaults.
      {"binary",
       [](const std::filesystem::path& p) {
         std::string bytes = RandomBytes(4096, 11);
         for (char& b : bytes) b = static_cast<char>(b | 0x80);
         WriteBytes(p, bytes);
       },
       kJoinedAb, Settings({"0", "50", "0", ""})},
      {"huge",
       [](const std::filesystem::path& p) {
         WriteBytes(p, Settings({"10", "20", "1", " - "}) + std::string(50u << 20, 'y') + "\r\n");
       },
       "ch 5 10 1 0 \"b-a", Settings({"10", "20", "1", "-"})},
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, kJoinedAb,
       std::nullopt},
      {"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, kJoinedAb,
       std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    std::filesystem::remove_all(dir.DatFile(), ignored);
    // Vertical order puts the upper text b first, horizontal the left text a.
    WriteBytes(dir.Exchange(), Crlf({"ch 0 0 1 0 \"a", "ch 5 10 1 0 \"b"}));
    c.make(dir.DatFile());
    ASSERT_EQ(Run(), c.settingsAfter ? 0 : 1) << Stderr();
    const auto lines = ScriptLines(ReadBytes(dir.Exchange()));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(CountLine(*lines, c.joinedLine), 1u);
    if (c.settingsAfter)
      EXPECT_EQ(ReadBytes(dir.DatFile()), *c.settingsAfter);
    else
      EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.DatFile())));
  }
}

}  // namespace
