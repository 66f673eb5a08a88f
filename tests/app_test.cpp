// The tool's form run in-process: the show sequence per mode, the settings
// file, and the two joins as they come out in the rewritten exchange file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Unprivileged.h"
#include "app/Unit1.h"
#include "support.h"

namespace {

// A text record at (x, y) reading along the x axis.
std::string Text(const std::string& x, const std::string& y, const std::string& st) {
  return "ch " + x + " " + y + " 1 0 \"" + st;
}

// Attribute lines set state for the drawing line after them; the joins are
// judged on what is drawn.
bool IsAttributeLine(const std::string& line) {
  for (const char* code : {"lg", "ly", "lc", "lt", "lw", "cn", "cc", "pn"})
    if (line.rfind(code, 0) == 0) return true;
  return line.size() == 2 && line[0] == 'z' && line[1] >= '1' && line[1] <= '5';
}

class TAppTest : public ::testing::Test {
 protected:
  void WriteExchange(const std::vector<std::string>& records) { WriteBytes(dir.Exchange(), kBom + Crlf(records)); }

  // A form of a program file q512 in the test folder, shown with the parameters.
  std::unique_ptr<TForm1> Show(std::vector<std::u16string> params) {
    auto form = std::make_unique<TForm1>(U16Path(dir.Program()), std::move(params));
    form->FormShow();
    return form;
  }

  // The rewritten exchange file without its byte-order mark and attribute lines.
  std::vector<std::string> Drawn() const {
    std::string text = ReadBytes(dir.Exchange());
    if (text.rfind(kBom, 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      if (const std::string line = text.substr(start, end - start); !IsAttributeLine(line)) lines.push_back(line);
    return lines;
  }

  TProgramFolder dir;
};

// --- The show sequence ---

TEST_F(TAppTest, ShowSequenceFollowsTheFirstParameter) {
  struct TCase {
    std::vector<std::u16string> params;
    bool minimised, closed, written;
    int itemIndex;
    std::string editText;
  };
  const TCase cases[] = {
      {{}, false, false, false, 0, ""},
      {{u"1"}, true, true, true, 0, ""},
      {{u"2"}, true, true, true, 0, ""},
      {{u"3"}, false, false, false, 1, "\u30FB"},
      {{u"3", u"1"}, false, false, false, 1, "\u30FB"},
      {{u"01"}, true, false, false, 0, ""},
      {{u" 1"}, true, false, false, 0, ""},
      {{u"1 "}, true, false, false, 0, ""},
      {{u""}, true, false, false, 0, ""},
      {{u"x", u"1"}, true, false, false, 0, ""},
  };
  const std::vector<std::string> records = {Text("10", "0", "b"), Text("0", "0", "a")};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.params.empty() ? std::string("no parameter") : "first parameter '" + N(c.params[0]) + "'");
    WriteExchange(records);
    const std::string before = ReadBytes(dir.Exchange());
    WriteBytes(dir.DatFile(), Settings({"10", "20", "1", " \u30FB ", "fifth line"}));

    const auto form = Show(c.params);
    EXPECT_EQ(form->Minimised(), c.minimised);
    EXPECT_EQ(form->Closed(), c.closed);
    EXPECT_EQ(form->ItemIndex(), c.itemIndex);
    EXPECT_EQ(N(form->EditText()), c.editText);
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 20);
    EXPECT_FALSE(form->OKflag);
    EXPECT_EQ(form->Store == nullptr, c.closed);  // freed at close
    if (c.written) {
      ASSERT_FALSE(Drawn().empty());
      EXPECT_EQ(Drawn()[0], "hd");
      EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"10", "20", "1", "\u30FB"}));
    } else {
      EXPECT_EQ(ReadBytes(dir.Exchange()), before);
    }
  }
}

TEST_F(TAppTest, PathsComeFromTheProgramFile) {
  const auto form = Show({});
  EXPECT_EQ(form->AppPath, U16Path(dir.Path()) + u"/");
  EXPECT_EQ(form->DatFile, U16Path(dir.DatFile()));

  // The extension of the program file is replaced, a dot in a folder name is not one.
  const std::filesystem::path folder = dir / "tools.v2";
  std::filesystem::create_directory(folder);
  TForm1 withExtension(U16Path(folder / "q512.exe"), {});
  withExtension.FormShow();
  EXPECT_EQ(withExtension.DatFile, U16Path(folder / "q512.dat"));
  TForm1 withoutExtension(U16Path(folder / "q512"), {});
  withoutExtension.FormShow();
  EXPECT_EQ(withoutExtension.DatFile, U16Path(folder / "q512.dat"));
}

