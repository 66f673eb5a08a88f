// The two joins: several selected texts become the first of them, and the
// selection goes back to the host re-emitted behind "hd".
#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "Unit1.h"
#include "exchange/Rules.h"
#include "util/MyFunc.h"

namespace {

constexpr int32_t kJoinLimit = 128;  // UTF-16 units of a joined text, separators included
// The most texts whose keys the join holds (8 bytes each): 32 KiB, little
// against the program's own memory.
constexpr size_t kHeldKeys = 4096;

// The writer drops a text whose direction is the null vector. Such a text
// cannot carry the joined text back to the host, and "hd" with the other
// texts removed would then take all of them out of the drawing.
bool CanCarryTheJoin(const TExEntText& text) { return !IsNullVector(text.x2, text.y2); }

// Answers, at each step of the selection sort, "where is the first strictly
// greatest key among the positions from i on?" in logarithmic time. The
// positions are taken in groups of kGroup; a bottom-up tournament tree over
// the groups holds in every inner node the winner of its two children, the
// left one unless the right key is strictly greater, and in each leaf the
// winner of its group, found by a scan. The winner of a range is so the
// leftmost position holding its maximum, exactly the position that a
// left-to-right scan with a strict comparison settles on. A NaN key never
// wins against another key (a strict comparison with NaN never holds, so the
// scan never moves to it). The winner of two ranges side by side is the
// winner of their two winners, so the positions from i on are asked for by a
// scan of the rest of i's group combined with the nodes that cover the groups
// after it; the positions before i may then hold stale winners, since no
// question covers them again. The keys are not held: `keyAt` gives the key at
// a position, and the tree takes one int32_t for every kGroup / 4 to kGroup / 2 of
// them. A winner found carries its key on, so that each key a question or an
// update combines is worked out once: where a key costs more than a look-up,
// that is most of the work.
template <typename TKeyAt>
class TFirstGreatest {
 public:
  // A position and its key; `at` kNone for none.
  struct TEntry {
    int32_t at;
    double key;
  };

  TFirstGreatest(size_t positions, TKeyAt keyAt) : positions_(positions), keyAt_(keyAt) {
    while (leaves_ < Groups()) leaves_ *= 2;
    tree_.resize(2 * leaves_);
    Build(1);
  }

  // The winner among the positions from `first` on; `at` kNone when there are none.
  TEntry FirstFrom(size_t first) const {
    const size_t group = first / kGroup;
    TEntry left = Scan(first, std::min(positions_, (group + 1) * kGroup));
    TEntry right = kNoEntry;  // the winners of the covered groups left and right
    for (size_t l = leaves_ + group + 1, r = leaves_ + Groups(); l < r; l /= 2, r /= 2) {
      if (l & 1) left = Winner(left, EntryOf(l++));
      if (r & 1) right = Winner(EntryOf(--r), right);
    }
    return Winner(left, right);
  }
  // The key at position p changed.
  void Update(size_t p) {
    size_t node = leaves_ + p / kGroup;
    TEntry winner = GroupWinner(p / kGroup * kGroup);
    tree_[node] = winner.at;
    for (; node > 1; node /= 2) {
      winner = node % 2 == 0 ? Winner(winner, EntryOf(node + 1)) : Winner(EntryOf(node - 1), winner);
      tree_[node / 2] = winner.at;
    }
  }

 private:
  static constexpr int32_t kNone = -1;
  static constexpr TEntry kNoEntry = {kNone, 0};
  static constexpr size_t kGroup = 8;

