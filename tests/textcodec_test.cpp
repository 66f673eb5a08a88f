// UTF-8 / UTF-16 codecs and the splitting of a text into lines.
#include <gtest/gtest.h>

#include <random>

#include "support.h"
#include "util/TextCodec.h"

namespace {

constexpr char16_t R = kReplacementChar;

struct TDecodeCase {
  std::string bytes;
  std::u16string expected;
};

TEST(Utf8ToUtf16, DecodesWellFormedSequencesAtTheirBounds) {
  const TDecodeCase cases[] = {
      {"", u""},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\x80"},
      {"\xDF\xBF", u"\x7FF"},
      {"\xE0\xA0\x80", u"\x800"},
      {"\xED\x9F\xBF", u"\xD7FF"},
      {"\xEE\x80\x80", u"\xE000"},
      {"\xEF\xBF\xBF", u"\xFFFF"},
      {"\xE3\x81\x82", u"\u3042"},
      // Four-byte sequences become surrogate pairs.
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"\xEF\xBB\xBFx", u"\xFEFFx"},  // a mark inside the text is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Hex(Utf8ToUtf16(c.bytes)), Hex(c.expected));
  }
}

TEST(Utf8ToUtf16, EachMaximalInvalidSubpartBecomesOneReplacement) {
  const TDecodeCase cases[] = {
      // The standard's own example: a F1 80 80 | E1 80 | C2 | b | 80 | c | 80 | BF | d.
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
      // Truncated sequences, at the end and before another character.
      {"\xC3", {R}},
      {"\xE3\x81", {R}},
      {"\xF0\x9F\x98", {R}},
      {"\xE3\x81"
       "A",
       {R, u'A'}},
      {"\xF0\x9F\x98\xE3\x81\x82", {R, u'\u3042'}},
      {"\xC3\xC3\xA9", {R, u'\xE9'}},
      // Overlong forms: the lead byte (or lead and first trail) is a subpart of its own.
      {"\xC0\xAF", {R, R}},
      {"\xC1\xBF", {R, R}},
      {"\xE0\x80\xAF", {R, R, R}},
      {"\xE0\x9F\xBF", {R, R, R}},
      {"\xF0\x80\x80\xAF", {R, R, R, R}},
      {"\xF0\x8F\xBF\xBF", {R, R, R, R}},
      // Surrogates encoded in UTF-8, and values beyond U+10FFFF.
      {"\xED\xA0\x80", {R, R, R}},
      {"\xED\xBF\xBF", {R, R, R}},
      {"\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
      {"\xF4\x90\x80\x80", {R, R, R, R}},
      // Bytes that never occur in UTF-8.
      {"\xF5\x80\x80\x80", {R, R, R, R}},
      {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
      {"\xFE\xFF", {R, R}},
      {"\xFF"
       "a",
       {R, u'a'}},
      // Stray continuation bytes, one replacement each.
      {"\x80", {R}},
      {"\x80\xBF\xBF", {R, R, R}},
      {"\xE3\x81\x82\x82", {u'\u3042', R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Hex(Utf8ToUtf16(c.bytes)), Hex(c.expected));
  }
}

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacements) {
  struct TCase {
    std::u16string text;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  const TCase cases[] = {
      {u"", ""},
      {u"a\x80\x7FF\x800\xFFFF", "a\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {u"\xD83D", r},
      {u"\xD83D"
       u"A",
       r + "A"},
      {u"\xDE00", r},
      {u"\xDE00\xD83D", r + r},
      {u"\xD83D\xD83D\xDE00", r + "\xF0\x9F\x98\x80"},
      {u"\xD83D\xDE00\xDE00", "\xF0\x9F\x98\x80" + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    EXPECT_EQ(Hex(Utf16ToUtf8(c.text)), Hex(c.expected));
  }
}

// An ASCII byte always decodes to itself and ends any ill-formed sequence
// before it, so decoding the bytes in pieces that each open with one ASCII
// byte gives the text of decoding them at once; no such piece has eight ASCII
// bytes in a row, which the decoder takes at once.
TEST(Utf8ToUtf16, AsciiRunsAsByteByByte) {
  std::mt19937 random(19);
  static const char* const kPieces[] = {"12.5 ",
                                        "ch 1 2 3 4 \"",
                                        "abcdefghijklmnop",
                                        "\xE6\x96\x87",
                                        "\xF0\x9F\x98\x80",
                                        "\xE6\x96",
                                        "\xC0\x80",
                                        "\xFF",
                                        "\xED\xA0\x80",
                                        "\x7F",
                                        "\x80"};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int k = static_cast<int>(random() % 40); k > 0; --k) bytes += kPieces[random() % std::size(kPieces)];
    std::u16string expected;
    for (size_t start = 0; start < bytes.size();) {
      size_t end = start + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80) ++end;
      expected += Utf8ToUtf16(std::string_view(bytes).substr(start, end - start));
      start = end;
    }
    ASSERT_EQ(N(Utf8ToUtf16(bytes)), N(expected)) << ::testing::PrintToString(bytes);
  }
}

// Appends the scalar value cp as UTF-16: one unit, or a surrogate pair.
void AppendScalar(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// UTF-8 decoding one byte at a time by Unicode's table of well-formed
// sequences: each maximal ill-formed subpart becomes one U+FFFD.
std::u16string Utf8Reference(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(i);
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    size_t j = i + 1;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && j < bytes.size(); ++k, ++j) {
      if (b(j) < (k == 1 ? low : 0x80) || b(j) > (k == 1 ? high : 0xBF)) break;
      cp = cp << 6 | (b(j) & 0x3F);
    }
    if (length == 0 || j - i != static_cast<size_t>(length)) {
      out += u'\uFFFD';
      i = length == 0 ? i + 1 : j;
      continue;
    }
    AppendScalar(out, cp);
    i = j;
  }
  return out;
}

// Japanese text, ASCII runs and every kind of lead and continuation byte, cut
// anywhere: the decoder's fast paths against the byte-by-byte table.
TEST(Utf8ToUtf16, AsByTheTableOfWellFormedSequences) {
  std::mt19937 random(37);
  static const char* const kPieces[] = {"\xE6\x96\x87",     "\xEF\xBD\xB1", "\xE3\x80\x80", "12.5 abc",
                                        "\xE0\xA0\x80",     "\xE0\x9F\x80", "\xED\x9F\xBF", "\xED\xA0\x80",
                                        "\xF0\x9F\x98\x80", "\xC3\xA9"};
  static const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1,
                                         0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int k = static_cast<int>(random() % 30); k > 0; --k) {
      if (random() % 3 == 0)
        bytes += static_cast<char>(kBytes[random() % std::size(kBytes)]);
      else
        bytes += kPieces[random() % std::size(kPieces)];
    }
    ASSERT_EQ(Utf8ToUtf16(bytes), Utf8Reference(bytes)) << ::testing::PrintToString(bytes);
  }
}

