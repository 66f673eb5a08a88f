// The platform layer on POSIX: text files in every encoding the host may use,
// the ANSI code page taken from the locale, file services, the Esc seam and
// the memory hint.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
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
      {"ja_JP.UTF-8", "", "", 932},       {"", "ko_KR.UTF-8", "", 949}, {"", "", "zh_CN.GB2312", 936},
      {"zh_SG", "", "", 936},             {"zh_TW.UTF-8", "", "", 950}, {"zh_HK", "", "", 950},
      {"de_DE.UTF-8", "ja_JP", "", 1252}, {"", "", "C", 1252},          {"POSIX", "", "", 1252},
      {"", "", "", 1252},                 {"", "ja_JP.eucJP", "ko", 932},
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
  ASSERT_TRUE(SaveTextLines(U16Path(file), lines, true));
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF\xE6\x96\x87\xE5\xAD\x97\r\n\r\nx\r\n");
  ASSERT_TRUE(SaveTextLines(U16Path(file), lines, false));
  EXPECT_EQ(ReadBytes(file), "\x95\xB6\x8E\x9A\r\n\r\nx\r\n");
  EXPECT_EQ(LoadTextLines(U16Path(file))->lines, lines);
}

TEST_F(TextFiles, MissingFilesAndFoldersAreNotLoadedNorCountAsFiles) {
  EXPECT_FALSE(LoadTextLines(U16Path(dir / "missing.txt")));
  EXPECT_FALSE(LoadTextLines(U16Path(dir.Path())));
  EXPECT_FALSE(FileThere(U16Path(dir.Path())));
  EXPECT_FALSE(FileThere(u""));
  EXPECT_FALSE(SaveTextLines(U16Path(dir.Path()), std::vector<std::u16string>{u"x"}, true));

  WriteBytes(file, "x");
  EXPECT_TRUE(FileThere(U16Path(file)));
  EXPECT_TRUE(RemoveFile(U16Path(file)));
  EXPECT_FALSE(FileThere(U16Path(file)));
  EXPECT_FALSE(RemoveFile(U16Path(file)));
}

TEST(EscKey, IsNeverHeldOnPosixUnlessATestHoldsIt) {
  EXPECT_FALSE(EscDown());
  SetEscProbe([] { return true; });
  EXPECT_TRUE(EscDown());
  SetEscProbe(nullptr);
  EXPECT_FALSE(EscDown());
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

}  // namespace
