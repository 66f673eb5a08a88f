// The packed command buffer.
#include "MemBuffer.h"

#include <algorithm>

namespace {

constexpr size_t kBlock = 1000;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes text packed at o, which has room for three bytes a unit; returns the end.
char* PackUnits(std::u16string_view text, char* o) {
  const size_t n = text.size();
  const auto put = [&o](char32_t byte) { *o++ = static_cast<char>(byte); };
  for (size_t i = 0; i < n; ++i) {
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

// Appends text packed. A line of usual length is packed on the stack and
// appended; a longer one is written through a pointer into room for the worst
// case, then trimmed. The store reserves that room beforehand, so the block
// never moves.
void Pack(std::string& out, std::u16string_view text) {
  char small[1024];
  if (3 * text.size() <= sizeof small) {
    out.append(small, static_cast<size_t>(PackUnits(text, small) - small));
    return;
  }
  const size_t base = out.size();
  out.resize(base + 3 * text.size());
  char* const first = out.data() + base;
  out.resize(base + static_cast<size_t>(PackUnits(text, first) - first));
}

}  // namespace

std::u16string TExMemBuffer::operator[](size_t i) const {
  std::u16string text;
  if (i < starts_.size()) AppendPackedAsText(text, Packed(i));
  return text;
}

std::string_view TExMemBuffer::Packed(size_t i) const {
  const TStart start = starts_[i];
  const std::string& block = blocks_[start.block];
  const bool nextInBlock = i + 1 < starts_.size() && starts_[i + 1].block == start.block;
  const size_t end = nextInBlock ? starts_[i + 1].offset : block.size();
  return std::string_view(block).substr(start.offset, end - start.offset);
}

void TExMemBuffer::SetLine(size_t index, std::u16string_view line) {
  if (index < starts_.size()) {
    // Rewriting an earlier line: everything from it on goes.
    const TStart start = starts_[index];
    blocks_[start.block].resize(start.offset);
    blocks_.resize(start.block + 1);
    starts_.resize(index);
  }
  // Missing lines before it (never made by the store itself) stay empty.
  while (starts_.size() <= index) {
    // A UTF-16 unit packs into at most three bytes.
    const size_t room = starts_.size() == index ? 3 * line.size() : 0;
    if (blocks_.empty() || blocks_.back().size() + room > blocks_.back().capacity()) {
      blocks_.emplace_back().reserve(std::max(kBlockBytes, room));
    }
    starts_.push_back(TStart{static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(blocks_.back().size())});
  }
  Pack(blocks_.back(), line);
  if (index % kBlock == 0) length_ = index + kBlock;
  length_ = std::max(length_, index + 1);
}

void TExMemBuffer::Release() {
  std::vector<std::string>().swap(blocks_);
  std::deque<TStart>().swap(starts_);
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
