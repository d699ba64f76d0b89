// Program Boards… and Synchronize Time on Boards… on the offscreen platform:
// a bus of simulated boards and a missing one in the board list; the window's
// program goes to the ticked boards only, each row gets its own result, and
// the window's document is left as it was.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "editor/FleetDialog.h"
#include "core/Translation.h"
#include "device/lines/LineKey.h"
#include "device/lines/LineLock.h"
#include "editor/model/TransferReport.h"
#include "shell/UserFolders.h"
#include "support/RunProcess.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// Runs the event loop by hand, because the test body never returns to it while a transfer is under
// way. After 30 seconds it gives the condition one last check, so a false return means a timeout
// and callers assert on it.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition() && std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Searching again from at + 1 also counts overlapping matches: "aa" in "aaa" gives 2. The event
// markers counted here cannot overlap themselves.
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class FleetWindowTest : public WindowTest {
 protected:
  // The order matters: the simulator has to be running before the board list is written, since its
  // first output line is the port that the rows name.
  void SetUp() override {
    WindowTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
    // One simulator process answers for addresses 1 and 2 on a single port. Address 9 in the list
    // below has nobody behind it, which gives the tests a board that fails.
    board_ = std::make_unique<Child>(ProgramPath("banvero-board"),
                                     std::vector<std::string>{"--library", "0", "--address", "1,2", "--log", Log()});
    pty_ = board_->FirstLine();
    ASSERT_FALSE(pty_.empty());
    std::filesystem::create_directories(dir_.File("config/banvero"));
    // The tests pick rows by their position here: 0 is North 1, 1 is South 2, 2 is North 9. All
    // three share one port, so they also share one line lock.
    const std::string list = R"({"boards": [
      {"name": "North 1", "port": ")" + pty_ + R"(", "library": 0, "address": 1, "groups": ["north"]},
      {"name": "South 2", "port": ")" + pty_ + R"(", "library": 0, "address": 2, "groups": ["south"]},
      {"name": "North 9", "port": ")" + pty_ + R"(", "library": 0, "address": 9, "groups": ["north"]}]})";
    dir_.Write("config/banvero/boards.json", list);
    Ini().WriteString("Common", "AnswerDelay", "300");
  }
  std::string Log() const { return dir_.File("board.log"); }
  // Without a file both paths stay empty, which is enough for a command that sends no program,
  // such as SetTime.
  TFleetDialogJob Job(fleet::TFleetCommand command, const std::string& file = {}) const {
    TFleetDialogJob job;
    job.command = command;
    job.boardList = dir_.File("config/banvero/boards.json");
    job.settingsFile = IniPath();
    job.sendFile = file;
    job.loggedFile = file;
    return job;
  }
  // Joins the result column of all rows, so one search finds a message whichever row holds it.
  std::string Results(const TFleetDialog& dialog) const {
    std::string all;
    for (int i = 0; i < dialog.Table()->topLevelItemCount(); ++i)
      all += dialog.Table()->topLevelItem(i)->text(4).toStdString() + "|";
    return all;
  }

  // Held by pointer because the process can only be started in SetUp, once the log path is known.
  std::unique_ptr<Child> board_;
  std::string pty_;
};

