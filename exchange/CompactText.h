// The UTF-16 text of a stored record, held in 16 bytes: a store holds a text
// record for every text and dimension of a selection, and a std::u16string
// (32 bytes) for each of its two texts was half of such a record.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

// Storage for the units of the longer compact texts: TakeTextUnits gives
// room for n units (nullptr when it has none: the caller then takes storage
// of its own), GiveTextUnits takes it back. The units of many texts lie end
// to end in blocks shared by the texts made on one thread, so that such a
// text costs its units alone, without an allocation, its header and its
// rounding; a block goes back to the system once every text in it has gone,
// from whichever thread. Safe to call from any thread.
char16_t* TakeTextUnits(size_t n);
void GiveTextUnits(const char16_t* units) noexcept;
// The blocks that the shared storage holds now, for checks.
size_t SharedTextBlocks() noexcept;

// A text of UTF-16 units that reads as a std::u16string_view (and converts to
// a std::u16string), compares with any text and takes any text by assignment.
// Up to kInline units are held in the object itself; a longer text in storage
// of exactly its length (TakeTextUnits, or for a very long one storage of its
// own), which a copy copies and a move hands over. It is changed only by
// assigning a whole text: to edit one, take a std::u16string of it, edit
// that, and assign it back.
class TExCompactText {
 public:
  static constexpr size_t kInline = 7;

  TExCompactText() noexcept { tag_ = 0; }
  TExCompactText(std::u16string_view text) { Set(text); }
  TExCompactText(const std::u16string& text) : TExCompactText(std::u16string_view(text)) {}
  TExCompactText(const char16_t* text) : TExCompactText(std::u16string_view(text)) {}
  TExCompactText(const TExCompactText& other) : TExCompactText(other.view()) {}
  TExCompactText(TExCompactText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    tag_ = other.tag_;
    other.tag_ = 0;
  }
  ~TExCompactText() { Free(); }

  TExCompactText& operator=(std::u16string_view text) {
    if (Holds(text)) {
      TExCompactText copy(text);
      return *this = std::move(copy);
    }
    Free();
    Set(text);
    return *this;
  }
  TExCompactText& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
  TExCompactText& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
  TExCompactText& operator=(const TExCompactText& other) { return *this = other.view(); }
  TExCompactText& operator=(TExCompactText&& other) noexcept {
    if (this != &other) {
      Free();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      tag_ = other.tag_;
      other.tag_ = 0;
    }
    return *this;
  }

  std::u16string_view view() const noexcept { return std::u16string_view(data(), size()); }
  operator std::u16string_view() const noexcept { return view(); }
  operator std::u16string() const { return std::u16string(view()); }

  const char16_t* data() const noexcept { return tag_ >= kShared ? Remote() : Inline(); }
  size_t size() const noexcept {
    if (tag_ < kShared) return tag_;
    uint32_t size = 0;
    std::memcpy(&size, bytes_ + sizeof(char16_t*), sizeof size);
    return size;
  }
  size_t length() const noexcept { return size(); }
  bool empty() const noexcept { return tag_ == 0; }
  const char16_t* begin() const noexcept { return data(); }
  const char16_t* end() const noexcept { return data() + size(); }
  char16_t operator[](size_t i) const noexcept { return data()[i]; }

  // Joined with another text, as std::u16string joins.
  template <typename T>
  requires std::is_convertible_v<const T&, std::u16string_view>
  friend std::u16string operator+(const TExCompactText& a, const T& b) { return Joined(a, b); }
  template <typename T>
  requires std::is_convertible_v<const T&, std::u16string_view>
  friend std::u16string operator+(const T& a, const TExCompactText& b) { return Joined(a, b); }
  friend std::u16string operator+(const TExCompactText& a, const TExCompactText& b) { return Joined(a, b); }
  // A joined text joined again grows in place.
  friend std::u16string operator+(std::u16string&& a, const TExCompactText& b) {
    return std::move(a.append(b.view()));
  }

  friend bool operator==(const TExCompactText& a, std::u16string_view b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const TExCompactText& a, std::u16string_view b) noexcept {
    return a.view() <=> b;
  }

 private:
  // tag_ is the length of an inline text, or kShared (units from
  // TakeTextUnits) or kRemote (new[]): then the first bytes hold the storage's
  // address and, behind it, the length.
  static constexpr uint8_t kShared = 0xFE;
  static constexpr uint8_t kRemote = 0xFF;

  static std::u16string Joined(std::u16string_view a, std::u16string_view b) {
    std::u16string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a).append(b);
  }
  // Whether `text` lies within this text's own units (a part of itself).
  bool Holds(std::u16string_view text) const noexcept {
    const std::less<const char16_t*> before;
    return !before(text.data(), data()) && before(text.data(), data() + size());
  }
  const char16_t* Inline() const noexcept { return reinterpret_cast<const char16_t*>(bytes_); }
  char16_t* Remote() const noexcept {
    char16_t* remote = nullptr;
    std::memcpy(&remote, bytes_, sizeof remote);
    return remote;
  }
  void Set(std::u16string_view text) {
    if (text.size() <= kInline) {
      // An empty view may have no address at all.
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size() * sizeof(char16_t));
      tag_ = static_cast<uint8_t>(text.size());
      return;
    }
    char16_t* remote = TakeTextUnits(text.size());
    const bool shared = remote != nullptr;
    if (!shared) remote = new char16_t[text.size()];
    std::memcpy(remote, text.data(), text.size() * sizeof(char16_t));
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &remote, sizeof remote);
    std::memcpy(bytes_ + sizeof remote, &size, sizeof size);
    tag_ = shared ? kShared : kRemote;
  }
  void Free() noexcept {
    if (tag_ == kShared) GiveTextUnits(Remote());
    if (tag_ == kRemote) delete[] Remote();
  }

  alignas(char16_t*) unsigned char bytes_[15];
  uint8_t tag_;
};
static_assert(sizeof(TExCompactText) == 16);
