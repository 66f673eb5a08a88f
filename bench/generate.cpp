// Writes a realistic exchange file of N selected entities, as the host hands
// them over: the drawing's header records, then the entities with their
// attribute records. The same seed always gives the same file, so that
// benchmark runs and the two builds can be compared.
//
//   q512-generate [--seed S] [--ansi | --utf16] [--astral] [--mix all|texts|lines]
//                 [--noncanonical PERCENT] N FILE
//
// --ansi writes the Japanese ANSI code page without a byte-order mark (set
// LC_ALL=ja_JP.UTF-8 on POSIX), --utf16 UTF-16 LE behind a byte-order mark;
// the default is UTF-8 with a byte-order mark. --astral puts characters
// outside the Basic Multilingual Plane (surrogate pairs) and lone surrogate
// halves into some of the texts, as a host may pass them on; UTF-8 writes a
// lone half as the three bytes of its code point, which is ill-formed.
// --noncanonical spells PERCENT percent of the real fields in another form
// than FloatStr writes ("12.", "+3", "007", "1.50", ".5", "1E5",
// "-2.3290e+02", "232.90000000000001", "-0", ...), as a host or a
// hand-edited file may hold them; the selection is otherwise the same as
// without the option (the spellings draw from a random sequence of their
// own), and every spelling reads back as the same value, zero excepted: it
// may also come as the rounding residue of a computed value ("5e-11").
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "util/NumberReference.h"
#include "util/TextCodec.h"

namespace {

enum class TMix { All, Texts, Lines };
enum class TEncoding { Utf8, Ansi, Utf16 };

struct TOptions {
  uint32_t seed = 1;
  TEncoding encoding = TEncoding::Utf8;
  bool astral = false;
  TMix mix = TMix::All;
  int noncanonical = 0;  // percent of the real fields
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

// A number in fixed notation as FloatStr writes it, taken apart.
struct TFixedNumber {
  bool negative = false;
  std::u16string whole;     // the digits before the point
  std::u16string fraction;  // the digits after it; empty for a whole number

