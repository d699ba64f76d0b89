// The window's transfer commands against the board simulator on a
// pseudo-terminal: program a board, read it back, set its clock, and the
// messages when the port or the board fails.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "device/lines/LineKey.h"
#include "device/lines/LineLock.h"
#include "shell/UserFolders.h"
#include "editor/model/TransferReport.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "support/RunProcess.h"
#include "support/TransferLogLines.h"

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
  // What the status bar last had a screen reader speak.
  static std::string Announcement(TMainForm& form) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.FormStatusBar());
    QAccessibleInterface* latest = bar != nullptr ? bar->child(form.FormStatusBar()->PanelCount()) : nullptr;
    return latest != nullptr ? latest->text(QAccessible::Name).toStdString() : "<none>";
  }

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
    pty_ = board_->FirstLine();
    ASSERT_FALSE(pty_.empty());
    Ini().WriteString("Ports", "COM1", pty_);
  }
  std::string pty_;
  std::string Log() const { return dir_.File("board.log"); }
  // The transfer log goes to this test's folder, so its last line is this test's.
  void KeepTransferLogHere() { ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1); }
  // The bytes the transfer log recorded for the last transfer, -1 when there is none.
  long LoggedBytes() const {
    const std::vector<nlohmann::json> lines = TransferLogLines(dir_.File("state/banvero/transfers.log"));
    if (lines.empty() || !lines.back().is_object() || !lines.back().contains("bytes")) return -1;
    return lines.back()["bytes"].get<long>();
  }

  std::unique_ptr<Child> board_;
};

}  // namespace

TEST_F(TransferWindowTest, ALineAnotherProgramHoldsIsWaitedForAndTheStatusLineSaysByWhom) {
  StartBoard(0, {"--address", "3"});
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "AFTER THE WAIT");
  form.AddressBox(0)->setCurrentIndex(3);
  std::string holder, error;
  auto held = TLineLock::TryTake(RuntimeFolder(), CanonicalLineKey(pty_), "banvero-cli (pid 42)", holder, error);
  ASSERT_NE(held, nullptr) << error;
  QString shownWhileWaiting;
  QTimer::singleShot(600, [&] {
    shownWhileWaiting = form.StatusMessage();
    held.reset();
  });
  form.Action("ProgramDevice")->trigger();
  EXPECT_EQ(shownWhileWaiting.toStdString(),
            FillPlaceholders(Tr("Waiting for %1: in use by %2"), {pty_, "banvero-cli (pid 42)"}));
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  ASSERT_TRUE(WaitForEvents("program", 1)) << "the board is served once the line is free";
  EXPECT_NE(ReadBytes(Log()).find("\"ok\":true"), std::string::npos);
}

TEST_F(TransferWindowTest, ProgramReadBackAndSetTheClock) {
  StartBoard(0, {"--address", "3"});
  KeepTransferLogHere();
  TMainForm& form = Start();
  TStrokeArray& document = form.Document(0);
  document.Add(kRunningString, "HELLO");
  document.Add(kDelayCode, "3");
  document.Add(13, "WORLD");
  form.AddressBox(0)->setCurrentIndex(3);
  form.Action("ProgramDevice")->trigger();
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  EXPECT_EQ(form.ProgressBar()->Progress(), 100);
  EXPECT_EQ(form.FormStatusBar()->PanelAt(3).width, 1);
  EXPECT_FALSE(form.Busy());
  ASSERT_TRUE(WaitForEvents("program", 1));
  const std::string log = ReadBytes(Log());
  EXPECT_NE(log.find("\"ok\":true"), std::string::npos) << log;
  // One line says what was done, to which board, over which port and device, how much.
  const std::string programmed = form.StatusMessage().toStdString();
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(programmed.rfind(FillPlaceholders(Tr("Program sent to board %1"), {"3"}), 0), 0u) << programmed;
  EXPECT_NE(programmed.find("COM1 (" + pty_ + ")"), std::string::npos) << programmed;
  EXPECT_EQ(Announcement(form), programmed);  // spoken, though nothing took the focus
  // The count is the line's bytes, the same the log and the command line give (more than the stream alone).
  const long logged = LoggedBytes();
  EXPECT_GT(logged, document.EncodedSize(0));
  EXPECT_NE(programmed.find(", " + std::to_string(logged) + " "), std::string::npos) << programmed;
  // It stays past the clock's ticks, until the next action.
  ASSERT_TRUE(QMetaObject::invokeMethod(form.ClockTimer(), "timeout"));
  EXPECT_TRUE(form.StatusMessageShown());
  EXPECT_EQ(form.StatusMessage().toStdString(), programmed);

  // What is read back is not the file: the window says where it came from, and Save asks for a name.
  const std::string file = dir_.File("mine.$$$");
  Choose(file);
  form.SaveFileClick();
  ASSERT_EQ(form.FileName(), file);
  form.Action("ReadDevice")->trigger();
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  EXPECT_TRUE(form.FileName().empty());
  EXPECT_NE(form.windowTitle().toStdString().find(
                FillPlaceholders(Tr("read from board %1 on %2"), {"3", "COM1 (" + pty_ + ")"})),
            std::string::npos)
      << form.windowTitle().toStdString();
  EXPECT_TRUE(form.isWindowModified());
  EXPECT_EQ(form.StatusMessage().toStdString().rfind(FillPlaceholders(Tr("Program read from board %1"), {"3"}), 0), 0u)
      << form.StatusMessage().toStdString();
  const auto fileBefore = ReadBytes(file);
  Choose("");  // the name dialog is cancelled: the user's file stays as it was
  form.Action("SaveFile")->trigger();
  EXPECT_EQ(ReadBytes(file), fileBefore);
  EXPECT_TRUE(form.Document(0).Modified());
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
  EXPECT_EQ(form.StatusMessage().toStdString().rfind(FillPlaceholders(Tr("Clock set on board %1"), {"3"}), 0), 0u)
      << form.StatusMessage().toStdString();
  EXPECT_TRUE(WaitForEvents("clock", 1));

  // The next change to the program is the next action: the line goes.
  document.Add(kRunningString, "NEXT");
  EXPECT_FALSE(form.StatusMessageShown());
}

