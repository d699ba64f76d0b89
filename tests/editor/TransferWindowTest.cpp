// The window's transfer commands against the board simulator on a
// pseudo-terminal: program a board, read it back, set its clock, and the
// messages when the port or the board fails.
#include <QAction>
#include <QComboBox>
#include <chrono>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "support/RunProcess.h"

using namespace banvero;
using namespace banvero::test;

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!condition() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return condition();
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TransferWindowTest : public WindowTest {
 protected:
  // Waits until the board has logged `count` events of the kind.
  bool WaitForEvents(const char* kind, int count) {
    const std::string event = std::string("\"event\":\"") + kind + "\"";
    return WaitFor([&] { return Count(ReadBytes(Log()), event) >= count; });
  }

  // Starts a simulated board of the library and maps COM1 to it.
  void StartBoard(int library, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--library", std::to_string(library), "--log", Log()};
    args.insert(args.end(), extra.begin(), extra.end());
    board_ = std::make_unique<Child>(ProgramPath("banvero-board"), args);
    const std::string pty = board_->FirstLine();
    ASSERT_FALSE(pty.empty());
    Ini().WriteString("Ports", "COM1", pty);
  }
  std::string Log() const { return dir_.File("board.log"); }

  std::unique_ptr<Child> board_;
};

}  // namespace

TEST_F(TransferWindowTest, ProgramReadBackAndSetTheClock) {
  StartBoard(0);
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kRunningString, "HELLO");
  document.Add(kDelayCode, "3");
  document.Add(13, "WORLD");
  form.Action("ProgramDevice")->trigger();
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  EXPECT_EQ(form.ProgressBar()->Progress(), 100);
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
  EXPECT_FALSE(form.Busy());
  ASSERT_TRUE(WaitForEvents("program", 1));
  const std::string log = ReadBytes(Log());
  EXPECT_NE(log.find("\"ok\":true"), std::string::npos) << log;

  document.ClearModified();
  form.NewFileClick();
  ASSERT_EQ(document.Count(), 0);
  form.Action("ReadDevice")->trigger();
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  // The board holds the command stream: a delay of 3 comes back as three
  // one-second delays, and effect texts padded to the line's 12 symbols.
  const std::vector<std::pair<int, std::string>> expected{
      {kRunningString, "HELLO"}, {kDelayCode, ""}, {kDelayCode, ""}, {kDelayCode, ""}, {13, "WORLD       "}};
  ASSERT_EQ(document.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < document.Count(); ++i) {
    EXPECT_EQ(document.GetCode(i), expected[static_cast<std::size_t>(i)].first) << i;
    EXPECT_EQ(document.GetStoredText(i), expected[static_cast<std::size_t>(i)].second) << i;
  }
  EXPECT_TRUE(document.Modified());

  form.Action("SyncTime")->trigger();
  EXPECT_EQ(ShownCount(), 0);
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(), Tr("The device clock is set."));
  EXPECT_TRUE(WaitForEvents("clock", 1));
}

TEST_F(TransferWindowTest, SilentBoardGivesDeviceNotRespond) {
  StartBoard(0, {"--silent"});
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.ProgramDeviceClick();
  EXPECT_TRUE(Shown(2));
  EXPECT_FALSE(form.Busy());
  presenter_.Forget();
  form.SynchronizeTimeClick();
  EXPECT_TRUE(Shown(0));  // the clock command reports a failed board as message 0
  EXPECT_EQ(form.StatusMessage().toStdString(), Tr("The device clock is not set."));
}

TEST_F(TransferWindowTest, MissingPortGivesMessageZeroAndSaysWhichDevice) {
  Ini().WriteString("Ports", "COM1", dir_.File("no-such-tty"));
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.ProgramDeviceClick();
  EXPECT_TRUE(Shown(0));
  EXPECT_EQ(ShownCount(), 1);
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_NE(form.StatusMessage().toStdString().find("no-such-tty"), std::string::npos)
      << form.StatusMessage().toStdString();
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
  EXPECT_FALSE(form.Busy());
}

TEST_F(TransferWindowTest, DoubleBoardWithEqualAddressesProgramsOnlyTheFirst) {
  StartBoard(4);
  Ini().WriteInteger("Common", "LastLibrary", 4);
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "TOP");
  form.Document(1).Add(kRunningString, "DOWN");
  form.AddressBox(0)->setCurrentIndex(0);
  form.AddressBox(1)->setCurrentIndex(0);
  form.ProgramDeviceClick();
  EXPECT_TRUE(Shown(18));
  EXPECT_TRUE(WaitForEvents("program", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Count(ReadBytes(Log()), "\"event\":\"program\""), 1);
}

TEST_F(TransferWindowTest, RemoteTextProgramsTheBoardQuietly) {
  StartBoard(0);
  TMainForm& form = Start();
  form.HandOver("@text1`20`HI THERE\r\n");
  EXPECT_EQ(ShownCount(), 0);
  ASSERT_TRUE(WaitForEvents("program", 1));
  const std::string log = ReadBytes(Log());
  EXPECT_NE(log.find("4849205448455245"), std::string::npos) << log;  // HI THERE
}

TEST_F(TransferWindowTest, ABoardsMessageIsShownWhileTheTransferIsStillOnScreen) {
  // Each board's message comes as soon as its exchange ends, before the
  // progress display and the port are closed.
  StartBoard(0, {"--silent"});
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  struct Moment : TMessagePresenter {
    TMainForm* form = nullptr;
    std::vector<int> progressWidths;
    int Present(const TMessageText&, TMessageStyle) override {
      progressWidths.push_back(form->FormStatusBar()->PanelAt(3).width);
      return kMessageOk;
    }
  } moment;
  moment.form = &form;
  SetMessagePresenter(&moment);
  form.ProgramDeviceClick();
  SetMessagePresenter(&presenter_);
  EXPECT_EQ(moment.progressWidths, std::vector<int>{200});
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
}
