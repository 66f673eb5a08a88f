// The two joins: several selected texts become the first of them, and the
// selection goes back to the host re-emitted behind "hd".
#include <cassert>
#include <cmath>

#include "Unit1.h"
#include "util/MyFunc.h"

namespace {

constexpr char16_t kExchangeFile[] = u"JWC_TEMP.TXT";
constexpr int32_t kJoinLimit = 128;  // UTF-16 units of a joined text, separators included

}  // namespace

namespace {

// Answers, after each step of the selection sort, "where is the first
// strictly greatest key among the positions not yet placed?" in logarithmic
// time. A bottom-up tournament tree over the positions: every inner node holds
// the winner of its two children, the left one unless the right key is
// strictly greater, so the winner of a range is the leftmost position holding
// its maximum, exactly the position that a left-to-right scan with a strict
// comparison settles on. A NaN key never wins (a strict comparison with NaN
// never holds, so the scan never moves to it).
class TFirstGreatest {
 public:
  explicit TFirstGreatest(const std::vector<double>& keys) : keys_(keys) {
    while (leaves_ < keys.size()) leaves_ *= 2;
    tree_.assign(2 * leaves_, kNone);
    for (size_t i = 0; i < keys.size(); ++i) tree_[leaves_ + i] = static_cast<int32_t>(i);
    for (size_t node = leaves_ - 1; node >= 1; --node) tree_[node] = Winner(tree_[2 * node], tree_[2 * node + 1]);
  }

  // The winner among the positions still taking part, or -1.
  int32_t First() const { return tree_[1]; }

  // Position p leaves the tournament.
  void Remove(size_t p) { Replay(p, kNone); }
  // The key at position p changed (it stays in the tournament).
  void Update(size_t p) { Replay(p, static_cast<int32_t>(p)); }

 private:
  static constexpr int32_t kNone = -1;

  int32_t Winner(int32_t left, int32_t right) const {
    if (left == kNone || std::isnan(keys_[static_cast<size_t>(left)])) return right;
    if (right == kNone || std::isnan(keys_[static_cast<size_t>(right)])) return left;
    return keys_[static_cast<size_t>(right)] > keys_[static_cast<size_t>(left)] ? right : left;
  }

  void Replay(size_t p, int32_t leaf) {
    size_t node = leaves_ + p;
    tree_[node] = leaf;
    for (node /= 2; node >= 1; node /= 2) tree_[node] = Winner(tree_[2 * node], tree_[2 * node + 1]);
  }

  const std::vector<double>& keys_;
  size_t leaves_ = 1;
  std::vector<int32_t> tree_;
};

}  // namespace

// The selection sort of the joins, step by step: at step i the scan over the
// positions after i picks the first strictly greatest key there, and swaps it
// in when it beats key[i]. The tournament finds that same position without the
// scan, so the permutation is identical and the cost O(n log n).
std::vector<int32_t> SortIndexByKeyDescending(std::vector<double> keys) {
  const size_t n = keys.size();
  std::vector<int32_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = static_cast<int32_t>(i);
  if (n < 2) return idx;
  TFirstGreatest tournament(keys);
  for (size_t i = 0; i + 1 < n; ++i) {
    tournament.Remove(i);
    const int32_t b = tournament.First();
    if (b < 0 || !(keys[static_cast<size_t>(b)] > keys[i])) continue;
    SwapReal(keys[i], keys[static_cast<size_t>(b)]);
    SwapInt(idx[i], idx[static_cast<size_t>(b)]);
    tournament.Update(static_cast<size_t>(b));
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