  size_t Groups() const { return (positions_ + kGroup - 1) / kGroup; }
  // Fills the subtree of `node` and returns its winner.
  TEntry Build(size_t node) {
    TEntry winner = kNoEntry;
    if (node >= leaves_) {
      if (const size_t group = node - leaves_; group < Groups()) winner = GroupWinner(group * kGroup);
    } else {
      const TEntry left = Build(2 * node);
      winner = Winner(left, Build(2 * node + 1));
    }
    tree_[node] = winner.at;
    return winner;
  }
  TEntry EntryOf(size_t node) const {
    const int32_t at = tree_[node];
    return at == kNone ? kNoEntry : TEntry{at, keyAt_(static_cast<size_t>(at))};
  }
  // The winner among the positions [first, stop), as Winner would combine
  // them one by one.
  TEntry Scan(size_t first, size_t stop) const {
    if (first >= stop) return kNoEntry;
    TEntry winner = {static_cast<int32_t>(first), keyAt_(first)};
    for (size_t p = first + 1; p < stop; ++p) {
      const double key = keyAt_(p);
      if (std::isnan(winner.key) || key > winner.key) winner = {static_cast<int32_t>(p), key};
    }
    return winner;
  }
  TEntry GroupWinner(size_t first) const { return Scan(first, std::min(positions_, first + kGroup)); }

  // The right one wins when its key is strictly greater, or when the left key
  // is NaN; no position loses to none.
  static TEntry Winner(TEntry left, TEntry right) {
    if (left.at == kNone) return right;
    if (right.at == kNone) return left;
    if (std::isnan(left.key)) return right;
    return right.key > left.key ? right : left;
  }

  size_t positions_;
  TKeyAt keyAt_;
  size_t leaves_ = 1;
  std::vector<int32_t> tree_;
};

// The selection sort of the joins, one position at a time: at step i the scan
// over the positions after i picks the first strictly greatest key there, and
// swaps it in when it beats key[i]. The tournament finds that same position
// without the scan, so the permutation is identical and each step costs
// O(log n). A join asks only for the positions it can still fit. `keyOf`
// gives the key of an index; the key at a position is that of the index the
// position holds, so that a swap of two indexes swaps their keys.
template <typename TKeyOf>
class TSelectionOrder {
 public:
  TSelectionOrder(size_t n, TKeyOf keyOf)
      : keyOf_(std::move(keyOf)), idx_(Identity(n)), tournament_(n, TKeyAt{this}) {}
  // The tournament reads the keys through this order.
  TSelectionOrder(const TSelectionOrder&) = delete;
  TSelectionOrder& operator=(const TSelectionOrder&) = delete;

  bool Done() const { return next_ == idx_.size(); }
  // The index at the next position.
  int32_t Next() {
    const size_t i = next_++;
    if (i + 1 < idx_.size()) {
      const auto b = tournament_.FirstFrom(i + 1);
      if (b.at >= 0 && b.key > KeyAt(i)) {
        SwapInt(idx_[i], idx_[static_cast<size_t>(b.at)]);
        tournament_.Update(static_cast<size_t>(b.at));
      }
    }
    return idx_[i];
  }

 private:
  struct TKeyAt {
    const TSelectionOrder* order;
    double operator()(size_t p) const { return order->KeyAt(p); }
  };
  double KeyAt(size_t p) const { return keyOf_(static_cast<size_t>(idx_[p])); }
  static std::vector<int32_t> Identity(size_t n) {
    std::vector<int32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = static_cast<int32_t>(i);
    return idx;
  }

  TKeyOf keyOf_;
  // Built before the tournament, which reads the keys through it.
  std::vector<int32_t> idx_;
  TFirstGreatest<TKeyAt> tournament_;
  size_t next_ = 0;
};

// The key of a text in reading order: turned back by the axis angle, left to
// right is rising x (rm 0), top to bottom falling y (any other rm). The keys
// of a selection of up to kHeldKeys texts are worked out once and held, so
// that its ordering is mostly look-ups; a larger selection's are worked out
// from the text whenever the order asks, since a copy of them would add more
// memory than the rest of the ordering, on top of the whole store.
class TReadingKey {
 public:
  TReadingKey(const TExData& store, int32_t rm) : store_(store), turn_(-store.Jikukaku), rm_(rm) {
    const auto texts = static_cast<size_t>(store.EntTextN);
    if (texts > kHeldKeys) return;
    held_.resize(texts);
    for (size_t text = 0; text < texts; ++text) held_[text] = WorkedOut(text);
  }
  double operator()(size_t text) const { return held_.empty() ? WorkedOut(text) : held_[text]; }

