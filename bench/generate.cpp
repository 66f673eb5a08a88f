// Writes a realistic exchange file of N selected entities, as the host hands
// them over: the drawing's header records, then the entities with their
// attribute records. The same seed always gives the same file, so that
// benchmark runs and the two builds can be compared.
//
//   q512-generate [--seed S] [--ansi | --utf16] [--astral] [--mix all|texts|lines] N FILE
//
// --ansi writes the Japanese ANSI code page without a byte-order mark (set
// LC_ALL=ja_JP.UTF-8 on POSIX), --utf16 UTF-16 LE behind a byte-order mark;
// the default is UTF-8 with a byte-order mark. --astral puts characters
// outside the Basic Multilingual Plane (surrogate pairs) and lone surrogate
// halves into some of the texts, as a host may pass them on; UTF-8 writes a
// lone half as the three bytes of its code point, which is ill-formed.
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

namespace {

enum class TMix { All, Texts, Lines };
enum class TEncoding { Utf8, Ansi, Utf16 };

struct TOptions {
  uint32_t seed = 1;
  TEncoding encoding = TEncoding::Utf8;
  bool astral = false;
  TMix mix = TMix::All;
  int64_t count = -1;
  std::string file;
};

// Words that drafters put on drawings, in both scripts.
const char* const kWords[] = {"壁芯", "通り芯", "Ｘ１", "寸法", "柱",     "梁",    "GL+100", "FL",     "開口", "窓",
                              "扉",   "ｶﾞﾗｽ",   "A-A'", "断面", "平面図", "1:100", "W=900",  "H=2100", "設備", "PS"};

// Words with characters that take two UTF-16 units (a surrogate pair), alone
// or side by side, and with lone halves: a high one, a low one, a high one
// before a pair, a pair before a low one.
const char16_t* const kAstralWords[] = {
    u"\U00029E3D",       u"\U0001F600",          u"\xD83D", u"\xDE00", u"\xD83D\U0001F600",
    u"\U0001F600\xDE00", u"\U0001F3E0\U0001F3E2"};

class TGenerator {
 public:
  explicit TGenerator(TOptions options) : options_(std::move(options)), random_(options_.seed) {}

  std::vector<std::u16string> Lines() {
    Header();
    // A selection of lines alone would be answered with "hq" right after
    // reading; two texts make mode "1" join and re-emit it like any other.
    if (options_.mix == TMix::Lines && options_.count >= 2) {
      for (int i = 0; i < 2; ++i) Add(u"ch " + Numbers(2) + u" 5 0 \"" + Text());
      options_.count -= 2;
    }
    for (int64_t n = 0; n < options_.count;) n += Entity();
    return std::move(lines_);
  }

 private:
  void Add(std::u16string line) { lines_.push_back(std::move(line)); }

  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // A coordinate as a host writes it: up to four decimals on a metric sheet.
  std::u16string Coord() { return FloatStr(std::uniform_int_distribution<int>(-200000, 4000000)(random_) / 1000.0); }
  std::u16string Size(int lo, int hi) { return FloatStr(std::uniform_int_distribution<int>(lo, hi)(random_) / 10.0); }

  std::u16string Numbers(int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) {
      if (i > 0) s += u' ';
      s += Coord();
    }
    return s;
  }

  std::u16string Text() {
    std::u16string s;
    const int words = 1 + Pick(3);
    for (int i = 0; i < words; ++i) {
      if (i > 0) s += Chance(50) ? u" " : u"\u3000";
      s += Utf8ToUtf16(kWords[Pick(std::size(kWords))]);
      if (options_.astral && Chance(30)) s += kAstralWords[Pick(std::size(kAstralWords))];
    }
    return s;
  }

  void Header() {
    Add(u"file=C:\\CAD\\data\\" + IntStr(static_cast<int32_t>(options_.seed)) + u" plan.zmn");
    Add(u"hk " + FloatStr(Pick(4) == 0 ? 30.0 : 0.0));
    std::u16string scales = u"hs";
    for (int g = 0; g < 16; ++g) scales += g % 3 == 0 ? u" 100" : u" 50";
    Add(scales);
    Add(u"hzs 841 594");
    for (const char16_t* code : {u"hcw", u"hch", u"hcd", u"hcc"}) {
      std::u16string styles = code;
      for (int s = 1; s <= 10; ++s) styles += u' ' + (code[2] == u'c' ? IntStr(s % 9 + 1) : FloatStr(s * 0.5));
      Add(styles);
    }
    Add(u"hn 0 0 841 594");
    Add(u"lg0 2");
    Add(u"lgn" + Utf8ToUtf16("一般図"));
    Add(u"ly0 2");
    Add(u"lyn" + Utf8ToUtf16("通り芯"));
    Add(u"lc1");
    Add(u"lt1");
    Add(u"lw1");
    Add(u"cn\"$" + Utf8ToUtf16("ＭＳ ゴシック"));
    Add(u"cn3");
    Add(u"cc0");
    Add(u"pn1");
  }

  // Now and then the attributes change, as they do between entities of a
  // real selection.
  void Attributes() {
    if (Chance(10)) Add(u"lg" + std::u16string(1, u"0123456789ABCDEF"[Pick(16)]) + u" 2");
    if (Chance(15)) Add(u"ly" + std::u16string(1, u"0123456789ABCDEF"[Pick(16)]) + u" 2");
    if (Chance(15)) Add(u"lc" + IntStr(1 + Pick(9)));
    if (Chance(8)) Add(u"lt" + IntStr(1 + Pick(9)));
    if (Chance(5)) Add(u"lw" + IntStr(Pick(4)));
    if (Chance(3)) Add(u"z" + IntStr(1 + Pick(5)));
  }

