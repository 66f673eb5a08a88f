// The built program run as the host runs it: a copy of it in a fresh folder
// beside the exchange file, one mode parameter, and standard input for the
// dialog. Checks the exit code, what it prints, and the two files it leaves.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

// A selection of two texts with a line between them; the second text is the
// left one.
const std::string kSelection = kBom + Crlf({"ch 10 0 1 0 \"\u3044", "0 5 10 5", "ch 0 0 1 0 \"\u3042"});
const std::string kFont = "cn\"$<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>";

// Mode "1" with the ideographic comma as separator: the left text first, put
// in place of the left text, which comes after the line.
const std::string kJoinedRange = kBom + Crlf({"hd", "lg0", "ly0", "lc1", "lt1", "0 5 10 5", "cn1", "cc0", kFont,
                                              "ch 0 0 1 0 \"\u3042\u3001\u3044"});
// Mode "2": the host's order, in place of the first text.
const std::string kJoinedPair = kBom + Crlf({"hd", "lg0", "ly0", "cn1", "cc0", kFont,
                                             "ch 10 0 1 0 \"\u3044\u3001\u3042", "lc1", "lt1", "0 5 10 5"});

const std::string kTitle = "q512\uFF0D\u6587\u5B57\u9023\u7D50";

class TProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(Q512_PROGRAM, dir / "q512");
    std::filesystem::permissions(dir / "q512", std::filesystem::perms::owner_all);
  }

  std::filesystem::path Exchange() const { return dir / "JWC_TEMP.TXT"; }
  std::filesystem::path DatFile() const { return dir / "q512.dat"; }

  struct TRun {
    int exitCode;
    std::string out;
  };
  // Runs the program in its folder with the parameters and the input text.
  TRun Run(const std::vector<std::string>& params, const std::string& input = "") {
    WriteBytes(dir / "stdin.txt", input);
    std::string command = "cd '" + dir.Path().string() + "' && ./q512";
    for (const std::string& param : params) command += " '" + param + "'";
    command += " <stdin.txt >stdout.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "stdout.txt")};
  }

  TTempDir dir;
};

TEST_F(TProcessTest, OutcomePerFirstParameter) {
  struct TCase {
    std::vector<std::string> params;
    bool settingsFile;                    // a five-line settings file beside the program
    std::optional<std::string> exchange;  // the rewritten exchange file, none when left as it was
    std::string settingsAfter;
    bool prints;  // the dialog is shown on standard output
  };
  const std::string read = Settings({"10", "20", "0", "\u3001"});
  const TCase cases[] = {
      {{}, true, std::nullopt, read, true},
      {{"1"}, true, kJoinedRange, read, false},
      {{"2"}, true, kJoinedPair, read, false},
      {{"3"}, true, std::nullopt, read, true},
      {{"01"}, true, std::nullopt, read, false},
      {{" 1"}, true, std::nullopt, read, false},
      {{"join"}, true, std::nullopt, read, false},
      {{"2", "1"}, true, kJoinedPair, read, false},
      {{"1"}, false, kBom + Crlf({"hd", "lg0", "ly0", "lc1", "lt1", "0 5 10 5", "cn1", "cc0", kFont,
                                  "ch 0 0 1 0 \"\u3042\u3044"}),
       Settings({"50", "50", "0", ""}), false},
      {{"3"}, false, std::nullopt, Settings({"50", "50", "0", ""}), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.params) + (c.settingsFile ? " with settings" : " without settings"));
    WriteBytes(Exchange(), kSelection);
    std::filesystem::remove(DatFile());
    if (c.settingsFile) WriteBytes(DatFile(), Settings({"10", "20", "0", " \u3001 ", "fifth"}));

    const TRun run = Run(c.params);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(Exchange()), c.exchange.value_or(kSelection));
    EXPECT_EQ(ReadBytes(DatFile()), c.settingsAfter);
    EXPECT_EQ(!run.out.empty(), c.prints) << run.out;
    if (c.prints) {
      EXPECT_NE(run.out.find(kTitle), std::string::npos) << run.out;
    }
  }
}

TEST_F(TProcessTest, ModeOneWithoutExchangeFileWritesHq) {
  const TRun run = Run({"1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(Exchange()), "hq\r\n");
  EXPECT_EQ(ReadBytes(DatFile()), Settings({"50", "50", "0", ""}));
}

TEST_F(TProcessTest, DialogShowsTheSettingsAndTakesThemOnOk) {
  struct TCase {
    const char* name;
    std::vector<std::string> before;
    std::string input;
    std::vector<std::string> after;
    std::vector<std::string> shown;  // pieces of the printed dialog
  };
  const TCase cases[] = {
      {"ok takes order and separator, blanks kept", {"10", "20", "0", "-"}, "2\nsep  - \nok\n",
       {"10", "20", "1", " - "}, {"( ) 1", "(*) 2", "[-]", "[ - ]"}},
      {"typing keeps four units", {"10", "20", "0", ""}, "sep abcdef\ny\n", {"10", "20", "0", "abcd"}, {"[abcd]"}},
      {"typing never splits a surrogate pair", {"1", "2", "0", ""}, "sep abc\U0002000Bd\nok\n",
       {"1", "2", "0", "abc"}, {"[abc]"}},
      {"cancel keeps what was read", {"10", "20", "1", " x "}, "1\nsep y\ncancel\n", {"10", "20", "1", "x"},
       {"(*) 2", "[x]", "[y]"}},
      {"end of input closes as the close box", {"10", "20", "1", "x"}, "1\nsep y\nmove 300 400\n",
       {"300", "400", "1", "x"}, {"[y]"}},
      {"order 7 shows the second item", {"1", "2", "7", "abcdef"}, "q\n", {"1", "2", "7", "abcdef"},
       {"(*) 2", "[abcdef]"}},
      {"order -5 shows none, ok stores -1", {"1", "2", "-5", ""}, "ok\n", {"1", "2", "-1", ""},
       {"( ) 1", "( ) 2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Exchange(), kSelection);
    WriteBytes(DatFile(), Settings(c.before));
    const TRun run = Run({"3"}, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(DatFile()), Settings(c.after));
    EXPECT_EQ(ReadBytes(Exchange()), kSelection);
    for (const std::string& piece : c.shown)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
}

TEST_F(TProcessTest, SeparatorTypedWithBlanksComesBackStripped) {
  WriteBytes(Exchange(), kSelection);
  ASSERT_EQ(Run({"3"}, "sep  - \nok\n").exitCode, 0);
  EXPECT_EQ(ReadBytes(DatFile()), Settings({"50", "50", "0", " - "}));
  ASSERT_EQ(Run({"1"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(DatFile()), Settings({"50", "50", "0", "-"}));
  EXPECT_NE(ReadBytes(Exchange()).find("\"\u3042-\u3044\r\n"), std::string::npos);
}

TEST_F(TProcessTest, MinimisedFormWaitsForCloseOnly) {
  WriteBytes(Exchange(), kSelection);
  WriteBytes(DatFile(), Settings({"10", "20", "0", "x"}));
  const TRun run = Run({"x"}, "2\nsep y\nok\nclose\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadBytes(DatFile()), Settings({"10", "20", "0", "x"}));
}

}  // namespace
