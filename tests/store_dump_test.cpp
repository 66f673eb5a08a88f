// The inspector: the JSON form of a store (in-process) and the built program
// (its calls, its argument errors, its output for real files).
#include <sys/wait.h>
#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include "exchange/Kinds.h"
#include "support.h"
#include "tools/StoreJson.h"

namespace {

using namespace std::string_literals;

// The top-level members of a dump, in order: one "name":value per line
// between the opening and the closing brace.
std::vector<std::pair<std::string, std::string>> Members(const std::string& json) {
  // Each member must stand on its own line. The first quote and colon pair ends the name: in
  // "EntN":2 it is found at 5, so the name is the four characters from 1 and the value starts at
  // 7.
  std::vector<std::pair<std::string, std::string>> members;
  std::istringstream in(json);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "{");
  while (std::getline(in, line) && line != "}") {
    if (line.back() == ',') line.pop_back();
    const size_t colon = line.find("\":");
    EXPECT_EQ(line[0], '"');
    // A failed EXPECT does not stop the loop, so a line without a separator is skipped here before
    // its position is used to cut the text.
    if (colon == std::string::npos) continue;
    members.emplace_back(line.substr(1, colon - 1), line.substr(colon + 2));
  }
  // The loop also ends when the input runs out, so this tells a complete dump from one cut off
  // before its closing brace.
  EXPECT_EQ(line, "}");
  return members;
}

// The order of the members is lost here. Callers look names up with at(), which throws on a
// missing member and so fails the test.
std::map<std::string, std::string> MemberMap(const TExData& data) {
  std::map<std::string, std::string> map;
  for (auto& [name, value] : Members(StoreJson(data))) map[name] = value;
  return map;
}

// "[item,item,...]" with n items.
std::string Repeat(const std::string& item, int n) {
  std::string list = "[";
  // The comma goes before every item but the first, so n = 0 gives "[]".
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + item;
  return list + "]";
}

TEST(StoreJson, ListsEveryStoredFieldInDeclarationOrder) {
  const std::string expected =
      "w_FlgLGrp w_FlgLay w_FlgCol w_FlgLtp w_FlgWid w_FlgMjs w_FlgMbs w_FlgFont w_FlgPCol w_FlgSCol w_IPNo w_LGrp "
      "w_Lay w_Col w_Ltp w_Wid w_Mjs w_MjsW w_MjsH w_MjsD w_MjsC w_Mbs w_Font w_Attr w_CrvNo w_CrvFl w_DimFl "
      "w_PtCol w_SlCol MojiCode Jikukaku ZumenFile LGrpScale ZumenXsize ZumenYsize Mojisyu RGB Zusun AreaX1 AreaY1 "
      "AreaX2 AreaY2 CurLGrp CurLay CurCol CurLtp CurWid CurMjs CurMjsW CurMjsH CurMjsD CurMjsC CurFont IPoints "
      "IPointN WidF LGrpStat LGrpName LayStat LayName EntN EntNo EntLineN EntLine EntSunLine EntCircN EntCirc "
      "EntArcN EntArc EntTextN EntText EntPntN EntPnt EntMarkN EntMark EntDimN EntDim EntBlkN EntBlk EntSld2N "
      "EntSld2 EntSld3N EntSld3 EntSld4N EntSld4 EntSldCN EntSldC EntSldEN EntSldE EntSldON EntSldO EntSldGN "
      "EntSldG aCol aSCol";
  // The list itself holds every kind of the table, its count and then its
  // array, in the table's order.
  size_t at = 0;
  // The blanks around the pattern make it match whole names only. The search goes on from the last
  // match, so a kind that stands too early in the list is not found. A miss leaves the position
  // alone, and the kinds after it are still checked.
  TExKinds::ForEach([&](const auto& kind) {
    const size_t found = expected.find(" "s + kind.name + "N " + kind.name + " ", at);
    EXPECT_NE(found, std::string::npos) << kind.name << ": missing from the list, or out of order";
    if (found != std::string::npos) at = found;
  });
  TExData data;
  std::string names;
  for (auto& [name, value] : Members(StoreJson(data))) names += (names.empty() ? "" : " ") + name;
  // The names are compared as one string, so a member added, dropped or moved fails the test even
  // when it belongs to no entity kind.
  EXPECT_EQ(names, expected);
}

