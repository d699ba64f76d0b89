/*
 * Lets the user tick boards from a board list and sends a program to them, or sets their clocks,
 * on a background thread. choice_ holds the rows and ticks, and the table mirrors it: Fill
 * rebuilds all rows, Refresh updates one, and OnItemChanged carries ticks back. StartTransfers
 * checks everything that can fail early, locks the controls and starts worker_. The worker touches
 * no widget and does not change choice_; it posts its texts, results and final summary to the
 * dialog's thread, where Finished and SetRunning apply them.
 */
#include "editor/FleetDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Translation.h"
#include "device/fleet/BoardPorts.h"
#include "device/lines/PortList.h"
#include "device/transfer/TransferSettings.h"
#include "editor/model/EditorLineSharing.h"
#include "editor/model/TransferReport.h"
#include "shell/MessageCatalogue.h"
#include "shell/Sha256.h"
#include "shell/TransferLog.h"
#include "shell/sIni.h"

namespace banvero {

namespace {

// The order has to match the header labels set in the constructor; kColumns is the number of
// columns.
enum TColumn { kBoard, kPort, kAddress, kGroups, kResult, kColumns };

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Translated(const char* english) { return Text(Tr(english)); }

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

}  // namespace

TFleetDialog::TFleetDialog(TFleetDialogJob job, QWidget* parent) : QDialog(parent), job_(std::move(job)) {
  const bool program = job_.command == fleet::TFleetCommand::Program;
  setObjectName("FleetDialog");
  setWindowTitle(Translated(program ? "Program Boards" : "Synchronize Time on Boards"));
  auto* layout = new QVBoxLayout(this);
  auto* source = new QLabel(Text(job_.boardList), this);
  source->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(source);

  auto* choose = new QHBoxLayout;
  choose->addWidget(new QLabel(Translated("Group:"), this));
  groups_ = new QComboBox(this);
  choose->addWidget(groups_, 1);
  checkGroup_ = new QPushButton(Translated("Check Group"), this);
  checkAll_ = new QPushButton(Translated("Check All"), this);
  checkNone_ = new QPushButton(Translated("Check None"), this);
  checkGroup_->setObjectName("CheckGroup");
  checkAll_->setObjectName("CheckAll");
  checkNone_->setObjectName("CheckNone");
  for (QPushButton* button : {checkGroup_, checkAll_, checkNone_}) {
    // Only the start button stays an auto-default button, so Enter does not press one of these by
    // accident.
    button->setAutoDefault(false);
    choose->addWidget(button);
  }
  layout->addLayout(choose);

  table_ = new QTreeWidget(this);
  table_->setColumnCount(kColumns);
  table_->setHeaderLabels({Translated("Board"), Translated("Port"), Translated("Address"), Translated("Groups"),
                           Translated("Result")});
  table_->setRootIsDecorated(false);
  table_->header()->setStretchLastSection(true);
  layout->addWidget(table_, 1);

  status_ = new QLabel(this);
  status_->setWordWrap(true);
  layout->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  start_ = new QPushButton(Translated(program ? "Send" : "Set Clocks"), this);
  close_ = new QPushButton(Translated("Close"), this);
  close_->setAutoDefault(false);
  buttons->addWidget(start_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  resize(760, 420);

  connect(checkGroup_, &QPushButton::clicked, this, [this] {
    choice_.CheckGroup(groups_->currentText().toStdString());
    Fill();
  });
  connect(checkAll_, &QPushButton::clicked, this, [this] {
    choice_.CheckAll(true);
    Fill();
  });
  connect(checkNone_, &QPushButton::clicked, this, [this] {
    choice_.CheckAll(false);
    Fill();
  });
  connect(table_, &QTreeWidget::itemChanged, this, &TFleetDialog::OnItemChanged);
  connect(start_, &QPushButton::clicked, this, &TFleetDialog::StartTransfers);
  connect(close_, &QPushButton::clicked, this, &TFleetDialog::reject);

  std::string error;
  loaded_ = choice_.Load(job_.boardList, error);
  if (!loaded_) {
    status_->setText(Text(FillPlaceholders(Tr("The board list cannot be used: %1"), {error})));
  } else if (choice_.Rows().empty()) {
    status_->setText(Translated("The board list holds no boards."));
  }
  for (const std::string& group : choice_.Groups()) groups_->addItem(Text(group));
  // Fill comes before SetRunning, which looks at the rows and groups to decide which controls are
  // enabled and sets the flags of the items that exist by then.
  Fill();
  SetRunning(false);
}

// The worker uses job_ and posts to this object, so it must end before the members go. The join
// blocks until a running transfer run is over.
TFleetDialog::~TFleetDialog() {
  if (worker_.joinable()) worker_.join();
}

// Items are added in the order of choice_.Rows(), and the other methods use an item's position as
// its row index, so the table must not be sorted. Setting texts emits itemChanged; filling_ keeps
// those signals from being taken for the user's ticks.
void TFleetDialog::Fill() {
  filling_ = true;
  table_->clear();
  for (const TFleetRow& row : choice_.Rows()) {
    auto* item = new QTreeWidgetItem(table_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setText(kBoard, Text(row.board.name));
    item->setText(kPort, Text(row.board.port));
    // A board with addresses 3 and 4 shows as "3, 4".
    item->setText(kAddress, Text(std::to_string(row.board.address) +
                                 (row.board.hasAddress2 ? ", " + std::to_string(row.board.address2) : "")));
    item->setText(kGroups, Text(Joined(row.board.groups)));
  }
  for (int i = 0; i < static_cast<int>(choice_.Rows().size()); ++i) Refresh(i);
  filling_ = false;
}

void TFleetDialog::Refresh(int row) {
  QTreeWidgetItem* item = table_->topLevelItem(row);
  if (item == nullptr) return;
  const TFleetRow& data = choice_.Rows()[static_cast<std::size_t>(row)];
  // The old value is put back rather than false, because Fill calls this with the flag already
  // set.
  const bool wasFilling = filling_;
  filling_ = true;
  item->setCheckState(kBoard, data.checked ? Qt::Checked : Qt::Unchecked);
  item->setText(kResult, Text(data.result));
  // The column is narrow and a reason long: the whole of it on hovering.
  item->setToolTip(kResult, Text(data.result));
  // The default brush takes away the red that an earlier failure left.
  item->setForeground(kResult, data.state == TFleetRow::TState::Failed ? QBrush(Qt::red) : QBrush());
  filling_ = wasFilling;
}

void TFleetDialog::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (filling_ || column != kBoard) return;
  choice_.Check(static_cast<std::size_t>(table_->indexOfTopLevelItem(item)), item->checkState(kBoard) == Qt::Checked);
}

void TFleetDialog::SetRunning(bool running) {
  running_ = running;
  const bool canChoose = !running && loaded_ && !choice_.Rows().empty();
  // The group controls also need at least one group, while the others need only a loaded list with
  // rows.
  for (QWidget* widget : {static_cast<QWidget*>(checkGroup_), static_cast<QWidget*>(groups_)})
    widget->setEnabled(canChoose && groups_->count() > 0);
  for (QWidget* widget : {checkAll_, checkNone_, start_}) widget->setEnabled(canChoose);
  close_->setEnabled(!running);
  // Ticks stay as they are while boards are served.
  for (int i = 0; i < table_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = table_->topLevelItem(i);
    item->setFlags(running ? item->flags() & ~Qt::ItemIsUserCheckable : item->flags() | Qt::ItemIsUserCheckable);
  }
}

bool TFleetDialog::CheckPorts(const std::vector<fleet::TFleetBoard>& boards, std::string& error) const {
  // The settings are read from the file at each start, so changes made while the dialog is open
  // count.
  const TsIni settings(job_.settingsFile);
  return fleet::CheckBoardPorts(boards, &settings, PresentPorts(), job_.boardList, error);
}

void TFleetDialog::StartTransfers() {
  if (running_ || !loaded_) return;
  // The boards are held by value, so the worker has its own list and does not read choice_.
  std::vector<fleet::TFleetBoard> boards = choice_.Start();
  if (boards.empty()) {
    status_->setText(Translated("Tick at least one board."));
    return;
  }
  // A COM number that leads nowhere is the list's or the settings' mistake: said once, before any board.
  if (std::string error; !CheckPorts(boards, error)) {
    status_->setText(Text(error));
    return;
  }
  // One image of the program for the whole run: every board gets these bytes and the log names their hash.
  fleet::TFleetProgram program;
  // Stays empty when clocks are set, as no program is sent then.
  std::string sha;
  if (job_.command == fleet::TFleetCommand::Program) {
    std::string error;
    if (!fleet::LoadFleetProgram(job_.sendFile, program, error)) {
      status_->setText(Text(error));
      return;
    }
    sha = Sha256Hex(program.bytes.data(), program.bytes.size());
  }
  // Fill makes the items checkable again, so it has to run before SetRunning(true) takes that flag
  // away.
  Fill();
  status_->setText(Translated("Working…"));
  SetRunning(true);
  // A thread that has finished is still joinable, and assigning over a joinable std::thread ends
  // the process. running_ is false here, so the previous run has already posted its last call and
  // the wait is short.
  if (worker_.joinable()) worker_.join();
  fleet::PrepareFleetTransfers();  // a process-wide registration: made here, before the worker reads it
  // The closure owns the boards, the program and the hash for the whole run. request and the
  // callbacks below point into it and into this thread's locals, so nothing may keep them after
  // the thread ends.
  worker_ = std::thread([this, boards = std::move(boards), program = std::move(program), sha = std::move(sha)] {
    const TsIni settings(job_.settingsFile);
    fleet::TFleetRequest request;
    request.command = job_.command;
    request.program = &program;
    request.settings = &settings;
    // Verifying applies to programs only, whatever the settings say for a clock run.
    request.verify = job_.command == fleet::TFleetCommand::Program && ReadTransferSettings(&settings).verify;
    request.messageText = [](int number) { return BuildNumberedMessage(static_cast<unsigned>(number), {}).text; };
    // A line another program holds is waited for like the window's own transfers, the dialog saying so.
    request.sharing = EditorLineSharing([this](const std::string& text) {
      // The text is copied into a queued call, because this runs off the dialog's thread and
      // widgets may be touched only there.
      QMetaObject::invokeMethod(this, [this, text] { status_->setText(QString::fromStdString(text)); },
                                Qt::QueuedConnection);
    });
    fleet::RunFleet(
        boards, [&request](const fleet::TFleetBoard& board) { return fleet::RunBoardTransfer(board, request); },
        [this, &sha, &program](const fleet::TFleetResult& result) {
          TTransferRecord record;
          record.source = "editor";
          record.command = fleet::FleetCommandName(job_.command);
          record.board = result.board;
          record.port = result.port;
          record.address = result.address;
          record.file = job_.loggedFile;
          record.sha256 = sha;
          record.ok = result.ok;
          record.message = result.message;
          record.confirmed = result.confirmed;
          record.bytes = result.bytes;
          record.seconds = result.seconds;
          std::string error;
          // The row shows the transfer; a log that cannot be written does not stop it.
          LogTransfer(record, error, job_.command == fleet::TFleetCommand::Program ? &program.bytes : nullptr);
          // The result is captured by value, since the reference may be gone by the time the
          // dialog's thread runs the call. The log entry is tried first, so a row changes only
          // after that.
          QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
        },
        0,  // one worker per line
        [&settings](const fleet::TFleetBoard& board) { return fleet::FleetPortKey(board, &settings); });
    // Posted once RunFleet has returned, so it queues behind the Finished calls already posted,
    // and the summary is made after those results are in choice_.
    QMetaObject::invokeMethod(
        this,
        [this] {
          SetRunning(false);
          status_->setText(Text(choice_.Summary()));
        },
        Qt::QueuedConnection);
  });
}

// A negative row means the result matched none, and then nothing is redrawn.
void TFleetDialog::Finished(const fleet::TFleetResult& result) {
  const int row = choice_.Finish(result);
  if (row >= 0) Refresh(row);
}

// Escape and the window's close button also arrive here, so disabling the Close button alone would
// not keep the dialog open during a run.
void TFleetDialog::reject() {
  if (running_) return;
  QDialog::reject();
}

}  // namespace banvero
