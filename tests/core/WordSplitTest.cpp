/*
 * Checks word splitting: a run of separators counts as one gap, and words count from 1.
 */
#include <gtest/gtest.h>

#include "core/WordSplit.h"

using namespace banvero;

TEST(WordSplit, CountsWords) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  const Case cases[] = {{"@addr1`3", 2}, {"``a``b``", 2}, {"", 0}, {"```", 0}, {"abc", 1}, {"@text1`20`HELLO", 3}};
  for (const Case& c : cases) EXPECT_EQ(WordCount(c.text, "`"), c.count) << c.text;
}

TEST(WordSplit, PositionsAndWords) {
  // Positions count characters from 1: in ``a``b`` the letter a is third, which leaves 0 free to
  // mean that there is no such word.
  EXPECT_EQ(WordPosition(1, "``a``b``", "`"), 3u);
  EXPECT_EQ(WordPosition(2, "``a``b``", "`"), 6u);
  EXPECT_EQ(WordPosition(3, "``a``b``", "`"), 0u);
  EXPECT_EQ(ExtractWord(2, "``a``bc``", "`"), "bc");
  EXPECT_EQ(ExtractWord(3, "a`b", "`"), "");
  EXPECT_EQ(ExtractWord(1, "a`b", "`"), "a");
  EXPECT_EQ(ExtractWord(0, "a`b", "`"), "");
  EXPECT_EQ(ExtractWord(2, "one, two;three", ",; "), "two");
  EXPECT_EQ(WordCount("one, two;three", ",; "), 3u);
}