TEST(StoreJson, FreshStoreShowsTheDefaultsAndFullTables) {
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"w_FlgSCol", "true"},
      {"w_Col", "1"},
      {"w_MjsW", "2"},
      {"w_Font", "\"<\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF>\""},
      {"w_CrvFl", "false"},
      {"MojiCode", "false"},
      {"ZumenFile", "\"\""},
      {"LGrpScale", Repeat("1", 16)},
      {"ZumenXsize", "1189"},
      {"Mojisyu", Repeat("{\"MjsW\":3,\"MjsH\":3,\"MjsD\":0,\"MjsC\":2}", 10)},
      {"RGB", Repeat("0", 356)},
      {"IPoints", Repeat("{\"flg\":false,\"x\":0,\"y\":0,\"sta\":0}", 100)},
      {"LGrpStat", Repeat("0", 16)},
      {"LGrpName", Repeat("\"\"", 16)},
      {"LayStat", Repeat("0", 256)},
      {"LayName", Repeat("\"\"", 256)},
      {"EntNo", "[]"},
      {"EntLine", "[]"},
      {"EntSunLine",
       "{\"att\":{\"IPNo\":0,\"LGrp\":0,\"Lay\":0,\"Col\":1,\"Ltp\":1,\"Wid\":0,\"Attr\":0},\"CrvNo\":0,"
       "\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":0}"},
      {"EntSldGN", "0"},
  };
  // Values are compared as text, which makes the number format part of the check: 1189 must not
  // turn into 1189.0.
  TExData data;
  const auto members = MemberMap(data);
  for (const auto& c : cases) EXPECT_EQ(members.at(c.name), c.value) << c.name;
}

