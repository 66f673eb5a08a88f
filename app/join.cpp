// The two joins: several selected texts become the first of them, and the
// selection goes back to the host re-emitted behind "hd".
#include <cassert>

#include "Unit1.h"
#include "util/MyFunc.h"

namespace {

constexpr char16_t kExchangeFile[] = u"JWC_TEMP.TXT";
constexpr int32_t kJoinLimit = 128;  // UTF-16 units of a joined text, separators included

}  // namespace

std::vector<int32_t> SortIndexByKeyDescending(std::vector<double> keys) {
  const int32_t n = static_cast<int32_t>(keys.size());
  std::vector<int32_t> idx(keys.size());
  for (int32_t i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = i;
  for (int32_t i = 0; i + 1 < n; ++i) {
    double best = keys[static_cast<size_t>(i)];
    int32_t b = -1;
    for (int32_t j = i + 1; j < n; ++j) {
      if (keys[static_cast<size_t>(j)] > best) {
        best = keys[static_cast<size_t>(j)];
        b = j;
      }
    }
    if (b >= 0) {
      SwapReal(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(b)]);
      SwapInt(idx[static_cast<size_t>(i)], idx[static_cast<size_t>(b)]);
    }
  }
  return idx;
}

void TForm1::JoinRange() {
  TExData& store = *Store;
  const int32_t n = store.EntTextN;
  if (n >= 2) {
    // Reading order in the drawing's own frame: turned back by the axis angle,
    // left to right is rising x, top to bottom falling y.
    std::vector<double> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const TExEntText& text = store.EntText[static_cast<size_t>(i)];
      double rx = 0, ry = 0;
      RotatePoint(text.x1, text.y1, 0, 0, -store.Jikukaku, rx, ry);
      keys[static_cast<size_t>(i)] = rm == 0 ? -rx : ry;
    }
    const std::vector<int32_t> idx = SortIndexByKeyDescending(std::move(keys));

    const auto textAt = [&](int32_t position) -> TExEntText& {
      return store.EntText[static_cast<size_t>(idx[static_cast<size_t>(position)])];
    };
    std::u16string joined = textAt(0).st;
    int32_t last = 0;
    for (int32_t j = 1; j < n; ++j) {
      std::u16string candidate = joined + sp + textAt(j).st;
      if (TextLen(candidate) > kJoinLimit) break;
      joined = std::move(candidate);
      last = j;
    }
    textAt(0).st = joined;

    std::vector<bool> removed(static_cast<size_t>(n), false);
    for (int32_t k = 1; k <= last; ++k) removed[static_cast<size_t>(idx[static_cast<size_t>(k)])] = true;
    for (int32_t i = 0; i < store.EntN; ++i) {
      TExEntNo& entry = store.EntNo[static_cast<size_t>(i)];
      if (entry.yn != kKindText) continue;
      assert(entry.no >= 0 && entry.no < n);
      if (removed[static_cast<size_t>(entry.no)]) entry.yn = kKindRemoved;
    }

    store.SendMem(u"hd");
    store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  }
  store.SaveTempFile(AppPath + kExchangeFile);
  Close();
}

void TForm1::JoinPair() {
  TExData& store = *Store;
  if (store.EntTextN == 2) {
    const std::u16string joined = store.EntText[0].st + sp + store.EntText[1].st;
    if (TextLen(joined) <= kJoinLimit) {
      store.EntText[0].st = joined;
      for (int32_t i = 0; i < store.EntN; ++i) {
        TExEntNo& entry = store.EntNo[static_cast<size_t>(i)];
        if (entry.yn == kKindText && entry.no == 1) entry.yn = kKindRemoved;
      }
      store.SendMem(u"hd");
      store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    }
  }
  store.SaveTempFile(AppPath + kExchangeFile);
  Close();
}