TEST_F(TAppTest, ModeOneWithoutExchangeFileAnswersHq) {
  const auto form = Show({u"1"});
  EXPECT_EQ(ReadBytes(dir.Exchange()), "hq\r\n");
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"50", "50", "0", ""}));
}

// --- The settings file ---

TEST_F(TAppTest, SettingsFileIsReadLineByLine) {
  struct TCase {
    const char* name;
    const char* locale;  // LC_ALL while reading, for files in the ANSI code page
    std::string bytes;   // empty: no file
    int left, top;
    int32_t rm;
    std::string sp;
    int itemIndex;  // shown in mode "3"
  };
  const TCase cases[] = {
      {"missing", nullptr, "", 50, 50, 0, "", 0},
      {"four lines", nullptr, Settings({"10", "20", "1", "\u3001"}), 10, 20, 1, "\u3001", 1},
      {"five lines", nullptr, Settings({"10", "20", "1", " \u30FB ", "x"}), 10, 20, 1, "\u30FB", 1},
      {"two lines", nullptr, Settings({"10", "20"}), 10, 20, 0, "", 0},
      {"not numbers", nullptr, Settings({"left", "2x", "", "-"}), 0, 0, 0, "-", 0},
      {"blanks of every kind stripped", nullptr, Settings({"1", "2", "0", "\u3000 a\tb "}), 1, 2, 0, "ab", 0},
      {"long separator kept whole", nullptr, Settings({"1", "2", "0", "abcdef"}), 1, 2, 0, "abcdef", 0},
      {"order 7 shows the second item", nullptr, Settings({"1", "2", "7", ""}), 1, 2, 7, "", 1},
      {"order -5 shows none", nullptr, Settings({"1", "2", "-5", ""}), 1, 2, -5, "", -1},
      {"order -1 shows none", nullptr, Settings({"1", "2", "-1", ""}), 1, 2, -1, "", -1},
      {"lone CR line ends", nullptr, std::string(kBom) + "5\r6\r1\r-", 5, 6, 1, "-", 1},
      {"ANSI code page", "ja_JP.UTF-8", "30\r\n40\r\n1\r\n\x81\x45\r\n", 30, 40, 1, "\u30FB", 1},
      {"UTF-16", nullptr,
       std::string("\xFF\xFE"
                   "7\0\r\0\n\0"
                   "8\0\r\0\n\0",
                   14),
       7, 8, 0, "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.DatFile());
    if (!c.bytes.empty()) WriteBytes(dir.DatFile(), c.bytes);
    std::unique_ptr<TScopedEnv> locale;
    if (c.locale) locale = std::make_unique<TScopedEnv>("LC_ALL", c.locale);

    const auto form = Show({u"3"});
    EXPECT_EQ(form->Left(), c.left);
    EXPECT_EQ(form->Top(), c.top);
    EXPECT_EQ(form->rm, c.rm);
    EXPECT_EQ(N(form->sp), c.sp);
    EXPECT_EQ(form->ItemIndex(), c.itemIndex);
    EXPECT_EQ(N(form->EditText()), c.sp);
  }
}

TEST_F(TAppTest, SettingsFileThatIsAFolderLeavesTheDefaults) {
  std::filesystem::create_directory(dir.DatFile());
  const auto form = Show({u"3"});
  EXPECT_EQ(form->Left(), 50);
  EXPECT_EQ(form->rm, 0);
  EXPECT_TRUE(form->sp.empty());
}

// A settings file that is there but cannot be read (a read error; a file
// this user may write but not read) keeps its bytes: the run takes the
// defaults for itself and reports it, and saves nothing over the file at the
// end, neither after OK in the dialog nor after a join.
TEST_F(TAppTest, UnreadableSettingsFileStaysAsItIsAndTheRunUsesTheDefaults) {
  const std::string saved = Settings({"10", "20", "1", "-"});
  WriteBytes(dir.DatFile(), saved);
  {
    SCOPED_TRACE("a read error, OK in the dialog");
    const TScopedSetting<TReadProbe> failing(
        SetReadProbe, [](uint64_t) { return true; }, nullptr);
    const auto form = Show({u"3"});
    EXPECT_EQ(form->Left(), 50);
    EXPECT_EQ(form->rm, 0);
    EXPECT_TRUE(form->sp.empty());
    EXPECT_TRUE(form->Failed());
    form->Button1Click();
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(ReadBytes(dir.DatFile()), saved);
  }
  SCOPED_TRACE("write-only to the unprivileged user that runs a join");
  WriteExchange({Text("0", "0", "a"), Text("10", "0", "b")});
  std::filesystem::permissions(dir.DatFile(), std::filesystem::perms::owner_write);
  const int joined = Unprivileged({dir.Path(), dir.DatFile(), dir.Exchange()}, [&] {
    const auto form = Show({u"1"});
    return form->Closed() && form->Failed() && form->sp.empty() ? 0 : 1;
  });
  EXPECT_EQ(joined, 0);
  EXPECT_EQ(ReadBytes(dir.DatFile()), saved);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"hd", Text("0", "0", "ab")}));
}

