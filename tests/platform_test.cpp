// The platform layer on POSIX: text files in every encoding the host may use,
// read in pieces and written from packed lines, the ANSI code page taken from
// the locale, file services, the Esc seam, the process's parameters and the
// memory hint.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "support.h"

namespace {

using namespace std::string_literals;

TEST(AnsiCodePage, FollowsTheLanguageOfTheFirstLocaleVariableSet) {
  struct TCase {
    const char* all;
    const char* ctype;
    const char* lang;
    uint32_t expected;
  };
  const TCase cases[] = {
      {"ja_JP.UTF-8", "", "", 932},
      {"", "ko_KR.UTF-8", "", 949},
      {"", "", "zh_CN.GB2312", 936},
      {"zh_SG", "", "", 936},
      {"zh_TW.UTF-8", "", "", 950},
      {"zh_HK", "", "", 950},
      {"de_DE.UTF-8", "ja_JP", "", 1252},
      {"", "", "C", 1252},
      {"POSIX", "", "", 1252},
      {"", "", "", 1252},
      {"", "ja_JP.eucJP", "ko", 932},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.all) + "|" + c.ctype + "|" + c.lang);
    TScopedEnv all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
    EXPECT_EQ(AnsiCodePage(), c.expected);
  }
}

TEST(AnsiText, JapaneseRoundTripsThroughTheCodePageAndUnmappableBecomesAQuestionMark) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  const std::u16string text = U("文字ｱ～∥－A");
  EXPECT_EQ(AnsiToText(TextToAnsi(text)), text);
  EXPECT_EQ(TextToAnsi(U("a€😀b")), "a??b");
  EXPECT_EQ(AnsiToText("\x95\xB6\x81"), U("文\uFFFD"));  // a lead byte without its trail
}

class TextFiles : public ::testing::Test {
 protected:
  TTempDir dir;
  std::filesystem::path file = dir / "file.txt";

  std::optional<TTextFile> Load(std::string_view bytes) {
    WriteBytes(file, bytes);
    return LoadTextLines(U16Path(file));
  }
};

TEST_F(TextFiles, LoadTakesTheEncodingFromTheMarkAndEndsLinesEveryWay) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  struct TCase {
    std::string bytes;
    TTextEncoding encoding;
  };
  const TCase cases[] = {
      {"\xEF\xBB\xBF\xE6\x96\x87\r\nb\rc\nd", TTextEncoding::Utf8},
      {"\xFF\xFE\x87\x65\r\0\n\0b\0\r\0c\0\n\0d\0"s, TTextEncoding::Utf16LE},
      {"\xFE\xFF\x65\x87\0\r\0\n\0b\0\r\0c\0\n\0d"s, TTextEncoding::Utf16BE},
      {"\x95\xB6\r\nb\rc\nd\r\n", TTextEncoding::Ansi},
      {"\x95\xB6\nb\nc\nd\0e\nf"s, TTextEncoding::Ansi},  // NUL ends the text
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    const std::optional<TTextFile> loaded = Load(c.bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->encoding, c.encoding);
    EXPECT_EQ(loaded->lines, (std::vector<std::u16string>{U("文"), u"b", u"c", u"d"}));
  }
}

TEST_F(TextFiles, SaveEndsEveryLineWithCrLfInEitherEncoding) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  const std::vector<std::u16string> lines = {U("文字"), u"", u"x"};
  ASSERT_EQ(SaveTextLines(U16Path(file), lines, true), TWriteResult::Written);
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF\xE6\x96\x87\xE5\xAD\x97\r\n\r\nx\r\n");
  ASSERT_EQ(SaveTextLines(U16Path(file), lines, false), TWriteResult::Written);
  EXPECT_EQ(ReadBytes(file), "\x95\xB6\x8E\x9A\r\n\r\nx\r\n");
  EXPECT_EQ(LoadTextLines(U16Path(file))->lines, lines);
}

