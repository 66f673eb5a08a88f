// The fast paths of the hot routines against straightforward versions kept
// here: number formatting and reading, text-file reading line by line and
// writing without an intermediate text, and the packed command buffer, on
// generated data.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exchange/MemBuffer.h"
#include "platform/platform.h"
#include "support.h"
#include "util/MyFunc.h"

namespace {

// FloatStr the slow way: printf's correctly rounded 15 significant digits,
// trailing zeros dropped, fixed notation for decimal exponents -3 to 15.
std::u16string FloatStrReference(double v) {
  if (std::isnan(v)) return std::signbit(v) ? u"-NAN" : u"NAN";
  if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
  if (v == 0) return u"0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int e = std::atoi(p + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = v < 0 ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      text += "0." + std::string(static_cast<size_t>(-e), '0') + digits;
    } else {
      text += digits.substr(0, static_cast<size_t>(std::min(e, count)));
      if (e > count) text += std::string(static_cast<size_t>(e - count), '0');
      if (count > e) text += "." + digits.substr(static_cast<size_t>(e));
    }
  } else {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    text += "E" + std::to_string(e - 1);
  }
  return U(text);
}

// Values of every shape a drawing holds and around the fast path's bounds.
std::vector<double> SampleValues() {
  std::mt19937_64 random(7);
  std::vector<double> values = {0.0, -0.0, 1e-4, 9.9999e-5, 1.5e-5, 1e-6, 0.0001000001, 999999999.999999, 1e9,
                                123456789.123456, 0.1 + 0.2, 1.0 / 3, 2620.947, -84.973, 5e-324, 1e300,
                                4503599627370497.0, 1e15, 1e16, 123456789012345.0};
  for (int i = 0; i < 40000; ++i) {
    const int shape = static_cast<int>(random() % 4);
    const double sign = random() % 2 ? -1 : 1;
    if (shape == 0) {
      // k / 10^d: the numbers hosts write.
      const int d = static_cast<int>(random() % 10);
      const double digits = std::pow(10.0, static_cast<double>(1 + random() % 12));
      values.push_back(sign * static_cast<double>(random() % static_cast<uint64_t>(digits)) / std::pow(10.0, d));
    } else if (shape == 1) {
      // Results of arithmetic: rotated or scaled coordinates.
      values.push_back(sign * static_cast<double>(random() % 4000000) / 1000.0 * std::cos(0.001 * (random() % 6283)));
    } else if (shape == 2) {
      // Any magnitude.
      values.push_back(sign * std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 80));
    } else {
      // Any bit pattern.
      double v;
      const uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
      values.push_back(v);
    }
  }
  return values;
}

TEST(FastNumbers, FloatStrMatchesThePrintfRounding) {
  for (const char16_t separator : {u'.', u','}) {
    SetDecimalSeparator(separator);
    for (const double v : SampleValues()) {
      std::u16string expected = FloatStrReference(v);
      for (char16_t& c : expected)
        if (c == u'.') c = separator;
      ASSERT_EQ(N(FloatStr(v)), N(expected)) << std::hexfloat << v;
    }
  }
  SetDecimalSeparator(u'.');
}

TEST(FastNumbers, StrToFloatZReadsWhatStrtodReads) {
  for (const double v : SampleValues()) {
    if (!std::isfinite(v)) continue;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    ASSERT_EQ(StrToFloatZ(U(buffer)), std::strtod(buffer, nullptr)) << buffer;
  }
  // Longer than any stack buffer: the digits still count.
  const std::string longText = "0." + std::string(100, '0') + "15";
  EXPECT_EQ(StrToFloatZ(U(longText)), std::strtod(longText.c_str(), nullptr));
  EXPECT_EQ(StrToFloatZ(U("-" + longText)), -std::strtod(longText.c_str(), nullptr));
}

uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Decimal texts of every shape around the short-decimal fast path's bounds:
// up to 20 digits (with leading zeros), exponents near +-22 and far beyond,
// signs, leading blanks, and texts it must leave to the general path.
TEST(FastNumbers, StrToFloatZFastPathAsTheGeneralPath) {
  std::mt19937_64 random(23);
  const auto digitsText = [&random](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  std::vector<std::string> texts = {"0", "-0", "+0.0", "1.", ".5", "-.5", "+.5e3", ".", "-", "+", "e5", "1e", "1e+",
                                    "1e-", " 1", "  -2.5", "1 ", "1..2", "1.2.3", "--1", "0x10", "1e0022", "1e23",
                                    "9007199254740992", "9007199254740993", "900719925474099.3", "1e-22", "1e22",
                                    "123456789012345678e-22", "1E5", "4.9e-324", "1e400", "1e-400", "00000000000000000001"};
  for (int i = 0; i < 200000; ++i) {
    std::string text(random() % 8 == 0 ? random() % 3 : 0, ' ');
    if (random() % 2) text += random() % 2 ? "-" : "+";
    const int whole = static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 12);
    if (random() % 4 == 0) text += std::string(random() % 4, '0');
    text += digitsText(whole);
    if (random() % 3) text += "." + digitsText(fraction);
    if (random() % 3 == 0) {
      text += random() % 2 ? "e" : "E";
      if (random() % 2) text += random() % 2 ? "-" : "+";
      text += std::to_string(random() % 8 == 0 ? random() % 400 : random() % 30);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::u16string units = U(text);
    ASSERT_EQ(Bits(StrToFloatZ(units)), Bits(StrToFloatZGeneral(units))) << '"' << text << '"';
  }
}

// Random text-file contents: mixed line ends, Japanese, ill-formed UTF-8,
// a NUL now and then.
std::string RandomFileBytes(std::mt19937& random, bool utf8) {
  static const char* const kPieces[] = {"ch 1 2 3 4 \"", "12.5 ", "\r\n", "\r", "\n", "\r\r\n", "a",
                                        "\xE6\x96\x87\xE5\xAD\x97", "\xF0\x9F\x98\x80", "\xE6\x96", "\xC0\x80",
                                        "\xFF", "\x95\xB6", "\xEA\x80", " ", "\t"};
  std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
  const int pieces = static_cast<int>(random() % 400);
  for (int i = 0; i < pieces; ++i) {
    if (random() % 500 == 0) bytes += '\0';
    bytes += kPieces[random() % std::size(kPieces)];
  }
  return bytes;
}

TEST(FastTextFiles, LinesAsTheWholeTextSplitsThem) {
  TTempDir dir;
  const std::u16string path = U16Path(dir / "f.txt");
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const bool utf8 = round % 3 != 0;
    const std::string bytes = RandomFileBytes(random, utf8);
    WriteBytes(dir / "f.txt", bytes);
    const std::vector<std::u16string> expected =
        SplitTextLines(utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes));
    const std::optional<TTextFile> file = LoadTextLines(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->lines, expected) << ::testing::PrintToString(bytes);
    EXPECT_EQ(file->encoding, utf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
  }
}

// A file is read in pieces: whatever straddles the end of a piece (a CR LF, a
// lone CR, a character, a NUL, a line longer than a piece) comes out as from
// the whole text, in UTF-8 and in the ANSI code page (CP932 here: two-byte
// characters, a lead byte before a line end); so do files too short to show
// their mark.
TEST(FastTextFiles, PiecesAsTheWholeText) {
  TTempDir dir;
  const std::u16string path = U16Path(dir / "f.txt");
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
    WriteBytes(dir / "f.txt", bytes);
    const bool utf8 = bytes.rfind(mark, 0) == 0;
    const std::vector<std::u16string> expected =
        SplitTextLines(utf8 ? Utf8ToUtf16(std::string_view(bytes).substr(3)) : AnsiToText(bytes));
    const std::optional<TTextFile> file = LoadTextLines(path);
    ASSERT_TRUE(file.has_value());
    const std::string ending = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 24));
    ASSERT_EQ(file->lines, expected) << bytes.size() << " bytes, ending " << ::testing::PrintToString(ending);
    EXPECT_EQ(file->encoding, utf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
  }
}

