/*
 * Builds the fixed-size flash window and joins it to the controller, which holds all the state
 * shown here. Clicks, menu choices, keys and drops turn into controller calls, and the controller
 * answers through the view callbacks, which read its state back into the widgets. The constructor
 * makes the controller first, since captions come from it, then the widgets, and opens the module
 * last, because the callbacks use those widgets. Closing passes through done(), which can be put
 * off while a command runs.
 */
#include "flash/FlashWnd.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "flash/FlashGridModel.h"
#include "flash/sDropFiles.h"

namespace banvero {

namespace {

// The heights add up: 17 for the free-size line, 136 for the grid and 8 for the progress bar fill
// the 161-pixel panel, and the second button row ends at 192 + 22 = 214, inside 217.
constexpr int kClientWidth = 426;
constexpr int kClientHeight = 217;
// Together 396 pixels, which leaves 30 of the 426 for the grid's frame and vertical scroll bar;
// the horizontal bar is switched off, so wider columns would be cut.
constexpr int kColumnWidths[] = {25, 119, 78, 102, 72};

enum class TKeyCommand { None, Store, Delete, ClearAll, Pack, Unpack, Verify, LookAgain };

// The letter keys work in every layout: on the Russian one the same keys
// give Ы, В, С, З and Г.
TKeyCommand KeyCommand(int key) {
  // Qt gives a letter key as the code of its capital Latin letter or, on another layout, as the
  // code of the character itself, so the Cyrillic letters are listed by number, in both cases.
  switch (key) {
    case Qt::Key_Insert:
    case Qt::Key_S:
    case 0x042B:  // Ы
    case 0x044B:  // ы
      return TKeyCommand::Store;
    case Qt::Key_Delete:
    case Qt::Key_D:
    case 0x0412:  // В
    case 0x0432:  // в
      return TKeyCommand::Delete;
    case Qt::Key_C:
    case 0x0421:  // С
    case 0x0441:  // с
      return TKeyCommand::ClearAll;
    case Qt::Key_P:
    case 0x0417:  // З
    case 0x0437:  // з
      return TKeyCommand::Pack;
    case Qt::Key_U:
    case 0x0413:  // Г
    case 0x0433:  // г
      return TKeyCommand::Unpack;
    case Qt::Key_V:
    case 0x041C:  // М
    case 0x043C:  // м
      return TKeyCommand::Verify;
    case Qt::Key_L:
    case 0x0414:  // Д
    case 0x0434:  // д
      return TKeyCommand::LookAgain;
    default:
      return TKeyCommand::None;
  }
}

}  // namespace

// The controller receives this object as its view while the widgets are still null, so nothing
// that leads to a callback may run before they are built. Child widgets belong to their Qt parents
// and are not deleted by hand.
TFlashForm::TFlashForm(TFlashSetup setup, const TModuleSpec& spec, TFlashDialogs& dialogs, QWidget* parent)
    : QDialog(parent), controller_(std::make_unique<TFlashController>(std::move(setup), dialogs, *this)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  QFont font = QApplication::font();
  font.setPointSize(8);
  setFont(font);

  FilesPanel = new QFrame(this);
  FilesPanel->setGeometry(0, 0, kClientWidth, 161);
  NamePanel = new QLabel(FilesPanel);
  NamePanel->setGeometry(0, 0, kClientWidth, 17);
  NamePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  NamePanel->setAlignment(Qt::AlignCenter);
  NamePanel->setStyleSheet("color: navy; font-weight: bold;");
  // Shows zero bytes until the first ListChanged() puts the controller's own line here.
  NamePanel->setText(QString::fromStdString(controller_->Text(TFlashText::FreeSize, "0")));

  model_ = new TFlashGridModel(*controller_, this);
  FilesGrid = new QTableView(FilesPanel);
  FilesGrid->setGeometry(0, 17, kClientWidth, 136);
  // The model has to be set before the column widths, because the header has no sections to resize
  // without it.
  FilesGrid->setModel(model_);
  FilesGrid->horizontalHeader()->hide();
  FilesGrid->verticalHeader()->hide();
  FilesGrid->verticalHeader()->setDefaultSectionSize(18);
  for (int column = 0; column < 5; ++column) FilesGrid->setColumnWidth(column, kColumnWidths[column]);
  FilesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FilesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FilesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FilesGrid->setShowGrid(true);
  FilesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FilesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FilesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // Stays disabled, like the buttons, until StateChanged() asks the controller what is allowed.
  FilesGrid->setEnabled(false);
  // The filter lets the form see the grid's keys before the grid does.
  FilesGrid->installEventFilter(this);

  ProgressBar1 = new QProgressBar(FilesPanel);
  ProgressBar1->setGeometry(0, 153, kClientWidth, 8);
  // The range is in the same steps as the controller's Progress(), so ProgressChanged() can pass
  // the value on unscaled.
  ProgressBar1->setRange(0, kProgressSteps);
  ProgressBar1->setTextVisible(false);

  SpeedButton1 = MakeButton(8, 168, 98, TFlashText::StoreButton, TFlashText::StoreHint);
  SpeedButton4 = MakeButton(112, 168, 98, TFlashText::UnpackButton, TFlashText::UnpackHint);
  SpeedButton2 = MakeButton(216, 168, 98, TFlashText::DeleteButton, TFlashText::DeleteHint);
  SpeedButton3 = MakeButton(320, 168, 98, TFlashText::PackButton, TFlashText::PackHint);
  SpeedButton5 = MakeButton(8, 192, 98, TFlashText::ClearButton, TFlashText::ClearHint);
  SpeedButton6 = MakeButton(112, 192, 150, TFlashText::ToFlashButton, TFlashText::ToFlashHint);
  SpeedButton7 = MakeButton(268, 192, 150, TFlashText::FromFlashButton, TFlashText::FromFlashHint);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { controller_->StoreFile(); });
  // The row is read at the moment of the click, not when the connection is made; 0 goes to the
  // controller when no file is selected.
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { controller_->UnpackFile(SelectedRow()); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { controller_->DeleteFile(SelectedRow()); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { controller_->PackSpace(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { controller_->ClearAll(); });
  connect(SpeedButton6, &QToolButton::clicked, this, [this] { controller_->EditorTransfer(); });
  connect(SpeedButton7, &QToolButton::clicked, this, [this] { controller_->EditorTransfer(); });
  // Finds a module plugged in after the window opened; on the free-size
  // line, right of its centred text.
  LookAgainButton = new QToolButton(FilesPanel);
  LookAgainButton->setGeometry(kClientWidth - 66, 0, 66, 17);
  LookAgainButton->setText(QString::fromStdString(controller_->Text(TFlashText::LookAgainButton)));
  LookAgainButton->setToolTip(QString::fromStdString(controller_->Text(TFlashText::LookAgainHint)));
  connect(LookAgainButton, &QToolButton::clicked, this, [this] { LookAgain(); });
  BuildPopupMenu();

  sDropFiles1 = new TsDropFiles(this);
  sDropFiles1->SetDropWindow(FilesPanel);
  sDropFiles1->SetActive(true);
  connect(sDropFiles1, &TsDropFiles::OnDropFiles, this, [this] { sDropFiles1DropFiles(); });

  // Must stay last: opening the module can call back into the grid, labels and buttons made above.
  FormCreate(spec);
}

// Close() runs here while the widgets and this class's overrides still exist; after this body the
// controller goes first and the Qt children later. After a normal close done() has already called
// it, so it can run twice for one window.
TFlashForm::~TFlashForm() { controller_->Close(); }

QToolButton* TFlashForm::MakeButton(int x, int y, int width, TFlashText caption, TFlashText hint) {
  auto* button = new QToolButton(this);
  button->setGeometry(x, y, width, 22);
  button->setAutoRaise(true);
  QFont font = button->font();
  font.setBold(true);
  button->setFont(font);
  button->setText(QString::fromStdString(controller_->Text(caption)));
  button->setToolTip(QString::fromStdString(controller_->Text(hint)));
  button->setEnabled(false);
  return button;
}

// Needs FilesGrid, so it is called after the grid is made. StateChanged() does not touch these
// actions: they stay enabled, and the controller receives the command whatever the matching button
// shows.
void TFlashForm::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  QStyle* look = style();
  auto add = [&](TFlashText text, QStyle::StandardPixmap icon, auto slot) {
    QAction* action = PopupMenu1->addAction(look->standardIcon(icon), QString::fromStdString(controller_->Text(text)));
    connect(action, &QAction::triggered, this, slot);
  };
  add(TFlashText::StoreMenu, QStyle::SP_DialogSaveButton, [this] { controller_->StoreFile(); });
  add(TFlashText::UnpackMenu, QStyle::SP_DialogOpenButton, [this] { controller_->UnpackFile(SelectedRow()); });
  add(TFlashText::DeleteMenu, QStyle::SP_TrashIcon, [this] { controller_->DeleteFile(SelectedRow()); });
  add(TFlashText::PackMenu, QStyle::SP_BrowserReload, [this] { controller_->PackSpace(); });
  add(TFlashText::FormatMenu, QStyle::SP_DialogResetButton, [this] { controller_->ClearAll(); });
  // The position arrives in the coordinates of the grid's viewport, not of the grid or the form,
  // hence the mapping through the viewport.
  connect(FilesGrid, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(FilesGrid->viewport()->mapToGlobal(at)); });
}

// The reopening function keeps its own copy of the spec, because the controller holds it long
// after the constructor's reference has ended. Title and button states are read after the opening,
// so they show its outcome.
void TFlashForm::FormCreate(const TModuleSpec& spec) {
  // Opened read-only: the controller asks before anything is written.
  controller_->SetReopen([spec] { return OpenFlashModule(spec, true, TFatOpening::ReadOnly); });
  controller_->Open(OpenFlashModule(spec, true, TFatOpening::ReadOnly));
  setWindowTitle(QString::fromStdString(controller_->Caption()));
  StateChanged();
}

// Shared by the button and the key; the title is set again because the view callbacks do not
// refresh it.
void TFlashForm::LookAgain() {
  controller_->LookAgain();
  setWindowTitle(QString::fromStdString(controller_->Caption()));
  StateChanged();
}

// Grid rows and files do not match one to one: row 0 is not a file, and the grid may have more
// rows than files. With 3 files, rows 1 to 3 are returned as they are, while row 0, row 4 and the
// -1 of an empty selection all give 0.
int TFlashForm::SelectedRow() const {
  const int row = FilesGrid->currentIndex().row();
  return row >= 1 && row <= static_cast<int>(controller_->Files().size()) ? row : 0;
}

void TFlashForm::SelectRow(int row) {
  if (row < 1 || row >= model_->rowCount()) return;
  // SelectedRow() looks at the current index, not the highlight, so the current index is set as
  // well as the row selection.
  FilesGrid->setCurrentIndex(model_->index(row, 1));
  FilesGrid->selectRow(row);
}

void TFlashForm::ListChanged() {
  // Taken before the reload, so the place in the list survives even if the model drops its current
  // index. If row 5 was current and the last row is now 4, row 4 is selected; with no current row
  // (-1) it becomes row 1. A model left with only row 0 gives 0, which SelectRow() ignores.
  const int selected = std::max(1, FilesGrid->currentIndex().row());
  model_->Reload();
  SelectRow(std::min(selected, model_->rowCount() - 1));
  NamePanel->setText(QString::fromStdString(controller_->FreeSizeLine()));
}

// Takes the whole state from the controller each time, so it can be called at any moment and in
// any order with the other callbacks.
void TFlashForm::StateChanged() {
  FilesGrid->setEnabled(!controller_->Locked());
  SpeedButton1->setEnabled(controller_->ButtonEnabled(TFlashButton::Store));
  SpeedButton2->setEnabled(controller_->ButtonEnabled(TFlashButton::Delete));
  SpeedButton3->setEnabled(controller_->ButtonEnabled(TFlashButton::Pack));
  SpeedButton4->setEnabled(controller_->ButtonEnabled(TFlashButton::Unpack));
  SpeedButton5->setEnabled(controller_->ButtonEnabled(TFlashButton::ClearAll));
  SpeedButton6->setEnabled(controller_->ButtonEnabled(TFlashButton::ToFlash));
  SpeedButton7->setEnabled(controller_->ButtonEnabled(TFlashButton::FromFlash));
  LookAgainButton->setEnabled(controller_->CanLookAgain());
}

void TFlashForm::ProgressChanged() { ProgressBar1->setValue(controller_->Progress()); }

// Clicks, keys and close requests are handled inside this call, so a controller method that is
// still running can be entered again, and done() can arrive in the middle of a command.
void TFlashForm::ProcessEvents() { QCoreApplication::processEvents(); }

// Queued, so that reject(), and through it done(), runs from the event loop and not inside the
// controller method that asked for the closing.
void TFlashForm::CloseNow() { QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection); }