// Random text-file contents: mixed line ends, Japanese, ill-formed UTF-8,
// a NUL now and then.
std::string RandomFileBytes(std::mt19937& random, bool utf8) {
  static const char* const kPieces[] = {
      "ch 1 2 3 4 \"",    "12.5 ",    "\r\n",     "\r",   "\n",       "\r\r\n",   "a", "\xE6\x96\x87\xE5\xAD\x97",
      "\xF0\x9F\x98\x80", "\xE6\x96", "\xC0\x80", "\xFF", "\x95\xB6", "\xEA\x80", " ", "\t"};
  std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
  const int pieces = static_cast<int>(random() % 400);
  for (int i = 0; i < pieces; ++i) {
    if (random() % 500 == 0) bytes += '\0';
    bytes += kPieces[random() % std::size(kPieces)];
  }
  return bytes;
}

TEST_F(TextFiles, LoadGivesTheLinesAsTheWholeTextSplitsThem) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const bool utf8 = round % 3 != 0;
    const std::string bytes = RandomFileBytes(random, utf8);
    const std::vector<std::u16string> expected =
        SplitTextLines(utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes));
    const std::optional<TTextFile> loaded = Load(bytes);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->lines, expected) << ::testing::PrintToString(bytes);
    EXPECT_EQ(loaded->encoding, utf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
  }
}

// Handed over as bytes or as units, the lines are the same: every line of a
// UTF-8 file comes as its bytes, and exactly the lines of an ANSI file
// without a byte from 0x80 up; none of a UTF-16 file does.
TEST_F(TextFiles, Utf8LinesComeAsTheirBytesAndTheRestDecoded) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(17);
  const auto hasHighByte = [](std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
  };
  std::vector<std::string> files = {"\xFF\xFE"s + "a\0\r\0b\0"s, std::string(3 * kReadPiece, 'b') +
                                                                     "\r\n\x82\xA0"
                                                                     "c"};
  for (int round = 0; round < 300; ++round) files.push_back(RandomFileBytes(random, round % 3 != 0));
  for (const std::string& bytes : files) {
    const std::optional<TTextFile> loaded = Load(bytes);
    ASSERT_TRUE(loaded.has_value());
    const bool utf16 = loaded->encoding == TTextEncoding::Utf16LE;
    std::vector<std::u16string> lines;
    const TTextRead read = ForEachTextLine(
        U16Path(file),
        [&](std::string_view utf8) {
          EXPECT_TRUE(!utf16 && (loaded->encoding == TTextEncoding::Utf8 || !hasHighByte(utf8)))
              << ::testing::PrintToString(std::string(utf8));
          lines.push_back(Utf8ToUtf16(utf8));
        },
        [&](const std::u16string& line) {
          const std::string utf8 = Utf16ToUtf8(line);
          EXPECT_TRUE(utf16 || (loaded->encoding == TTextEncoding::Ansi && hasHighByte(utf8)))
              << ::testing::PrintToString(utf8);
          lines.push_back(line);
        });
    ASSERT_TRUE(read);
    EXPECT_EQ(read.encoding, loaded->encoding);
    ASSERT_EQ(lines, loaded->lines) << ::testing::PrintToString(bytes);
  }
}