// An ASCII byte always decodes to itself and ends any ill-formed sequence
// before it, so decoding the bytes in pieces that each open with one ASCII
// byte gives the text of decoding them at once; no such piece has eight ASCII
// bytes in a row, which the decoder takes at once.
TEST(FastTextFiles, Utf8AsciiRunsAsByteByByte) {
  std::mt19937 random(19);
  static const char* const kPieces[] = {"12.5 ", "ch 1 2 3 4 \"", "abcdefghijklmnop", "\xE6\x96\x87", "\xF0\x9F\x98\x80",
                                        "\xE6\x96", "\xC0\x80", "\xFF", "\xED\xA0\x80", "\x7F", "\x80"};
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
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    i = j;
  }
  return out;
}

// Japanese text, ASCII runs and every kind of lead and continuation byte, cut
// anywhere: the decoder's fast paths against the byte-by-byte table.
TEST(FastTextFiles, Utf8AsByTheTableOfWellFormedSequences) {
  std::mt19937 random(37);
  static const char* const kPieces[] = {"\xE6\x96\x87", "\xEF\xBD\xB1", "\xE3\x80\x80", "12.5 abc", "\xE0\xA0\x80",
                                        "\xE0\x9F\x80", "\xED\x9F\xBF", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xC3\xA9"};
  static const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1,
                                         0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int k = static_cast<int>(random() % 30); k > 0; --k) {
      if (random() % 3 == 0) bytes += static_cast<char>(kBytes[random() % std::size(kBytes)]);
      else bytes += kPieces[random() % std::size(kPieces)];
    }
    ASSERT_EQ(Utf8ToUtf16(bytes), Utf8Reference(bytes)) << ::testing::PrintToString(bytes);
  }
}

TEST(FastTextFiles, SavedBytesAsTheWholeTextConverted) {
  TTempDir dir;
  const std::u16string path = U16Path(dir / "f.txt");
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(13);
  // Lone surrogates at line ends and before other units, pairs, and texts
  // long enough to be converted in several pieces.
  const std::u16string units = u"a1 .\"\u6587\u5B57\uFF71\u00E9\U0001F600\xD800\xDC00\xD83D";
  for (int round = 0; round < 60; ++round) {
    std::vector<std::u16string> lines(random() % (round < 56 ? 50 : 20000));
    for (std::u16string& line : lines)
      for (int k = static_cast<int>(random() % 12); k > 0; --k) line += units[random() % units.size()];
    std::u16string whole;
    for (const std::u16string& line : lines) whole += line + u"\r\n";
    for (const bool utf8 : {true, false}) {
      ASSERT_TRUE(SaveTextLines(path, lines, utf8));
      const std::string expected = utf8 ? "\xEF\xBB\xBF" + Utf16ToUtf8(whole) : TextToAnsi(whole);
      ASSERT_EQ(ReadBytes(dir / "f.txt"), expected) << "utf8 " << utf8 << ", round " << round;
    }
  }
}

// The packed command buffer gives every line back unit for unit, and the
// written script has the bytes of saving those lines as texts; enough lines
// to fill several blocks and pieces.
TEST(PackedCommandBuffer, LinesAndScriptAsWithOneStringPerLine) {
  TTempDir dir;
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  std::mt19937 random(17);
  const std::u16string units = u"a1 .-\"\u00E9\u6587\uFF71\U0001F600\xD800\xDC00\xD83D\xDFFF\u07FF\u0800\uFFFF";
  for (const size_t count : {size_t{0}, size_t{1}, size_t{999}, size_t{1001}, size_t{30000}}) {
    for (const bool utf8 : {true, false}) {
      TExData store;
      store.MojiCode = utf8;
      std::vector<std::u16string> lines(count);
      for (std::u16string& line : lines) {
        for (int k = static_cast<int>(random() % (random() % 10 == 0 ? 600 : 20)); k > 0; --k)
          line += units[random() % units.size()];
        store.SendMem(line);
      }
      ASSERT_EQ(store.t_Mem.size(), (count + 999) / 1000 * 1000);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(store.t_Mem[i], lines[i]) << i;
      EXPECT_EQ(store.t_Mem[count], u"");
      store.SaveTempFile(U16Path(dir / "JWC_TEMP.TXT"));
      if (count == 0) lines = {u"hq"};
      ASSERT_TRUE(SaveTextLines(U16Path(dir / "expected.txt"), lines, utf8));
      ASSERT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), ReadBytes(dir / "expected.txt")) << count << " lines, utf8 " << utf8;
    }
  }
}