TEST(StoreJson, EntityRecordsShowEveryFieldInOrder) {
  // The records below are filled by position and checked by name. The values among a record's own
  // fields differ, so two swapped fields show up as a value under the wrong name.
  TExData data;
  const TExEntAttr att{1, 2, 3, 4, 5, 6, 7};
  const std::string attJson = "{\"IPNo\":1,\"LGrp\":2,\"Lay\":3,\"Col\":4,\"Ltp\":5,\"Wid\":6,\"Attr\":7}";
  const TExEntLine line{att, 8, 0.5, 1.5, 2.5, 3.5};
  const std::string lineJson = "{\"att\":" + attJson + ",\"CrvNo\":8,\"x1\":0.5,\"y1\":1.5,\"x2\":2.5,\"y2\":3.5}";
  const TExEntText text{att, 9, 8, 7, 0.25, 0.75, 1.25, 10, 11, 12, 13, u"f", u"s"};
  const std::string textJson = "{\"att\":" + attJson +
                               ",\"no\":9,\"cc\":8,\"cn\":7,\"mw\":0.25,\"mh\":0.75,\"md\":1.25,\"x1\":10,\"y1\":11,"
                               "\"x2\":12,\"y2\":13,\"fo\":\"f\",\"st\":\"s\"}";
  // GrowByOne raises the count and returns the new last entry to be assigned. The array itself
  // grows by a whole block, so the single record expected below also shows that the dump stops at
  // the count.
  GrowByOne(data.EntLine, data.EntLineN) = line;
  GrowByOne(data.EntCirc, data.EntCircN) = {att, 1, 2, 3};
  GrowByOne(data.EntArc, data.EntArcN) = {att, 1, 2, 3, 4, 5, 6, 7};
  GrowByOne(data.EntText, data.EntTextN) = text;
  GrowByOne(data.EntPnt, data.EntPntN) = {att, 1, 2};
  GrowByOne(data.EntMark, data.EntMarkN) = {att, 1, 2, 3, 4, 5};
  GrowByOne(data.EntDim, data.EntDimN) = {att, line, text};
  GrowByOne(data.EntBlk, data.EntBlkN) = {att, 1, 2, u"b"};
  GrowByOne(data.EntSld2, data.EntSld2N) = {att, 9, 1, 2, 3, 4};
  GrowByOne(data.EntSld3, data.EntSld3N) = {att, 9, 1, 2, 3, 4, 5, 6};
  GrowByOne(data.EntSld4, data.EntSld4N) = {att, 9, 1, 2, 3, 4, 5, 6, 7, 8};
  GrowByOne(data.EntSldE, data.EntSldEN) = {att, 9, 1, 2, 3, 4, 5, 6, 7, 8};
  GrowByOne(data.EntSldG, data.EntSldGN) = {att, 9, 1, 2, 3, 4, 5, 6, 7, 8};
  // The order list is counted by EntN, without a count named after the array. The second pair has
  // index 3, beyond the one record that any array holds here, and is still expected as stored: the
  // dump does not resolve the pairs.
  GrowByOne(data.EntNo, data.EntN) = {4, 0};
  GrowByOne(data.EntNo, data.EntN) = {0, 3};

  // The common start of the records that begin with their attributes; each case adds its own
  // fields and the closing brace.
  const std::string a = "{\"att\":" + attJson + ",";
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"EntNo", "[[4,0],[0,3]]"},
      {"EntLine", "[" + lineJson + "]"},
      {"EntCirc", "[" + a + "\"cx\":1,\"cy\":2,\"cr\":3}]"},
      {"EntArc", "[" + a + "\"cx\":1,\"cy\":2,\"cr\":3,\"sa\":4,\"ea\":5,\"he\":6,\"ka\":7}]"},
      {"EntText", "[" + textJson + "]"},
      {"EntPnt", "[" + a + "\"px\":1,\"py\":2}]"},
      {"EntMark", "[" + a + "\"px\":1,\"py\":2,\"bai\":3,\"ang\":4,\"cod\":5}]"},
      {"EntDim", "[" + a + "\"lin\":" + lineJson + ",\"txt\":" + textJson + "}]"},
      {"EntBlk", "[" + a + "\"px\":1,\"py\":2,\"nam\":\"b\"}]"},
      {"EntSld2", "[" + a + "\"Color\":9,\"x1\":1,\"y1\":2,\"x2\":3,\"y2\":4}]"},
      {"EntSld3", "[" + a + "\"Color\":9,\"x1\":1,\"y1\":2,\"x2\":3,\"y2\":4,\"x3\":5,\"y3\":6}]"},
      {"EntSld4", "[" + a + "\"Color\":9,\"x1\":1,\"y1\":2,\"x2\":3,\"y2\":4,\"x3\":5,\"y3\":6,\"x4\":7,\"y4\":8}]"},
      {"EntSldE", "[" + a + "\"Color\":9,\"cx\":1,\"cy\":2,\"cr\":3,\"he\":4,\"ka\":5,\"sa\":6,\"da\":7,\"fl\":8}]"},
      {"EntSldG", "[" + a + "\"Color\":9,\"cx\":1,\"cy\":2,\"cr\":3,\"he\":4,\"ka\":5,\"sa\":6,\"da\":7,\"ri\":8}]"},
      {"EntSldC", "[]"},
      {"EntN", "2"},
      {"EntLineN", "1"},
  };
  const auto members = MemberMap(data);
  for (const auto& c : cases) EXPECT_EQ(members.at(c.name), c.value) << c.name;
}

TEST(StoreJson, CountsBeyondTheArrayAreHeldToIt) {
  TExData data;
  data.EntPntN = 5;  // no array behind the count
  // This allocates the first block, so the count set next is one more than the array's length.
  GrowByOne(data.EntLine, data.EntLineN).x1 = 1;
  data.EntLineN = 1001;  // one block of 1000 behind the count
  // A negative count must give an empty list, not a huge length after conversion to an unsigned
  // type.
  data.EntN = -3;
  const auto members = MemberMap(data);
  EXPECT_EQ(members.at("EntPnt"), "[]");
  EXPECT_EQ(members.at("EntPntN"), "5");
  // Each line record has two opening braces, its own and that of att, so 2000 braces are 1000
  // records: the array's length, not the count of 1001.
  EXPECT_EQ(std::count(members.at("EntLine").begin(), members.at("EntLine").end(), '{'), 2000);
  EXPECT_EQ(members.at("EntNo"), "[]");
}

