// Reading whole exchange files: every encoding, lines read as bytes against
// the decoded lines, the ANSI code page, and the files that are no selection
// (a NUL, an odd UTF-16 byte, a missing file, a read that fails part way).
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderLines.h"
#include "platform/Platform.h"
#include "support.h"
#include "tools/StoreJson.h"

namespace {

using namespace std::string_literals;

constexpr std::string_view kRecordsUtf8 =
    "file=C:\\図面\\a.zmn\r\nhk 15\nlg2\rlyn レイヤ\r\n\r\nch 0 0 1 0 日本語　テキスト\n\r1 2 3 4";

void ExpectRecordsRead(const TExData& d) {
  EXPECT_EQ(N(d.ZumenFile), "C:\\図面\\a.zmn");
  EXPECT_EQ(d.Jikukaku, 15);
  EXPECT_EQ(N(d.LayName[2 * 16]), " レイヤ");
  ASSERT_EQ(d.EntTextN, 1);
  EXPECT_EQ(N(d.EntText[0].st), "日本語　テキスト");
  ASSERT_EQ(d.EntLineN, 1);
  EXPECT_EQ(d.EntLine[0].y2, 4);
  EXPECT_EQ(d.EntN, 2);
}

std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

TEST(ReaderFile, EveryEncodingGivesTheSameStore) {
  const std::string cp932 =
      "file=C:\\\x90\x7D\x96\xCA\\a.zmn\r\nhk 15\nlg2\rlyn \x83\x8C\x83\x43\x83\x84\r\n\r\n"
      "ch 0 0 1 0 \x93\xFA\x96\x7B\x8C\xEA\x81\x40\x83\x65\x83\x4C\x83\x58\x83\x67\n\r1 2 3 4";
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"utf-8", "\xEF\xBB\xBF" + std::string(kRecordsUtf8), true},
      {"cp932", cp932, false},
      {"utf-16le", Utf16Bytes(U(kRecordsUtf8), false), false},
      {"utf-16be", Utf16Bytes(U(kRecordsUtf8), true), false},
  };
  const TScopedEnv all("LC_ALL", "ja_JP.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", c.bytes);
    TExData data;
    EXPECT_FALSE(data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT")));
    EXPECT_EQ(data.MojiCode, c.utf8);
    ExpectRecordsRead(data);
  }
}

// A number as the host or a hand may write it: canonical, or in a form that
// reads the same (or as 0) only through the full rule.
std::string RandomNumberWord(std::mt19937& random) {
  static const char* const kForms[] = {
      "12.", "-2.3290e+02",          "5e-11", "+3",      "007", "1.50", "1e400",           "0x10", ".5", "-0",
      "1E5", "12345678901234567890", "$1F",   "-.25e-1", "1e",  "2..3", "9007199254740993"};
  if (random() % 3 == 0) return kForms[random() % std::size(kForms)];
  std::string number = random() % 4 == 0 ? "-" : "";
  number += std::to_string(random() % 100000);
  if (random() % 2) number += "." + std::to_string(random() % 1000);
  return number;
}

// A record line of every kind the chain knows, its numbers in every form.
std::string RandomNumberRecord(std::mt19937& random) {
  static const char* const kCodes[] = {"ci",   "pt", "sl",  "sc",  "se",    "so",  "sg",  "BL",
                                       "ch",   "cs", "hk",  "hs",  "hn",    "hzs", "hcw", "hcc",
                                       "hrgb", "lc", "cn0", "hp5", "hp7ci", "",    "",    ""};
  std::string line = kCodes[random() % std::size(kCodes)];
  for (int k = static_cast<int>(random() % 18); k > 0; --k)
    line += (line.empty() ? "" : " ") + RandomNumberWord(random);
  return line;
}

// The lines of a UTF-8 file, and those of plain ASCII bytes in an ANSI file,
// are split and read as bytes, all others as their decoded units: either way
// the store is the one of reading every line of the decoded text. Records of
// every kind with numbers in every form; tabs, control bytes, equals signs,
// ill-formed UTF-8 or broken CP932 pairs put in; lines ended every way and now
// and then a NUL; in UTF-8 and in the ANSI code page.
TEST(ReaderFile, LinesAsBytesGiveTheStoreOfTheDecodedLines) {
  const TScopedEnv all("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(57);
  static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
  static const char* const kUtf8Odd[] = {"\x01", "\t", "\x1F", "=", "\xC0\x80", "\xE6\x96", "\xFF", "\xE3\x80\x80"};
  static const char* const kAnsiOdd[] = {"\x01", "\t", "\x1F", "=", "\x82", "\x95\xB6", "\xFF", "\x81\x40"};
  for (int round = 0; round < 16; ++round) {
    const bool utf8 = round % 2 == 0;
    std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
    for (int k = 0; k < 1500; ++k) {
      std::string line = random() % 3 == 0 ? RandomRecordLine(random) : RandomNumberRecord(random);
      if (!utf8) line = TextToAnsi(U(line));
      if (random() % 8 == 0) {
        const char* odd = (utf8 ? kUtf8Odd : kAnsiOdd)[random() % std::size(kUtf8Odd)];
        line.insert(random() % (line.size() + 1), odd);
      }
      if (round % 4 == 3 && k == 1400) line += '\0';
      bytes += line + kEnds[random() % std::size(kEnds)];
    }
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData read, reference;
    read.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    if (round % 4 == 3) {
      // The NUL makes the file no selection, however much came before it.
      EXPECT_EQ(read.ReadFault, TReadFault::NulByte);
      ASSERT_EQ(StoreJson(read), StoreJson(reference)) << "round " << round;
      continue;
    }
    const std::u16string text = utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes);
    TExDataProbe probe(reference);
    for (const std::u16string& line : SplitTextLines(text)) probe.ReadTempLine(line);
    reference.MojiCode = utf8;
    ASSERT_GT(read.EntN, 200);
    ASSERT_EQ(StoreJson(read), StoreJson(reference)) << "round " << round;
  }
}

