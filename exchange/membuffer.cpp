// The packed command buffer.
#include "MemBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t kBlock = 1000;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes text packed at o, which has room for three bytes a unit; returns the end.
char* PackUnits(std::u16string_view text, char* o) {
  const size_t n = text.size();
  const auto put = [&o](char32_t byte) { *o++ = static_cast<char>(byte); };
  for (size_t i = 0; i < n; ++i) {
    // Runs of ASCII, nearly all of a command line, four units at a time.
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 4 <= n; i += 4, o += 4) {
        uint64_t four;
        std::memcpy(&four, text.data() + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80u) != 0) break;
        four = (four | (four >> 8)) & 0x0000FFFF0000FFFFu;
        const auto bytes = static_cast<uint32_t>(four | (four >> 16));
        std::memcpy(o, &bytes, sizeof bytes);
      }
      if (i == n) break;
    }
    const char32_t u = text[i];
    if (u < 0x80) {
      put(u);
    } else if (u < 0x800) {
      put(0xC0 | (u >> 6));
      put(0x80 | (u & 0x3F));
    } else if (IsHigh(text[i]) && i + 1 < n && IsLow(text[i + 1])) {
      const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      // Also a lone surrogate: ED A0..BF xx, a form proper UTF-8 never has.
      put(0xE0 | (u >> 12));
      put(0x80 | ((u >> 6) & 0x3F));
      put(0x80 | (u & 0x3F));
    }
  }
  return o;
}

}  // namespace

std::u16string TExMemBuffer::operator[](size_t i) const {
  std::u16string text;
  if (i < starts_.size()) AppendPackedAsText(text, Packed(i));
  return text;
}

std::string_view TExMemBuffer::Packed(size_t i) const {
  const TStart start = starts_[i];
  const TBlock& block = blocks_[start.block];
  const bool nextInBlock = i + 1 < starts_.size() && starts_[i + 1].block == start.block;
  const size_t end = nextInBlock ? starts_[i + 1].offset : block.size;
  return std::string_view(block.bytes.get() + start.offset, end - start.offset);
}

void TExMemBuffer::SetLine(size_t index, std::u16string_view line) {
  if (index < starts_.size()) {
    // Rewriting an earlier line: everything from it on goes.
    const TStart start = starts_[index];
    blocks_[start.block].size = start.offset;
    blocks_.resize(start.block + 1);
    starts_.resize(index);
  }
  // Missing lines before it (never made by the store itself) stay empty.
  while (starts_.size() <= index) {
    // A UTF-16 unit packs into at most three bytes.
    const size_t room = starts_.size() == index ? 3 * line.size() : 0;
    if (blocks_.empty() || blocks_.back().size + room > blocks_.back().capacity) {
      const size_t capacity = std::max(kBlockBytes, room);
      blocks_.push_back(TBlock{std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
    }
    starts_.push_back(TStart{static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(blocks_.back().size)});
  }
  // The room for the worst case is there: packed in place.
  TBlock& block = blocks_.back();
  block.size = static_cast<size_t>(PackUnits(line, block.bytes.get() + block.size) - block.bytes.get());
  if (index % kBlock == 0) length_ = index + kBlock;
  length_ = std::max(length_, index + 1);
}

void TExMemBuffer::Release() {
  std::vector<TBlock>().swap(blocks_);
  starts_ = TStarts();
  length_ = 0;
}

void AppendPackedAsUtf8(std::string& out, std::string_view packed) {
  size_t start = 0;
  for (size_t i = packed.find('\xED'); i != std::string_view::npos; i = packed.find('\xED', i + 3)) {
    if (static_cast<unsigned char>(packed[i + 1]) < 0xA0) continue;
    out.append(packed.substr(start, i - start));
    out += "\xEF\xBF\xBD";
    start = i + 3;
  }
  out.append(packed.substr(start));
}

void AppendPackedAsText(std::u16string& out, std::string_view packed) {
  const size_t n = packed.size();
  for (size_t i = 0; i < n;) {
    const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(packed[i + k])); };
    const char32_t lead = b(0);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      i += 1;
    } else if (lead < 0xE0) {
      out += static_cast<char16_t>(((lead & 0x1F) << 6) | (b(1) & 0x3F));
      i += 2;
    } else if (lead < 0xF0) {
      out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
      i += 3;
    } else {
      const char32_t cp = ((lead & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      i += 4;
    }
  }
}
