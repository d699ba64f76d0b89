// The hand-over between two real processes: the test is the running editor
// (instance lock and mailbox), a probe program is the second start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <future>
#include <thread>

#include "shell/HandOver.h"
#include "shell/InstanceLock.h"
#include "shell/UserFolders.h"
#include "shell/StartSequence.h"
#include "shell/sMailSlot.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::ProgramPath;
using test::RunProgram;

// Each test points XDG_RUNTIME_DIR at a fresh temporary folder, so its lock and mailbox cannot
// meet those of an editor really running, and the probe inherits the setting. A typical test takes
// the lock first, which makes the probe a second start, then opens the mailbox and runs the probe.
// Where an answer is expected the probe runs on another thread, because this thread must read the
// mailbox while the probe waits. The outcome is judged by the probe's exit status and output and
// by what the message handler recorded.
class HandOverProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime_ = old != nullptr;
    // Copied at once, since the setenv below may invalidate the pointer getenv returned.
    if (hadRuntime_) oldRuntime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    // Must come after setenv, because the folder is worked out from the variable.
    folder_ = RuntimeFolder();
    ASSERT_EQ(folder_, runtime_.Path().string() + "/banvero/");
  }
  void TearDown() override {
    // An unset variable and an empty one are different, so the flag decides whether to restore or
    // to remove it.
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
  // Without the lock held here the probe would start as the editor itself and send nothing.
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot messenger(folder_);
  messenger.SetMailBox(kHandOverMailBox);
  messenger.SetCheckInterval(900);
  messenger.SetActive(true);
  std::string text;
  messenger.OnNewMessage = [&](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                               const std::string& body) { text = body; };

  // The second start waits for the answer this process gives when it reads.
  const auto startedAt = std::chrono::steady_clock::now();
  // Run directly on this thread, the probe would wait for an answer that nobody could give, as the
  // mailbox is read by WaitAndDispatch below.
  auto second = std::async(std::launch::async, [&] {
    return RunProgram(ProgramPath("shell-start-probe"), {file, "3", "ignored"});
  });
  ASSERT_TRUE(messenger.WaitAndDispatch(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(1));
  // The first two arguments are joined by a blank and end in a carriage return and line feed; the
  // third is not passed on.
  EXPECT_EQ(text, file + " 3\r\n");
  // The probe ends by itself once its message was answered, so get() comes after the dispatch.
  const test::ProcessResult result = second.get();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "handed-over\n");

  const THandOverDecision decision = DecideHandOver(text, THandOverState{});
  EXPECT_EQ(decision.action, THandOverAction::OpenFileWithPrompt);
  EXPECT_EQ(decision.file, file);
  // The number after the file name is split off again as the library, and its presence asks for
  // the prompt. A file name alone gives OpenFile, as the renamed-host test shows.
  EXPECT_EQ(decision.library, 3);
}

// The lock is held, but nobody ever serves the mailbox (an instance that
// hangs while starting): the second start says so and fails in time.
TEST_F(HandOverProcessTest, SecondStartWithoutReceiverSaysSoAndFails) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  const auto startedAt = std::chrono::steady_clock::now();
  // No mailbox exists in the folder, so this may run on the test's own thread: there is nothing to
  // serve.
  const test::ProcessResult second = RunProgram(ProgramPath("shell-start-probe"), {"@clear"});
  EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(2));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "handover-unanswered\n");
  EXPECT_NE(second.err.find("did not take \"@clear\" within two seconds"), std::string::npos) << second.err;
}

// A mailbox that appears while the second start waits (the first instance
// was still starting) gets the text.
TEST_F(HandOverProcessTest, SecondStartWaitsForAnInstanceThatIsStarting) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  auto second = std::async(std::launch::async, [] { return RunProgram(ProgramPath("shell-start-probe"), {"@send"}); });
  // Long enough for the probe to start and find no mailbox, yet well inside the two seconds it
  // keeps trying.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  TsMailSlot messenger(folder_);
  messenger.SetMailBox(kHandOverMailBox);
  messenger.SetActive(true);
  std::string text;
  messenger.OnNewMessage = [&](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                               const std::string& body) { text = body; };
  ASSERT_TRUE(messenger.WaitAndDispatch(1500));
  EXPECT_EQ(text, "@send\r\n");
  const test::ProcessResult result = second.get();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "handed-over\n");
}

// The running instance serves its mailbox but reads too late (it was
// stopped): the second start has said it failed, so the late message is
// read and dropped, never carried out behind the user's back.
TEST_F(HandOverProcessTest, AMessageReadAfterItsSenderGaveUpIsDropped) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot late(folder_);
  late.SetMailBox(kHandOverMailBox);
  late.SetActive(true);
  int events = 0;
  late.OnNewMessage = [&](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                          const std::string&) { ++events; };
  // Blocks this thread on purpose. The mailbox is open and takes the message, but nobody reads it
  // until the probe has given up and ended.
  const test::ProcessResult second = RunProgram(ProgramPath("shell-start-probe"), {"@send"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "handover-unanswered\n");
  // The return value counts messages taken out of the mailbox, including one that is dropped, so 1
  // here and 0 events together prove the drop.
  EXPECT_EQ(late.DispatchPending(), 1) << "the message was waiting";
  EXPECT_EQ(events, 0);
}

