// Helpers shared by the tests: readable UTF-16 literals, a probe into the
// store's private state, the folders and files of Folders.h, and guards of
// the process-wide settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Folders.h"
#include "exchange/ExData.h"
#include "util/TextCodec.h"

// UTF-16 text from a UTF-8 literal, for readable Japanese test data.
inline std::u16string U(std::string_view utf8) { return Utf8ToUtf16(utf8); }
// UTF-8 of a UTF-16 text, for readable failure messages.
inline std::string N(std::u16string_view text) { return Utf16ToUtf8(text); }

// Readable hex of bytes or units for failure messages.
template <typename TText>
std::string Hex(const TText& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const auto unit : text) {
    const auto value = static_cast<uint32_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
    for (int shift = static_cast<int>(sizeof unit) * 8 - 4; shift >= 0; shift -= 4)
      out += kDigits[(value >> shift) & 15];
    out += ' ';
  }
  return out;
}

// The store's private state and operations, for tests only.
class TExDataProbe {
 public:
  explicit TExDataProbe(TExData& data) : d(data) {}

#define Q512_PROBE_FIELD(field) \
  auto& field() { return d.field; }
  Q512_PROBE_FIELD(w_FlgLGrp)
  Q512_PROBE_FIELD(w_FlgLay)
  Q512_PROBE_FIELD(w_FlgCol)
  Q512_PROBE_FIELD(w_FlgLtp)
  Q512_PROBE_FIELD(w_FlgWid)
  Q512_PROBE_FIELD(w_FlgMjs)
  Q512_PROBE_FIELD(w_FlgMbs)
  Q512_PROBE_FIELD(w_FlgFont)
  Q512_PROBE_FIELD(w_FlgPCol)
  Q512_PROBE_FIELD(w_FlgSCol)
  Q512_PROBE_FIELD(w_IPNo)
  Q512_PROBE_FIELD(w_LGrp)
  Q512_PROBE_FIELD(w_Lay)
  Q512_PROBE_FIELD(w_Col)
  Q512_PROBE_FIELD(w_Ltp)
  Q512_PROBE_FIELD(w_Wid)
  Q512_PROBE_FIELD(w_Mjs)
  Q512_PROBE_FIELD(w_MjsW)
  Q512_PROBE_FIELD(w_MjsH)
  Q512_PROBE_FIELD(w_MjsD)
  Q512_PROBE_FIELD(w_MjsC)
  Q512_PROBE_FIELD(w_Mbs)
  Q512_PROBE_FIELD(w_Font)
  Q512_PROBE_FIELD(w_Attr)
  Q512_PROBE_FIELD(w_CrvNo)
  Q512_PROBE_FIELD(w_CrvFl)
  Q512_PROBE_FIELD(w_DimFl)
  Q512_PROBE_FIELD(w_PtCol)
  Q512_PROBE_FIELD(w_SlCol)
#undef Q512_PROBE_FIELD

  void AddEntNo(int32_t kind, int32_t index) { d.AddEntNo(kind, index); }
  void MakeEntAttr(TExEntAttr& a) { d.MakeEntAttr(a); }
  void ReadTempLine(const std::u16string& line) { d.ReadTempLine(line); }
  int32_t ColNo(int32_t col) { return d.ColNo(col); }
  int32_t LtpNo(int32_t ltp) { return d.LtpNo(ltp); }
  int32_t ColToRGB(int32_t col) { return d.ColToRGB(col); }

 private:
  TExData& d;
};

// The command buffer as a vector of UTF-8 lines.
inline std::vector<std::string> Lines(const TExData& data) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < data.t_MemN; ++i) lines.push_back(N(data.t_Mem[static_cast<size_t>(i)]));
  return lines;
}

// A call sequence on a fresh store (its attribute cache as S_Init leaves it)
// and the command lines it must buffer.
struct TScriptCase {
  const char* name;
  std::function<void(TExData&)> calls;
  std::vector<std::string> expected;
};

inline void ExpectScripts(const std::vector<TScriptCase>& cases) {
  for (const TScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TExData data;
    c.calls(data);
    EXPECT_EQ(Lines(data), c.expected);
  }
}

inline std::u16string U16Path(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

// Bytes of files as the host and the tool write them: the UTF-8 byte-order
// mark, lines each ended by CR LF, and a settings file (UTF-8 with the mark).
constexpr char kBom[] = "\xEF\xBB\xBF";
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
inline std::string Settings(const std::vector<std::string>& lines) { return kBom + Crlf(lines); }

// Lines for a converter to trip on: lone surrogates at line ends and before
// other units, pairs, and in the last rounds (round 56 on) enough lines to be
// converted in several pieces; and the whole text they make with CR LF ends.
struct TTrickyLines {
  std::vector<std::u16string> lines;
  std::u16string whole;
};
inline TTrickyLines TrickyLines(std::mt19937& random, int round) {
  static const std::u16string units = u"a1 .\"\u6587\u5B57\uFF71\u00E9\U0001F600\xD800\xDC00\xD83D";
  TTrickyLines t;
  t.lines.resize(random() % (round < 56 ? 50 : 20000));
  for (std::u16string& line : t.lines)
    for (int k = static_cast<int>(random() % 12); k > 0; --k) line += units[random() % units.size()];
  for (const std::u16string& line : t.lines) t.whole += line + u"\r\n";
  return t;
}

// Sets an environment variable for the lifetime of the object.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~TScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Sets one of the process-wide settings (the decimal separator, the Esc key
// probe, the read probe) for the lifetime of the object, then puts back the
// value it has outside the tests.
template <typename T>
class TScopedSetting {
 public:
  TScopedSetting(void (*set)(T), T value, T normal) : set_(set), normal_(normal) { set_(value); }
  ~TScopedSetting() { set_(normal_); }
  TScopedSetting(const TScopedSetting&) = delete;
  TScopedSetting& operator=(const TScopedSetting&) = delete;

 private:
  void (*set_)(T);
  T normal_;
};