// Names the system keeps as bytes: every byte string comes back byte for
// byte, its well-formed sequences read as Utf8ToUtf16 reads them and each
// other byte as its escape; text goes to the bytes of Utf16ToUtf8 except for
// a lone escape, which is its byte again.
TEST(EscapedUtf8, EveryByteStringRoundTripsAndWellFormedTextIsPlainUtf8) {
  struct TCase {
    std::string bytes;
    std::u16string text;
  };
  const TCase cases[] = {
      {"/tmp/\xFF\xFE-dir/q512", u"/tmp/\xDCFF\xDCFE-dir/q512"},
      {"caf\xC3\xA9 \xE6\x96\x87", u"caf\u00E9 \u6587"},
      {"a\xC3", u"a\xDCC3"},                          // a sequence cut off
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},        // a surrogate's bytes
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                  // an overlong form
      {"\xF0\x9F\x98\x80\x80", u"\U0001F600\xDC80"},  // a stray continuation byte behind a pair
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(EscapedUtf8ToUtf16(c.bytes), c.text);
    EXPECT_EQ(Utf16ToEscapedUtf8(c.text), c.bytes);
  }
  std::mt19937 random(41);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
    ASSERT_EQ(Utf16ToEscapedUtf8(EscapedUtf8ToUtf16(bytes)), bytes) << ::testing::PrintToString(bytes);
  }
  // Other lone surrogates are no bytes of a name: U+FFFD as in Utf16ToUtf8.
  for (const std::u16string text : {u"\xD800", u"\xDC7F", u"\xD83D\xDC80"})
    EXPECT_EQ(Utf16ToEscapedUtf8(text), Utf16ToUtf8(text));
}