TEST_F(HandOverProcessTest, FirstStartTakesTheLockAndADeadInstanceLeavesNoneBehind) {
  // With no arguments and a free lock the probe takes the editor's path and exits. That the lock
  // can be taken afterwards shows that it ended with its process.
  const test::ProcessResult first = RunProgram(ProgramPath("shell-start-probe"), {});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "editor\nran-editor\n");
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  // A second lock object is refused even within the same process, and gets the lock as soon as the
  // first one releases it.
  TInstanceLock second;
  EXPECT_EQ(second.Acquire(folder_), TInstanceLockResult::HeldElsewhere);
  lock.Release();
  EXPECT_EQ(second.Acquire(folder_), TInstanceLockResult::Acquired);
  // RuntimeFolder returns an empty string when it finds no usable folder; that must read as a
  // failure, not as another instance holding the lock.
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
  // A symbolic link does not count as a private folder, since where it leads can be changed later.
  const std::string link = runtime_.File("link");
  std::filesystem::create_directory_symlink(other.Path(), link);
  EXPECT_FALSE(IsPrivateFolder(link));
}

// Runs the start probe with the environment changed as given ("" unsets),
// optionally in its own host-name (UTS) namespace under another host name.
test::ProcessResult RunProbe(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& environment,
                             const std::string& hostName = {}) {
  const std::string probe = ProgramPath("shell-start-probe");
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return {};
  // Read before the fork, because inside a new user namespace with no mapping yet getuid and
  // getgid no longer return these numbers.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    if (!hostName.empty()) {
      // Root renames the host in a namespace of its own; an ordinary user
      // first makes a user namespace that maps itself onto itself.
      if (uid != 0) {
        // The exit codes tell the steps apart: 120 for the user namespace, 121 for its id maps,
        // 122 for the host name and 127 when the probe could not be run. _exit skips the clean-up
        // handlers copied from the test process.
        if (::unshare(CLONE_NEWUSER) != 0) ::_exit(120);
        // Everything has to go out in a single write, because the kernel accepts an id map only
        // once; a short write counts as failure.
        auto write = [](const char* file, const std::string& text) {
          const int fd = ::open(file, O_WRONLY);
          const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
          if (fd >= 0) ::close(fd);
          return ok;
        };
        // The order matters: an ordinary user may write gid_map only after setgroups is denied.
        // Each map line gives the id inside, the id outside and a count, so "1000 1000 1" maps
        // user 1000 onto itself and nobody else.
        if (!write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
          ::_exit(121);
        }
      }
      // The user namespace made above is what allows an ordinary user this call. The new name is
      // seen only inside the child's namespace, so the machine keeps its own.
      if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(hostName.data(), hostName.size()) != 0) ::_exit(122);
    }
    // The array only borrows the strings' memory, which lives until execv replaces the process. It
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(probe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(probe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  test::ProcessResult result;
  // Reads until end of file, which can only come because the parent has closed its own copies of
  // the write ends; otherwise read would wait for ever.
  auto drain = [](int fd, std::string& sink) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) sink.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
  };
  drain(errPipe[0], result.err);  // the probe writes little: reading one pipe after the other cannot stall it
  drain(outPipe[0], result.out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A probe killed by a signal has no exit code and is reported as -1, which no test expects.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST_F(HandOverProcessTest, HandOverFromARenamedHostIsStillCarriedOut) {
  test::TempDir files;
  const std::string file = files.Write("shop.$$$", "");
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot messenger(folder_);
  messenger.SetMailBox(kHandOverMailBox);
  messenger.SetActive(true);
  std::string computer, text;
  messenger.OnNewMessage = [&](TsMailSlot&, const std::string& from, const std::string&, const std::string&,
                               const std::string& body) {
    computer = from;
    text = body;
  };
  // Derived from the current name, so it differs from it on every machine.
  const std::string renamed = messenger.ComputerName() + "-renamed";
  auto running = std::async(std::launch::async, [&] { return RunProbe({file}, {}, renamed); });
  const bool arrived = messenger.WaitAndDispatch(5000);
  const test::ProcessResult second = running.get();
  // The status is checked before the arrival, so a machine that does not permit the namespaces
  // reports 120 to 122 instead of just a missing message.
  ASSERT_EQ(second.status, 0) << second.err << " (120-122: no namespace for the host name)";
  EXPECT_EQ(second.out, "handed-over\n");
  ASSERT_TRUE(arrived);
  EXPECT_EQ(computer, renamed) << "the second start ran under the new host name";
  const THandOverDecision decision = DecideHandOver(text, THandOverState{});
  EXPECT_EQ(decision.action, THandOverAction::OpenFile);
  EXPECT_EQ(decision.file, file);
}

TEST_F(HandOverProcessTest, SecondStartPassesItsActivationTokenFirst) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot messenger(folder_);
  messenger.SetMailBox(kHandOverMailBox);
  messenger.SetActive(true);
  // Both handlers append to the same list, so it records the order as well as the contents.
  std::vector<std::string> seen;
  messenger.OnActivationToken = [&seen](const std::string& token) { seen.push_back("token " + token); };
  messenger.OnNewMessage = [&seen](TsMailSlot&, const std::string&, const std::string&, const std::string&,
                                   const std::string& text) { seen.push_back("text " + text); };
  auto running = std::async(std::launch::async, [] {
    // The second variable is removed so that the token can only have come from
    // XDG_ACTIVATION_TOKEN.
    return RunProbe({"@clear"}, {{"XDG_ACTIVATION_TOKEN", "desk-42"}, {"DESKTOP_STARTUP_ID", ""}});
  });
  // Token and text may need separate rounds. The loop stops when both are there or when a wait
  // brings nothing, so a lost message fails the comparison below instead of hanging.
  while (seen.size() < 2 && messenger.WaitAndDispatch(5000)) {
  }
  const test::ProcessResult second = running.get();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(seen, (std::vector<std::string>{"token desk-42", "text @clear\r\n"}));
}

