/*
 * Turns a store into JSON text by walking its fields in a fixed order and handing each value to
 * the Put overload for its type. Records call back into Field, which writes a key and then one
 * value, so nesting follows the shape of the data. All text gathers in one TJsonOut, which alone
 * decides on commas and line breaks; the Put functions only have to pair their brackets and write
 * exactly one value per key. Numbers and strings are formatted by JsonDouble and JsonString, which
 * can also be called on their own.
 */
#include "tools/StoreJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/Kinds.h"
#include "util/MyFunc.h"
#include "util/TextCodec.h"

namespace {

// A JSON text built value by value; it places the commas, and puts every
// member of the outermost object on a line of its own.
class TJsonOut {
 public:
  // BeginValue runs before the push, so the comma belongs to the enclosing bracket and not to the
  // new one.
  void Open(char bracket) {
    BeginValue();
    text += bracket;
    firsts.push_back(true);
  }
  // Needs an open bracket. The pop comes first: an empty stack then means that the outermost
  // bracket is closing, which gets a line of its own.
  void Close(char bracket) {
    firsts.pop_back();
    if (firsts.empty()) text += '\n';
    text += bracket;
  }
  // The name is widened char by char, so it has to be ASCII.
  void Key(std::string_view name) {
    BeginValue();
    text += JsonString(std::u16string(name.begin(), name.end()));
    text += ':';
    afterKey = true;
  }
  // The value goes in unescaped and must already be valid JSON.
  void Raw(std::string_view value) {
    BeginValue();
    text += value;
  }
  std::string Take() { return std::move(text); }

 private:
  // Called before every key, value and opening bracket. An object with a = 1 and b = 2 at the top
  // comes out as brace, line break, "a":1, comma, line break, "b":2, line break, brace: the keys
  // place the separators, and the values after them return early through afterKey.
  void BeginValue() {
    if (afterKey) {
      afterKey = false;
      return;
    }
    // The outermost value has no bracket around it, hence no separator, and firsts.back() would be
    // undefined here.
    if (firsts.empty()) return;
    if (!firsts.back()) text += ',';
    if (firsts.size() == 1) text += '\n';
    firsts.back() = false;
  }

  std::string text;
  std::vector<bool> firsts;  // per open bracket: no member written yet
  bool afterKey = false;
};

// Without this overload a bool would be promoted to int32_t and come out as 1 or 0.
void Put(TJsonOut& out, bool v) { out.Raw(v ? "true" : "false"); }
void Put(TJsonOut& out, int32_t v) {
  const std::u16string digits = IntStr(v);
  out.Raw(std::string(digits.begin(), digits.end()));
}
void Put(TJsonOut& out, double v) { out.Raw(JsonDouble(v)); }
void Put(TJsonOut& out, const std::u16string& v) { out.Raw(JsonString(v)); }

// Put is looked up when the template is instantiated, through the namespace of TJsonOut, so the
// overloads declared further down are found too.
template <typename T>
void Field(TJsonOut& out, std::string_view name, const T& value) {
  out.Key(name);
  Put(out, value);
}

// A member written under the name of the C++ member it comes from.
#define Q512_JSON_FIELD(record, member) Field(out, #member, (record).member)

void Put(TJsonOut& out, const TExIndPoint& p) {
  out.Open('{');
  Q512_JSON_FIELD(p, flg);
  Q512_JSON_FIELD(p, x);
  Q512_JSON_FIELD(p, y);
  Q512_JSON_FIELD(p, sta);
  out.Close('}');
}

// Written as a pair without names, so the order yn, no is all that tells the two apart for a
// reader of the JSON.
void Put(TJsonOut& out, const TExEntNo& e) {
  out.Open('[');
  Put(out, e.yn);
  Put(out, e.no);
  out.Close(']');
}

void Put(TJsonOut& out, const TExMojisyu& m) {
  out.Open('{');
  Q512_JSON_FIELD(m, MjsW);
  Q512_JSON_FIELD(m, MjsH);
  Q512_JSON_FIELD(m, MjsD);
  Q512_JSON_FIELD(m, MjsC);
  out.Close('}');
}

// A record of the store's record table (exchange/Kinds.h), field by field.
template <typename TRecord>
requires requires { TExFields<TRecord>::kAll; }
// The fold over the comma operator runs left to right, so the members appear in the order of kAll.
// The requires clause keeps types without such a field list out of this overload.
void Put(TJsonOut& out, const TRecord& r) {
  out.Open('{');
  std::apply([&](const auto&... field) { (Field(out, field.name, r.*field.member), ...); }, TExFields<TRecord>::kAll);
  out.Close('}');
}

// Entries first to last - 1 of a table or array, clamped to what it holds.
template <typename Table>
void PutRange(TJsonOut& out, const Table& table, int64_t first, int64_t last) {
  // With a table of 5 entries, a last of 7 becomes 5 and a last of -1 leaves the loop without a
  // pass, giving an empty array.
  last = std::min<int64_t>(last, static_cast<int64_t>(table.size()));
  out.Open('[');
  for (int64_t i = std::max<int64_t>(first, 0); i < last; ++i) Put(out, table[static_cast<size_t>(i)]);
  out.Close(']');
}

template <typename Table>
void PutAll(TJsonOut& out, const Table& table) {
  PutRange(out, table, 0, static_cast<int64_t>(table.size()));
}

template <typename Table>
void ArrayField(TJsonOut& out, std::string_view name, const Table& table, int32_t count) {
  out.Key(name);
  PutRange(out, table, 0, count);
}

// Four hex digits, the highest first: 0x001F gives 0, 0, 1, F through the shifts 12, 8, 4 and 0.
void AppendUnitEscape(std::string& text, char16_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  text += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(unit >> shift) & 0xF];
}

}  // namespace

