// The hand-over between two real processes: the test is the running editor
// (instance lock and mailbox), a probe program is the second start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "shell/HandOver.h"
#include "shell/InstanceLock.h"
#include "shell/RuntimeFolder.h"
#include "shell/StartSequence.h"
#include "shell/sMailSlot.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::ProgramPath;
using test::RunProgram;

class HandOverProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    if (hadRuntime_) oldRuntime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    folder_ = RuntimeFolder();
    ASSERT_EQ(folder_, runtime_.Path().string() + "/banvero/");
  }
  void TearDown() override {
    if (hadRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  test::TempDir runtime_;
  std::string folder_;
  bool hadRuntime_ = false;
  std::string oldRuntime_;
};

TEST_F(HandOverProcessTest, SecondStartReachesTheRunningInstanceWithinASecond) {
  test::TempDir files;
  const std::string file = files.Write("shop.$$$", "");
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot messenger(folder_);
  messenger.SetMailBox(kHandOverMailBox);
  messenger.SetCheckInterval(900);
  messenger.SetActive(true);
  std::string computer, text;
  messenger.OnNewMessage = [&](TsMailSlot&, const std::string& from, const std::string&, const std::string&,
                               const std::string& body) {
    computer = from;
    text = body;
  };

  const test::ProcessResult second = RunProgram(ProgramPath("shell-start-probe"), {file, "3", "ignored"});
  const auto sentAt = std::chrono::steady_clock::now();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "handed-over\n");
  ASSERT_TRUE(messenger.WaitAndDispatch(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(1));
  EXPECT_EQ(text, file + " 3\r\n");

  THandOverState state;
  state.localComputer = messenger.ComputerName();
  const THandOverDecision decision = DecideHandOver(computer, text, state);
  EXPECT_EQ(decision.action, THandOverAction::OpenFileWithPrompt);
  EXPECT_EQ(decision.file, file);
  EXPECT_EQ(decision.library, 3);
}

TEST_F(HandOverProcessTest, SecondStartWithoutReceiverEndsNormally) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  const test::ProcessResult second = RunProgram(ProgramPath("shell-start-probe"), {});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "handed-over\n");
}

TEST_F(HandOverProcessTest, FirstStartTakesTheLockAndADeadInstanceLeavesNoneBehind) {
  const test::ProcessResult first = RunProgram(ProgramPath("shell-start-probe"), {});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "editor\nran-editor\n");
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TInstanceLock second;
  EXPECT_EQ(second.Acquire(folder_), TInstanceLockResult::HeldElsewhere);
  lock.Release();
  EXPECT_EQ(second.Acquire(folder_), TInstanceLockResult::Acquired);
  TInstanceLock none;
  EXPECT_EQ(none.Acquire(""), TInstanceLockResult::Failed);
}

TEST_F(HandOverProcessTest, RuntimeFolderMustBePrivate) {
  EXPECT_TRUE(IsPrivateFolder(folder_));
  ::chmod(folder_.c_str(), 0755);
  EXPECT_FALSE(IsPrivateFolder(folder_));
  EXPECT_EQ(RuntimeFolder(), "") << "a folder open to others is not used";
  ::chmod(folder_.c_str(), 0700);
  test::TempDir other;
  const std::string link = runtime_.File("link");
  std::filesystem::create_directory_symlink(other.Path(), link);
  EXPECT_FALSE(IsPrivateFolder(link));
}

}  // namespace
}  // namespace banvero