void TFlashForm::done(int result) {
  if (!controller_->RequestClose()) return;  // CloseNow() follows when the command ends
  // The controller is closed before QDialog::done(), which hides the window and ends a modal
  // exec().
  controller_->Close();
  QDialog::done(result);
}

// True means the key is used up and must go no further, even when the controller then does nothing
// with the command.
bool TFlashForm::FilesGridKeyDown(QKeyEvent* event) {
  switch (KeyCommand(event->key())) {
    case TKeyCommand::Store: controller_->StoreFile(); return true;
    case TKeyCommand::Delete: controller_->DeleteFile(SelectedRow()); return true;
    case TKeyCommand::ClearAll: controller_->ClearAll(); return true;
    case TKeyCommand::Pack: controller_->PackSpace(); return true;
    case TKeyCommand::Unpack: controller_->UnpackFile(SelectedRow()); return true;
    case TKeyCommand::Verify: controller_->VerifyFiles(); return true;
    case TKeyCommand::LookAgain: LookAgain(); return true;
    case TKeyCommand::None: return false;
  }
  return false;
}

// Serves keys pressed while the focus is outside the grid, and those the grid passes up unhandled.
void TFlashForm::keyPressEvent(QKeyEvent* event) {
  if (FilesGridKeyDown(event)) return;
  // Escape does not close the window: only the system menu (or StopFlash) does.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// Without this the item view would take letters for its own search by typing, and the commands
// would never see them. Keys that are no command, such as the arrows, go on to the grid.
bool TFlashForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FilesGrid && event->type() == QEvent::KeyPress && FilesGridKeyDown(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The signal carries no list, so the paths are fetched from the drop component; they are passed on
// as UTF-8.
void TFlashForm::sDropFiles1DropFiles() {
  std::vector<std::string> paths;
  for (const QString& path : sDropFiles1->FileList()) paths.push_back(path.toStdString());
  controller_->DropFiles(paths);
}

}  // namespace banvero
