// The POSIX build's own code page tables against the system's iconv, which
// the build converted with before them: for every byte, every pair of bytes,
// every UTF-16 unit and every supplementary character of each code page the
// program picks, AnsiToText and TextToAnsi give what iconv gives, with the
// same replacements (U+FFFD for each byte that starts no character, '?' for
// each character the code page lacks).
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support.h"

namespace {

// iconv between UTF-16LE and a code page, replacing as the program did with
// it: each input unit that fails is skipped (a whole surrogate pair when it is
// one) and `replacement` is appended instead.
class TIconv {
 public:
  TIconv(const char* to, const char* from, size_t unit, std::string replacement)
      : cd_(iconv_open(to, from)), unit_(unit), replacement_(std::move(replacement)) {}
  ~TIconv() {
    if (Opened()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The output of converting `input` in one call, none when the call fails.
  std::optional<std::string> Exact(std::string input) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in = input.data();
    char* dst = out;
    size_t inLeft = input.size(), outLeft = sizeof out;
    if (iconv(cd_, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    return std::string(out, static_cast<size_t>(dst - out));
  }

  std::string operator()(std::string input) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(input.size() * 2 + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size(), used = 0;
    while (inLeft > 0) {
      char* dst = out.data() + used;
      size_t outLeft = out.size() - used;
      const size_t rc = iconv(cd_, &in, &inLeft, &dst, &outLeft);
      used = out.size() - outLeft;
      if (rc != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      size_t skip = std::min(unit_, inLeft);
      if (unit_ == 2 && inLeft >= 4) {
        const auto high = static_cast<unsigned char>(in[1]), next = static_cast<unsigned char>(in[3]);
        if (high >= 0xD8 && high <= 0xDB && next >= 0xDC && next <= 0xDF) skip = 4;
      }
      in += skip;
      inLeft -= skip;
      if (out.size() - used < replacement_.size()) out.resize(out.size() * 2 + replacement_.size());
      out.replace(used, replacement_.size(), replacement_);
      used += replacement_.size();
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
  size_t unit_;
  std::string replacement_;
};

std::string LittleEndian(std::u16string_view text) {
  std::string bytes;
  for (const char16_t u : text) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
  return bytes;
}

std::u16string FromLittleEndian(std::string_view bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

struct TPage {
  const char* locale;
  uint32_t number;
  const char* iconvName;
};
const TPage kPages[] = {{"ja_JP.UTF-8", 932, "CP932"},
                        {"zh_CN.UTF-8", 936, "CP936"},
                        {"ko_KR.UTF-8", 949, "CP949"},
                        {"zh_TW.UTF-8", 950, "CP950"},
                        {"en_US.UTF-8", 1252, "CP1252"}};

// What iconv reads `bytes` as under the program's rule: a lead byte with its
// trail byte when iconv takes the two as a character, else the byte alone
// when it takes that, else U+FFFD for the byte, and on with the next one. The
// rule is iconv's own everywhere but at one pair (CP949 A2 E8), which iconv
// refuses after taking both bytes, so that the byte after it went too (a line
// end with it); decoding one byte at a time keeps that byte.
std::u16string ReadByCharacter(TIconv& iconv, std::string_view bytes) {
  std::u16string text;
  for (size_t i = 0; i < bytes.size();) {
    std::optional<std::string> units;
    if (i + 1 < bytes.size()) units = iconv.Exact(std::string(bytes.substr(i, 2)));
    const size_t taken = units ? 2 : 1;
    if (!units) units = iconv.Exact(std::string(bytes.substr(i, 1)));
    text += units ? FromLittleEndian(*units) : u"\uFFFD";
    i += taken;
  }
  return text;
}

class CodePages : public ::testing::TestWithParam<TPage> {
 protected:
  void SetUp() override { ASSERT_EQ(AnsiCodePage(), GetParam().number); }
  TScopedEnv locale_{"LC_ALL", GetParam().locale};
  TIconv decoder_{"UTF-16LE", GetParam().iconvName, 1, "\xFD\xFF"};
  TIconv encoder_{GetParam().iconvName, "UTF-16LE", 2, "?"};
};

TEST_P(CodePages, ReadEveryByteAndEveryPairOfBytesAsIconvDoes) {
  ASSERT_TRUE(decoder_.Opened());
  size_t differing = 0;
  for (unsigned first = 0; first < 256; ++first) {
    const std::string alone(1, static_cast<char>(first));
    differing += AnsiToText(alone) != FromLittleEndian(decoder_(alone));
    for (unsigned second = 0; second < 256; ++second) {
      const std::string two = alone + static_cast<char>(second);
      if (AnsiToText(two) == ReadByCharacter(decoder_, two)) continue;
      if (++differing < 5) ADD_FAILURE() << std::hex << first << " " << second;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST_P(CodePages, WriteEveryUnitAsIconvDoes) {
  ASSERT_TRUE(encoder_.Opened());
  size_t differing = 0;
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    if (TextToAnsi(text) == encoder_(LittleEndian(text))) continue;
    if (++differing < 5) ADD_FAILURE() << std::hex << unit;
  }
  EXPECT_EQ(differing, 0u);
  // Surrogates on their own, before and after other characters and a line end.
  for (const std::u16string text : {u"\xD800", u"\xDC00", u"a\xD83D\r\nb", u"\xDE00\xD83D",
                                    u"\xD83D"
                                    u"a",
                                    u"x\xDBFF"})
    EXPECT_EQ(TextToAnsi(text), encoder_(LittleEndian(text)));
}

// All of them in one text, each against iconv alone (which, given them all
// at once, takes long over each one it refuses).
TEST_P(CodePages, WriteEverySupplementaryCharacterAsIconvDoes) {
  ASSERT_TRUE(encoder_.Opened());
  std::u16string pairs;
  std::string expected;
  for (char32_t cp = 0x10000; cp < 0x110000; ++cp) {
    const std::u16string pair = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                 static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    pairs += pair;
    expected += encoder_(LittleEndian(pair));
  }
  EXPECT_TRUE(TextToAnsi(pairs) == expected);
}

// Long mixed texts, where a character's neighbours could matter.
TEST_P(CodePages, ConvertRandomTextsAsIconvDoes) {
  std::mt19937 random(GetParam().number);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 512, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 4 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
    const std::u16string text = AnsiToText(bytes);
    ASSERT_EQ(text, ReadByCharacter(decoder_, bytes));
    std::u16string units = text;
    for (char16_t& unit : units)
      if (random() % 8 == 0) unit = static_cast<char16_t>(random());
    ASSERT_EQ(TextToAnsi(units), encoder_(LittleEndian(units)));
  }
}

INSTANTIATE_TEST_SUITE_P(EachPage, CodePages, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<TPage>& page) {
                           return std::to_string(page.param.number);
                         });

}  // namespace