TEST(StoreJson, PrivateStateAndTextsAreShownAsStored) {
  TExData data;
  // The probe hands out references to the private fields, so these assignments change the store
  // itself.
  TExDataProbe probe(data);
  probe.w_FlgCol() = false;
  probe.w_SlCol() = -16777216;
  probe.w_Font() = u"a\xD800";
  // JSON has no number for NaN or the infinities, so they are expected as quoted strings.
  probe.w_MjsD() = std::numeric_limits<double>::quiet_NaN();
  data.Jikukaku = -std::numeric_limits<double>::infinity();
  data.ZumenFile = u"C:\\\u56F3\"1\".zmn";
  // 356 is the last index shown, and a fresh store lists 356 values, so the dump leaves out index
  // 0. Mojisyu likewise runs from 1 to 10, while IPoints and LayName are shown from 0.
  data.RGB[356] = 255;
  data.Mojisyu[10].MjsC = 7;
  data.IPoints[99] = {true, 0.1, -2.5, 4};
  data.LayName[255] = u"\U0001F600";
  const auto members = MemberMap(data);
  EXPECT_EQ(members.at("w_FlgCol"), "false");
  EXPECT_EQ(members.at("w_SlCol"), "-16777216");
  EXPECT_EQ(members.at("w_Font"), "\"a\\uD800\"");
  EXPECT_EQ(members.at("w_MjsD"), "\"nan\"");
  EXPECT_EQ(members.at("Jikukaku"), "\"-inf\"");
  EXPECT_EQ(members.at("ZumenFile"), "\"C:\\\\\xE5\x9B\xB3\\\"1\\\".zmn\"");
  EXPECT_TRUE(members.at("RGB").ends_with(",0,255]"));
  EXPECT_TRUE(members.at("Mojisyu").ends_with("\"MjsC\":7}]"));
  EXPECT_TRUE(members.at("IPoints").ends_with("{\"flg\":true,\"x\":0.1,\"y\":-2.5,\"sta\":4}]"));
  EXPECT_TRUE(members.at("LayName").ends_with(",\"\xF0\x9F\x98\x80\"]"));
}

TEST(StoreJson, DoublesReadBackExactlyInTheShortestText) {
  const struct {
    double value;
    const char* text;  // nullptr: only the exact read-back is checked
  } cases[] = {
      {0.1, "0.1"},
      {1189.0, "1189"},
      {-2.5, "-2.5"},
      {1e21, "1e+21"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), nullptr},
      {std::numeric_limits<double>::min(), nullptr},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "\"inf\""},
      {-std::numeric_limits<double>::infinity(), "\"-inf\""},
      {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
      {-std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
  };
  for (const auto& c : cases) {
    const std::string text = JsonDouble(c.value);
    SCOPED_TRACE(text);
    // The largest and the smallest normal double have no expected text; for them only the
    // read-back below counts.
    if (c.text) {
      EXPECT_EQ(text, c.text);
    }
    // The non-finite values are quoted strings, which from_chars cannot read as numbers.
    if (!std::isfinite(c.value)) continue;
    double back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    // The parse must use up the whole text; characters left over would mean that only a leading
    // part was a number.
    EXPECT_EQ(result.ptr, text.data() + text.size());
    // The bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0);
  }
}