TEST_F(TAppTest, SettingsFileIsWrittenAtEveryClose) {
  enum class TEnd { Ok, Cancel, CloseBox, ClosedByJoin };
  struct TCase {
    const char* name;
    std::string before;
    std::vector<std::u16string> params;
    int itemIndex;          // selected before the end, -2 to leave it
    const char16_t* typed;  // put into the separator box, nullptr to leave it
    int left;               // moved before the end, 0 to leave it
    TEnd end;
    std::string after;
  };
  const std::string read = Settings({"10", "20", "1", " \u30FB ", "x"});
  const TCase cases[] = {
      {"cancel keeps what was read", read, {u"3"}, 0, u"--", 0, TEnd::Cancel, Settings({"10", "20", "1", "\u30FB"})},
      {"ok keeps the blanks typed", read, {u"3"}, 0, u" - ", 0, TEnd::Ok, Settings({"10", "20", "0", " - "})},
      {"ok with no item stores -1",
       Settings({"1", "2", "-5", "-"}),
       {u"3"},
       -2,
       nullptr,
       0,
       TEnd::Ok,
       Settings({"1", "2", "-1", "-"})},
      {"no parameter: ok stores the controls as designed",
       read,
       {},
       -2,
       nullptr,
       0,
       TEnd::Ok,
       Settings({"10", "20", "0", ""})},
      {"close box keeps what was read, with the new place",
       read,
       {u"3"},
       0,
       u"+",
       300,
       TEnd::CloseBox,
       Settings({"300", "20", "1", "\u30FB"})},
      {"minimised form keeps its place",
       read,
       {u"x"},
       -2,
       nullptr,
       0,
       TEnd::CloseBox,
       Settings({"10", "20", "1", "\u30FB"})},
      {"mode 2 writes what was read",
       read,
       {u"2"},
       -2,
       nullptr,
       0,
       TEnd::ClosedByJoin,
       Settings({"10", "20", "1", "\u30FB"})},
      {"no file before", "", {u"3"}, -2, nullptr, 0, TEnd::Cancel, Settings({"50", "50", "0", ""})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.DatFile());
    if (!c.before.empty()) WriteBytes(dir.DatFile(), c.before);

    const auto form = Show(c.params);
    if (c.itemIndex != -2) form->SetItemIndex(c.itemIndex);
    if (c.typed) form->SetEditText(c.typed);
    if (c.left != 0) form->SetLeft(c.left);
    switch (c.end) {
      case TEnd::Ok:
        form->Button1Click();
        break;
      case TEnd::Cancel:
        form->Button2Click();
        break;
      case TEnd::CloseBox:
        form->Close();
        break;
      case TEnd::ClosedByJoin:
        break;
    }
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(form->OKflag, c.end == TEnd::Ok);
    EXPECT_EQ(ReadBytes(dir.DatFile()), c.after);
  }
}

TEST_F(TAppTest, FailedSettingsWriteLeavesTheFileAndIsReported) {
  // Every step of writing fails at close: nothing is written, so nothing is
  // removed either, and the form hears of it then, not at show.
  const std::string saved = Settings({"10", "20", "1", "-"});
  WriteBytes(dir.DatFile(), saved);
  const auto form = Show({u"3"});
  EXPECT_FALSE(form->Failed());
  {
    const TScopedSetting<TWriteProbe> failing(
        SetWriteProbe, [](TWriteStep, uint64_t) { return true; }, nullptr);
    form->Button1Click();
  }
  EXPECT_EQ(ReadBytes(dir.DatFile()), saved);
  EXPECT_TRUE(form->Failed());
}