TEST_F(FleetWindowTest, AGroupIsProgrammedAndEachRowTellsItsResult) {
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(255, "NORTH");
  const std::string file = dir_.File("north.$$$");
  ASSERT_EQ(document.SaveToFile(0, file), 0);

  TFleetDialog dialog(Job(fleet::TFleetCommand::Program, file));
  ASSERT_EQ(dialog.Table()->topLevelItemCount(), 3);
  // Three boards but two entries: "north" is used by two rows and listed once.
  ASSERT_EQ(dialog.GroupBox()->count(), 2);
  // Choosing a group ticks nothing by itself in this test's steps; the click on CheckGroup follows
  // and is what the tick checks below rely on.
  dialog.GroupBox()->setCurrentText("north");
  dialog.findChild<QPushButton*>("CheckGroup")->click();
  EXPECT_EQ(dialog.Table()->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.Table()->topLevelItem(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.Table()->topLevelItem(2)->checkState(0), Qt::Checked);

  dialog.StartButton()->click();
  EXPECT_TRUE(dialog.Running());
  // Rejecting during a run must not abandon it. The dialog object lives on the stack, so the rows
  // can still be read after the run ends.
  dialog.reject();
  EXPECT_TRUE(dialog.Running()) << "closing waits for the boards being served";
  ASSERT_TRUE(PumpUntil([&] { return !dialog.Running(); }));
  const auto& rows = dialog.Choice().Rows();
  EXPECT_EQ(rows[0].state, TFleetRow::TState::Done) << rows[0].result;
  EXPECT_EQ(rows[1].state, TFleetRow::TState::Idle) << "not ticked, not served";
  EXPECT_EQ(rows[2].state, TFleetRow::TState::Failed);
  EXPECT_NE(Results(dialog).find("Device not Respond."), std::string::npos) << Results(dialog);
  // A reason wider than its column is whole in the cell's tooltip.
  for (int row = 0; row < 3; ++row) {
    // Row 1 was not served, yet the comparison holds for it too, as the tooltip has to equal the
    // cell whatever the cell contains.
    const QTreeWidgetItem* item = dialog.Table()->topLevelItem(row);
    EXPECT_EQ(item->toolTip(4), item->text(4)) << "row " << row;
  }
  EXPECT_NE(dialog.Table()->topLevelItem(2)->toolTip(4).toStdString().find("Device not Respond."), std::string::npos);
  // The total counts ticked boards, not rows: North 1 succeeded, North 9 failed, and South 2 is
  // left out.
  EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), "1 of 2 boards failed.");
  const std::string events = ReadBytes(Log());
  EXPECT_EQ(CountOf(events, "\"event\":\"program\""), 1) << events;
  EXPECT_NE(events.find("\"board\":1"), std::string::npos) << events;
  // The log holds a line per served board, from the editor.
  const std::string log = ReadBytes(dir_.File("state/banvero/transfers.log"));
  // The failed board gets its line as well as the successful one, hence 2 here against a single
  // program event on the simulator.
  EXPECT_EQ(CountOf(log, "\"source\":\"editor\""), 2) << log;
}

TEST_F(FleetWindowTest, ALineAnotherProgramHoldsIsWaitedForAndTheWindowSaysByWhom) {
  TStrokeArray document;
  document.SetLibrary(0);
  document.Add(255, "SOUTH");
  const std::string file = dir_.File("south.$$$");
  ASSERT_EQ(document.SaveToFile(0, file), 0);
  std::string holder, error;
  // The test itself plays the other program. The lock is taken under the canonical form of the
  // port, and it lasts as long as `held` does.
  auto held = TLineLock::TryTake(RuntimeFolder(), CanonicalLineKey(pty_), "banvero-cli (pid 42)", holder, error);
  ASSERT_NE(held, nullptr) << error;

  TFleetDialog dialog(Job(fleet::TFleetCommand::Program, file));
  dialog.GroupBox()->setCurrentText("south");
  dialog.findChild<QPushButton*>("CheckGroup")->click();
  dialog.StartButton()->click();
  // Built from the same translated pattern with the port and holder filled in, so the holder's
  // name given to the lock above must reach the status line unchanged.
  const std::string waiting = FillPlaceholders(Tr("Waiting for %1: in use by %2"), {pty_, "banvero-cli (pid 42)"});
  ASSERT_TRUE(PumpUntil([&] { return dialog.StatusLabel()->text().toStdString() == waiting; }))
      << dialog.StatusLabel()->text().toStdString();
  EXPECT_EQ(ReadBytes(Log()).find("\"event\":\"program\""), std::string::npos) << "nothing reaches a held line";
  // Releasing the lock is all it takes: the waiting run goes on without a second click on Start.
  held.reset();
  ASSERT_TRUE(PumpUntil([&] { return !dialog.Running(); }));
  EXPECT_EQ(dialog.Choice().Rows()[1].state, TFleetRow::TState::Done) << dialog.Choice().Rows()[1].result;
  EXPECT_EQ(CountOf(ReadBytes(Log()), "\"event\":\"program\""), 1);
}