TEST_F(TransferWindowTest, SilentBoardGivesDeviceNotRespond) {
  StartBoard(0, {"--silent"});
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "HELLO");
  form.Document(0).Add(kRunningString, "WORLD");
  form.AddressBox(0)->setCurrentIndex(7);
  form.ProgramDeviceClick();
  EXPECT_TRUE(Shown(2));
  EXPECT_FALSE(form.Busy());
  const std::string port = "COM1 (" + pty_ + ")";
  const std::string silent = FillPlaceholders(Tr("Board %1 does not answer on %2."), {"7", port});
  EXPECT_EQ(form.StatusMessage().toStdString(), silent);
  // The box keeps its first line and says which board and port under it; a screen reader hears the same.
  EXPECT_EQ(DetailOf(2), silent);
  EXPECT_EQ(Announcement(form), silent);
  presenter_.Forget();
  form.SynchronizeTimeClick();
  EXPECT_TRUE(Shown(0));  // the clock command reports a failed board as message 0
  const std::string unset = FillPlaceholders(Tr("The clock of board %1 is not set: no answer on %2."), {"7", port});
  EXPECT_EQ(form.StatusMessage().toStdString(), unset);
  EXPECT_EQ(DetailOf(0), unset);

  // A read that finds no board leaves the program and its file name as they were.
  Choose(dir_.File("kept.$$$"));
  form.SaveFileClick();
  form.Document(0).Add(kRunningString, "UNSAVED");
  presenter_.Answer(kMessageNo);
  form.ReadDeviceClick();
  EXPECT_TRUE(Shown(2));
  EXPECT_EQ(form.FileName(), dir_.File("kept.$$$"));
  // The save showed the two running strings as the file holds them: one.
  ASSERT_EQ(form.Document(0).Count(), 2);
  EXPECT_EQ(form.Document(0).GetStoredText(0), "HELLOWORLD");
  EXPECT_EQ(form.Document(0).GetStoredText(1), "UNSAVED");
  EXPECT_TRUE(form.Document(0).Modified());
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
  // "COM-Port not Present or Busy." over the exact reason, which a screen reader hears too.
  EXPECT_EQ(DetailOf(0), form.StatusMessage().toStdString());
  EXPECT_EQ(Announcement(form), form.StatusMessage().toStdString());
  EXPECT_EQ(form.StatusMessage().toStdString().rfind("COM1", 0), 0u) << form.StatusMessage().toStdString();
  // The reason outlasts the message box and the clock's next tick.
  ASSERT_TRUE(QMetaObject::invokeMethod(form.ClockTimer(), "timeout"));
  EXPECT_TRUE(form.StatusMessageShown());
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
  // The line says what reached the first board and why the second was left alone.
  const std::string line = form.StatusMessage().toStdString();
  EXPECT_EQ(line.rfind(FillPlaceholders(Tr("Program sent to board %1"), {"0"}), 0), 0u) << line;
  EXPECT_NE(line.find(FillPlaceholders(Tr("The second board needs another address than %1; it was left alone."), {"0"})),
            std::string::npos)
      << line;
  EXPECT_TRUE(WaitForEvents("program", 1));
  // A program sent afterwards reaches the board behind anything the first
  // click sent, so once it has arrived the second board's turn is past.
  form.Document(0).Add(kRunningString, "END");
  form.ProgramDeviceClick();
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(Log()).find("454e44") != std::string::npos; }));  // END
  const std::string events = ReadBytes(Log());
  EXPECT_EQ(Count(events, "\"event\":\"program\""), 2) << "the first board once a click: " << events;
}

