// A record's compact text: holds any text it is given, inline or in storage of
// its own, through copies, moves and assignments (of itself and of a part of
// itself too), and reads, compares and joins as a std::u16string would.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exchange/CompactText.h"

namespace {

std::u16string Text(size_t length) {
  std::u16string text;
  for (size_t i = 0; text.size() < length; ++i) text += i % 5 == 4 ? u"\U00020BB7" : std::u16string(1, u'a' + i % 26);
  text.resize(length);  // may end in a lone surrogate half, which is kept as it is
  return text;
}

// Lengths on both sides of what is held inline, and a text too long for the
// shared storage.
const size_t kLengths[] = {
    0, 1, TExCompactText::kInline - 1, TExCompactText::kInline, TExCompactText::kInline + 1, 300, 5000};

TEST(CompactText, HoldsEveryLengthThroughCopiesMovesAndAssignments) {
  for (const size_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::u16string text = Text(length);
    const TExCompactText fromView(std::u16string_view{text}), fromString(text), fromUnits(text.c_str());
    for (const TExCompactText* t : {&fromView, &fromString, &fromUnits}) {
      EXPECT_EQ(t->view(), text);
      EXPECT_EQ(t->size(), length);
      EXPECT_EQ(t->empty(), length == 0);
      if (length > 0) {
        EXPECT_EQ((*t)[length - 1], text.back());
      }
    }

    TExCompactText copy = fromView;
    TExCompactText moved = std::move(copy);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    copy = moved;
    moved = u"x";
    EXPECT_EQ(copy, text);
    EXPECT_EQ(moved, u"x");

    // Every length over every other: inline and remote storage in turn.
    for (const size_t other : kLengths) {
      TExCompactText t(Text(other));
      t = fromView;
      EXPECT_EQ(t, text);
      TExCompactText u(Text(other));
      u = std::move(t);
      EXPECT_EQ(u, text);
    }

    // Assigned itself, or a part of itself.
    TExCompactText self = fromView;
    self = self;
    EXPECT_EQ(self, text);
    self = self.view().substr(length / 2);
    EXPECT_EQ(self, std::u16string_view(text).substr(length / 2));
  }
}

TEST(CompactText, ComparesAndJoinsAsAString) {
  const TExCompactText shortText(u"梁"), longText(u"設備　通り芯 W=900");
  EXPECT_TRUE(shortText == u"梁");
  EXPECT_TRUE(u"梁" == shortText);
  EXPECT_FALSE(longText == u"設備　通り芯 W=90");
  EXPECT_TRUE(longText == std::u16string(u"設備　通り芯 W=900"));
  EXPECT_TRUE(longText == TExCompactText(longText));
  EXPECT_LT(TExCompactText(u"ab"), u"abc");
  EXPECT_GT(TExCompactText(u"b"), TExCompactText(u"abc"));

  const std::u16string blank = u" ";
  EXPECT_EQ(shortText + blank + longText, u"梁 設備　通り芯 W=900");
  EXPECT_EQ(blank + shortText, u" 梁");
  EXPECT_EQ(shortText + u"!", u"梁!");
  EXPECT_EQ(shortText + longText, u"梁設備　通り芯 W=900");
  const std::u16string asString = longText;
  EXPECT_EQ(asString, longText.view());
}

// Texts made on some threads outlive them and are read and freed on others,
// while those threads make texts of their own: every text keeps its units (a
// block given back too early shows as other units here, and as a use after
// free under the sanitizer), and once they are all gone, so are their blocks.
TEST(CompactText, SharedStorageServesEveryThread) {
  const size_t blocksBefore = SharedTextBlocks();
  constexpr int kThreads = 4;
  constexpr size_t kTexts = 3000;
  const auto make = [](size_t seed) {
    std::vector<TExCompactText> texts;
    for (size_t k = 0; k < kTexts; ++k)
      texts.emplace_back(Text(TExCompactText::kInline + 1 + (seed + k * 37) % 1100));
    return texts;
  };
  const auto holds = [](const std::vector<TExCompactText>& texts, size_t seed) {
    for (size_t k = 0; k < texts.size(); ++k)
      if (texts[k] != Text(TExCompactText::kInline + 1 + (seed + k * 37) % 1100)) return false;
    return true;
  };
  std::vector<std::vector<TExCompactText>> made(kThreads);
  {
    std::vector<std::thread> makers;
    for (int t = 0; t < kThreads; ++t) makers.emplace_back([&, t] { made[t] = make(static_cast<size_t>(t)); });
    for (std::thread& maker : makers) maker.join();
  }
  std::vector<char> intact(kThreads), ownIntact(kThreads);
  {
    std::vector<std::thread> users;
    for (int t = 0; t < kThreads; ++t)
      users.emplace_back([&, t] {
        const int other = (t + 1) % kThreads;
        const std::vector<TExCompactText> own = make(static_cast<size_t>(t + kThreads));
        intact[t] = holds(made[other], static_cast<size_t>(other));
        made[other] = std::vector<TExCompactText>(made[other].begin() + kTexts / 2, made[other].end());
        ownIntact[t] = holds(own, static_cast<size_t>(t + kThreads));
      });
    for (std::thread& user : users) user.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(intact[t]) << t;
    EXPECT_TRUE(ownIntact[t]) << t;
    ASSERT_EQ(made[t].size(), kTexts - kTexts / 2);
    for (size_t k = 0; k < made[t].size(); ++k)
      ASSERT_EQ(made[t][k], Text(TExCompactText::kInline + 1 + (t + (k + kTexts / 2) * 37) % 1100)) << t << " " << k;
  }
  EXPECT_GT(SharedTextBlocks(), blocksBefore);
  made.clear();
  EXPECT_EQ(SharedTextBlocks(), blocksBefore);
}

}  // namespace
