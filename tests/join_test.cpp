// The ordering of the joins: the cases of the selection sort that the joins
// define, then the fast ordering against the literal selection sort, which
// stays here as the reference and must give the very same permutation, equal
// keys included, also as mode "1" joins a selection of texts.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "support.h"

namespace {

// The selection sort as the joins define it: at every position the first
// strictly greatest key after it is swapped in when it beats the key there.
std::vector<int32_t> SelectionSortReference(std::vector<double> keys) {
  const size_t n = keys.size();
  std::vector<int32_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = static_cast<int32_t>(i);
  for (size_t i = 0; i + 1 < n; ++i) {
    double best = keys[i];
    size_t b = n;
    for (size_t j = i + 1; j < n; ++j) {
      if (keys[j] > best) {
        best = keys[j];
        b = j;
      }
    }
    if (b < n) {
      std::swap(keys[i], keys[b]);
      std::swap(idx[i], idx[b]);
    }
  }
  return idx;
}

// n keys drawn from `distinct` values, so that ties are frequent; now and then
// a signed zero, and NaN and infinities when wanted.
std::vector<double> RandomKeys(std::mt19937& random, size_t n, int distinct, bool withNaN, bool withInfinity) {
  std::uniform_int_distribution<int> value(0, distinct - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<double> keys(n);
  for (double& key : keys) {
    const int roll = percent(random);
    if (withNaN && roll < 5)
      key = std::numeric_limits<double>::quiet_NaN();
    else if (withInfinity && roll >= 90)
      key = (roll % 2 == 0 ? -1 : 1) * std::numeric_limits<double>::infinity();
    else if (roll < 10)
      key = roll % 2 == 0 ? -0.0 : 0.0;
    else
      key = value(random) - distinct / 2;
  }
  return keys;
}

TEST(SortIndexByKeyDescending, SelectionSortOrderIncludingEqualKeys) {
  struct TCase {
    std::vector<double> keys;
    std::vector<int32_t> order;
  };
  const TCase cases[] = {
      {{}, {}},
      {{5}, {0}},
      {{3, 1, 2}, {0, 2, 1}},
      {{1, 1, 2}, {2, 1, 0}},        // a stable sort would give 2, 0, 1
      {{2, 2, 1, 3}, {3, 1, 0, 2}},  // a stable sort would give 3, 0, 1, 2
      {{-0.0, 0.0}, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    EXPECT_EQ(SortIndexByKeyDescending(c.keys), c.order);
  }
}

TEST(SortIndexByKeyDescending, SamePermutationAsTheSelectionSort) {
  struct TCase {
    size_t maxLength;
    int distinct;
    bool withNaN;
    int rounds;
    bool withInfinity = false;
  };
  const TCase cases[] = {
      {8, 2, false, 2000},       // every small shape with heavy ties
      {40, 3, true, 500},        // NaN keys are never chosen and never move a smaller key
      {300, 10, false, 200},     // many ties over longer runs
      {3000, 1000, true, 10},    // few ties
      {8, 2, true, 2000, true},  // infinite keys among the ties and the NaN keys
      {60, 3, true, 500, true},  // the same over longer runs
  };
  std::mt19937 random(20240613);
  for (const TCase& c : cases) {
    std::uniform_int_distribution<size_t> length(0, c.maxLength);
    for (int round = 0; round < c.rounds; ++round) {
      const std::vector<double> keys = RandomKeys(random, length(random), c.distinct, c.withNaN, c.withInfinity);
      const std::vector<int32_t> expected = SelectionSortReference(keys);
      ASSERT_EQ(SortIndexByKeyDescending(keys), expected) << ::testing::PrintToString(keys);
    }
  }
}

TEST(SortIndexByKeyDescending, LongSortedAndConstantRunsAsTheSelectionSort) {
  std::vector<double> rising, falling, equal(1000, 7.0);
  for (int i = 0; i < 1000; ++i) {
    rising.push_back(i);
    falling.push_back(-i);
  }
  for (const std::vector<double>* keys : {&rising, &falling, &equal})
    EXPECT_EQ(SortIndexByKeyDescending(*keys), SelectionSortReference(*keys));
}

// Mode "1" on selections of many texts at integer points, on either side of
// the number of texts whose keys the join holds: the texts of three units
// each, all different, join in the selection sort's order of their keys, as
// far as 128 units go (42 texts), the first in its place.
TEST(JoinRange, ManyTextsJoinInTheSelectionSortOrder) {
  struct TCase {
    size_t texts;
    int32_t rm;
  };
  const TCase cases[] = {{300, 0}, {300, 1}, {6000, 0}, {6000, 1}};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> coordinate(0, 29);  // few values: many equal keys
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.texts << " texts, rm " << c.rm);
    std::vector<std::string> records, labels;
    std::vector<double> keys;  // left to right is rising x, top to bottom falling y
    for (size_t i = 0; i < c.texts; ++i) {
      const int x = coordinate(random), y = coordinate(random);
      std::string label;
      for (size_t rest = i, digit = 0; digit < 3; ++digit, rest /= 26) label += static_cast<char>('a' + rest % 26);
      records.push_back("ch " + std::to_string(x) + " " + std::to_string(y) + " 1 0 \"" + label);
      labels.push_back(label);
      keys.push_back(c.rm == 0 ? -x : y);
    }
    const std::vector<int32_t> order = SelectionSortReference(keys);
    std::string joined;
    std::vector<bool> removed(c.texts, false);
    for (size_t k = 0; k < 42; ++k) {
      joined += labels[static_cast<size_t>(order[k])];
      if (k > 0) removed[static_cast<size_t>(order[k])] = true;
    }
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.texts; ++i) {
      if (removed[i]) continue;
      std::string record = records[i];
      if (i == static_cast<size_t>(order[0])) record.replace(record.size() - 3, 3, joined);
      expected.push_back(record);
    }

    TProgramFolder dir;
    ASSERT_TRUE(WriteBytes(dir.Exchange(), kBom + Crlf(records)));
    TForm1 form(U16Path(dir.Program()), {});
    form.FormShow();
    form.rm = c.rm;
    form.sp.clear();
    form.JoinRange();
    std::vector<std::string> texts;
    const std::string answer = ReadBytes(dir.Exchange());
    for (size_t start = 0, end = 0; (end = answer.find("\r\n", start)) != std::string::npos; start = end + 2)
      if (answer.compare(start, 3, "ch ") == 0) texts.push_back(answer.substr(start, end - start));
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