  std::u16string Sign() const { return negative ? u"-" : u""; }
  std::u16string Digits() const { return fraction.empty() ? whole : whole + u'.' + fraction; }
};

// Nothing for the scientific texts and "INF"/"NAN", which the fields
// spelled here never hold.
std::optional<TFixedNumber> SplitFixed(std::u16string_view text) {
  TFixedNumber n;
  n.negative = text.starts_with(u'-');
  if (n.negative) text.remove_prefix(1);
  const size_t point = text.find(u'.');
  n.whole = text.substr(0, point);
  if (point != std::u16string_view::npos) n.fraction = text.substr(point + 1);
  const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  if (n.whole.empty() || !std::ranges::all_of(n.whole, digit) || !std::ranges::all_of(n.fraction, digit))
    return std::nullopt;
  return n;
}

// The significant digits of a number that is not zero, with the power of ten
// of the last one: value = digits x 10^scale.
struct TSignificand {
  std::u16string digits;
  int scale = 0;
};

std::optional<TSignificand> SignificandOf(const TFixedNumber& n) {
  const std::u16string all = n.whole + n.fraction;
  const size_t first = all.find_first_not_of(u'0');
  if (first == std::u16string::npos) return std::nullopt;
  const size_t last = all.find_last_not_of(u'0');
  return TSignificand{all.substr(first, last - first + 1), static_cast<int>(n.whole.size() - last - 1)};
}

std::u16string SignedExponent(int e) {
  const int magnitude = e < 0 ? -e : e;
  return (e < 0 ? u"-" : u"+") + std::u16string(magnitude < 10 ? u"0" : u"") + IntStr(magnitude);
}

// The other spellings of one value; each gives nothing where it does not fit.
// "+3"
std::u16string WithPlus(const TFixedNumber& n) { return n.negative ? u"" : u'+' + n.Digits(); }
// "007", "-00232.9"
std::u16string WithLeadingZeros(const TFixedNumber& n) { return n.Sign() + u"00" + n.Digits(); }
// "1.50", "0.10"
std::u16string WithTrailingZero(const TFixedNumber& n) {
  return n.fraction.empty() ? u"" : n.Sign() + n.Digits() + u'0';
}
// "12."
std::u16string WithTrailingPoint(const TFixedNumber& n) {
  return n.fraction.empty() ? n.Sign() + n.whole + u'.' : u"";
}
// ".5", "-.25"
std::u16string WithoutLeadingZero(const TFixedNumber& n) {
  return n.whole == u"0" && !n.fraction.empty() ? n.Sign() + u'.' + n.fraction : u"";
}
// "-2.3290e+02": one digit before the point, a zero after the last one and
// a signed exponent of two digits, as printf-style writers give it.
std::u16string WithPaddedExponent(const TFixedNumber& n) {
  const std::optional<TSignificand> s = SignificandOf(n);
  if (!s) return u"";
  const int exponent = s->scale + static_cast<int>(s->digits.size()) - 1;
  return n.Sign() + s->digits.substr(0, 1) + u'.' + s->digits.substr(1) + u"0e" + SignedExponent(exponent);
}
// "1E5", "2329E-1"
std::u16string WithWholeSignificand(const TFixedNumber& n) {
  const std::optional<TSignificand> s = SignificandOf(n);
  return s ? n.Sign() + s->digits + u'E' + IntStr(s->scale) : u"";
}
// "232.90000000000001": the 17 digits that a writer aiming at the exact
// double gives; nothing where they are the canonical digits again.
std::u16string WithSeventeenDigits(const TFixedNumber& n) {
  const std::u16string canonical = n.Sign() + n.Digits();
  std::array<char, 32> text{};
  const double value = StrToFloatZGeneral(canonical);
  const std::to_chars_result result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 17);
  const std::u16string spelled(text.data(), result.ptr);
  return spelled == canonical ? u"" : spelled;
}

using TSpelling = std::u16string (*)(const TFixedNumber&);
constexpr TSpelling kSpellings[] = {
    WithPlus,           WithLeadingZeros,   WithTrailingZero,     WithTrailingPoint,
    WithoutLeadingZero, WithPaddedExponent, WithWholeSignificand, WithSeventeenDigits};

// Zero has spellings of its own, and where a host computed it, it may hold
// the rounding residue instead.
constexpr const char16_t* kZeroSpellings[] = {u"-0", u"0.0", u"-0.0", u"0E0", u"5e-11", u"-1.4210854715202e-14"};

// Spells a share of the real fields in another form than the canonical one,
// drawing from a random sequence of its own so that the selection stays the
// one the seed gives without it.
class TSpeller {
 public:
  TSpeller(uint32_t seed, int percent) : percent_(percent), random_(seed ^ 0x5EED5BE1u) {}

  std::u16string Spell(std::u16string canonical) {
    if (percent_ == 0 || Pick(100) >= percent_) return canonical;
    const std::optional<TFixedNumber> n = SplitFixed(canonical);
    if (!n) return canonical;
    std::vector<std::u16string> spellings;
    for (const TSpelling spelling : kSpellings)
      if (std::u16string s = spelling(*n); !s.empty()) spellings.push_back(std::move(s));
    if (canonical == u"0") spellings.insert(spellings.end(), std::begin(kZeroSpellings), std::end(kZeroSpellings));
    return spellings[static_cast<size_t>(Pick(static_cast<int>(spellings.size())))];
  }

 private:
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  int percent_;
  std::mt19937 random_;
};

class TGenerator {
 public:
  explicit TGenerator(TOptions options)
      : options_(std::move(options)), random_(options_.seed), speller_(options_.seed, options_.noncanonical) {}

  std::vector<std::u16string> Lines() {
    Header();
    // A selection of lines alone would be answered with "hq" right after
    // reading; two texts make mode "1" join and re-emit it like any other.
    if (options_.mix == TMix::Lines && options_.count >= 2) {
      for (int i = 0; i < 2; ++i) Add(u"ch " + Numbers(2) + u' ' + Reals({u"5", u"0"}) + u" \"" + Text());
      options_.count -= 2;
    }
    for (int64_t n = 0; n < options_.count;) n += Entity();
    return std::move(lines_);
  }