// A file is read in pieces: whatever straddles the end of a piece (a CR LF, a
// lone CR, a character, a NUL, a line longer than a piece) comes out as from
// the whole text, in UTF-8 and in the ANSI code page (CP932 here: two-byte
// characters, a lead byte before a line end); so do files too short to show
// their mark.
TEST_F(TextFiles, LoadInPiecesGivesTheLinesOfTheWholeText) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  const std::string mark = "\xEF\xBB\xBF";
  std::vector<std::string> files = {"", "\xEF", "\xEF\xBB", mark, mark + "a", mark + "\r", "\r", "a\r\n\x82"};
  const std::vector<std::string> straddling = {"\r\n", "\r", "\r\r\n", "\n\n", std::string("x\0y", 3)};
  const std::vector<std::string> utf8Straddling = {"\xE6\x96\x87", "\xF0\x9F\x98\x80", "\xE6\x96"};
  const std::vector<std::string> ansiStraddling = {"\x82\xA0", "\x82\xA0\n", "\x82\r\n", "\x82\n", "\x82\xA0\r"};
  for (const size_t end : {kReadPiece, 2 * kReadPiece}) {
    for (const bool utf8 : {true, false}) {
      std::vector<std::string> snippets = straddling;
      for (const std::string& snippet : utf8 ? utf8Straddling : ansiStraddling) snippets.push_back(snippet);
      const std::string start = utf8 ? mark : "";
      for (const std::string& snippet : snippets) {
        for (size_t before = 0; before <= 4; ++before) {
          std::string bytes = start;
          bytes.resize(end - before, 'a');
          for (size_t k = 100; k < bytes.size(); k += 997) bytes[k] = '\n';
          files.push_back(bytes + snippet + "tail\r\nlast");
        }
      }
    }
  }
  files.push_back(mark + std::string(3 * kReadPiece, 'b') + "\r\n" + std::string(kReadPiece, 'c'));
  files.push_back(std::string(3 * kReadPiece, 'b') + "\r\n" + std::string(kReadPiece, 'c'));
  for (const std::string& bytes : files) {
    const bool utf8 = bytes.rfind(mark, 0) == 0;
    const std::vector<std::u16string> expected =
        SplitTextLines(utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes));
    const std::optional<TTextFile> loaded = Load(bytes);
    ASSERT_TRUE(loaded.has_value());
    const std::string ending = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 24));
    ASSERT_EQ(loaded->lines, expected) << bytes.size() << " bytes, ending " << ::testing::PrintToString(ending);
    EXPECT_EQ(loaded->encoding, utf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
  }
}

// The progress comes before the lines of each piece: the bytes handed on
// before it, and those from it to the end. A UTF-16 file, whose lines come
// only once it is read whole, tells none past its first piece.
TEST_F(TextFiles, ProgressComesBeforeTheLinesOfEachPiece) {
  const std::string line = std::string(99, 'a') + "\r\n";
  const std::string utf16Line = "a\0\r\0\n\0"s;
  for (const std::string& start : {"\xEF\xBB\xBF"s, ""s, "\xFF\xFE"s}) {
    const bool utf16 = start == "\xFF\xFE";
    std::string bytes = start;
    while (bytes.size() < 3 * kReadPiece + 500) bytes += utf16 ? utf16Line : line;
    WriteBytes(file, bytes);
    size_t lines = 0;
    std::vector<std::pair<uint64_t, uint64_t>> told;
    const TTextRead read = ForEachTextLine(
        U16Path(file), [&](std::string_view) { ++lines; }, [&](const std::u16string&) { ++lines; }, TTextCheck::Whole,
        [&](uint64_t before, uint64_t left) {
          EXPECT_LE(lines * line.size(), before);
          told.emplace_back(before, left);
        });
    ASSERT_TRUE(read);
    EXPECT_EQ(lines, (bytes.size() - start.size()) / (utf16 ? utf16Line.size() : line.size()));
    std::vector<std::pair<uint64_t, uint64_t>> expected;
    for (uint64_t before = 0; before < (utf16 ? 1 : bytes.size()); before += kReadPiece)
      expected.emplace_back(before, bytes.size() - before);
    EXPECT_EQ(told, expected) << ::testing::PrintToString(start);
  }
}