 private:
  double WorkedOut(size_t text) const {
    const TExEntText& t = store_.EntText[text];
    double rx = 0, ry = 0;
    turn_.Turn(t.x1, t.y1, 0, 0, rx, ry);
    return rm_ == 0 ? -rx : ry;
  }

  const TExData& store_;
  TRotation turn_;
  int32_t rm_;
  std::vector<double> held_;
};

// Takes the texts off the order list whose flag is set, in one pass over
// the built entries, a chunk of the list at a time; only a text taken off is
// written.
void RemoveTexts(TExData& store, const std::vector<bool>& removed) {
  const TExBlockArray<TExEntNo>& list = store.EntNo;
  list.ForEachBuilt(0, static_cast<size_t>(store.EntN), [&](size_t i, const TExEntNo& entry) {
    if (entry.yn != kKindText) return;
    assert(entry.no >= 0 && static_cast<size_t>(entry.no) < removed.size());
    if (removed[static_cast<size_t>(entry.no)]) store.EntNo[i].yn = kKindRemoved;
  });
}

// The answer that replaces the selection: "hd", then every entity still
// listed, streamed into the file `fn` that SaveAnswer then puts in place.
void AnswerWithSelection(TExData& store, const std::u16string& fn) {
  store.StreamTempFile(fn);
  store.SendMem(u"hd");
  store.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
}

// Joins the texts in reading order into the first of them, as far as the
// limit allows, and takes the joined ones off the order list. False, with
// nothing changed, when the first cannot carry the join or not even the
// second text fits: re-emitting an unchanged selection behind "hd" would only
// lose its blocks, which are never written back. The ordering is carried only
// as far as the join goes, and its arrays are gone on return, before the
// answer fills the command buffer.
bool JoinInReadingOrder(TExData& store, int32_t rm, const std::u16string& sp) {
  TSelectionOrder order(static_cast<size_t>(store.EntTextN), TReadingKey(store, rm));
  TExEntText& first = store.EntText[static_cast<size_t>(order.Next())];
  if (!CanCarryTheJoin(first)) return false;
  std::u16string joined = first.st;
  std::vector<bool> removed(static_cast<size_t>(store.EntTextN), false);
  bool any = false;
  while (!order.Done()) {
    const size_t text = static_cast<size_t>(order.Next());
    std::u16string candidate = joined + sp + store.EntText[text].st;
    if (TextLen(candidate) > kJoinLimit) break;  // no later text is tried
    joined = std::move(candidate);
    removed[text] = true;
    any = true;
  }
  if (!any) return false;
  first.st = std::move(joined);
  RemoveTexts(store, removed);
  return true;
}

}  // namespace

std::vector<int32_t> SortIndexByKeyDescending(std::vector<double> keys) {
  std::vector<int32_t> idx;
  idx.reserve(keys.size());
  TSelectionOrder order(keys.size(), [&keys](size_t i) { return keys[i]; });
  while (!order.Done()) idx.push_back(order.Next());
  return idx;
}

void TForm1::JoinRange() {
  TExData& store = *Store;
  if (store.EntTextN >= 2 && JoinInReadingOrder(store, rm, sp)) AnswerWithSelection(store, ExchangePath());
  SaveAnswer();
  Close();
}

void TForm1::JoinPair() {
  TExData& store = *Store;
  if (store.EntTextN == 2 && CanCarryTheJoin(store.EntText[0])) {
    std::u16string joined = store.EntText[0].st + sp + store.EntText[1].st;
    if (TextLen(joined) <= kJoinLimit) {
      store.EntText[0].st = std::move(joined);
      RemoveTexts(store, {false, true});
      AnswerWithSelection(store, ExchangePath());
    }
  }
  SaveAnswer();
  Close();
}