TEST_F(TransferWindowTest, DoubleBoardLineNamesBothAddressesAndAllBytes) {
  StartBoard(4);
  Ini().WriteInteger("Common", "LastLibrary", 4);
  TMainForm& form = Start();
  form.Document(0).Add(kRunningString, "TOP");
  form.Document(1).Add(kRunningString, "DOWN");
  form.AddressBox(0)->setCurrentIndex(0);
  form.AddressBox(1)->setCurrentIndex(1);
  const long streams = form.Document(0).EncodedSize(0) + form.Document(1).EncodedSize(1);
  KeepTransferLogHere();
  form.ProgramDeviceClick();
  const long bytes = LoggedBytes();
  EXPECT_GT(bytes, streams);
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  const std::string line = form.StatusMessage().toStdString();
  EXPECT_EQ(line.rfind(FillPlaceholders(Tr("Program sent to boards %1 and %2"), {"0", "1"}), 0), 0u) << line;
  EXPECT_NE(line.find(", " + std::to_string(bytes) + " "), std::string::npos) << line;
  EXPECT_TRUE(WaitForEvents("program", 2));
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

TEST_F(TransferWindowTest, VerifyAfterProgrammingReadsTheProgramBackAndSaysSo) {
  StartBoard(0, {"--address", "3"});
  TMainForm& form = Start();
  QAction* verify = form.Action("VerifyAfterProgram");
  ASSERT_TRUE(verify->isCheckable());
  EXPECT_FALSE(verify->isChecked());
  verify->trigger();
  EXPECT_EQ(form.Settings().ReadInteger("Common", "VerifyAfterProgram", 0), 1);
  TStrokeArray& document = form.Document(0);
  document.Add(kRunningString, "HELLO");
  document.Add(kDelayCode, "3");
  form.AddressBox(0)->setCurrentIndex(3);
  form.Action("ProgramDevice")->trigger();
  EXPECT_EQ(ShownCount(), 0) << (ShownCount() ? ShownTexts().front() : "");
  ASSERT_TRUE(WaitForEvents("read", 1));
  const std::string line = form.StatusMessage().toStdString();
  EXPECT_EQ(line.rfind(FillPlaceholders(Tr("Program sent to board %1"), {"3"}), 0), 0u) << line;
  EXPECT_NE(line.find(Tr("Verified by reading back.")), std::string::npos) << line;
}

TEST_F(TransferWindowTest, AVerifiedProgramTheBoardDidNotKeepIsAFailureOnTheStatusLine) {
  // A board too small for the program keeps its old one, and the simple protocol does not say so.
  TStrokeArray old;
  old.SetLibrary(0);
  old.Add(kRunningString, "OLD");
  const std::string oldFile = dir_.File("old.$$$");
  ASSERT_EQ(old.SaveToFile(0, oldFile), 0);
  StartBoard(0, {"--address", "3", "--capacity", "20", "--program", oldFile});
  Ini().WriteInteger("Common", "VerifyAfterProgram", 1);
  TMainForm& form = Start();
  EXPECT_TRUE(form.Action("VerifyAfterProgram")->isChecked());
  form.Document(0).Add(kRunningString, std::string(100, 'N'));
  form.AddressBox(0)->setCurrentIndex(3);
  form.Action("ProgramDevice")->trigger();
  ASSERT_TRUE(WaitForEvents("read", 1));
  const std::string line = form.StatusMessage().toStdString();
  EXPECT_NE(line.find("read back "), std::string::npos) << line;
  EXPECT_NE(line.find("the board holds something else"), std::string::npos) << line;
  EXPECT_EQ(line.find(Tr("Verified by reading back.")), std::string::npos) << line;
}
