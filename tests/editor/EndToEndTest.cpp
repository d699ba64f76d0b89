// The editor built from the tree, started on the offscreen platform with its
// own program folder whose settings map COM1 to a board simulator; second
// starts hand remote commands to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero::test;

namespace {

bool WaitFor(const std::function<bool()>& condition, int seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(EditorEndToEnd, SecondStartsDriveTheRunningEditor) {
  TempDir dir;
  const std::string runtime = dir.File("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The editor's own program folder, so its settings file is this test's.
  const std::string editor = dir.File("Banvero");
  std::filesystem::copy_file(ProgramPath("Banvero"), editor);

  const std::string log = dir.File("board.log");
  Child board(ProgramPath("banvero-board"), {"--library", "0", "--log", log});
  const std::string pty = board.FirstLine();
  ASSERT_FALSE(pty.empty());
  dir.Write("Banvero.ini", "[Ports]\nCOM1=" + pty + "\n");

  Child running(editor, {});
  const std::string mailbox = runtime + "/banvero/Banvero";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(mailbox); })) << "the editor did not start";

  ProcessResult second = RunProgram(editor, {"@text1`20`HELLO"});
  EXPECT_EQ(second.status, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(log).find("\"event\":\"program\"") != std::string::npos; }));
  const std::string events = ReadBytes(log);
  EXPECT_NE(events.find("\"ok\":true"), std::string::npos) << events;
  EXPECT_NE(events.find("48454c4c4f"), std::string::npos) << events;  // HELLO

  EXPECT_EQ(RunProgram(editor, {"@addr1`5"}).status, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(dir.File("Banvero.ini")).find("Address=5") != std::string::npos; }));
  EXPECT_EQ(RunProgram(editor, {"@addr1`300"}).status, 0);
  // Back to the board's own address, so whatever is sent from here reaches it.
  EXPECT_EQ(RunProgram(editor, {"@addr1`1"}).status, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(dir.File("Banvero.ini")).find("Address=1") != std::string::npos; }));

  // "@clear" empties the document: a following "@send" has nothing to program.
  // The editor takes the requests in order, so once the program sent after
  // it has reached the board, that "@send" is past: it must have added nothing.
  EXPECT_EQ(RunProgram(editor, {"@clear"}).status, 0);
  EXPECT_EQ(RunProgram(editor, {"@send"}).status, 0);
  EXPECT_EQ(RunProgram(editor, {"@text1`20`BYE"}).status, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(log).find("425945") != std::string::npos; }));  // BYE
  const std::string after = ReadBytes(log);
  EXPECT_EQ(CountOf(after, "\"event\":\"program\""), 2) << after;
  EXPECT_TRUE(running.Running());
}