TEST(StoreJson, StringsAreUtf8WithEscapes) {
  // Control characters below 0x20 are escaped, with a short form where JSON has one, while 0x7F
  // and the slash go out as they are. The case with a NUL gives its length of 4, since the string
  // would otherwise end at the NUL.
  const struct {
    std::u16string text;
    std::string json;
  } cases[] = {
      {u"", "\"\""},
      {u"a \"q\" \\ /", "\"a \\\"q\\\" \\\\ /\""},
      {u"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::u16string(u"\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\x7F\""},
      {u"\u00E9\u6587\uFF76\u3000", "\"\xC3\xA9\xE6\x96\x87\xEF\xBD\xB6\xE3\x80\x80\""},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {u"\xD83D", "\"\\uD83D\""},
      {u"\xDE00x", "\"\\uDE00x\""},
      {u"\xDE00\xD83D", "\"\\uDE00\\uD83D\""},
      {u"\xD83D\xD83D\xDE00", "\"\\uD83D\xF0\x9F\x98\x80\""},
      {u"\xDBFF\xDFFF", "\"\xF4\x8F\xBF\xBF\""},
  };
  // Surrogates are paired from left to right: in D83D D83D DE00 the first unit has no partner and
  // is escaped, and the other two form one character of four UTF-8 bytes. The last case is
  // U+10FFFF, the highest code point.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

// --- The built program ---

struct TRun {
  int status = -1;
  std::string out, err;
};

std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the argument closes the string,
  // adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty argument becomes ''
  // and still counts as one.
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the inspector with args in the C locale, capturing its output.
TRun Inspect(const std::vector<std::string>& args) {
  TTempDir dir;
  // The assignment in front of the command sets the locale for the inspector alone; the
  // environment of the test process stays as it was.
  std::string command = "LC_ALL=C " + ShellQuote(Q512_INSPECT);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  // The two streams go to separate files, so that a test can require one to be empty while it
  // checks the other.
  command += " >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
  const int raw = std::system(command.c_str());
  TRun run;
  // system() returns a wait status, not the exit code: on Linux an exit with 2 comes back as 512.
  // Anything but a normal exit becomes -1, which no test expects.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadBytes(dir / "out");
  run.err = ReadBytes(dir / "err");
  return run;
}

TEST(InspectProgram, BadArgumentsGiveOneLineOnStandardErrorAndStatus2) {
  // --args goes only with --emit and takes exactly eight whole decimal numbers of 32 bits. An
  // empty item, a leading blank and a $ prefix are refused, and 2147483648 is one more than the
  // largest value.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--emit"},
      {"--emit", "some", "f"},
      {"--bogus", "f"},
      {"a", "b"},
      {"--args", "1,2,3,4,5,6,7,8", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,7", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,7,8,9", "f"},
      {"--emit", "allp", "--args", "1,2,3,4,5,6,7,x", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,,8", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,7, 8", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,7,$10", "f"},
      {"--emit", "all", "--args", "1,2,3,4,5,6,7,2147483648", "f"},
      {"--emit", "all", "--args"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += " " + arg;
    SCOPED_TRACE(shown);
    const TRun run = Inspect(args);
    // The test never creates f. A file that cannot be read gives status 1, so status 2 shows that
    // the arguments are judged before the file.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // This has to stop the test: for an empty text both find and size() - 1 below give npos, and
    // the one-line check would pass.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

// A call for help answers with the usage on the standard output and status
// 0, and reads no file, wherever it stands among the options.
TEST(InspectProgram, HelpPrintsTheUsageOnStandardOutput) {
  // Opening the missing file would end in status 1, so status 0 shows that help is answered first.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"-h", "no-such-file"}, {"--emit", "all", "--help", "no-such-file"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + " ... " + args.back());
    const TRun run = Inspect(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // rfind from position 0 can match only at the start, so this checks that the output begins
    // with the usage line.
    EXPECT_EQ(run.out.rfind("usage: q512-inspect [--emit all|allp [--args A]] FILE\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--emit allp"), std::string::npos) << run.out;
  }
}

// A file that gives no store says why, in one line, with status 1 and
// nothing on the standard output, for every kind of call.
TEST(InspectProgram, AFileThatGivesNoStoreSaysWhy) {
  TTempDir dir;
  // The NUL is added as a character of its own, because a plain literal would be taken to end
  // there.
  WriteBytes(dir / "nul.txt", "hk 30\r\n"s + '\0' + "hk 40\r\n");
  // The FF FE mark announces units of two bytes, and an odd number of bytes follows it, so the
  // last unit is incomplete.
  WriteBytes(dir / "odd.txt", "\xFF\xFEh\0k\0 ");
  const struct {
    std::string file;
    std::string says;
  } cases[] = {
      {(dir / "none.txt").string(), "no such file"},
      {dir.Path().string(), "is a directory"},
      {(dir / "nul.txt").string(), "NUL byte"},
      {(dir / "odd.txt").string(), "odd number of bytes"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{c.file}, std::vector<std::string>{"--emit", "all", c.file},
          std::vector<std::string>{"--emit", "allp", c.file}}) {
      SCOPED_TRACE(call.front() + " " + c.file);
      const TRun run = Inspect(call);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      // The first line break is also the last character, so the message is exactly one line.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
  }
}

// A small selection: axis angle, a colour, a circle, a text and a line.
constexpr std::string_view kSelection =
    "hk 30\r\nlc3\r\nci 10 20 5\r\nch 1 2 1 0 \"\xE6\x96\x87\xE5\xAD\x97 a\r\n0 0 100 0\r\n";

TEST(InspectProgram, DumpsTheStoreTheReaderFills) {
  TTempDir dir;
  const auto file = dir / "\xE5\x9B\xB3 JWC_TEMP.TXT";  // a UTF-8 path with a blank
  // The UTF-8 mark in front is what makes MojiCode true below.
  WriteBytes(file, "\xEF\xBB\xBF" + std::string(kSelection));
  const TRun run = Inspect({file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.out.ends_with("}\n"));
  std::map<std::string, std::string> members;
  for (auto& [name, value] : Members(run.out)) members[name] = value;
  EXPECT_EQ(members.at("MojiCode"), "true");
  EXPECT_EQ(members.at("Jikukaku"), "30");
  EXPECT_EQ(members.at("EntN"), "3");
  // The pairs are kind and index, in file order: the circle is kind 2, the text kind 4 and the
  // line kind 1, each the first of its array. The hk and lc lines set state and add no entity, so
  // five lines give an EntN of 3.
  EXPECT_EQ(members.at("EntNo"), "[[2,0],[4,0],[1,0]]");
  // The quote that opens the text in the file is never closed; the text runs to the end of the
  // line and is stored without the quote.
  EXPECT_NE(members.at("EntText").find("\"st\":\"\xE6\x96\x87\xE5\xAD\x97 a\""), std::string::npos);

  TExData data;
  data.OpenTempFile(U16Path(file));
  // The program must give the same bytes as the in-process dump of the same file, plus one line
  // break at the end.
  EXPECT_EQ(run.out, StoreJson(data) + "\n");
}

TEST(InspectProgram, EmitPrintsTheReEmittedLines) {
  TTempDir dir;
  const auto file = dir / "JWC_TEMP.TXT";
  std::string utf16le = "\xFF\xFE";  // the lines come out in UTF-8 whatever the file's encoding
  // Low byte first, as the FF FE mark says: U+6587 is written as 87 65.
  for (char16_t unit : U(kSelection)) utf16le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteBytes(file, utf16le);
  // args and a describe the same call, once for the program and once for the store. Without --args
  // the program must use seven times -1 and then 0. The cases also show that +3 is read as 3 and
  // that the options may come in either order.
  const struct {
    std::vector<std::string> args;
    std::array<int32_t, 8> a;
    bool regroup;
  } cases[] = {
      {{"--emit", "all"}, {-1, -1, -1, -1, -1, -1, -1, 0}, false},
      {{"--emit", "allp"}, {-1, -1, -1, -1, -1, -1, -1, 0}, true},
      {{"--emit", "all", "--args", "2,+3,5,-1,-1,-1,-1,1"}, {2, 3, 5, -1, -1, -1, -1, 1}, false},
      {{"--args", "-1,-1,7,2,1,-1,-1,0", "--emit", "allp"}, {-1, -1, 7, 2, 1, -1, -1, 0}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(file.string());
    const TRun run = Inspect(args);
    TExData data;
    data.OpenTempFile(U16Path(file));
    // S_Init comes after reading and before the emit call, the same order as in the round-trip
    // test.
    data.S_Init();
    if (c.regroup)
      data.S_EntAllp(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
    else
      data.S_EntAll(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
    std::string expected;
    // The program ends its lines with a bare line feed, unlike the script file, whose lines end in
    // CR LF.
    for (const std::string& line : Lines(data)) expected += line + "\n";
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run.status, 0) << run.err;
    // Two empty outputs would also be equal, so the text line must be found in each case, the ones
    // with filter values included.
    EXPECT_NE(run.out.find("\xE6\x96\x87\xE5\xAD\x97 a\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out, expected);
  }
}

}  // namespace