// An exchange file whose read fails part way (an EIO) is no selection to
// answer: modes "1" and "2" leave it exactly as the host wrote it, never
// "hq" over it, and report it.
TEST_F(TAppTest, ExchangeFileWithAReadErrorStaysAsItIs) {
  std::vector<std::string> records = {Text("0", "0", "a"), Text("10", "0", "b")};
  while (records.size() * 12 < 2 * kReadPiece) records.push_back("0 0 10 10");
  for (const std::u16string mode : {u"1", u"2"}) {
    SCOPED_TRACE(N(mode));
    WriteExchange(records);
    const std::string before = ReadBytes(dir.Exchange());
    const TScopedSetting<TReadProbe> failing(
        SetReadProbe, [](uint64_t offset) { return offset >= kReadPiece; }, nullptr);
    const auto form = Show({mode});
    EXPECT_TRUE(form->Closed());
    EXPECT_TRUE(form->Failed());
    EXPECT_EQ(ReadBytes(dir.Exchange()), before);
  }
}

// --- The joins ---

// Texts of n units: ASCII letters, or surrogate pairs (two units each).
std::string Letters(size_t n, char letter = 'a') { return std::string(n, letter); }
std::string Pairs(size_t pairs) {
  std::string s;
  for (size_t i = 0; i < pairs; ++i) s += "\U0002000B";
  return s;
}

struct TJoinCase {
  const char* name;
  std::string axis;  // "hk" record, empty for none
  int32_t rm;
  std::u16string sp;
  std::vector<std::string> records;
  std::vector<std::string> drawn;
};

TEST_F(TAppTest, JoinRangeJoinsInReadingOrder) {
  const std::string line1 = "0 5 10 5", line2 = "0 6 10 6";
  const TJoinCase cases[] = {
      {"left to right whatever the store order",
       "",
       0,
       u"-",
       {Text("10", "0", "b"), Text("0", "0", "a")},
       {"hd", Text("0", "0", "a-b")}},
      {"axis 90: the frame turns",
       "hk 90",
       0,
       u"",
       {Text("0", "10", "q"), Text("0", "0", "p")},
       {"hd", Text("0", "0", "pq")}},
      {"odd axis angle", "hk 30", 0, u"", {Text("0", "10", "u"), Text("4", "0", "v")}, {"hd", Text("4", "0", "vu")}},
      {"top to bottom", "", 1, u"/", {Text("0", "0", "lo"), Text("0", "10", "hi")}, {"hd", Text("0", "10", "hi/lo")}},
      {"order 7 reads top to bottom",
       "",
       7,
       u"/",
       {Text("0", "0", "lo"), Text("0", "10", "hi")},
       {"hd", Text("0", "10", "hi/lo")}},
      {"order -1 reads top to bottom",
       "",
       -1,
       u"/",
       {Text("0", "0", "lo"), Text("0", "10", "hi")},
       {"hd", Text("0", "10", "hi/lo")}},
      {"vertical with axis 90",
       "hk 90",
       1,
       u"",
       {Text("10", "0", "b"), Text("0", "0", "a")},
       {"hd", Text("0", "0", "ab")}},
      {"equal keys in selection sort order",
       "",
       0,
       u"",
       {Text("-1", "0", "a"), Text("-1", "0", "b"), Text("-2", "0", "c")},
       {"hd", Text("-2", "0", "cba")}},
      {"separator with blanks and a wide character",
       "",
       0,
       u" \u3001 ",
       {Text("0", "0", "A"), Text("1", "0", "\u3042")},
       {"hd", Text("0", "0", "A \u3001 \u3042")}},
      {"other entities stay in place, the joined text at the first text's place",
       "",
       0,
       u"-",
       {line1, Text("10", "0", "b"), line2, Text("0", "0", "a"), "msg", "0 -5 10 -5", "cs 5 -4 1 0 \"10"},
       {"hd", line1, line2, Text("0", "0", "a-b"), "msg", "0 -5 10 -5", "cs 5 -4 1 0 \"10"}},
      {"one text", "", 0, u"-", {line1, Text("0", "0", "a")}, {"hq"}},
      {"no text", "", 0, u"-", {line1}, {"hq"}},
      {"dimensions are not texts",
       "",
       0,
       u"-",
       {"msg", "0 0 10 0", "cs 5 1 1 0 \"10", "msg", "0 2 10 2", "cs 5 3 1 0 \"10", Text("0", "0", "a")},
       {"hq"}},
      {"exactly 128 units",
       "",
       0,
       u"-",
       {Text("0", "0", Letters(63)), Text("1", "0", Letters(64, 'b'))},
       {"hd", Text("0", "0", Letters(63) + "-" + Letters(64, 'b'))}},
      // Nothing joined: "hq" leaves the selection to the host as it was, blocks included.
      {"129 units: nothing joined",
       "",
       0,
       u"-",
       {Text("0", "0", Letters(63)), Text("1", "0", Letters(65, 'b'))},
       {"hq"}},
      {"nothing joined keeps the block",
       "",
       0,
       u"",
       {Text("0", "0", Letters(100)), Text("1", "0", Letters(40, 'b')), "BL 50 50 \"\u90E8\u54C1A"},
       {"hq"}},
      {"surrogate pairs count two units: 128",
       "",
       0,
       u"",
       {Text("0", "0", Pairs(32)), Text("1", "0", Pairs(32))},
       {"hd", Text("0", "0", Pairs(64))}},
      {"surrogate pairs count two units: 129",
       "",
       0,
       u"",
       {Text("0", "0", Pairs(32)), Text("1", "0", Pairs(32) + "x")},
       {"hq"}},
      {"the first text that does not fit ends the join",
       "",
       0,
       u"",
       {Text("0", "0", Letters(60)), Text("1", "0", Letters(60, 'b')), Text("2", "0", Letters(10, 'c')),
        Text("3", "0", "d")},
       {"hd", Text("0", "0", Letters(60) + Letters(60, 'b')), Text("2", "0", Letters(10, 'c')), Text("3", "0", "d")}},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> records = c.records;
    if (!c.axis.empty()) records.insert(records.begin(), c.axis);
    WriteExchange(records);
    const auto form = Show({});
    form->rm = c.rm;
    form->sp = c.sp;
    form->JoinRange();
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(Drawn(), c.drawn);
  }
}

