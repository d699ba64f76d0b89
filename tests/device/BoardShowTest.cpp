/*
 * Runs the board display against a temporary file instead of a screen, then searches the bytes it
 * wrote for escape sequences and block characters. A helper starts the show on its own thread,
 * lets it draw for a fixed time, destroys it and reads the file back. The show has to be gone
 * before the file is rewound, since both use the same stream.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/TempDir.h"
#include "tools/board/BoardShow.h"

using namespace banvero;

namespace {

constexpr const char* kLitRed = "\x1b[38;5;196m";

std::string ShowFor(int library, const std::vector<std::uint8_t>* program, std::chrono::milliseconds time) {
  std::FILE* terminal = std::tmpfile();
  {
    board::TBoardShow show(library, terminal);
    if (program) show.SetProgram(*program);
    show.Start();
    std::this_thread::sleep_for(time);
  }  // the destructor stops the thread
  std::string text;
  std::rewind(terminal);
  // The variable is an int because fgetc returns EOF outside the range of a byte, and the UTF-8
  // blocks contain bytes above 0x7F.
  for (int c; (c = std::fgetc(terminal)) != EOF;) text += static_cast<char>(c);
  std::fclose(terminal);
  return text;
}

}  // namespace

TEST(BoardShow, DrawsTheReceivedProgramAndRedrawsInPlace) {
  // "Fly to screen from right" with a text: lit dots appear within the first frames.
  const std::vector<std::uint8_t> program = {0x00, 0x14, 'B', 'A', 'N', 'V', 'E', 'R', 'O', ' ', ' ', ' ', ' ', ' ', 0x00, 0x00};
  const std::string text = ShowFor(0, &program, std::chrono::milliseconds(600));
  EXPECT_NE(text.find(kLitRed), std::string::npos);
  EXPECT_NE(text.find("\xE2\x96\x80"), std::string::npos) << "upper half blocks";
  EXPECT_NE(text.find("\x1b[4A\r"), std::string::npos) << "later frames overwrite the 4 lines of a 1x12 board";
  EXPECT_NE(text.find("\x1b[?25h"), std::string::npos) << "cursor shown again at the end";
}

TEST(BoardShow, EmptyBoardStaysDark) {
  // A null program skips SetProgram, so the show starts with nothing received. The half blocks
  // must still be drawn, which proves that the missing lit colour means dark dots and not a show
  // that never ran.
  const std::string text = ShowFor(2, nullptr, std::chrono::milliseconds(200));
  EXPECT_NE(text.find("\xE2\x96\x80"), std::string::npos);
  EXPECT_EQ(text.find(kLitRed), std::string::npos);
}