 private:
  void Add(std::u16string line) { lines_.push_back(std::move(line)); }

  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // Every real field goes through here: its canonical text, or another
  // spelling of it with --noncanonical.
  std::u16string Real(std::u16string canonical) { return speller_.Spell(std::move(canonical)); }
  std::u16string Reals(std::initializer_list<const char16_t*> fields) {
    std::u16string s;
    for (const char16_t* field : fields) {
      if (!s.empty()) s += u' ';
      s += Real(field);
    }
    return s;
  }

  // A coordinate as a host writes it: up to four decimals on a metric sheet.
  std::u16string Coord() {
    return Real(FloatStr(std::uniform_int_distribution<int>(-200000, 4000000)(random_) / 1000.0));
  }
  std::u16string Size(int lo, int hi) {
    return Real(FloatStr(std::uniform_int_distribution<int>(lo, hi)(random_) / 10.0));
  }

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
    Add(u"hk " + Real(FloatStr(Pick(4) == 0 ? 30.0 : 0.0)));
    std::u16string scales = u"hs";
    for (int g = 0; g < 16; ++g) scales += u' ' + Real(g % 3 == 0 ? u"100" : u"50");
    Add(scales);
    Add(u"hzs " + Reals({u"841", u"594"}));
    for (const char16_t* code : {u"hcw", u"hch", u"hcd", u"hcc"}) {
      std::u16string styles = code;
      for (int s = 1; s <= 10; ++s) styles += u' ' + (code[2] == u'c' ? IntStr(s % 9 + 1) : Real(FloatStr(s * 0.5)));
      Add(styles);
    }
    Add(u"hn " + Reals({u"0", u"0", u"841", u"594"}));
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
      Add(std::u16string(kCodes[Pick(6)]) + u' ' + Numbers(2) + u' ' + Size(10, 300) + u' ' + Real(u"0") + u" \"" +
          Text());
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
      Add(u"ci " + Numbers(2) + u' ' + Size(5, 5000) + u' ' + Real(u"0") + u' ' + Size(100, 3600) + u' ' +
          Reals({u"1", u"0"}));
    else if (roll < 87) {
      Add(u"msg");
      Add(Numbers(4));
      Add(u"cs " + Numbers(2) + u' ' + Reals({u"1", u"0"}) + u" \"" + FloatStr(Pick(100000) / 10.0));
    } else if (roll < 91) {
      if (Chance(50)) Add(u"lc10 " + IntStr(Pick(16777216)));
      Add(u"sl " + Numbers(Chance(50) ? 8 : 6));
    } else if (roll < 93) {
      Add(u"sc " + Numbers(2) + u' ' + Size(5, 500) + u' ' + Reals({u"1", u"0", u"0", u"360"}) + u' ' +
          IntStr(Chance(50) ? 100 : 0));
    } else if (roll < 97) {
      Add(u"pt " + Numbers(2));
    } else {
      Add(u"pt " + Numbers(2) + u' ' + Reals({u"1", u"0"}) + u' ' + IntStr(1 + Pick(10)));
    }
    return 1;
  }

  TOptions options_;
  std::mt19937 random_;
  TSpeller speller_;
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
    } else if (arg == "--noncanonical" && i + 1 < argc) {
      options.noncanonical = std::stoi(argv[++i]);
      if (options.noncanonical < 0 || options.noncanonical > 100) return false;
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
  return WriteFileBytes(Utf8ToUtf16(file), bytes) == TWriteResult::Written;
}

bool SaveLines(const TOptions& options, const std::vector<std::u16string>& lines) {
  if (options.encoding == TEncoding::Ansi)
    return SaveTextLines(Utf8ToUtf16(options.file), lines, false) == TWriteResult::Written;
  return SaveUnicodeLines(options.file, lines, options.encoding);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  try {
    if (!ParseOptions(argc, argv, options)) throw std::invalid_argument("usage");
  } catch (const std::exception&) {
    std::fprintf(stderr,
                 "usage: q512-generate [--seed S] [--ansi | --utf16] [--astral] [--mix all|texts|lines]\n"
                 "                     [--noncanonical PERCENT] N FILE\n");
    return 2;
  }
  const std::vector<std::u16string> lines = TGenerator(options).Lines();
  if (!SaveLines(options, lines)) {
    std::fprintf(stderr, "cannot write %s\n", options.file.c_str());
    return 1;
  }
  return 0;
}