TEST_F(TAppTest, JoinPairJoinsTwoTextsInHostOrder) {
  const std::string line = "0 5 10 5";
  const TJoinCase cases[] = {
      {"host order, not position",
       "",
       0,
       u"-",
       {Text("10", "0", "b"), Text("0", "0", "a")},
       {"hd", Text("10", "0", "b-a")}},
      {"reading order ignored",
       "",
       1,
       u"",
       {Text("0", "0", "lo"), Text("0", "10", "hi")},
       {"hd", Text("0", "0", "lohi")}},
      {"a line between the texts",
       "",
       0,
       u"\u30FB",
       {Text("10", "0", "b"), line, Text("0", "0", "a")},
       {"hd",
        Text("10", "0",
             "b\u30FB"
             "a"),
        line}},
      {"exactly 128 units",
       "",
       0,
       u"--",
       {Text("0", "0", Letters(63)), Text("1", "0", Letters(63, 'b'))},
       {"hd", Text("0", "0", Letters(63) + "--" + Letters(63, 'b'))}},
      {"129 units", "", 0, u"--", {Text("0", "0", Letters(63)), Text("1", "0", Letters(64, 'b'))}, {"hq"}},
      {"one text", "", 0, u"-", {Text("0", "0", "a"), line}, {"hq"}},
      {"no text", "", 0, u"-", {line}, {"hq"}},
      {"three texts", "", 0, u"-", {Text("0", "0", "a"), Text("1", "0", "b"), Text("2", "0", "c")}, {"hq"}},
      {"a dimension is not a text", "", 0, u"-", {Text("0", "0", "a"), "msg", "0 0 10 0", "cs 5 1 1 0 \"10"}, {"hq"}},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteExchange(c.records);
    const auto form = Show({});
    form->rm = c.rm;
    form->sp = c.sp;
    form->JoinPair();
    EXPECT_TRUE(form->Closed());
    EXPECT_EQ(Drawn(), c.drawn);
  }
}

// --- The form's run, as the program runs it ---

struct TRunResult {
  int exitCode;
  std::string out, err;
};