// JSON has no number for NaN or the infinities, so they are sorted out before to_chars would write
// them as bare words.
std::string JsonDouble(double v) {
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  // The shortest text of a double takes at most 24 characters, as in -1.7976931348623157e+308.
  // to_chars adds no terminating zero, so the end pointer sets the length.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

std::string JsonString(std::u16string_view text) {
  std::string json = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Each escaped case continues with the next unit of the loop; only the default breaks out to
    // the tests below.
    switch (unit) {
      case u'"':
        json += "\\\"";
        continue;
      case u'\\':
        json += "\\\\";
        continue;
      case u'\b':
        json += "\\b";
        continue;
      case u'\f':
        json += "\\f";
        continue;
      case u'\n':
        json += "\\n";
        continue;
      case u'\r':
        json += "\\r";
        continue;
      case u'\t':
        json += "\\t";
        continue;
      default:
        break;
    }
    if (unit < 0x20) {
      AppendUnitEscape(json, unit);
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Both halves are converted in one call, since neither stands for a character alone; the
      // extra step of i keeps the low half from being seen again as a lone one.
      AppendUtf16AsUtf8(json, text.substr(i, 2));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUnitEscape(json, unit);
    } else {
      AppendUtf16AsUtf8(json, text.substr(i, 1));
    }
  }
  return json + "\"";
}