// A line longer than a piece of the writer, or than a block of the buffer,
// goes whole into a piece and into a block of its own; the lines around it
// keep their places. So does a count of lines that differs from the lines
// written: the first ones go out, or empty lines follow them.
TEST(PackedCommandBuffer, LongLinesAndCountsOtherThanTheLinesWritten) {
  TTempDir dir;
  const std::vector<std::u16string> lines = {u"a", std::u16string(100000, u'\u6587'), u"b",
                                             std::u16string(400000, u'\u5B57') + u"\xD800", u"c"};
  TExData store;
  store.MojiCode = true;
  for (const std::u16string& line : lines) store.SendMem(line);
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(store.t_Mem[i], lines[i]) << i;
  for (const int32_t count : {5, 4, 1, 7}) {
    store.t_MemN = count;
    store.SaveTempFile(U16Path(dir / "JWC_TEMP.TXT"));
    std::vector<std::u16string> expected(lines.begin(), lines.begin() + std::min<int32_t>(count, 5));
    expected.resize(static_cast<size_t>(count));
    ASSERT_TRUE(SaveTextLines(U16Path(dir / "expected.txt"), expected, true));
    ASSERT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), ReadBytes(dir / "expected.txt")) << count << " lines";
  }
}

// Lines written one after another with now and then a step back that rewrites
// an earlier line and drops the rest, across the blocks of bytes and of line
// starts, against one string per line.
TEST(PackedCommandBuffer, RewritesAsWithOneStringPerLine) {
  std::mt19937 random(29);
  const std::u16string units = u"0123456789 .-abcdefgh\u6587\U0001F600";
  TExMemBuffer buffer;
  std::vector<std::u16string> model;
  for (int step = 0; step < 60000; ++step) {
    size_t index = model.size();
    if (random() % 500 == 0 && !model.empty()) index -= std::min<size_t>(model.size(), 1 + random() % 9000);
    std::u16string line;
    for (int k = static_cast<int>(random() % (random() % 50 == 0 ? 400 : 30)); k > 0; --k)
      line += units[random() % units.size()];
    buffer.SetLine(index, line);
    model.resize(index);
    model.push_back(line);
  }
  ASSERT_EQ(buffer.Lines(), model.size());
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(buffer[i], model[i]) << i;
}