// Lone surrogates at line ends and before other units, pairs, and texts long
// enough to be converted in several pieces: saved as lines, a file has the
// bytes of converting the whole text at once.
TEST_F(TextFiles, SavedBytesAsTheWholeTextConverted) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(13);
  for (int round = 0; round < 60; ++round) {
    const auto [lines, whole] = TrickyLines(random, round);
    for (const bool utf8 : {true, false}) {
      const std::string expected = utf8 ? "\xEF\xBB\xBF" + Utf16ToUtf8(whole) : TextToAnsi(whole);
      ASSERT_EQ(SaveTextLines(U16Path(file), lines, utf8), TWriteResult::Written);
      ASSERT_EQ(ReadBytes(file), expected) << "utf8 " << utf8 << ", round " << round;
    }
  }
}

// A file's bytes handed over in pieces of any size, none included: the file
// holds them behind a byte-order mark in UTF-8, as they are in the ANSI code
// page.
TEST_F(TextFiles, SavedBytesAreThePiecesInTurn) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> pieces(random() % 30);
    std::string whole;
    for (std::string& piece : pieces) {
      for (int k = static_cast<int>(random() % (round % 8 == 0 ? 3 * kWritePiece : 200)); k > 0; --k)
        piece += static_cast<char>(random() % 3 == 0 ? '\n' : 'a' + random() % 26);
      whole += piece;
    }
    for (const bool utf8 : {true, false}) {
      size_t next = 0;
      // An empty piece ends the file: the ones after it are never asked for.
      const auto end = std::find_if(pieces.begin(), pieces.end(), [](const std::string& p) { return p.empty(); });
      std::string expected = utf8 ? "\xEF\xBB\xBF" : "";
      for (auto piece = pieces.begin(); piece != end; ++piece) expected += *piece;
      ASSERT_EQ(
          SaveTextBytes(
              U16Path(file), [&]() { return next < pieces.size() ? std::string_view(pieces[next++]) : ""; }, utf8),
          TWriteResult::Written);
      ASSERT_EQ(ReadBytes(file), expected) << "utf8 " << utf8 << ", round " << round;
      ASSERT_EQ(next, static_cast<size_t>(end - pieces.begin()) + (end == pieces.end() ? 0 : 1));
    }
  }
}

TEST_F(TextFiles, AnsiKeepsTheUnitAfterALoneHighSurrogate) {
  // The high surrogate alone is one unknown character; the CR LF after it and
  // the letter in the next line stay.
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(TextToAnsi(u"a\xD83D\r\nb"), "a?\r\nb");
  EXPECT_EQ(TextToAnsi(u"a\xD83D"
                       u"b"),
            "a?b");
  EXPECT_EQ(TextToAnsi(u"a\U0001F600b"), "a?b");
}

TEST_F(TextFiles, RewritingLeavesExactlyTheNewBytes) {
  const std::u16string path = U16Path(file);
  WriteBytes(file, std::string(100000, 'x'));
  ASSERT_EQ(WriteFileBytes(path, "short"), TWriteResult::Written);
  EXPECT_EQ(ReadBytes(file), "short");
  std::string piece;
  ASSERT_EQ(WriteFilePieces(path,
                            [&piece, n = 0]() mutable -> std::string_view {
                              if (n++ < 3)
                                piece.assign(70000, static_cast<char>('a' + n));
                              else
                                piece.clear();
                              return piece;
                            }),
            TWriteResult::Written);
  EXPECT_EQ(ReadBytes(file), std::string(70000, 'b') + std::string(70000, 'c') + std::string(70000, 'd'));
  ASSERT_EQ(WriteFilePieces(path, [] { return std::string_view(); }), TWriteResult::Written);
  EXPECT_EQ(ReadBytes(file), "");
}

// A new file that another run is writing is locked by it, and stays while a
// second run writes the same file; one that nobody holds goes.
TEST_F(TextFiles, NewFilesThatARunHoldsStay) {
  const files::TWriter self = files::ThisWriter();
  const std::string writer = std::to_string(self.process) + "-" + std::to_string(self.started);
  const std::filesystem::path held = dir / ("file.txt." + writer + "-7.tmp"),
                              left = dir / ("file.txt." + writer + "-8.tmp");
  WriteBytes(held, "being written");
  WriteBytes(left, "left by a killed run");
  const int fd = open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(WriteFileBytes(U16Path(file), "new"), TWriteResult::Written);
  close(fd);
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_EQ(ReadBytes(held), "being written");
  EXPECT_FALSE(std::filesystem::exists(left));
}

