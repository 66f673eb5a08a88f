// The store's array type: entries that read fresh until written, and the
// append of a run of entries in one step against the plain append.
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "support.h"
#include "util/MyFunc.h"

namespace {

// The arrays build their entries only when written, in order, yet every entry
// within the length reads as a fresh one: before it is written, and again
// after a shrink dropped it and a growth brought it back.
TEST(BlockArray, EntriesReadFreshUntilWritten) {
  TExBlockArray<TExEntText> texts;
  texts.resize(1);
  ASSERT_EQ(texts.size(), 1000u);
  const auto& view = texts;
  EXPECT_EQ(view[999].st, u"");
  texts[700].st = u"far";  // builds every entry up to it
  texts[3].att.Col = 5;
  EXPECT_EQ(view[700].st, u"far");
  EXPECT_EQ(view[699].st, u"");
  EXPECT_EQ(view[3].att.Col, 5);
  EXPECT_EQ(view[701].att.Col, 0);

  texts.resize(2500);
  ASSERT_EQ(texts.size(), 3000u);
  texts[2999].st = std::u16string(50, u'x');  // past several chunks
  texts.resize(1000);
  EXPECT_EQ(texts.size(), 1000u);
  EXPECT_EQ(view[700].st, u"far");
  texts.resize(3000);
  EXPECT_EQ(view[2999].st, u"");
  EXPECT_EQ(texts[2999].st, u"");
  EXPECT_EQ(texts[1000].x1, 0.0);

  TExBlockArray<TExEntText> other;
  swap(texts, other);
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(other.size(), 3000u);
  EXPECT_EQ(other[700].st, u"far");

  // Appending where a count was set back gives a fresh entry, not the old one.
  int32_t count = 700;
  EXPECT_EQ(GrowByOne(other, count).st, u"");
  EXPECT_EQ(count, 701);
}

// Append, with its run of entries built in one step, against AppendPlain on
// an array that gets the same steps: appends in order (across chunks and
// blocks), appends where the count was set back or forward, resizes that
// shrink or grow, writes through operator[] and Fresh. Both must hold the
// same length and entries, for a record of a few bytes (chunks longer than a
// block) and one with texts (chunks shorter than a block).
template <typename T>
void ExpectAppendAsAppendPlain(unsigned seed, const std::function<void(T&, int)>& mark,
                               const std::function<std::u16string(const T&)>& markOf) {
  std::mt19937 random(seed);
  TExBlockArray<T> fast, plain;
  size_t count = 0;
  for (int step = 0; step < 40000; ++step) {
    const unsigned what = random() % 1000;
    if (what < 4) {
      const size_t length = random() % 9000;
      fast.resize(length);
      plain.resize(length);
      count = std::min(count, fast.size());
    } else if (what < 8) {
      count = random() % (fast.size() + 1);  // at most the length: the next append is within it or grows it
    } else if (what < 12 && !fast.empty()) {
      const size_t i = random() % fast.size();
      mark(fast.Fresh(i), step);
      mark(plain.Fresh(i), step);
    } else if (what < 16 && !fast.empty()) {
      const size_t i = random() % fast.size();
      mark(fast[i], step);
      mark(plain[i], step);
    } else {
      T& added = fast.Append(count);
      T& reference = plain.AppendPlain(count);
      ASSERT_EQ(markOf(added), markOf(T{})) << "step " << step;
      ASSERT_EQ(markOf(reference), markOf(T{})) << "step " << step;
      mark(added, step);
      mark(reference, step);
      ++count;
    }
    ASSERT_EQ(fast.size(), plain.size()) << "step " << step;
  }
  const auto& fastView = fast;
  const auto& plainView = plain;
  for (size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(markOf(fastView[i]), markOf(plainView[i])) << "entry " << i;
}

TEST(BlockArray, AppendBuildsWhatThePlainAppendBuilds) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ExpectAppendAsAppendPlain<TExEntNo>(
        seed, [](TExEntNo& e, int step) { e.no = step + 1; }, [](const TExEntNo& e) { return IntStr(e.no); });
    ExpectAppendAsAppendPlain<TExEntText>(
        seed, [](TExEntText& e, int step) { e.st = IntStr(step + 1) + std::u16string(40, u'x'); },
        [](const TExEntText& e) { return e.st; });
  }
}

// Read a run at a time from any start, the entries are those operator[]
// reads (a run reaching past its chunk would read another's bytes), and no
// run starts past the entries built, which read as fresh: an order list
// partly built, after a shrink.
TEST(BlockArray, BuiltRunsReadWhatTheEntriesRead) {
  TExBlockArray<TExEntNo> list;
  list.resize(20000);
  for (size_t i = 0; i < 9500; ++i) list.Append(i).no = static_cast<int32_t>(i + 1);
  list.resize(9000);
  list.resize(20000);
  const auto& view = list;
  for (const size_t first : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{8999}, size_t{9000}}) {
    SCOPED_TRACE(first);
    size_t i = first;
    for (auto run = view.BuiltRun(i); !run.empty(); run = view.BuiltRun(i))
      for (const TExEntNo& entry : run) ASSERT_EQ(entry.no, view[i++].no);
    EXPECT_EQ(i, std::max(first, size_t{9000}));
    EXPECT_EQ(view[i].no, 0);
  }
}
}  // namespace
