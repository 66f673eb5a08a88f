// UTF-8 / UTF-16 codecs and the splitting of a text into lines.
#include <gtest/gtest.h>

#include "support.h"
#include "util/TextCodec.h"

namespace {

constexpr char16_t R = kReplacementChar;

// Readable hex of bytes or units for failure messages.
template <typename TText>
std::string Hex(const TText& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const auto unit : text) {
    const auto value = static_cast<uint32_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
    for (int shift = static_cast<int>(sizeof unit) * 8 - 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
    out += ' ';
  }
  return out;
}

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
      {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
      // Truncated sequences, at the end and before another character.
      {"\xC3", {R}},
      {"\xE3\x81", {R}},
      {"\xF0\x9F\x98", {R}},
      {"\xE3\x81" "A", {R, u'A'}},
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
      {"\xFF" "a", {R, u'a'}},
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
      {u"\xD83D" u"A", r + "A"},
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

TEST(Utf8Utf16, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u16string text;
    if (cp < 0x10000) {
      text = std::u16string(1, static_cast<char16_t>(cp));
    } else {
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    const std::string bytes = Utf16ToUtf8(text);
    const size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), length) << "U+" << Hex(std::u32string(1, cp));
    ASSERT_EQ(Utf8ToUtf16(bytes), text) << "U+" << Hex(std::u32string(1, cp));
  }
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
