// The packed form of the command buffer's lines: packing, the way back to the
// units, and the bytes of a text file that holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/PackedLines.h"
#include "platform/Platform.h"
#include "support.h"
#include "util/TextCodec.h"

namespace {

// Packed bytes as WritePackedAsUtf8 writes them, in storage of exactly the
// room it asks for, so that the sanitizer catches a write beyond it.
std::string PackedAsUtf8(std::string_view packed) {
  const auto room = std::make_unique<char[]>(PackedAsUtf8Room(packed.size()));
  char* const end = WritePackedAsUtf8(packed, room.get());
  return std::string(room.get(), end);
}

// The reference for WritePackedAsUtf8: the units that the packed bytes hold,
// each line end as CR LF, then in UTF-8.
std::string UnpackedAsUtf8(std::string_view packed) {
  std::u16string text;
  AppendPackedAsText(text, packed);
  return Utf16ToUtf8(text);
}

TEST(PackedLines, PackEachUnitInUtf8AndALoneSurrogateInItsOwnForm) {
  struct TCase {
    std::u16string line;
    std::string packed;
  };
  const TCase cases[] = {
      {u"", "\xFF"},
      {std::u16string(u"a\0b", 3), std::string("a\0b\xFF", 4)},
      {u"abcdefghi", "abcdefghi\xFF"},
      {u"\x7F\x80\x7FF\x800\xFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xFF"},
      {u"abcd\u6587", "abcd\xE6\x96\x87\xFF"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80\xFF"},
      {u"\xD83D", "\xED\xA0\xBD\xFF"},
      {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD\xFF"},
      {u"\xD83D\xD83D\xDE00", "\xED\xA0\xBD\xF0\x9F\x98\x80\xFF"},
      {u"abc\xD800", "abc\xED\xA0\x80\xFF"},
      {u"\xD7FF\xE000", "\xED\x9F\xBF\xEE\x80\x80\xFF"},  // the neighbours of the surrogates are UTF-8
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Hex(c.line));
    std::string packed;
    AppendPackedLine(packed, c.line);
    EXPECT_EQ(Hex(packed), Hex(c.packed));
  }
}

// Up to 23 pieces, each one of `units` or a run of fewer than `runs` x's.
std::u16string RandomText(std::mt19937& random, const std::u16string& units, unsigned runs) {
  std::u16string text;
  for (int k = static_cast<int>(random() % 24); k > 0; --k) {
    if (random() % 3 == 0)
      text.append(random() % runs, u'x');
    else
      text += units[random() % units.size()];
  }
  return text;
}

// Texts with line breaks of every kind (CR LF, lone CR and LF, LF CR), the
// other control units around them, surrogates split by a break, and ASCII
// runs of every length: written with each break as a blank, in one pass,
// they are the bytes of writing the runs between the breaks each on its own,
// packed and in UTF-8, within the room of three bytes a unit.
TEST(PackedLines, BreaksAsBlanksAsTheRunsWrittenOneByOne) {
  std::mt19937 random(71);
  const std::u16string units = u"a\r\n\t\x0D\x0E\x1F\u00E9\u6587\U0001F600\xD800\xDC00";
  const auto written = [](char* (*put)(std::u16string_view, char*), std::u16string_view text) {
    const auto room = std::make_unique<char[]>(kPackedUnitBytes * text.size());
    return std::string(room.get(), put(text, room.get()));
  };
  for (int round = 0; round < 5000; ++round) {
    const std::u16string text = RandomText(random, units, 9);
    SCOPED_TRACE(Hex(text));
    std::string packed, utf8;
    for (size_t start = 0;;) {
      const size_t stop = std::min(text.find_first_of(u"\r\n", start), text.size());
      packed += written(PackText, std::u16string_view(text).substr(start, stop - start));
      utf8 += written(PutUtf8Text, std::u16string_view(text).substr(start, stop - start));
      if (stop == text.size()) break;
      packed += ' ';
      utf8 += ' ';
      start = stop + (text.compare(stop, 2, u"\r\n") == 0 ? 2 : 1);
    }
    ASSERT_EQ(Hex(written(PackTextBlankingBreaks, text)), Hex(packed));
    ASSERT_EQ(Hex(written(PutUtf8TextBlankingBreaks, text)), Hex(utf8));
  }
}

// Lines of every kind of unit, ASCII runs of every length among them: packed
// one after another, they come back unit for unit, and as the UTF-8 of the
// lines each followed by CR LF; no line end but the last byte of each line.
TEST(PackedLines, ComeBackUnitForUnitAndAsTheUtf8OfTheLines) {
  std::mt19937 random(47);
  const std::u16string units =
      u"a1 .-\"\u007F\u0080\u00E9\u07FF\u0800\u6587\uFF71\uFFFF\U0001F600\xD800\xDBFF\xDC00\xDFFF";
  for (int round = 0; round < 3000; ++round) {
    std::string packed;
    std::u16string whole;
    for (int line = static_cast<int>(random() % 6); line > 0; --line) {
      const std::u16string text = RandomText(random, units, 10);
      const size_t start = packed.size();
      AppendPackedLine(packed, text);
      ASSERT_EQ(packed.find(kPackedLineEnd, start), packed.size() - 1) << Hex(text);
      whole += text + u"\r\n";
    }
    std::u16string text;
    AppendPackedAsText(text, packed);
    ASSERT_EQ(Hex(text), Hex(whole));
    ASSERT_EQ(Hex(PackedAsUtf8(packed)), Hex(Utf16ToUtf8(whole)));
  }
}

// Pieces of up to hundreds of lines, most of them empty or a few bytes long,
// so that the line ends outgrow any room kept for them, with lone surrogates
// and ASCII runs around them: the UTF-8 of the lines each followed by CR LF.
TEST(PackedLines, ManyShortLinesAsTheUtf8OfTheLines) {
  std::mt19937 random(53);
  const std::u16string units = u"ab\u00E9\u6587\U0001F600\xD800\xDFFF";
  for (int round = 0; round < 400; ++round) {
    std::string packed;
    std::u16string whole;
    for (int line = static_cast<int>(random() % 600); line > 0; --line) {
      std::u16string text;
      if (random() % 4 == 0)
        for (int k = static_cast<int>(random() % 12); k > 0; --k) text += units[random() % units.size()];
      AppendPackedLine(packed, text);
      whole += text + u"\r\n";
    }
    ASSERT_EQ(Hex(PackedAsUtf8(packed)), Hex(Utf16ToUtf8(whole)));
  }
}

// Every piece of packed lines that starts and ends between characters, of
// every length from none to past four times sixteen bytes, from every start
// among the first lines: ASCII lines of every length from 0 to 40 (so line
// ends at every place of a group of sixteen bytes and its neighbours), then
// random lines of ASCII runs, CJK, pairs, lone surrogates and the other
// three- and four-byte forms from 0xED up, each as the reference writes it.
TEST(PackedLines, AsUtf8InEveryPieceAsTheReference) {
  std::mt19937 random(61);
  const std::u16string units = u"\u00E9\u6587\uD55C\uD7FF\uE000\uFFFF\U0001F600\U0010FFFF\xD800\xDBFF\xDC00\xDFFF";
  std::vector<std::u16string> lines;
  for (size_t n = 0; n <= 40; ++n) lines.emplace_back(n, u'a');
  for (int line = 0; line < 300; ++line) {
    std::u16string text;
    for (int k = static_cast<int>(random() % 8); k > 0; --k) {
      if (random() % 2 == 0)
        for (int a = static_cast<int>(random() % 40); a > 0; --a)
          text += static_cast<char16_t>(0x20 + random() % 0x5F);
      else
        text += units[random() % units.size()];
    }
    lines.push_back(text);
  }
  std::string packed;
  for (const std::u16string& line : lines) AppendPackedLine(packed, line);
  std::vector<size_t> starts;  // where each character or line end starts
  for (size_t i = 0; i < packed.size(); ++i)
    if ((static_cast<unsigned char>(packed[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(packed.size());
  ASSERT_GT(starts.size(), 2000u);
  for (size_t a = 0; a < starts.size(); a += a < 1200 ? 1 : 1 + random() % 50) {
    for (size_t b = a; b < starts.size() && starts[b] - starts[a] <= 70; ++b) {
      const std::string_view piece = std::string_view(packed).substr(starts[a], starts[b] - starts[a]);
      ASSERT_EQ(Hex(PackedAsUtf8(piece)), Hex(UnpackedAsUtf8(piece))) << "at " << starts[a];
    }
  }
  ASSERT_EQ(Hex(PackedAsUtf8(packed)), Hex(UnpackedAsUtf8(packed)));
}

// Lone surrogates at line ends and before other units, pairs, and texts long
// enough to be converted in several pieces: packed lines handed over in
// pieces of any number of lines (none included) give a file the bytes of
// converting the whole text at once, in UTF-8 and in the ANSI code page.
TEST(PackedFileBytes, AsTheWholeTextConverted) {
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  TTempDir dir;
  const std::filesystem::path file = dir / "file.txt";
  std::mt19937 random(13);
  for (int round = 0; round < 60; ++round) {
    const auto [lines, whole] = TrickyLines(random, round);
    std::vector<std::string> pieces;  // the packed lines cut anywhere between lines
    for (size_t i = 0; i < lines.size(); ++i) {
      if (pieces.empty() || random() % 4 == 0) pieces.emplace_back();
      AppendPackedLine(pieces.back(), lines[i]);
    }
    for (const bool utf8 : {true, false}) {
      const std::string expected = utf8 ? "\xEF\xBB\xBF" + Utf16ToUtf8(whole) : TextToAnsi(whole);
      TPackedFileBytes bytes(utf8);
      size_t next = 0;
      ASSERT_EQ(SaveTextBytes(
                    U16Path(file),
                    [&]() { return bytes.Of(next < pieces.size() ? std::string_view(pieces[next++]) : ""); }, utf8),
                TWriteResult::Written);
      ASSERT_EQ(ReadBytes(file), expected) << "utf8 " << utf8 << ", round " << round;
    }
  }
}

}  // namespace
