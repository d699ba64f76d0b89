// Second starts of the real editor program handing files and commands to a
// running editor: the running one is either the program itself (a process on
// the offscreen platform) or, where the test must open and close a dialog in
// it, a window of this process with the program's hand-over mailbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/StrokeArray.h"
#include "editor/HandOverMailBox.h"
#include "shell/InstanceLock.h"
#include "shell/StartSequence.h"
#include "shell/UserFolders.h"
#include "shell/sMailSlot.h"
#include "support/RunProcess.h"
#include "support/StartedProcess.h"
#include "support/TempDir.h"

namespace banvero::test {
namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 15000) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Runs events of this process until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    if (condition()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return condition();
}

std::string WriteProgramFile(const std::string& path, const std::string& text) {
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(kRunningString, text);
  EXPECT_EQ(document.SaveToFile(0, path), 0);
  return path;
}

// A private runtime folder for the instance lock and the mailbox, set for
// this process and so for every program it starts.
class RuntimeFolderScope {
 public:
  explicit RuntimeFolderScope(const std::string& folder) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::mkdir(folder.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~RuntimeFolderScope() {
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// The editor program with a program folder of its own, so its settings file
// (where opened files enter the history) belongs to the test.
class EditorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::copy_file(ProgramPath("Banvero"), editor_);
  }
  std::string Settings() const { return ReadBytes(dir_.File("Banvero.ini")); }
  bool Opened(const std::string& file) const { return Settings().find(file) != std::string::npos; }
  ProcessResult SecondStart(const std::vector<std::string>& args) const { return RunProgram(editor_, args); }
  // The editor opens its mailbox as soon as it holds the instance lock, long
  // before its window exists: from then on a start is a second start.
  bool Locked() const { return std::filesystem::exists(dir_.File("runtime/banvero/Banvero")); }

  TempDir dir_;
  RuntimeFolderScope runtime_{dir_.File("runtime")};
  std::string editor_ = dir_.File("Banvero");
};

// A file manager opening two files starts the program twice in quick
// succession, and the second start finds the first one still starting; with
// the editor running, two more starts 50 ms apart each hand their file over.
TEST_F(EditorProgramTest, StartsFiftyMillisecondsApartAllArrive) {
  TempDir files;
  std::vector<std::string> names;
  for (const char* name : {"first", "second", "third", "fourth"}) {
    names.push_back(WriteProgramFile(files.File(std::string(name) + ".$$$"), "TEXT"));
  }
  Child first(editor_, {names[0]});
  ASSERT_TRUE(WaitFor([&] { return Locked(); }));
#ifdef BANVERO_SLOW_START
  // The start's bound holds for the real build; an instrumented one is only served once it runs.
  ASSERT_TRUE(WaitFor([&] { return Opened(names[0]); })) << Settings();
#endif
  const ProcessResult second = SecondStart({names[1]});
  EXPECT_EQ(second.status, 0) << second.err;
  ASSERT_TRUE(WaitFor([&] { return Opened(names[0]) && Opened(names[1]); })) << Settings();

  auto third = std::async(std::launch::async, [&] { return SecondStart({names[2]}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const ProcessResult fourth = SecondStart({names[3]});
  EXPECT_EQ(third.get().status, 0);
  EXPECT_EQ(fourth.status, 0) << fourth.err;
  EXPECT_TRUE(WaitFor([&] { return Opened(names[2]) && Opened(names[3]); })) << Settings();
  EXPECT_TRUE(first.Running());
}

// A stopped (hung) editor never answers: the second start says which file it
// could not hand over and fails within two seconds. Once the editor goes on,
// the late message is dropped, and the next start reaches it again.
TEST_F(EditorProgramTest, AHungEditorMakesTheSecondStartFailAndSaySo) {
  TempDir files;
  const std::string late = WriteProgramFile(files.File("late.$$$"), "LATE");
  const std::string next = WriteProgramFile(files.File("next.$$$"), "NEXT");
  StartedProcess running(editor_, {}, dir_.File("editor.err"));
  ASSERT_TRUE(WaitFor([&] { return Locked(); }));
  ASSERT_TRUE(WaitFor([&] { return SecondStart({"@addr1`3"}).status == 0; })) << "the editor did not start";

  running.Signal(SIGSTOP);
  const auto startedAt = Clock::now();
  const ProcessResult second = SecondStart({late});
  const auto took = Clock::now() - startedAt;
  running.Signal(SIGCONT);
  EXPECT_EQ(second.status, 1);
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_NE(second.err.find("did not take \"" + late + "\""), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("nothing was handed over"), std::string::npos) << second.err;

  const ProcessResult after = SecondStart({next});
  EXPECT_EQ(after.status, 0) << after.err;
  ASSERT_TRUE(WaitFor([&] { return Opened(next); })) << Settings();
  EXPECT_FALSE(Opened(late)) << "a hand-over its sender gave up on is not carried out";
}

// A file that cannot be read shows a message box, a modal dialog with a loop
// of its own: a start meanwhile is taken at once, not carried out under the box.
TEST_F(EditorProgramTest, AStartWhileTheEditorShowsADialogIsTakenAndWaits) {
  TempDir files;
  // Every command byte after a zero: one of them is no command of the library.
  std::string commands;
  for (int code = 1; code < 256; ++code) commands += std::string(1, '\0') + static_cast<char>(code);
  const std::string damaged = files.Write("damaged.$$$", commands);
  const std::string good = WriteProgramFile(files.File("good.$$$"), "GOOD");
  StartedProcess running(editor_, {}, dir_.File("editor.err"));
  ASSERT_TRUE(WaitFor([&] { return Locked(); }));
  ASSERT_TRUE(WaitFor([&] { return SecondStart({"@addr1`3"}).status == 0; })) << "the editor did not start";
  ASSERT_TRUE(WaitFor([&] { return Settings().find("Address=3") != std::string::npos; }));
  EXPECT_EQ(SecondStart({damaged}).status, 0);  // the box about it stays open

  const auto startedAt = Clock::now();
  const ProcessResult second = SecondStart({good});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_LT(Clock::now() - startedAt, std::chrono::seconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(Opened(good)) << "carried out while the box was open";
}

// The window of this process with the program's mailbox, so the test can
// open a dialog in it and close it again.
class HandOverWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_EQ(lock_.Acquire(RuntimeFolder()), TInstanceLockResult::Acquired);
    slot_.SetMailBox(kHandOverMailBox);
    slot_.SetActive(true);
    ASSERT_GE(slot_.FileDescriptor(), 0);
  }

  // A second start of the real program, while this process runs its events.
  ProcessResult SecondStart(const std::vector<std::string>& args) {
    auto run = std::async(std::launch::async, [&] { return RunProgram(ProgramPath("Banvero"), args); });
    PumpUntil([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return run.get();
  }

  TempDir runtimeDir_;
  RuntimeFolderScope runtime_{runtimeDir_.File("runtime")};
  TInstanceLock lock_;
  TsMailSlot slot_{RuntimeFolder()};
};

TEST_F(HandOverWindowTest, HandOversWhileADialogIsOpenWaitAndRunInOrderWhenItCloses) {
  const std::string file = WriteProgramFile(dir_.File("given.$$$"), "GIVEN");
  TMainForm& form = Start();
  THandOverMailBox mailBox(slot_);
  mailBox.Attach(&form);

  QDialog dialog(&form);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
  for (const std::string& text : {file, std::string("@addr1`5"), std::string("@addr1`7")}) {
    const ProcessResult second = SecondStart({text});
    EXPECT_EQ(second.status, 0) << text << ": " << second.err;
  }
  EXPECT_EQ(mailBox.Waiting(), 3u);
  EXPECT_EQ(form.FileName(), "");
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 0);

  dialog.accept();
  ASSERT_TRUE(PumpUntil([&] { return mailBox.Waiting() == 0; }));
  EXPECT_EQ(form.FileName(), file);
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 7) << "carried out in the order they came";

  // The busy lock holds them back the same way, until the window leaves it.
  form.EnterBusyLock();
  EXPECT_EQ(SecondStart({"@addr1`9"}).status, 0);
  QApplication::processEvents();
  EXPECT_EQ(mailBox.Waiting(), 1u);
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 7);
  form.LeaveBusyLock(true);
  EXPECT_EQ(mailBox.Waiting(), 1u) << "carried out from the event loop, not inside the call that freed the window";
  ASSERT_TRUE(PumpUntil([&] { return mailBox.Waiting() == 0; }));
  EXPECT_EQ(form.AddressBox(0)->currentIndex(), 9);
  mailBox.Attach(nullptr);
}

}  // namespace
}  // namespace banvero::test
