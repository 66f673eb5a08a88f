// The built program run as the host runs it: a copy of it in a fresh folder
// beside the exchange file, one mode parameter, and standard input for the
// dialog. Checks the exit code, what it prints, and the two files it leaves.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
  void SetUp() override { dir.CopyProgram(Q512_PROGRAM); }

  struct TRun {
    int exitCode;
    std::string out;
    std::string err;
  };
  // Runs the program in its folder with the parameters and the input text,
  // with no locale variable but those given ("LANG=ja_JP.UTF-8 ...").
  TRun Run(const std::vector<std::string>& params, const std::string& input = "", const std::string& locale = "") {
    WriteBytes(dir / "stdin.txt", input);
    std::string command =
        "cd '" + dir.Path().string() + "' && env -u LC_ALL -u LC_CTYPE -u LANG " + locale + " ./q512";
    for (const std::string& param : params) command += " '" + param + "'";
    command += " <stdin.txt >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "stdout.txt"),
            ReadBytes(dir / "stderr.txt")};
  }

  // Runs "q512 3" with standard input on a terminal on which `typed` was
  // typed, standard output to a file and no locale variable.
  TRun RunOnTerminal(const std::string& typed) {
    int terminal = -1, input = -1;
    if (openpty(&terminal, &input, nullptr, nullptr, nullptr) != 0) return {-1, "", ""};
    const std::string outPath = (dir / "stdout.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (dup2(input, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || chdir(dir.Path().c_str()) != 0) _exit(126);
      char* const noEnvironment[] = {nullptr};
      execle("./q512", "q512", "3", static_cast<char*>(nullptr), noEnvironment);
      _exit(127);
    }
    close(input);
    EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // Reading the terminal's echo keeps it from filling; a program that does
    // not end by itself is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
      pollfd echo = {terminal, POLLIN, 0};
      char buffer[256];
      if (poll(&echo, 1, 50) > 0 && read(terminal, buffer, sizeof buffer) <= 0) usleep(50000);
    }
    close(terminal);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "stdout.txt"), ""};
  }

  TProgramFolder dir;
};

TEST_F(TProcessTest, OutcomePerFirstParameter) {
  struct TCase {
    std::vector<std::string> params;
    bool settingsFile;                    // a five-line settings file beside the program
    std::optional<std::string> exchange;  // the rewritten exchange file, none when left as it was
    std::string settingsAfter;
    bool prints;       // the dialog is shown on standard output
    int exitCode = 0;  // 2: a parameter that is no mode, answered by the usage alone
  };
  const std::string read = Settings({"10", "20", "0", "\u3001"});
  const std::string untouched = Settings({"10", "20", "0", " \u3001 ", "fifth"});
  const TCase cases[] = {
      {{}, true, std::nullopt, read, true},
      {{"1"}, true, kJoinedRange, read, false},
      {{"2"}, true, kJoinedPair, read, false},
      {{"3"}, true, std::nullopt, read, true},
      {{"01"}, true, std::nullopt, untouched, false, 2},
      {{" 1"}, true, std::nullopt, untouched, false, 2},
      {{"join"}, true, std::nullopt, untouched, false, 2},
      {{"2", "1"}, true, kJoinedPair, read, false},
      {{"1"},
       false,
       kBom + Crlf({"hd", "lg0", "ly0", "lc1", "lt1", "0 5 10 5", "cn1", "cc0", kFont, "ch 0 0 1 0 \"\u3042\u3044"}),
       Settings({"50", "50", "0", ""}),
       false},
      {{"3"}, false, std::nullopt, Settings({"50", "50", "0", ""}), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.params) + (c.settingsFile ? " with settings" : " without settings"));
    WriteBytes(dir.Exchange(), kSelection);
    std::filesystem::remove(dir.DatFile());
    if (c.settingsFile) WriteBytes(dir.DatFile(), untouched);

    const TRun run = Run(c.params);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(ReadBytes(dir.Exchange()), c.exchange.value_or(kSelection));
    EXPECT_EQ(ReadBytes(dir.DatFile()), c.settingsAfter);
    EXPECT_EQ(!run.out.empty(), c.prints) << run.out;
    if (c.prints) {
      EXPECT_NE(run.out.find(kTitle), std::string::npos) << run.out;
    }
  }
}

