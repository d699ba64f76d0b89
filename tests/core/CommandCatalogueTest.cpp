/*
 * Checks how a command code and a library together decide a command's name, its parameter length
 * and its place in the list a document offers. Names also pass through a replaceable translator,
 * which is shared by the whole program.
 */
#include <gtest/gtest.h>

#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "core/Translation.h"

using namespace banvero;

TEST(CommandCatalogue, NamesFollowThreeColourLibraries) {
  EXPECT_EQ(CommandName(8, 7), "Red Color");
  EXPECT_EQ(CommandName(9, 7), "Red Color");
  EXPECT_EQ(CommandName(0, 7), "Upper Line control");
  EXPECT_EQ(CommandName(9, 6), "Yellow Color");
  EXPECT_EQ(CommandName(8, 8), "Green Color");
  EXPECT_EQ(CommandName(1, 8), "Bottom Line control");
  EXPECT_EQ(CommandName(0, 255), "Running string");
  EXPECT_EQ(CommandName(0, 9), "Delay N second's");
}

TEST(CommandCatalogue, CodesWithoutName) {
  for (int code : {0, 46, 50, 100, 254}) EXPECT_EQ(CommandName(0, code), "") << code;
}

TEST(CommandCatalogue, ParamLength) {
  struct Case {
    int code, width, expected;
  };
  // Text commands follow the width, while numbers and the running string have fixed lengths: 3 for
  // 9, 47 and 48, 1 for 49, 252 for 255. Codes 46 and 100 have no name but still take a text of
  // full width.
  const Case cases[] = {
      {20, 12, 12}, {20, 32, 32}, {21, 12, 0},  {9, 12, 3},    {9, 32, 3},   {47, 16, 3},
      {48, 16, 3},  {49, 16, 1},  {255, 8, 252}, {46, 16, 16}, {100, 8, 8},  {0, 8, 0},
      {45, 8, 0},   {42, 8, 0},   {13, 16, 16}, {17, 16, 0},   {41, 12, 12}, {39, 12, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParamLength(c.code, c.width), c.expected) << c.code << " W=" << c.width;
}

TEST(CommandCatalogue, CommandListsOfLibraries) {
  TStrokeArray document;
  document.SetLibrary(3);
  // Library 3 has 39 codes with a device byte, and the running string makes 40.
  ASSERT_EQ(document.CommandNames().size(), 40u);
  EXPECT_EQ(document.CommandNames().back().code, 255);
  document.SetLibrary(1);
  EXPECT_EQ(document.CommandNames().size(), 48u);
  // Ascending codes, Running string last.
  for (std::size_t i = 1; i + 1 < document.CommandNames().size(); ++i)
    EXPECT_LT(document.CommandNames()[i - 1].code, document.CommandNames()[i].code);
}

namespace {
std::string Shout(std::string_view english) { return "<" + std::string(english) + ">"; }
}  // namespace

TEST(CommandCatalogue, NamesPassThroughTheTranslator) {
  SetTextTranslator(&Shout);
  EXPECT_EQ(CommandName(0, 1), "<Select Font 0>");
  // An empty name must bypass the translator, or this would be "<>".
  EXPECT_EQ(CommandName(0, 46), "");
  // Without this reset, later tests in the same process would see names in angle brackets.
  SetTextTranslator(nullptr);
  EXPECT_EQ(CommandName(0, 1), "Select Font 0");
}