TEST(ReaderFile, AnsiCodePageFollowsTheLocale) {
  const TTempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", "ch 0 0 1 0 caf\xE9");
  const TScopedEnv all("LC_ALL", "en_US.UTF-8");
  TExData data;
  data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
  ASSERT_EQ(data.EntTextN, 1);
  EXPECT_EQ(N(data.EntText[0].st), "café");
  EXPECT_FALSE(data.MojiCode);
}

// The host writes no NUL and whole UTF-16 units: a file with either is
// damaged, and answering "hd" with the part before the damage would take the
// rest of the selection out of the drawing. So it is read as no selection
// (nothing read, MojiCode false), wherever the damage stands, and in a file
// longer than a read piece as well.
TEST(ReaderFile, ANulOrAnOddUtf16ByteMakesTheFileNoSelection) {
  const std::string records = "hk 10\r\nch 0 0 1 0 \"a\r\nch 5 0 1 0 \"b\r\n";
  std::string large = "\xEF\xBB\xBF";
  while (large.size() < kReadPiece + 100) large += records;
  struct Case {
    const char* name;
    std::string bytes;
    TReadFault fault;
  };
  const Case cases[] = {
      {"ansi, a NUL between lines", records + "\0"s + records, TReadFault::NulByte},
      {"ansi, a NUL first", "\0"s + records, TReadFault::NulByte},
      {"ansi, a NUL last", records + "\0"s, TReadFault::NulByte},
      {"utf-8, a NUL inside a line", "\xEF\xBB\xBFhk 10\r\nhk 2\00\r\n"s + records, TReadFault::NulByte},
      {"utf-8, a NUL behind the mark", "\xEF\xBB\xBF\0"s + records, TReadFault::NulByte},
      {"utf-8, a NUL in the second read piece", large + "\0"s + records, TReadFault::NulByte},
      {"utf-16le, a NUL unit", Utf16Bytes(u"hk 10\r\nhk 20\0hk 30"s, false), TReadFault::NulByte},
      {"utf-16le, one byte short",
       Utf16Bytes(U(records), false).substr(0, 21) + Utf16Bytes(U(records), false).substr(22), TReadFault::OddUtf16},
      {"utf-16be, an odd last byte", Utf16Bytes(U(records), true) + "\x20", TReadFault::OddUtf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", c.bytes);
    TExData data;
    data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(data.ReadFault, c.fault);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.Jikukaku, 0);
    EXPECT_FALSE(data.MojiCode);
  }
  // The same records whole are read.
  for (const std::string& bytes : {records, Utf16Bytes(U(records), false), large}) {
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData data;
    data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    EXPECT_EQ(data.ReadFault, TReadFault::None);
    EXPECT_EQ(data.Jikukaku, 10);
    EXPECT_GE(data.EntTextN, 2);
  }
}

TEST(ReaderFile, MissingFileOrFolderLeavesTheDefaults) {
  const TTempDir dir;
  for (const std::u16string& fn : {U16Path(dir / "none.txt"), U16Path(dir.Path()), std::u16string()}) {
    TExData data;
    data.MojiCode = true;
    EXPECT_FALSE(data.OpenTempFile(fn));
    EXPECT_EQ(data.ReadFault, TReadFault::Missing);
    EXPECT_FALSE(data.MojiCode);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.ZumenXsize, 1189.0);
  }
}

// A read that fails part way must not leave part of a selection behind, to
// be answered as if it were the whole: the store stays as it was created,
// palette included, in either encoding read piece by piece.
TEST(ReaderFile, ReadFailingPartWayLeavesTheDefaults) {
  std::string records = "hk 30\r\nhrgb 1 2 3 4 5 6 7 8\r\nch 0 0 1 0 \"a\r\nch 5 0 1 0 \"b\r\n";
  while (records.size() < 2 * kReadPiece) records += "0 0 10 10\r\n";
  const TScopedSetting<TReadProbe> failing(
      SetReadProbe, [](uint64_t offset) { return offset >= kReadPiece; }, nullptr);
  for (const std::string& bytes : {"\xEF\xBB\xBF" + records, records}) {
    const TTempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", bytes);
    TExData data;
    EXPECT_FALSE(data.OpenTempFile(U16Path(dir / "JWC_TEMP.TXT")));
    EXPECT_FALSE(data.MojiCode);
    EXPECT_EQ(data.EntN, 0);
    EXPECT_EQ(data.EntTextN, 0);
    EXPECT_EQ(data.Jikukaku, 0.0);
    EXPECT_EQ(data.RGB[1], 0);
  }
}

}  // namespace
