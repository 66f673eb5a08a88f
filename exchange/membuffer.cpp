// The packed command buffer.
#include "MemBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/platform.h"
#include "util/TextCodec.h"

namespace {

constexpr size_t kBlock = 1000;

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
    } else if (IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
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
  if (i < lines_) AppendPackedAsText(text, Packed(i));
  return text;
}

TExMemBuffer::TPlace TExMemBuffer::After(size_t block, size_t end) const {
  if (end + 1 == blocks_[block].size && block + 1 < blocks_.size()) return TPlace{block + 1, 0};
  return TPlace{block, end + 1};
}

size_t TExMemBuffer::EndOf(TPlace at) const {
  const TBlock& block = blocks_[at.block];
  const void* const end = std::memchr(block.bytes.get() + at.offset, kPackedLineEnd, block.size - at.offset);
  return static_cast<size_t>(static_cast<const char*>(end) - block.bytes.get());
}

TExMemBuffer::TPlace TExMemBuffer::Start(size_t i) const {
  TPlace at = marks_[i / kMarkEvery];
  for (size_t k = i % kMarkEvery; k > 0; --k) at = After(at.block, EndOf(at));
  return at;
}

std::string_view TExMemBuffer::Packed(size_t i) const {
  const TPlace at = Start(i);
  return std::string_view(blocks_[at.block].bytes.get() + at.offset, EndOf(at) - at.offset);
}

void TExMemBuffer::SetLine(size_t index, std::u16string_view line) {
  if (index < lines_) {
    // Rewriting an earlier line: everything from it on goes, and so does a
    // block it would leave empty.
    const TPlace at = Start(index);
    blocks_[at.block].size = at.offset;
    blocks_.resize(at.offset == 0 ? at.block : at.block + 1);
    marks_.resize((index + kMarkEvery - 1) / kMarkEvery);
    lines_ = index;
  }
  // Missing lines before it (never made by the store itself) stay empty.
  while (lines_ <= index) {
    const std::u16string_view text = lines_ == index ? line : std::u16string_view();
    // A UTF-16 unit packs into at most three bytes; then the line end.
    const size_t room = 3 * text.size() + 1;
    if (blocks_.empty() || blocks_.back().size + room > blocks_.back().capacity) {
      const size_t capacity = std::max(kBlockBytes, room);
      blocks_.push_back(TBlock{std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
      if (blocks_.size() > 1) PopulateMemory(blocks_.back().bytes.get(), capacity);
    }
    TBlock& block = blocks_.back();
    if (lines_ % kMarkEvery == 0) marks_.push_back(TPlace{blocks_.size() - 1, block.size});
    // The room for the worst case is there: packed in place.
    char* const end = PackUnits(text, block.bytes.get() + block.size);
    *end = kPackedLineEnd;
    block.size = static_cast<size_t>(end + 1 - block.bytes.get());
    ++lines_;
  }
  if (index % kBlock == 0) length_ = index + kBlock;
  length_ = std::max(length_, index + 1);
}

void TExMemBuffer::Release() {
  std::vector<TBlock>().swap(blocks_);
  std::vector<TPlace>().swap(marks_);
  lines_ = 0;
  length_ = 0;
}

TExMemBuffer::TPieces::TPieces(const TExMemBuffer& buffer, size_t lines) : buffer_(buffer) {
  if (lines == 0) return;
  const TPlace last = buffer.Start(lines - 1);
  endBlock_ = last.block;
  endOffset_ = buffer.EndOf(last) + 1;
}

std::string_view TExMemBuffer::TPieces::Next(size_t bytes) {
  if (block_ > endBlock_ || (block_ == endBlock_ && offset_ >= endOffset_)) return std::string_view();
  const TBlock& block = buffer_.blocks_[block_];
  const char* const first = block.bytes.get() + offset_;
  const size_t left = (block_ == endBlock_ ? endOffset_ : block.size) - offset_;
  size_t take = left;
  if (left > bytes) {
    // Up to the last line end within reach, else to the end of the one line.
    const std::string_view ahead(first, left);
    const size_t within = ahead.rfind(kPackedLineEnd, bytes - 1);
    take = (within != std::string_view::npos ? within : ahead.find(kPackedLineEnd)) + 1;
  }
  offset_ += take;
  if (offset_ == block.size) {
    ++block_;
    offset_ = 0;
  }
  return std::string_view(first, take);
}

void AppendPackedAsUtf8(std::string& out, std::string_view packed) {
  const char* p = packed.data();
  const char* const end = p + packed.size();
  const char* run = p;  // the bytes from run to p go out as they stand
  while (p != end) {
    // Eight bytes at a time up to the first that may be a line end or a lone
    // surrogate's lead: a byte from 0xED up has its top bit set and 0x6D or
    // more in the seven below it, which adding 0x13 carries into the top bit,
    // byte by byte (no sum reaches the next byte).
    if (std::endian::native == std::endian::little && end - p >= 8) {
      uint64_t eight;
      std::memcpy(&eight, p, sizeof eight);
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu, kTop = 0x8080808080808080u;
      const uint64_t high = ((eight & kLow7) + 0x1313131313131313u) & eight & kTop;
      if (high == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(high) / 8;
    }
    const auto b = static_cast<unsigned char>(*p);
    if (b == static_cast<unsigned char>(kPackedLineEnd)) {
      out.append(run, p);
      out += "\r\n";
      run = ++p;
    } else if (b == 0xED && end - p >= 3 && static_cast<unsigned char>(p[1]) >= 0xA0) {
      // A lone surrogate.
      out.append(run, p);
      out += "\xEF\xBF\xBD";
      run = p += 3;
    } else {
      ++p;
    }
  }
  out.append(run, end);
}

void AppendPackedAsText(std::u16string& out, std::string_view packed) {
  const size_t n = packed.size();
  for (size_t i = 0; i < n;) {
    const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(packed[i + k])); };
    const char32_t lead = b(0);
    if (lead == static_cast<unsigned char>(kPackedLineEnd)) {
      out += u"\r\n";
      i += 1;
    } else if (lead < 0x80) {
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