TEST_F(TextFiles, MissingFilesAndFoldersAreNotLoadedNorCountAsFiles) {
  EXPECT_FALSE(LoadTextLines(U16Path(dir / "missing.txt")));
  EXPECT_FALSE(LoadTextLines(U16Path(dir.Path())));
  EXPECT_FALSE(FileThere(U16Path(dir.Path())));
  EXPECT_FALSE(FileThere(u""));
  EXPECT_EQ(SaveTextLines(U16Path(dir.Path()), std::vector<std::u16string>{u"x"}, true), TWriteResult::Unchanged);

  WriteBytes(file, "x");
  EXPECT_TRUE(FileThere(U16Path(file)));
  EXPECT_TRUE(RemoveFile(U16Path(file)));
  EXPECT_FALSE(FileThere(U16Path(file)));
  EXPECT_FALSE(RemoveFile(U16Path(file)));
}

TEST(EscKey, IsNeverHeldOnPosixUnlessATestHoldsIt) {
  EXPECT_FALSE(EscDown());
  {
    const TScopedSetting<TEscProbe> held(
        SetEscProbe, [] { return true; }, nullptr);
    EXPECT_TRUE(EscDown());
  }
  EXPECT_FALSE(EscDown());
}

TEST(CommandLineParams, TakesTheParametersAfterTheProgramNameAsUtf16) {
  char program[] = "q512", mode[] = "1", japanese[] = "\xE6\x96\x87 x", empty[] = "";
  char* argv[] = {program, mode, japanese, empty, nullptr};
  EXPECT_EQ(CommandLineParams(4, argv), (std::vector<std::u16string>{u"1", U("文 x"), u""}));
  EXPECT_TRUE(CommandLineParams(1, argv).empty());
}

// Populating is a hint about pages, never a change of what they hold, in
// the whole pages or in the partial ones at either end.
TEST(PopulateMemory, KeepsWhatTheBytesHold) {
  constexpr size_t kBytes = 5 * 4096 + 123;
  const std::unique_ptr<char[]> written = std::make_unique<char[]>(kBytes);
  for (size_t i = 0; i < kBytes; ++i) written[i] = static_cast<char>(i * 7 + 1);
  PopulateMemory(written.get() + 5, kBytes - 9);
  for (size_t i = 0; i < kBytes; ++i) ASSERT_EQ(written[i], static_cast<char>(i * 7 + 1)) << i;
}

// Released, the whole pages within the range read as zero, and the partial
// pages at either end keep their bytes.
TEST(ReleaseUnusedPages, GivesBackOnlyTheWholePagesWithin) {
  constexpr size_t kPage = 4096, kBytes = 6 * kPage;
  struct TFree {
    void operator()(void* region) const { ReleaseRegion(region, kRegionAlign); }
  };
  const std::unique_ptr<void, TFree> region(ReserveRegion(kRegionAlign, true));
  ASSERT_NE(region, nullptr);
  auto* const bytes = static_cast<unsigned char*>(region.get());
  for (size_t i = 0; i < kBytes; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  ReleaseUnusedPages(bytes + kPage + 5, 3 * kPage);  // pages 2 and 3 whole, parts of 1 and 4
  for (size_t i = 0; i < kBytes; ++i) {
    const bool within = i >= 2 * kPage && i < 4 * kPage;
    ASSERT_EQ(bytes[i], within ? 0 : static_cast<unsigned char>(i * 7 + 1)) << i;
  }
  bytes[2 * kPage] = 9;  // released pages take writes again
  EXPECT_EQ(bytes[2 * kPage], 9);
}

}  // namespace