// Runs form.RunApplication() in a child process, with `input` on standard
// input (a file, not a terminal) and standard output and error caught in
// files of `folder`, and no locale variable but LC_ALL=`locale`.
TRunResult RunForm(TForm& form, const std::string& input, const TTempDir& folder, const char* locale = "C") {
  WriteBytes(folder / "stdin.txt", input);
  const std::string in = (folder / "stdin.txt").string(), out = (folder / "stdout.txt").string(),
                    err = (folder / "stderr.txt").string();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (dup2(inFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0) _exit(126);
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    setenv("LC_ALL", locale, 1);
    const int code = form.RunApplication();
    std::fflush(nullptr);
    _exit(code);  // no exit handlers of the test program in the child
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
}

std::string LastLine(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text.substr(text.rfind('\n') + 1);  // from the start when there is one line
}

// A form of the tool's shape that keeps no settings of its own: it shows a
// separator with blanks and, when told, reports failures as the tool does, at
// show (the exchange file) or from its close handler (the settings file).
class TReportingForm : public TForm {
 public:
  bool failAtShow = false, failAtClose = false;

  void FormShow() override {
    SetLeft(10);
    SetTop(20);
    SetEditText(u" - ");
    if (failAtShow) ReportFailure(u"the exchange file could not be read");
  }
  void FormClose() override {
    if (failAtClose) ReportFailure(u"the settings file could not be written");
  }
  void Button1Click() override { Close(); }
  void Button2Click() override { Close(); }
};

// The dialog's closing report says what the settings file holds: what was
// saved, or, when the close handler reported that it could not be written,
// that it stays as it was. A failure at show does not touch that report.
TEST_F(TAppTest, ClosingReportSaysWhetherTheSettingsFileWasWritten) {
  struct TCase {
    const char* name;
    bool failAtShow, failAtClose;
    std::string input;
    const char* locale;
    std::string lastLine;
    std::string err;
  };
  const std::string order = "1 水平揃え（左→右）";
  const std::string notSaved = "the settings file could not be written and stays as it was; nothing was saved.";
  const std::string placeSaved =
      "the reading order and the separator stay as they were; saved the window's place 10, 20 in the settings file.";
  const std::string settingsFailure = "q512: the settings file could not be written\n";
  const TCase cases[] = {
      {"OK, written", false, false, "ok\n", "C",
       "OK: saved the reading order " + order +
           ", the separator [-] and the window's place 10, 20 in the settings file.",
       ""},
      {"OK, not written", false, true, "ok\n", "C", "OK: " + notSaved, settingsFailure},
      {"Cancel, not written", false, true, "n\n", "C", "Cancel: " + notSaved, settingsFailure},
      {"Esc, not written", false, true, "\x1B\n", "C", "Cancel: " + notSaved, settingsFailure},
      {"close box, not written", false, true, "q\n", "C", "Close box: " + notSaved, settingsFailure},
      {"end of input, not written", false, true, "", "C", "End of input: closed as by the close box; " + notSaved,
       settingsFailure},
      {"a failure at show alone", true, false, "q\n", "C", "Close box: " + placeSaved,
       "q512: the exchange file could not be read\n"},
      {"a failure at show and at close", true, true, "y\n", "C", "OK: " + notSaved,
       "q512: the exchange file could not be read\n" + settingsFailure},
      {"OK, not written, in Japanese", false, true, "y\n", "ja_JP.UTF-8",
       "ＯＫ: 設定ファイルに書き込めなかったため、設定ファイルは元のままです。何も保存していません。",
       settingsFailure},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReportingForm form;
    form.failAtShow = c.failAtShow;
    form.failAtClose = c.failAtClose;
    const TRunResult run = RunForm(form, c.input, dir, c.locale);
    EXPECT_EQ(run.exitCode, c.failAtShow || c.failAtClose ? 1 : 0);
    EXPECT_EQ(LastLine(run.out), c.lastLine) << run.out;
    EXPECT_EQ(run.out.find("saved the") == std::string::npos, c.failAtClose) << run.out;
    EXPECT_EQ(run.err, c.err);
  }
}

// A form minimised at show (a first parameter that is no mode; the program
// answers those with its usage before any form, but the form still takes
// them) shows nothing and waits for the close command alone.
TEST_F(TAppTest, MinimisedFormWaitsForCloseOnly) {
  WriteExchange({Text("10", "0", "b"), Text("0", "0", "a")});
  const std::string exchange = ReadBytes(dir.Exchange());
  WriteBytes(dir.DatFile(), Settings({"10", "20", "0", "x"}));
  const TTempDir streams;
  TForm1 form(U16Path(dir.Program()), {u"x"});
  const TRunResult run = RunForm(form, "2\nsep y\nok\nclose\n", streams);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(dir.DatFile()), Settings({"10", "20", "0", "x"}));
  EXPECT_EQ(ReadBytes(dir.Exchange()), exchange);
}

}  // namespace