// A COM number the settings do not map stops the run before any board is
// served, naming the list line, instead of failing board by board.
TEST_F(FleetWindowTest, AnUnmappedComNumberIsSaidBeforeAnyBoardIsServed) {
  // Replaces the list from SetUp before the dialog is built. The board stands on the second line
  // of the text, which is where the expected "boards.json:2" comes from.
  dir_.Write("config/banvero/boards.json", R"({"boards": [
    {"name": "West 8", "port": "COM8", "library": 0, "address": 1}]})");
  TFleetDialog dialog(Job(fleet::TFleetCommand::SetTime));
  dialog.findChild<QPushButton*>("CheckAll")->click();
  dialog.StartButton()->click();
  // Checked without pumping events, so the refusal has to happen within the click itself.
  EXPECT_FALSE(dialog.Running());
  const std::string status = dialog.StatusLabel()->text().toStdString();
  EXPECT_NE(status.find("boards.json:2: board \"West 8\": COM8: no serial port"), std::string::npos) << status;

  // The mapping is added while the dialog stays open. The second click must therefore pick up the
  // changed settings, and the tick from CheckAll must have survived the refused start.
  Ini().WriteString("Ports", "COM8", pty_);
  dialog.StartButton()->click();
  ASSERT_TRUE(PumpUntil([&] { return !dialog.Running(); }));
  EXPECT_EQ(dialog.Choice().Rows()[0].state, TFleetRow::TState::Done) << dialog.Choice().Rows()[0].result;
}

TEST_F(FleetWindowTest, TheDeviceMenuOpensTheWindowWithoutTouchingTheDocument) {
  TMainForm& form = Start();
  QAction* program = nullptr;
  QAction* clocks = nullptr;
  for (QAction* action : form.findChildren<QAction*>()) {
    if (action->objectName() == "ProgramBoards") program = action;
    if (action->objectName() == "SyncTimeBoards") clocks = action;
  }
  ASSERT_NE(program, nullptr);
  ASSERT_NE(clocks, nullptr);
  EXPECT_EQ(program->text().toStdString(), "Program Boards…");
  EXPECT_FALSE(program->isEnabled()) << "an empty program has nothing to send";
  EXPECT_TRUE(clocks->isEnabled());

  form.Document(0).Add(255, "HELLO");
  // The text was added straight to the document, so the form is told about the change before the
  // action's enabled state is checked.
  form.UpdateCommandState(kChangeContent);
  ASSERT_TRUE(program->isEnabled());
  // Taken after the text is added, so the later comparison covers only what the transfer does.
  const bool modified = form.Document(0).Modified();
  bool opened = false;
  // Queued before the trigger, because the handler has to run while the window is open inside that
  // call. If the dialog is not found, the assertion leaves only this lambda and `opened` stays
  // false.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TFleetDialog*>(form.ToolWindow());
    ASSERT_NE(dialog, nullptr);
    opened = true;
    EXPECT_EQ(dialog->Table()->topLevelItemCount(), 3);
    dialog->Table()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog->StartTransfers();
    // The return value is not needed: after a timeout the row is not Done and the next check
    // reports it.
    PumpUntil([&] { return !dialog->Running(); });
    EXPECT_EQ(dialog->Choice().Rows()[1].state, TFleetRow::TState::Done) << dialog->Choice().Rows()[1].result;
    // Comes after the run has ended, since closing waits for boards being served; it lets the
    // trigger call return.
    dialog->reject();
  });
  program->trigger();
  EXPECT_TRUE(opened);
  EXPECT_EQ(form.Document(0).Modified(), modified) << "sending a copy leaves the document's state alone";
  const std::string events = ReadBytes(Log());
  EXPECT_NE(events.find("\"board\":2"), std::string::npos) << events;
  EXPECT_NE(events.find("48454c4c4f"), std::string::npos) << "the window's program: " << events;
}

}  // namespace