// The running instance holds its mailbox but never reads it: the second start
// gives up after its time-out and says so, instead of blocking for ever.
TEST_F(HandOverProcessTest, UnreadMailboxIsGivenUpWithAMessage) {
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(folder_), TInstanceLockResult::Acquired);
  TsMailSlot stuck(folder_);
  stuck.SetMailBox(kHandOverMailBox);
  stuck.SetActive(true);
  ASSERT_GE(stuck.FileDescriptor(), 0);
  TsMailSlot filler(folder_);
  filler.SetMailBox(kHandOverMailBox);
  // Messages are sent without waiting until one is no longer accepted, which leaves the mailbox
  // full. The upper bound keeps the loop from running on if it never fills.
  int queued = 0;
  while (filler.SendMessage(".", "@send", 0) == TMailSendResult::Sent) ASSERT_LT(++queued, 100000);
  ASSERT_GT(queued, 0);
  const test::ProcessResult second = RunProbe({"@send"}, {});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "handover-unanswered\n");
  EXPECT_NE(second.err.find("did not take \"@send\" within two seconds"), std::string::npos) << second.err;
  // Exactly the filler's messages come out, so the probe's own never got in.
  EXPECT_EQ(stuck.DispatchPending(), queued) << "the late message never arrived";
}

// Without XDG_RUNTIME_DIR the shared temporary folder is used; when another
// user took our name there first, the state folder serves instead, and with
// no folder at all the start says why.
TEST_F(HandOverProcessTest, SquattedRuntimeFolderIsReplacedByAPrivateOne) {
  // The mode set below is the usual one of a shared temporary folder: everybody may create
  // entries, but only the owner may remove them.
  test::TempDir temp, state;
  ::chmod(temp.Path().c_str(), 01777);
  const std::string squatted = temp.File("banvero-" + std::to_string(::getuid()));
  // mkdir takes the umask off the mode, so the chmod that follows is needed to really open the
  // folder to others.
  ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);
  ::chmod(squatted.c_str(), 0777);
  // Only root can give a folder away. For an ordinary user it stays their own but open to others,
  // so it is passed over for a different reason, and the notice checked below differs accordingly.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
  }
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temp.Path().string()}, {"XDG_STATE_HOME", state.Path().string()}};
  // The changed variables apply to the probe alone; this process keeps the fixture's runtime
  // folder.
  const test::ProcessResult first = RunProbe({}, environment);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "editor\nran-editor\n");
  EXPECT_TRUE(IsPrivateFolder(state.File("banvero/run"))) << "the lock went to the state folder";
  EXPECT_TRUE(std::filesystem::exists(state.File("banvero/run/BanveroWindowIdent.lock")));
  EXPECT_FALSE(std::filesystem::exists(squatted + "/BanveroWindowIdent.lock")) << "nothing in the squatted folder";
  // Said once, with the folder passed over, why, and the one used instead.
  const std::string notice = "the runtime folder " + squatted + " ";
  EXPECT_NE(first.err.find(notice), std::string::npos) << first.err;
  // First and last occurrence are the same, so the notice appears exactly once.
  EXPECT_EQ(first.err.find(notice), first.err.rfind(notice)) << first.err;
  EXPECT_NE(first.err.find(::geteuid() == 0 ? "belongs to another user" : "is open to other users"), std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("using " + state.File("banvero/run/") + " instead"), std::string::npos) << first.err;

  // No folder can be created under /proc, not even by root, so the state folder fails too while
  // the squatted one is still in place.
  const test::ProcessResult none = RunProbe({}, {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temp.Path().string()},
                                                 {"XDG_STATE_HOME", "/proc/no-such-folder"}});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "no-lock\n");
  EXPECT_NE(none.err.find("Banvero cannot start: it found no private folder"), std::string::npos) << none.err;
  ::chmod(squatted.c_str(), 0700);
}

}  // namespace
}  // namespace banvero
