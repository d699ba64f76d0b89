/*
 * Feeds argument lists to FirstUnknownOption and compares the option it returns, or the empty text
 * when it finds none.
 */
#include "shell/UnknownOption.h"

#include <gtest/gtest.h>

namespace banvero {
namespace {

TEST(UnknownOptionTest, OnlyOptionsNeitherTheEditorNorQtKnowsAreWrongUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string unknown;
  };
  // The argument after "-style" or "-platform" is its value, even if it starts with a dash. A lone
  // "-" is no option, and "--" ends the options, so a dashed file name may follow.
  const Case cases[] = {
      {{}, ""},
      {{"/home/op/a.$$$", "3"}, ""},
      {{"VIEWONLY", "a.$$$"}, ""},
      {{"@send"}, ""},
      {{"@text1`255`-x"}, ""},
      {{"-platform", "offscreen", "a.$$$"}, ""},
      {{"--platform", "offscreen"}, ""},
      {{"-style=fusion", "-reverse"}, ""},
      {{"-style", "-odd-style-name"}, ""},
      {{"-qmljsdebugger=port:1234"}, ""},
      {{"-"}, ""},
      {{"--", "-file-with-dash.$$$"}, ""},
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"a.$$$", "--lib=3"}, "--lib=3"},
      {{"-platform", "offscreen", "--verbose"}, "--verbose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(FirstUnknownOption(c.args), c.unknown);
  }
}

}  // namespace
}  // namespace banvero