// A control unit is dropped wherever it stands and leaves the words as they
// were, but sends the line down the general splitting path: so a line of
// plain words and blanks, with or without a text at its end, must give the
// store the same state both ways.
TEST(FastReading, PlainLinesAsThroughTheGeneralSplitting) {
  static const char* const kCodes[] = {"lc3", "lc10", "lt2", "lw1", "lgA", "ly4", "lyF", "cn1", "cn0", "cc2", "z1",
                                       "z4", "pn2", "pl", "#", "msg", "ch", "cs", "cr", "ci", "pt", "sl", "sc", "so",
                                       "BL", "hk", "hs", "hzs", "hcw", "hn", "bz", "hp3", "hhp2ln", "lgn", "lyn",
                                       "hrgb", "-12.5", "3e2", "x1F", "$ff", "\xE6\x96\x87", "a\xE5\xAD\x97" "b"};
  std::mt19937 random(31);
  const auto token = [&random]() -> std::string {
    if (random() % 3 == 0) return kCodes[random() % std::size(kCodes)];
    std::string number = random() % 4 == 0 ? "-" : "";
    number += std::to_string(random() % 5000);
    if (random() % 2) number += "." + std::to_string(random() % 1000);
    return number;
  };
  const auto blanks = [&random](bool some) {
    std::string b = some ? " " : "";
    while (random() % 5 == 0) b += random() % 3 ? " " : "\t";
    return b;
  };
  TExData plain, general;
  for (int round = 0; round < 20000; ++round) {
    std::string line = blanks(false);
    for (int k = static_cast<int>(random() % 10); k > 0; --k) line += token() + blanks(k > 1);
    // Now and then a text: a quote after a blank or inside a word, and a tail
    // of blanks, quotes, equals signs and ideographic spaces.
    if (random() % 3 == 0) {
      static const char* const kTail[] = {"a", " ", "\"", "=", "\xE3\x80\x80", "\xE5\xAD\x97", "1.5", "\t"};
      line += random() % 4 ? " \"" : "\"";
      for (int k = static_cast<int>(random() % 8); k > 0; --k) line += kTail[random() % std::size(kTail)];
    }
    std::u16string units = U(line);
    std::u16string withControl = units;
    withControl.insert(random() % (units.size() + 1), 1, static_cast<char16_t>(1 + random() % 8));
    TExDataProbe(plain).ReadTempLine(units);
    TExDataProbe(general).ReadTempLine(withControl);
  }
  ASSERT_GT(plain.EntN, 1000);
  EXPECT_EQ(plain.EntN, general.EntN);
  EXPECT_EQ(plain.Jikukaku, general.Jikukaku);
  EXPECT_EQ(plain.LGrpScale, general.LGrpScale);
  EXPECT_EQ(plain.ZumenXsize, general.ZumenXsize);
  EXPECT_EQ(plain.Zusun, general.Zusun);
  EXPECT_EQ(plain.AreaX2, general.AreaX2);
  EXPECT_EQ(plain.RGB, general.RGB);
  EXPECT_EQ(plain.IPointN, general.IPointN);
  EXPECT_EQ(plain.LGrpName, general.LGrpName);
  EXPECT_EQ(plain.LayName, general.LayName);
  EXPECT_EQ(plain.CurMjsW, general.CurMjsW);
  EXPECT_EQ(TExDataProbe(plain).w_Attr(), TExDataProbe(general).w_Attr());
  EXPECT_EQ(TExDataProbe(plain).w_CrvNo(), TExDataProbe(general).w_CrvNo());
  for (TExData* store : {&plain, &general}) store->S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
  EXPECT_EQ(Lines(plain), Lines(general));
}

TEST(FastTextFiles, RewritingInPlaceLeavesExactlyTheNewBytes) {
  TTempDir dir;
  const std::u16string path = U16Path(dir / "f.txt");
  WriteBytes(dir / "f.txt", std::string(100000, 'x'));
  ASSERT_TRUE(WriteFileBytes(path, "short"));
  EXPECT_EQ(ReadBytes(dir / "f.txt"), "short");
  ASSERT_TRUE(WriteFilePieces(path, [n = 0](std::string& piece) mutable {
    if (n++ < 3) piece = std::string(70000, static_cast<char>('a' + n));
  }));
  EXPECT_EQ(ReadBytes(dir / "f.txt"), std::string(70000, 'b') + std::string(70000, 'c') + std::string(70000, 'd'));
  ASSERT_TRUE(WriteFilePieces(path, [](std::string&) {}));
  EXPECT_EQ(ReadBytes(dir / "f.txt"), "");
}

TEST(FastTextFiles, AnsiKeepsTheUnitAfterALoneHighSurrogate) {
  // The high surrogate alone is one unknown character; the CR LF after it and
  // the letter in the next line stay.
  TScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  EXPECT_EQ(TextToAnsi(u"a\xD83D\r\nb"), "a?\r\nb");
  EXPECT_EQ(TextToAnsi(u"a\xD83D" u"b"), "a?b");
  EXPECT_EQ(TextToAnsi(u"a\U0001F600b"), "a?b");
}

}  // namespace