  void TextStyle() {
    if (Chance(20))
      Add(u"cn0 " + Size(10, 60) + u" " + Size(10, 60) + u" " + Size(0, 5) + u" " + IntStr(1 + Pick(9)));
    else if (Chance(20))
      Add(u"cn" + IntStr(1 + Pick(10)));
    if (Chance(5)) Add(u"cc" + IntStr(Pick(9)));
  }

  // Writes one entity (a polyline counts its lines) and returns how many.
  int Entity() {
    Attributes();
    const int roll = Pick(100);
    if (options_.mix == TMix::Texts || (options_.mix == TMix::All && roll < 22)) {
      TextStyle();
      static const char16_t* const kCodes[] = {u"ch", u"ch", u"ch", u"cv", u"cr", u"co"};
      Add(std::u16string(kCodes[Pick(6)]) + u' ' + Numbers(2) + u' ' + Size(10, 300) + u" 0 \"" + Text());
      return 1;
    }
    if (options_.mix == TMix::Lines || roll < 55) {
      Add(Numbers(4));
      return 1;
    }
    if (roll < 70) {
      const int segments = 2 + Pick(5);
      Add(u"pl");
      for (int i = 0; i < segments; ++i) Add(Numbers(4));
      Add(u"#");
      return segments;
    }
    if (roll < 76)
      Add(u"ci " + Numbers(2) + u' ' + Size(5, 5000));
    else if (roll < 82)
      Add(u"ci " + Numbers(2) + u' ' + Size(5, 5000) + u" 0 " + Size(100, 3600) + u" 1 0");
    else if (roll < 87) {
      Add(u"msg");
      Add(Numbers(4));
      Add(u"cs " + Numbers(2) + u" 1 0 \"" + FloatStr(Pick(100000) / 10.0));
    } else if (roll < 91) {
      if (Chance(50)) Add(u"lc10 " + IntStr(Pick(16777216)));
      Add(u"sl " + Numbers(Chance(50) ? 8 : 6));
    } else if (roll < 93) {
      Add(u"sc " + Numbers(2) + u' ' + Size(5, 500) + u" 1 0 0 360 " + IntStr(Chance(50) ? 100 : 0));
    } else if (roll < 97) {
      Add(u"pt " + Numbers(2));
    } else {
      Add(u"pt " + Numbers(2) + u" 1 0 " + IntStr(1 + Pick(10)));
    }
    return 1;
  }

  TOptions options_;
  std::mt19937 random_;
  std::vector<std::u16string> lines_;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--ansi") {
      options.encoding = TEncoding::Ansi;
    } else if (arg == "--utf16") {
      options.encoding = TEncoding::Utf16;
    } else if (arg == "--astral") {
      options.astral = true;
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = static_cast<uint32_t>(std::stoul(argv[++i]));
    } else if (arg == "--mix" && i + 1 < argc) {
      const std::string_view mix = argv[++i];
      if (mix == "all")
        options.mix = TMix::All;
      else if (mix == "texts")
        options.mix = TMix::Texts;
      else if (mix == "lines")
        options.mix = TMix::Lines;
      else
        return false;
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return false;
  options.count = std::stoll(std::string(positional[0]));
  options.file = positional[1];
  return options.count >= 0;
}

bool IsLoneSurrogate(std::u16string_view text, size_t i) {
  if (IsHighSurrogate(text[i])) return i + 1 == text.size() || !IsLowSurrogate(text[i + 1]);
  return IsLowSurrogate(text[i]) && (i == 0 || !IsHighSurrogate(text[i - 1]));
}

// UTF-8 as an encoder that goes unit by unit writes it: a lone surrogate half
// becomes the three bytes of its code point.
void AppendUnitsAsUtf8(std::string& out, std::u16string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsLoneSurrogate(text, i)) continue;
    AppendUtf16AsUtf8(out, text.substr(run, i - run));
    out += static_cast<char>(0xE0 | text[i] >> 12);
    out += static_cast<char>(0x80 | (text[i] >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (text[i] & 0x3F));
    run = i + 1;
  }
  AppendUtf16AsUtf8(out, text.substr(run));
}

void AppendUnitsAsUtf16(std::string& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
}

// The Unicode forms: the byte-order mark, then every line with CR LF.
bool SaveUnicodeLines(const std::string& file, const std::vector<std::u16string>& lines, TEncoding encoding) {
  const bool utf16 = encoding == TEncoding::Utf16;
  const auto append = utf16 ? AppendUnitsAsUtf16 : AppendUnitsAsUtf8;
  std::string bytes = utf16 ? "\xFF\xFE" : "\xEF\xBB\xBF";
  for (const std::u16string& line : lines) {
    append(bytes, line);
    append(bytes, u"\r\n");
  }
  return WriteFileBytes(Utf8ToUtf16(file), bytes);
}

bool SaveLines(const TOptions& options, const std::vector<std::u16string>& lines) {
  if (options.encoding == TEncoding::Ansi) return SaveTextLines(Utf8ToUtf16(options.file), lines, false);
  return SaveUnicodeLines(options.file, lines, options.encoding);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  try {
    if (!ParseOptions(argc, argv, options)) throw std::invalid_argument("usage");
  } catch (const std::exception&) {
    std::fprintf(stderr,
                 "usage: q512-generate [--seed S] [--ansi | --utf16] [--astral] [--mix all|texts|lines] N FILE\n");
    return 2;
  }
  const std::vector<std::u16string> lines = TGenerator(options).Lines();
  if (!SaveLines(options, lines)) {
    std::fprintf(stderr, "cannot write %s\n", options.file.c_str());
    return 1;
  }
  return 0;
}