// A program folder whose name is no UTF-8: the program reads and writes the
// files in its own folder, as the system names it, and in no other (such as
// one spelled with U+FFFD in place of the bytes).
TEST_F(TProcessTest, AProgramFolderWhoseNameIsNoUtf8HoldsTheFilesItReadsAndWrites) {
  for (const std::string name : {"\xFF\xFE-q512", "caf\xE9", "\xE6\x96"}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(dir.Program(), folder / "q512");
    WriteBytes(folder / "JWC_TEMP.TXT", kSelection);
    WriteBytes(folder / "q512.dat", Settings({"10", "20", "0", "\u3001"}));
    const std::string command =
        "cd '" + folder.string() + "' && env -u LC_ALL -u LC_CTYPE -u LANG ./q512 1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(folder / "JWC_TEMP.TXT"), kJoinedRange);
    EXPECT_EQ(ReadBytes(folder / "q512.dat"), Settings({"10", "20", "0", "\u3001"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename());
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
    EXPECT_EQ(names.size(), 2u);  // the program and this folder, no other
    std::filesystem::remove_all(folder);
  }
}

TEST_F(TProcessTest, ModeOneWithoutExchangeFileWritesHq) {
  const TRun run = Run({"1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.Exchange()), "hq\r\n");
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
}

// Under a file-size limit below the answer the program is not ended by the
// signal: the exchange file stays as the host wrote it, nothing is left beside
// it, and the program says so and exits 1.
TEST_F(TProcessTest, AFileSizeLimitBelowTheAnswerLeavesTheInputAndSaysSo) {
  std::vector<std::string> lines(800, "0 5 10 5");
  lines.insert(lines.begin(), "ch 10 0 1 0 \"\u3044");
  lines.push_back("ch 0 0 1 0 \"\u3042");
  const std::string selection = kBom + Crlf(lines);
  WriteBytes(dir.Exchange(), selection);
  // 8 blocks of 512 bytes: room for the settings file, not for the answer.
  const std::string command =
      "cd '" + dir.Path().string() + "' && ulimit -f 8 && ./q512 1 </dev/null >/dev/null 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadBytes(dir / "stderr.txt").find("could not write the answer"), std::string::npos)
      << ReadBytes(dir / "stderr.txt");
  EXPECT_EQ(ReadBytes(dir.Exchange()), selection);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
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
      {"ok takes order and separator, blanks kept",
       {"10", "20", "0", "-"},
       "2\nsep  - \nok\n",
       {"10", "20", "1", " - "},
       {"( ) 1", "(*) 2", "[-]", "[ - ]"}},
      {"typing keeps four units", {"10", "20", "0", ""}, "sep abcdef\ny\n", {"10", "20", "0", "abcd"}, {"[abcd]"}},
      {"typing never splits a surrogate pair",
       {"1", "2", "0", ""},
       "sep abc\U0002000Bd\nok\n",
       {"1", "2", "0", "abc"},
       {"[abc]"}},
      {"cancel keeps what was read",
       {"10", "20", "1", " x "},
       "1\nsep y\ncancel\n",
       {"10", "20", "1", "x"},
       {"(*) 2", "[x]", "[y]"}},
      {"end of input closes as the close box",
       {"10", "20", "1", "x"},
       "1\nsep y\nmove 300 400\n",
       {"300", "400", "1", "x"},
       {"[y]"}},
      {"order 7 shows the second item",
       {"1", "2", "7", "abcdef"},
       "q\n",
       {"1", "2", "7", "abcdef"},
       {"(*) 2", "[abcdef]"}},
      {"order -5 shows none, ok stores -1", {"1", "2", "-5", ""}, "ok\n", {"1", "2", "-1", ""}, {"( ) 1", "( ) 2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Exchange(), kSelection);
    WriteBytes(dir.DatFile(), Settings(c.before));
    const TRun run = Run({"3"}, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings(c.after));
    EXPECT_EQ(ReadBytes(dir.Exchange()), kSelection);
    for (const std::string& piece : c.shown)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
}

// A separator typed longer than the box takes is cut, and the dialog says so
// with what was typed and what was kept; one that fits is taken silently.
TEST_F(TProcessTest, DialogSaysWhenItCutTheSeparator) {
  const struct {
    const char* typed;
    const char* notice;  // nullptr: none
  } cases[] = {
      {"abcd", nullptr},
      {"\u30FC\u30FB\uFF1D\uFF0A", nullptr},
      {"abcde", "The separator box takes 4 characters: [abcde] was cut to [abcd]."},
      {"\u30FC\u30FB\uFF1D\uFF0A\u30FC", "[\u30FC\u30FB\uFF1D\uFF0A\u30FC] was cut to [\u30FC\u30FB\uFF1D\uFF0A]"},
      {"abc\U0002000B", "[abc\U0002000B] was cut to [abc]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteBytes(dir.Exchange(), kSelection);
    const TRun run = Run({"3"}, std::string("sep ") + c.typed + "\nok\n");
    EXPECT_EQ(run.exitCode, 0);
    if (c.notice == nullptr)
      EXPECT_EQ(run.out.find("was cut"), std::string::npos) << run.out;
    else
      EXPECT_NE(run.out.find(c.notice), std::string::npos) << run.out;
  }
  const TRun japanese = Run({"3"}, "sep abcde\nok\n", "LC_ALL=ja_JP.UTF-8");
  EXPECT_NE(japanese.out.find(
                "\u533A\u5207\u6587\u5B57\u306F 4 \u6587\u5B57\u307E\u3067\u3067\u3059: [abcde] \u3092 [abcd]"),
            std::string::npos)
      << japanese.out;
}

TEST_F(TProcessTest, SeparatorTypedWithBlanksComesBackStripped) {
  WriteBytes(dir.Exchange(), kSelection);
  ASSERT_EQ(Run({"3"}, "sep  - \nok\n").exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", " - "}));
  ASSERT_EQ(Run({"1"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", "-"}));
  EXPECT_NE(ReadBytes(dir.Exchange()).find("\"\u3042-\u3044\r\n"), std::string::npos);
}

// A call that asks how to use the program, or names no mode, is answered on
// the standard error; the program reads no input and leaves both files
// exactly as they were.
TEST_F(TProcessTest, UsageAnswersHelpAndParametersThatAreNoMode) {
  struct TCase {
    std::vector<std::string> params;
    const char* locale;  // a Japanese one or none
    int exitCode;
    std::string firstLine;  // of the standard error
    bool settingsFile;      // one beside the program before the run
  };
  const std::string usage = "Usage: q512 [1 | 2 | 3]";
  const std::string japaneseUsage = "使い方: q512 [1 | 2 | 3]";
  const TCase cases[] = {
      {{"--help"}, "", 0, usage, true},
      {{"-h"}, "", 0, usage, false},
      {{"-h", "1"}, "", 0, usage, true},
      {{"--help"}, "LANG=ja_JP.UTF-8", 0, japaneseUsage, true},
      {{"x"}, "", 2, "q512: unknown parameter: x", true},
      {{"4"}, "", 2, "q512: unknown parameter: 4", false},
      {{"1 "}, "", 2, "q512: unknown parameter: 1 ", true},
      {{"", "1"}, "", 2, "q512: unknown parameter: ", true},
      {{"--HELP"}, "", 2, "q512: unknown parameter: --HELP", true},
      {{"x\x1B[2J"}, "", 2, "q512: unknown parameter: x^[[2J", true},
      {{"01"}, "LANG=ja_JP.UTF-8", 2, "q512: そのパラメータはありません: 01", true},
  };
  const std::string settings = Settings({"10", "20", "0", " x ", "fifth"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.params) + " " + c.locale);
    WriteBytes(dir.Exchange(), kSelection);
    std::filesystem::remove(dir.DatFile());
    if (c.settingsFile) WriteBytes(dir.DatFile(), settings);

    const TRun run = Run(c.params, "2\nsep y\nok\nclose\n", c.locale);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine) << run.err;
    EXPECT_NE(run.err.find(*c.locale != 0 ? japaneseUsage : usage), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << "a control character passed to the terminal";
    for (const std::string& piece : std::vector<std::string>{"\n  1 ", "\n  2 ", "\n  3 ", "JWC_TEMP.TXT", "q512.dat",
                                                             dir.Path().string() + "/"})
      EXPECT_NE(run.err.find(piece), std::string::npos) << piece << "\n" << run.err;
    EXPECT_EQ(ReadBytes(dir.Exchange()), kSelection);
    EXPECT_EQ(std::filesystem::exists(dir.DatFile()), c.settingsFile);
    if (c.settingsFile) {
      EXPECT_EQ(ReadBytes(dir.DatFile()), settings);
    }
  }
}

// The usage names the files of the program's own folder, whatever folder it
// is run from.
TEST_F(TProcessTest, UsageNamesTheProgramsFolderNotTheCurrentOne) {
  const TTempDir elsewhere;
  const std::filesystem::path err = elsewhere / "stderr.txt";
  const std::string command = "cd '" + elsewhere.Path().string() + "' && env -u LC_ALL -u LC_CTYPE -u LANG '" +
                              dir.Program().string() + "' --help 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = ReadBytes(err);
  EXPECT_NE(text.find(" " + dir.Path().string() + "/,"), std::string::npos) << text;
  EXPECT_EQ(text.find(elsewhere.Path().string()), std::string::npos) << text;
}

// --- The settings dialog as a person uses it ---

// The last line printed, without its line end.
std::string LastLine(std::string out) {
  if (out.ends_with('\n')) out.pop_back();
  return out.substr(out.rfind('\n') + 1);  // from the start when there is one line
}

// The order items as the dialog shows and reports them.
const std::string kHorizontal = "1 水平揃え（左→右）";
const std::string kVertical = "2 垂直揃え（上→下）";

// What the dialog says as it closes.
std::string SavedOnOk(const std::string& order, const std::string& separator, const std::string& place) {
  return "OK: saved the reading order " + order + ", the separator [" + separator + "] and the window's place " +
         place + " in the settings file.";
}
std::string Kept(const std::string& place) {
  return "the reading order and the separator stay as they were; saved the window's place " + place +
         " in the settings file.";
}

TEST_F(TProcessTest, DialogListsItsCommandsAndShowsCaptionsAsAWindowDoes) {
  WriteBytes(dir.Exchange(), kSelection);
  const TRun run = Run({"3"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.find('&'), std::string::npos) << run.out;
  const size_t listing = run.out.find("Commands (upper or lower case):\n");
  const size_t dialog = run.out.find(kTitle + "\n範囲選択時(A)\n");
  ASSERT_NE(listing, std::string::npos) << run.out;
  ASSERT_NE(dialog, std::string::npos) << run.out;
  EXPECT_LT(listing, dialog);
  for (const char* piece : {
           "\n  1, 2, A 1, A 2, A  範囲選択時(A): choose the reading order",
           "\n  sep TEXT           文字間に挿入する区切文字: type TEXT",
           "\n  move X Y           move the window",
           "\n  ok, Y              ＯＫ (Y): save",
           "\n  cancel, N, Esc     キャンセル (N): close",
           "\n  close, Q           the close box",
           "\nEnd of input (Ctrl+D) closes as the close box does.\n",
           "\n[ＯＫ (Y)] [キャンセル (N)]\n",
       })
    EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  EXPECT_EQ(run.out.find("> "), std::string::npos) << "a prompt without a terminal\n" << run.out;
  EXPECT_EQ(LastLine(run.out), "End of input: closed as by the close box; " + Kept("50, 50"));
}

TEST_F(TProcessTest, DialogTakesCommandsInAnyCaseAndByAccessKey) {
  struct TCase {
    const char* name;
    std::vector<std::string> before;
    std::string input;
    std::vector<std::string> after;
    std::string lastLine;            // what the dialog says as it closes
    std::vector<std::string> shown;  // further pieces of what it prints
  };
  const std::vector<std::string> read = {"10", "20", "1", "x"};
  const TCase cases[] = {
      {"A switches to the other order, Y presses OK",
       {"10", "20", "0", "x"},
       "A\nY\n",
       {"10", "20", "1", "x"},
       SavedOnOk(kVertical, "x", "10, 20"),
       {"(*) 2"}},
      {"A twice comes back, OK in capitals",
       {"10", "20", "0", "x"},
       "A\na\nOK\n",
       {"10", "20", "0", "x"},
       SavedOnOk(kHorizontal, "x", "10, 20"),
       {}},
      {"A 1 selects the first order",
       read,
       " A  1 \nOk\n",
       {"10", "20", "0", "x"},
       SavedOnOk(kHorizontal, "x", "10, 20"),
       {}},
      {"A with none selected takes the first order",
       {"1", "2", "-5", ""},
       "A\ny\n",
       {"1", "2", "0", ""},
       SavedOnOk(kHorizontal, "", "1, 2"),
       {}},
      {"OK with none selected stores -1",
       {"1", "2", "-5", ""},
       "Y\n",
       {"1", "2", "-1", ""},
       SavedOnOk("none", "", "1, 2"),
       {}},
      {"SEP keeps the case typed, MOVE moves, the report shows the separator without blanks",
       read,
       "SEP Ab c\nMOVE 3 4\nyes\nY\n",
       {"3", "4", "1", "Ab c"},
       SavedOnOk(kVertical, "Abc", "3, 4"),
       {"Unknown command: yes\nCommands (upper or lower case):\n"}},
      {"N cancels", read, "A 1\nSep y\nN\n", read, "Cancel: " + Kept("10, 20"), {"(*) 1", "[y]"}},
      {"CANCEL cancels", read, "CANCEL\n", read, "Cancel: " + Kept("10, 20"), {}},
      {"Q is the close box", read, "move 5 6\nQ\n", {"5", "6", "1", "x"}, "Close box: " + Kept("5, 6"), {}},
      {"CLOSE is the close box", read, "Close\n", read, "Close box: " + Kept("10, 20"), {}},
      {"end of input closes as the close box",
       read,
       "A 1\nsep y\nmove 7 8\n",
       {"7", "8", "1", "x"},
       "End of input: closed as by the close box; " + Kept("7, 8"),
       {}},
      {"a wrong order changes nothing",
       {"10", "20", "0", "x"},
       "A 3\n1 2\nY\n",
       {"10", "20", "0", "x"},
       SavedOnOk(kHorizontal, "x", "10, 20"),
       {"Unknown command: A 3\n", "Unknown command: 1 2\n"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Exchange(), kSelection);
    WriteBytes(dir.DatFile(), Settings(c.before));
    const TRun run = Run({"3"}, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings(c.after));
    EXPECT_EQ(ReadBytes(dir.Exchange()), kSelection);
    EXPECT_EQ(LastLine(run.out), c.lastLine) << run.out;
    for (const std::string& piece : c.shown)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
}

// Keys and characters a person types that are no command word of ASCII: the
// Esc key, which a terminal passes on as the byte 0x1B, and the full-width
// digits, letters and space of a Japanese input method, which count as the
// ASCII ones everywhere but in the separator typed.
TEST_F(TProcessTest, DialogTakesEscAndFullWidthCommands) {
  struct TCase {
    const char* name;
    std::string input;
    std::vector<std::string> after;
    std::string lastLine;            // what the dialog says as it closes
    std::vector<std::string> shown;  // further pieces of what it prints
  };
  const std::vector<std::string> read = {"10", "20", "1", "x"};
  const TCase cases[] = {
      {"Esc cancels", "1\nsep y\n\x1B\n", read, "Cancel: " + Kept("10, 20"), {"[y]"}},
      {"Esc between blanks cancels", "sep y\n \t\x1B \n", read, "Cancel: " + Kept("10, 20"), {}},
      {"Esc with a CR LF line end cancels", "\x1B\r\n", read, "Cancel: " + Kept("10, 20"), {}},
      {"an arrow key is no command, and is echoed in sight",
       "\x1B[A\nq\n",
       read,
       "Close box: " + Kept("10, 20"),
       {"Unknown command: ^[[A\nCommands (upper or lower case):\n"}},
      {"full-width digit and OK",
       "\uFF11\n\uFF2F\uFF2B\n",
       {"10", "20", "0", "x"},
       SavedOnOk(kHorizontal, "x", "10, 20"),
       {"(*) 1"}},
      {"full-width y", "\uFF11\n\uFF59\n", {"10", "20", "0", "x"}, SavedOnOk(kHorizontal, "x", "10, 20"), {}},
      {"full-width access key with an ideographic space",
       "\uFF41\u3000\uFF11\nok\n",
       {"10", "20", "0", "x"},
       SavedOnOk(kHorizontal, "x", "10, 20"),
       {}},
      {"full-width move",
       "\uFF4D\uFF4F\uFF56\uFF45 \uFF13\uFF10\u3000\uFF14\uFF10\nQ\n",
       {"30", "40", "1", "x"},
       "Close box: " + Kept("30, 40"),
       {}},
      {"full-width move elsewhere",
       "\uFF4D\uFF4F\uFF56\uFF45\u3000\uFF13\uFF14\uFF15 \uFF16\nq\n",
       {"345", "6", "1", "x"},
       "Close box: " + Kept("345, 6"),
       {}},
      {"full-width move by the last digits, nine included",
       "\uFF4D\uFF4F\uFF56\uFF45 \uFF19\uFF18\uFF17 \uFF19\nq\n",
       {"987", "9", "1", "x"},
       "Close box: " + Kept("987, 9"),
       {}},
      {"move with a tab between the numbers",
       "move 7\t8\nq\n",
       {"7", "8", "1", "x"},
       "Close box: " + Kept("7, 8"),
       {}},
      {"full-width cancel and close",
       "\uFF43\uFF41\uFF4E\uFF43\uFF45\uFF4C\n",
       read,
       "Cancel: " + Kept("10, 20"),
       {}},
      {"full-width close box", "\uFF23\uFF4C\uFF4F\uFF53\uFF45\n", read, "Close box: " + Kept("10, 20"), {}},
      {"full-width n", "\uFF4E\n", read, "Cancel: " + Kept("10, 20"), {}},
      {"the separator stays as typed, in full width",
       "\uFF53\uFF45\uFF50\u3000\uFF11\uFF41\u3000\uFF22\nok\n",
       {"10", "20", "1", "\uFF11\uFF41\u3000\uFF22"},
       SavedOnOk(kVertical, "\uFF11\uFF41\uFF22", "10, 20"),
       {"[\uFF11\uFF41\u3000\uFF22]"}},
      {"OK reports the separator as it will be used, without blanks",
       "sep  - \nok\n",
       {"10", "20", "1", " - "},
       SavedOnOk(kVertical, "-", "10, 20"),
       {"[ - ]"}},
      {"OK reports a separator of blanks as empty",
       "sep \u3000\u3000 \ny\n",
       {"10", "20", "1", "\u3000\u3000 "},
       SavedOnOk(kVertical, "", "10, 20"),
       {}},
      {"a full-width word that is no command",
       "\uFF4F\uFF4B\uFF4B\nq\n",
       read,
       "Close box: " + Kept("10, 20"),
       {"Unknown command: \uFF4F\uFF4B\uFF4B\n"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Exchange(), kSelection);
    WriteBytes(dir.DatFile(), Settings(read));
    const TRun run = Run({"3"}, c.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings(c.after));
    EXPECT_EQ(ReadBytes(dir.Exchange()), kSelection);
    EXPECT_EQ(LastLine(run.out), c.lastLine) << run.out;
    EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << "a control character passed to the terminal";
    const bool unknown = std::any_of(c.shown.begin(), c.shown.end(),
                                     [](const std::string& piece) { return piece.starts_with("Unknown command"); });
    EXPECT_EQ(run.out.find("Unknown command") != std::string::npos, unknown) << run.out;
    for (const std::string& piece : c.shown)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
}

// A settings file that cannot be replaced (here a folder stands in its
// place) stays as it is: the dialog says that nothing was saved instead of
// "saved", and the program says why on the standard error, status 1.
TEST_F(TProcessTest, DialogSaysWhenTheSettingsCouldNotBeSaved) {
  WriteBytes(dir.Exchange(), kSelection);
  std::filesystem::create_directory(dir.DatFile());
  const TRun run = Run({"3"}, "sep -\nok\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("could not be written and stays as it was"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("saved the"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("q512.dat"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.DatFile()));
  EXPECT_EQ(ReadBytes(dir.Exchange()), kSelection);
}

// An empty line, or one of blanks only, is no command: the dialog prints
// nothing for it, neither an error nor the listing nor itself again.
TEST_F(TProcessTest, DialogIgnoresEmptyLines) {
  WriteBytes(dir.Exchange(), kSelection);
  WriteBytes(dir.DatFile(), Settings({"10", "20", "0", "x"}));
  const TRun plain = Run({"3"}, "a\ny\n");
  ASSERT_EQ(plain.exitCode, 0);
  WriteBytes(dir.DatFile(), Settings({"10", "20", "0", "x"}));
  const TRun withEmptyLines = Run({"3"}, "\n  \t\na\n\u3000\n\r\n\ny\n");
  EXPECT_EQ(withEmptyLines.exitCode, 0);
  EXPECT_EQ(withEmptyLines.out, plain.out);
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"10", "20", "1", "x"}));
}

TEST_F(TProcessTest, DialogSpeaksJapaneseWhereTheLocaleLanguageIs) {
  struct TCase {
    const char* locale;
    bool japanese;
  };
  const TCase cases[] = {
      {"", false},
      {"LANG=en_US.UTF-8", false},
      {"LANG=ja_JP.UTF-8", true},
      {"LANG=ja", true},
      {"LC_CTYPE=ja_JP.UTF-8 LANG=en_US.UTF-8", true},
      {"LC_ALL=en_US.UTF-8 LC_CTYPE=ja_JP.UTF-8 LANG=ja_JP.UTF-8", false},
      {"LC_ALL=ja_JP.eucJP LC_CTYPE=C", true},  // the texts stay UTF-8 whatever the locale's code set
      {"LC_ALL= LANG=ja_JP.UTF-8", true},       // an empty variable counts as unset
      {"LC_MESSAGES=ja_JP.UTF-8", false},
  };
  const std::string japaneseHeading = "コマンド";
  const std::string japaneseOk =
      "ＯＫ: 並び順 2 垂直揃え（上→下）、区切文字 [・]、ウィンドウ位置 10, 20 を設定ファイルに保存しました。";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.locale);
    WriteBytes(dir.Exchange(), kSelection);
    WriteBytes(dir.DatFile(), Settings({"10", "20", "0", "・"}));
    const TRun run = Run({"3"}, "a\ny\n", c.locale);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind(japaneseHeading, 0) == 0, c.japanese) << run.out;
    EXPECT_EQ(run.out.rfind("Commands (upper or lower case):\n", 0) == 0, !c.japanese) << run.out;
    EXPECT_EQ(LastLine(run.out), c.japanese ? japaneseOk : SavedOnOk(kVertical, "・", "10, 20"));
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"10", "20", "1", "・"}));
  }
}

TEST_F(TProcessTest, ModesThatCloseAtOnceSayNothing) {
  for (const char* mode : {"1", "2"}) {
    for (const char* locale : {"", "LANG=ja_JP.UTF-8"}) {
      SCOPED_TRACE(std::string(mode) + " " + locale);
      WriteBytes(dir.Exchange(), kSelection);
      const TRun run = Run({mode}, "A\nY\nclose\n", locale);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST_F(TProcessTest, DialogOnATerminalPromptsForEachCommand) {
  WriteBytes(dir.Exchange(), kSelection);
  // "A", then Ctrl+D at the start of a line: end of input.
  const TRun run = RunOnTerminal("A\n\x04");
  EXPECT_EQ(run.exitCode, 0);
  const std::string buttons = "[ＯＫ (Y)] [キャンセル (N)]\n";
  const std::string dialogAfterA = "  ( ) " + kHorizontal + "\n  (*) " + kVertical + "\n";
  const size_t first = run.out.find(buttons + "> ");
  const size_t second = run.out.find(buttons + "> ", first + 1);
  ASSERT_NE(first, std::string::npos) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(dialogAfterA, first), std::string::npos) << run.out;
  // The report starts on a line of its own after the prompt.
  EXPECT_EQ(run.out.substr(second + buttons.size()),
            "> \nEnd of input: closed as by the close box; " + Kept("50, 50") + "\n");
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
}

// What a terminal sends for an empty line and for the Esc key, as typed: the
// prompt comes again after the empty line, Esc is Cancel.
TEST_F(TProcessTest, DialogOnATerminalTakesEmptyLinesAndEsc) {
  struct TCase {
    const char* name;
    std::string typed;
    std::string afterDialog;  // what follows the first dialog
    std::vector<std::string> after;
  };
  const TCase cases[] = {
      {"empty lines, then end of input",
       "\n  \n\x04",
       "> > > \nEnd of input: closed as by the close box; " + Kept("50, 50") + "\n",
       {"50", "50", "0", ""}},
      {"Esc", "\x1B\n", "> Cancel: " + Kept("50, 50") + "\n", {"50", "50", "0", ""}},
  };
  const std::string buttons = "[ＯＫ (Y)] [キャンセル (N)]\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.Exchange(), kSelection);
    std::filesystem::remove(dir.DatFile());
    const TRun run = RunOnTerminal(c.typed);
    EXPECT_EQ(run.exitCode, 0);
    const size_t dialog = run.out.find(buttons);
    ASSERT_NE(dialog, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(dialog + buttons.size()), c.afterDialog);
    EXPECT_EQ(ReadBytes(dir.DatFile()), Settings(c.after));
  }
}

}  // namespace
