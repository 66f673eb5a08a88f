#include "TextCodec.h"

#include <cstdint>

#include "LineBreaks.h"
#include "WordAtATime.h"

namespace {

// The length of the UTF-8 sequence that a lead byte from 0x80 up starts (0
// when it starts none) and the allowed range of its second byte: Unicode's
// table of well-formed UTF-8, so that overlong forms and surrogates fail.
struct TSequenceShape {
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
};
TSequenceShape SequenceShape(unsigned char b0) {
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2};
  if (b0 == 0xE0) return {3, 0xA0};
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return {3};
  if (b0 == 0xED) return {3, 0x80, 0x9F};
  if (b0 == 0xF0) return {4, 0x90};
  if (b0 >= 0xF1 && b0 <= 0xF3) return {4};
  if (b0 == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
size_t WellFormedLength(std::string_view bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) return 1;
  const TSequenceShape shape = SequenceShape(b0);
  const auto length = static_cast<size_t>(shape.length);
  if (length == 0 || bytes.size() < length) return 0;
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b1 < shape.low || b1 > shape.high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return 0;
  return length;
}

// The lone surrogates that stand for the bytes of ill-formed UTF-8.
constexpr char16_t kByteEscape = 0xDC00;
bool IsByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, Utf8Chars(cp, bytes));
}

}  // namespace

char* Utf8Chars(char32_t cp, char* out) {
  const auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For U+3042 the three bytes come out as E3 81 82: the top four bits, then six, then six.
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  AppendUtf8AsUtf16(out, bytes);
  return out;
}

void AppendUtf8AsUtf16(std::u16string& out, std::string_view bytes) {
  // Room for the worst case (one unit per byte), then trimmed.
  const size_t base = out.size();
  out.resize(base + bytes.size());
  char16_t* const first = out.data() + base;
  out.resize(base + static_cast<size_t>(PutUtf8AsUtf16(bytes, first) - first));
}

char16_t* PutUtf8AsUtf16(std::string_view bytes, char16_t* dst) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) {
      // Runs of ASCII, the bulk of an exchange file, eight bytes at a time:
      // all eight are widened and stored, and the units of those up to the
      // first byte from 0x80 kept. The units stored beyond stay within the
      // room, as no byte gives more than one unit, and are written over next.
      if (end - p >= 8) {
        const uint64_t eight = LoadEightBytes(p);
        StoreFourUnits(dst, WidenFourBytes(static_cast<uint32_t>(eight)));
        StoreFourUnits(dst + 4, WidenFourBytes(static_cast<uint32_t>(eight >> 32)));
        const uint64_t high = eight & kTopBits;
        const int ascii = high == 0 ? 8 : FirstMarkedByte(high);
        dst += ascii;
        p += ascii;
        continue;
      }
      *dst++ = static_cast<char16_t>(b0);
      ++p;
      continue;
    }
    // The common three-byte sequence (Japanese text): a lead byte from E1 to
    // EF but ED, whose second byte may be any continuation byte, and two
    // continuation bytes.
    constexpr unsigned kFreeThreeByteLeads = 0xDFFE;  // bit k: lead E0 + k
    if (const unsigned k = b0 - 0xE0u; k < 16 && (kFreeThreeByteLeads >> k & 1) != 0 && end - p >= 3) {
      const auto b1 = static_cast<unsigned char>(p[1]), b2 = static_cast<unsigned char>(p[2]);
      if (((b1 ^ 0x80) | (b2 ^ 0x80)) < 0x40) {
        *dst++ = static_cast<char16_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
        p += 3;
        continue;
      }
    }
    const TSequenceShape shape = SequenceShape(b0);
    const int length = shape.length;
    if (length == 0) {
      *dst++ = kReplacementChar;
      ++p;
      continue;
    }
    char32_t cp = b0 & (0x7F >> length);
    const char* q = p + 1;
    bool complete = true;
    for (int k = 1; k < length; ++k, ++q) {
      const unsigned char lo = k == 1 ? shape.low : 0x80, hi = k == 1 ? shape.high : 0xBF;
      if (q == end || static_cast<unsigned char>(*q) < lo || static_cast<unsigned char>(*q) > hi) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(*q) & 0x3F);
    }
    if (!complete) {
      *dst++ = kReplacementChar;
    } else if (cp < 0x10000) {
      *dst++ = static_cast<char16_t>(cp);
    } else {
      *dst++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *dst++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    p = q;
  }
  return dst;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Only a first guess: a text of three-byte characters outgrows it and the string reallocates.
  out.reserve(text.size() + text.size() / 2);
  AppendUtf16AsUtf8(out, text);
  return out;
}

void AppendUtf16AsUtf8(std::string& out, std::u16string_view text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      // Runs of ASCII, the bulk of a command script, go in one append.
      size_t end = i + 1;
      while (end < n && text[end] < 0x80) ++end;
      const size_t base = out.size();
      out.resize(base + (end - i));
      for (char* dst = out.data() + base; i < end; ++i) *dst++ = static_cast<char>(text[i]);
      // The copy left i at end, so this step back offsets the ++i of the outer loop, which would
      // otherwise skip a unit.
      --i;
    } else if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(out, kReplacementChar);
    } else {
      AppendUtf8(out, u);
    }
  }
}

std::u16string EscapedUtf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t run = 0;  // the start of the well-formed bytes not yet converted
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = WellFormedLength(bytes.substr(i));
    if (length > 0) {
      i += length;
      continue;
    }
    AppendUtf8AsUtf16(out, bytes.substr(run, i - run));
    out += static_cast<char16_t>(kByteEscape | static_cast<unsigned char>(bytes[i]));
    run = ++i;
  }
  AppendUtf8AsUtf16(out, bytes.substr(run));
  return out;
}

std::string Utf16ToEscapedUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t run = 0;  // the start of the units not yet converted
  for (size_t i = 0; i < text.size(); ++i) {
    // A byte's escape is a low surrogate without its high one.
    if (!IsByteEscape(text[i]) || (i > 0 && IsHighSurrogate(text[i - 1]))) continue;
    AppendUtf16AsUtf8(out, text.substr(run, i - run));
    out += static_cast<char>(text[i] & 0xFF);
    run = i + 1;
  }
  AppendUtf16AsUtf8(out, text.substr(run));
  return out;
}

std::u16string Utf16BytesToText(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    // Units are taken as they come: a byte order mark stays in the text and surrogates are not
    // checked for pairs.
    out += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  if (i < bytes.size()) out += kReplacementChar;
  return out;
}

std::vector<std::u16string> SplitTextLines(std::u16string_view text) {
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end =
        static_cast<size_t>(FindLineBreak(text.data() + start, text.data() + text.size()) - text.data());
    lines.emplace_back(text.substr(start, end - start));
    // "a\r\n\nb" gives "a", "" and "b". A break at the very end moves start to the text's size, so
    // no empty line follows it.
    start = end < text.size() ? end + LineBreakLength(text.data() + end, text.data() + text.size()) : end;
  }
  return lines;
}