// Friend of TExData, so that the private attribute state can be shown.
class TExDataJson {
 public:
  static std::string Write(const TExData& d) {
    TJsonOut out;
    out.Open('{');
    Q512_JSON_FIELD(d, w_FlgLGrp);
    Q512_JSON_FIELD(d, w_FlgLay);
    Q512_JSON_FIELD(d, w_FlgCol);
    Q512_JSON_FIELD(d, w_FlgLtp);
    Q512_JSON_FIELD(d, w_FlgWid);
    Q512_JSON_FIELD(d, w_FlgMjs);
    Q512_JSON_FIELD(d, w_FlgMbs);
    Q512_JSON_FIELD(d, w_FlgFont);
    Q512_JSON_FIELD(d, w_FlgPCol);
    Q512_JSON_FIELD(d, w_FlgSCol);
    Q512_JSON_FIELD(d, w_IPNo);
    Q512_JSON_FIELD(d, w_LGrp);
    Q512_JSON_FIELD(d, w_Lay);
    Q512_JSON_FIELD(d, w_Col);
    Q512_JSON_FIELD(d, w_Ltp);
    Q512_JSON_FIELD(d, w_Wid);
    Q512_JSON_FIELD(d, w_Mjs);
    Q512_JSON_FIELD(d, w_MjsW);
    Q512_JSON_FIELD(d, w_MjsH);
    Q512_JSON_FIELD(d, w_MjsD);
    Q512_JSON_FIELD(d, w_MjsC);
    Q512_JSON_FIELD(d, w_Mbs);
    Q512_JSON_FIELD(d, w_Font);
    Q512_JSON_FIELD(d, w_Attr);
    Q512_JSON_FIELD(d, w_CrvNo);
    Q512_JSON_FIELD(d, w_CrvFl);
    Q512_JSON_FIELD(d, w_DimFl);
    Q512_JSON_FIELD(d, w_PtCol);
    Q512_JSON_FIELD(d, w_SlCol);
    Q512_JSON_FIELD(d, MojiCode);
    Q512_JSON_FIELD(d, Jikukaku);
    Q512_JSON_FIELD(d, ZumenFile);
    out.Key("LGrpScale");
    PutAll(out, d.LGrpScale);
    Q512_JSON_FIELD(d, ZumenXsize);
    Q512_JSON_FIELD(d, ZumenYsize);
    out.Key("Mojisyu");
    // Entry 0 is left out here and in RGB, so the first element of the JSON array is entry 1 of
    // the table.
    PutRange(out, d.Mojisyu, 1, static_cast<int64_t>(d.Mojisyu.size()));
    out.Key("RGB");
    PutRange(out, d.RGB, 1, static_cast<int64_t>(d.RGB.size()));
    Q512_JSON_FIELD(d, Zusun);
    Q512_JSON_FIELD(d, AreaX1);
    Q512_JSON_FIELD(d, AreaY1);
    Q512_JSON_FIELD(d, AreaX2);
    Q512_JSON_FIELD(d, AreaY2);
    Q512_JSON_FIELD(d, CurLGrp);
    Q512_JSON_FIELD(d, CurLay);
    Q512_JSON_FIELD(d, CurCol);
    Q512_JSON_FIELD(d, CurLtp);
    Q512_JSON_FIELD(d, CurWid);
    Q512_JSON_FIELD(d, CurMjs);
    Q512_JSON_FIELD(d, CurMjsW);
    Q512_JSON_FIELD(d, CurMjsH);
    Q512_JSON_FIELD(d, CurMjsD);
    Q512_JSON_FIELD(d, CurMjsC);
    Q512_JSON_FIELD(d, CurFont);
    out.Key("IPoints");
    PutAll(out, d.IPoints);
    Q512_JSON_FIELD(d, IPointN);
    Q512_JSON_FIELD(d, WidF);
    out.Key("LGrpStat");
    PutAll(out, d.LGrpStat);
    out.Key("LGrpName");
    PutAll(out, d.LGrpName);
    out.Key("LayStat");
    PutAll(out, d.LayStat);
    out.Key("LayName");
    PutAll(out, d.LayName);
    Q512_JSON_FIELD(d, EntN);
    ArrayField(out, "EntNo", d.EntNo, d.EntN);
    // Each kind's count and array, the dimension's held line behind the lines
    // as the fields are declared.
    TExKinds::ForEach([&](const auto& kind) {
      // A kind named X gives the key XN for its count, then X for the array cut to that count.
      const std::string name = kind.name;
      Field(out, name + "N", d.*kind.count);
      ArrayField(out, name, d.*kind.array, d.*kind.count);
      // An ordinary run-time test: the body names only d, so it compiles for every kind.
      if (kind.code == kKindLine) Q512_JSON_FIELD(d, EntSunLine);
    });
    Q512_JSON_FIELD(d, aCol);
    Q512_JSON_FIELD(d, aSCol);
    out.Close('}');
    return out.Take();
  }
};

std::string StoreJson(const TExData& data) { return TExDataJson::Write(data); }