TEST(Utf8Utf16, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u16string text;
    AppendScalar(text, cp);
    const std::string bytes = Utf16ToUtf8(text);
    const size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), length) << "U+" << Hex(std::u32string(1, cp));
    ASSERT_EQ(Utf8ToUtf16(bytes), text) << "U+" << Hex(std::u32string(1, cp));
  }
}

// Utf8Chars writes what Utf16ToUtf8 writes for every scalar value, and the
// value of a surrogate, which Utf16ToUtf8 never writes, in three bytes from
// ED A0 80 to ED BF BF.
TEST(Utf8Chars, EveryScalarValueAsUtf16ToUtf8AndASurrogateInThreeBytes) {
  const auto written = [](char32_t cp) {
    char bytes[4];
    return std::string(bytes, Utf8Chars(cp, bytes));
  };
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u16string text;
    AppendScalar(text, cp);
    ASSERT_EQ(written(cp), Utf16ToUtf8(text)) << "U+" << Hex(std::u32string(1, cp));
  }
  struct TCase {
    char32_t cp;
    std::string bytes;
  };
  const TCase surrogates[] = {{0xD800, "\xED\xA0\x80"},
                              {0xD83D, "\xED\xA0\xBD"},
                              {0xDBFF, "\xED\xAF\xBF"},
                              {0xDC00, "\xED\xB0\x80"},
                              {0xDFFF, "\xED\xBF\xBF"}};
  for (const TCase& c : surrogates)
    EXPECT_EQ(Hex(written(c.cp)), Hex(c.bytes)) << "U+" << Hex(std::u32string(1, c.cp));
}

TEST(Utf16BytesToText, TakesTheByteOrderAndReplacesAnOddLastByte) {
  struct TCase {
    std::string bytes;
    bool bigEndian;
    std::u16string expected;
  };
  const TCase cases[] = {
      {"", false, u""},
      {std::string("A\0B\0", 4), false, u"AB"},
      {std::string("\0A\0B", 4), true, u"AB"},
      {std::string("\x42\x30\x3D\xD8\x00\xDE", 6), false, u"\u3042\xD83D\xDE00"},
      {std::string("\x30\x42\xD8\x3D\xDE\x00", 6), true, u"\u3042\xD83D\xDE00"},
      {"A", false, {R}},
      {std::string("A\0B", 3), false, {u'A', R}},
      {std::string("\0AB", 3), true, {u'A', R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes) + (c.bigEndian ? "BE" : "LE"));
    EXPECT_EQ(Hex(Utf16BytesToText(c.bytes, c.bigEndian)), Hex(c.expected));
  }
}

TEST(SplitTextLines, EndsLinesAtCrLfCrOrLfAndTheTextAtNul) {
  struct TCase {
    std::u16string text;
    std::vector<std::u16string> expected;
  };
  const TCase cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"\r\r\n", {u"", u""}},
      {u"\n", {u""}},
      {u"\n\n", {u"", u""}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"a\r", {u"a"}},
      {u" x \t", {u" x \t"}},
      {std::u16string(u"a\r\nb\0c\r\nd", 9), {u"a", u"b"}},
      {std::u16string(u"\0a", 2), {}},
      {std::u16string(u"a\r\0\nb", 5), {u"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.text));
    EXPECT_EQ(SplitTextLines(c.text), c.expected);
  }
}

}  // namespace
