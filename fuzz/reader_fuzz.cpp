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

namespace {

template <typename T>
void CheckArray(const TExBlockArray<T>& array, int32_t count) {
  Q512_FUZZ_CHECK(count >= 0);
  Q512_FUZZ_CHECK(array.size() >= static_cast<size_t>(count));
}

// The count of the kind's array, -1 for a code that names no array.
int32_t CountOfKind(const TExData& d, int32_t kind) {
  switch (kind) {
    case kKindLine: return d.EntLineN;
    case kKindCircle: return d.EntCircN;
    case kKindArc: return d.EntArcN;
    case kKindText: return d.EntTextN;
    case kKindPoint: return d.EntPntN;
    case kKindMark: return d.EntMarkN;
    case kKindDim: return d.EntDimN;
    case kKindBlock: return d.EntBlkN;
    case kKindSolid2: return d.EntSld2N;
    case kKindSolid3: return d.EntSld3N;
    case kKindSolid4: return d.EntSld4N;
    case kKindSolidC: return d.EntSldCN;
    case kKindSolidE: return d.EntSldEN;
    case kKindSolidO: return d.EntSldON;
    case kKindSolidG: return d.EntSldGN;
    default: return -1;
  }
}

// Word splitting drops every character below U+0020.
void CheckNoControls(std::u16string_view text) {
  for (const char16_t unit : text) Q512_FUZZ_CHECK(unit >= u' ');
}

void CheckStore(const TExData& d, bool utf8Mark) {
  Q512_FUZZ_CHECK(d.MojiCode == utf8Mark);
  CheckArray(d.EntNo, d.EntN);
  CheckArray(d.EntLine, d.EntLineN);
  CheckArray(d.EntCirc, d.EntCircN);
  CheckArray(d.EntArc, d.EntArcN);
  CheckArray(d.EntText, d.EntTextN);
  CheckArray(d.EntPnt, d.EntPntN);
  CheckArray(d.EntMark, d.EntMarkN);
  CheckArray(d.EntDim, d.EntDimN);
  CheckArray(d.EntBlk, d.EntBlkN);
  CheckArray(d.EntSld2, d.EntSld2N);
  CheckArray(d.EntSld3, d.EntSld3N);
  CheckArray(d.EntSld4, d.EntSld4N);
  CheckArray(d.EntSldC, d.EntSldCN);
  CheckArray(d.EntSldE, d.EntSldEN);
  CheckArray(d.EntSldO, d.EntSldON);
  CheckArray(d.EntSldG, d.EntSldGN);

  // Every entity read adds exactly one order-list entry, naming it.
  int64_t total = 0;
  for (int32_t kind = kKindLine; kind <= kKindSolidG; ++kind) total += CountOfKind(d, kind);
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
  const std::filesystem::path file = Scratch() / "JWC_TEMP.TXT";
  WriteWhole(file, bytes);
  TExData store;
  store.OpenTempFile(U16(file));
  CheckStore(store, bytes.substr(0, 3) == "\xEF\xBB\xBF");
  return 0;
}
