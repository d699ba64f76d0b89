/*
 * Compares FrameToAnsiText with exact byte strings for two small frames, where one half-block
 * character shows two rows, the upper dot as foreground and the lower as background.
 */
#include <gtest/gtest.h>

#include "core/render/AnsiFrame.h"

namespace banvero::render {
namespace {

TEST(AnsiFrame, OneCharacterCellPerDotPair) {
  TDotMatrix frame(3, 2);
  frame.Set(0, 0, kDotRed);     // red over unlit
  frame.Set(1, 1, kDotGreen);   // unlit over green
  frame.Set(2, 0, kDotYellow);  // yellow over unlit
  const std::string block = "\xE2\x96\x80";
  EXPECT_EQ(FrameToAnsiText(frame), "\x1b[38;5;196m\x1b[48;5;236m" + block + "\x1b[38;5;236m\x1b[48;5;46m" + block +
                                        "\x1b[38;5;226m\x1b[48;5;236m" + block + "\x1b[0m\n");
}

TEST(AnsiFrame, RepeatsNoEscapeForEqualNeighboursAndKeepsAnOddLastRow) {
  // Rows 0 and 1 share the first text line. Row 2 has no partner, so its background is reset with
  // code 49.
  TDotMatrix frame(4, 3, kDotRed);
  const std::string text = FrameToAnsiText(frame);
  const std::string block = "\xE2\x96\x80";
  EXPECT_EQ(text, "\x1b[38;5;196m\x1b[48;5;196m" + block + block + block + block + "\x1b[0m\n" +
                      "\x1b[38;5;196m\x1b[49m" + block + block + block + block + "\x1b[0m\n");
}

}  // namespace
}  // namespace banvero::render
