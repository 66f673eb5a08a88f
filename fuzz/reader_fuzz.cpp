// The exchange-file reader on arbitrary bytes: whatever the host (or a broken
// disk) leaves in the file, reading it must stay inside every buffer, keep the
// order list consistent with the entity arrays, and keep control characters
// out of every stored text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "exchange/ExData.h"
#include "exchange/Kinds.h"

namespace {

template <typename T>
void CheckArray(const TExBlockArray<T>& array, int32_t count) {
  Q512_FUZZ_CHECK(count >= 0);
  Q512_FUZZ_CHECK(array.size() >= static_cast<size_t>(count));
}

// The count of the kind's array, -1 for a code that names no array.
int32_t CountOfKind(const TExData& d, int32_t kind) {
  static constexpr auto kCounts = TExKinds::Counts();
  if (kind <= kKindRemoved || static_cast<size_t>(kind) >= kCounts.size()) return -1;
  return d.*kCounts[static_cast<size_t>(kind)];
}

// Word splitting drops every character below U+0020.
void CheckNoControls(std::u16string_view text) {
  for (const char16_t unit : text) Q512_FUZZ_CHECK(unit >= u' ');
}

void CheckStore(const TExData& d, bool utf8Mark) {
  // A file read whole is answered in UTF-8 when it had the mark; a damaged one
  // (a NUL, an odd UTF-16 byte count) is no selection at all.
  Q512_FUZZ_CHECK(d.MojiCode == (utf8Mark && d.ReadFault == TReadFault::None));
  if (d.ReadFault != TReadFault::None) Q512_FUZZ_CHECK(d.EntN == 0);
  CheckArray(d.EntNo, d.EntN);
  TExKinds::ForEach([&d](const auto& kind) { CheckArray(d.*kind.array, d.*kind.count); });

  // Every entity read adds exactly one order-list entry, naming it.
  int64_t total = 0;
  TExKinds::ForEach([&](const auto& kind) { total += d.*kind.count; });
  Q512_FUZZ_CHECK(total == d.EntN);
  for (int32_t i = 0; i < d.EntN; ++i) {
    const TExEntNo& entry = d.EntNo[static_cast<size_t>(i)];
    const int32_t count = CountOfKind(d, entry.yn);
    Q512_FUZZ_CHECK(count > 0 && entry.no >= 0 && entry.no < count);
  }

  Q512_FUZZ_CHECK(d.IPointN >= 0);
  for (const TExIndPoint& point : d.IPoints) Q512_FUZZ_CHECK(point.sta >= 0 && point.sta <= 4);
  Q512_FUZZ_CHECK(!d.IPoints[0].flg);
  for (int32_t i = 0; i < d.EntTextN; ++i) {
    const TExEntText& text = d.EntText[static_cast<size_t>(i)];
    CheckNoControls(text.st);
    CheckNoControls(text.fo);
    Q512_FUZZ_CHECK(text.no >= 0 && text.no <= 9 && text.cc >= 0 && text.cc <= 8);
    Q512_FUZZ_CHECK(text.att.LGrp >= 0 && text.att.LGrp <= 15 && text.att.Lay >= 0 && text.att.Lay <= 15);
  }
  CheckNoControls(d.ZumenFile);
  CheckNoControls(d.CurFont);
  for (const std::u16string& name : d.LGrpName) CheckNoControls(name);
  for (const std::u16string& name : d.LayName) CheckNoControls(name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The files without a mark are read in the Japanese ANSI code page, the one
  // with double-byte characters.
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = Scratch().Exchange();
  WriteWhole(file, bytes);
  TExData store;
  store.OpenTempFile(U16(file));
  CheckStore(store, bytes.substr(0, 3) == "\xEF\xBB\xBF");
  return 0;
}
