// The window's controls: actions, menus, tool bar, grid panel and status bar.
#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QCoreApplication>
#include <QStatusBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "editor/Main.h"
#include "editor/ResourceIcon.h"
#include "device/transfer/TransferSettings.h"
#include "editor/TransferLink.h"
#include "editor/QtColor.h"
#include "editor/model/FileRules.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "shell/AddressEntries.h"
#include "shell/InterfaceLanguage.h"
#include "shell/qt/QtLanguage.h"
#include "shell/sIni.h"
#include "support/SupportMail.h"

namespace banvero {

namespace {
// Translates at the moment of the call, so a text set with it stays in that language until
// Retranslate or a later update sets it again.
QString T(const char* english) { return QString::fromStdString(Tr(english)); }

// A drop-down list of the usual height for the command box, instead of a
// popup as tall as the screen with every command name.
class TListPopupStyle : public QProxyStyle {
 public:
  // Without a base of its own the proxy follows the application's style.
  TListPopupStyle() = default;
  // A style that answers this hint with 1 makes a combo box that cannot be edited ignore its
  // maximum of visible items. The 0 is what lets the command box's limit of 20 rows take effect;
  // the other hints pass through unchanged.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// With a pen one pixel wide, a 13 by 13 rectangle at (1, 1) covers pixels 1 to 14, which leaves a
// transparent margin of one pixel on each side of the 16-pixel icon.
QIcon SwatchIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.setBrush(colour);
  painter.drawRect(1, 1, 13, 13);
  return QIcon(pixmap);
}
}  // namespace

// Remembers an action's English texts so a change of language can translate them again.
void TMainForm::MarkTranslatable(QAction* action, const char* caption, const char* hint) {
  // The English text is the key of every translation, so it is kept apart from the text shown; a
  // text already translated could not be looked up again. Without a hint no englishHint is stored,
  // and Retranslate then leaves the tips alone.
  action->setProperty("englishCaption", QByteArray(caption));
  if (hint != nullptr) action->setProperty("englishHint", QByteArray(hint));
  action->setText(T(caption));
  if (hint != nullptr) {
    action->setStatusTip(T(hint));
    action->setToolTip(T(hint));
  }
}

// The object name is what the menus, the tool bar and the connections below pass to Action(), so a
// renamed action has to be renamed there too. The window owns the action, and an empty icon name
// leaves it without a picture.
QAction* TMainForm::MakeAction(const QString& name, const char* caption, const QString& icon, const char* hint) {
  auto* action = new QAction(this);
  action->setObjectName(name);
  if (!icon.isEmpty()) action->setIcon(ResourceIcon(icon));
  MarkTranslatable(action, caption, hint);
  actions_.push_back(action);
  return action;
}

// Walks all actions below the window, which takes in the entries that stand for whole menus.
// Actions without an englishCaption are passed over by the loop: ports, libraries and Play/Pause
// are handled further down, and the copies in the popup menu keep their texts until
// RebuildPopupMenu makes new ones.
void TMainForm::Retranslate() {
  UseQtLanguage(CurrentLanguageCode(), options_.programFolder);
  for (QAction* action : findChildren<QAction*>()) {
    const QByteArray caption = action->property("englishCaption").toByteArray();
    const QByteArray hint = action->property("englishHint").toByteArray();
    if (!caption.isEmpty()) action->setText(T(caption.constData()));
    if (!hint.isEmpty()) {
      action->setStatusTip(T(hint.constData()));
      action->setToolTip(T(hint.constData()));
    }
  }
  // The visible text of a port item is its number and device path, which need no translation, so
  // only the status tip is composed again from the number stored in the item.
  for (QAction* item : portActions_) {
    item->setStatusTip(QString::fromStdString(Tr("Set Hardware Communication Port") + " " +
                                              std::to_string(item->data().toInt())));
  }
  // The name is asked for again by its index, because the item's present text may belong to the
  // language just left.
  for (QAction* item : libraryActions_) {
    const std::string name = LibraryName(item->data().toInt());
    item->setText(QString::fromStdString(name));
    item->setStatusTip(QString::fromStdString(Tr("Select") + " \"" + name + "\""));
  }
  for (QComboBox* box : {addressD1_, addressD2_}) {
    box->setToolTip(T("Device Address"));
    box->setStatusTip(T("Device Address"));
  }
  toolBar_->setWindowTitle(T("Tool Bar"));
  FitClockPanel();
  NameForAccessibility();
  RetranslateSpellerMenu();
  // Must follow the loop over the actions: that loop has set Undo and Redo back to their bare
  // captions, and this call restores the name of the step each of them would take back or make
  // again.
  UpdateUndoEntries();
  // The play entry has no English caption stored, so its text is renewed here, provided that the
  // board view exists.
  if (boardPanel_ != nullptr) UpdatePlayEntry();
  grid1_->viewport()->update();
  grid2_->viewport()->update();
}

// Has to run before CreateMenus and CreateToolBar, which fetch the actions by name. The handlers
// run only when an action is triggered, so they may use controls that are created later.
void TMainForm::CreateActions() {
  // The generic handler parameter takes any member function that can be called without arguments.
  // Handlers that need arguments, such as NewFileClick(true), get a lambda of their own. With the
  // window as context, the connection ends together with it.
  auto connectTo = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, [this, handler] {
      // Unhandled errors in a handler are dropped without a message; the program goes on.
      try {
        (this->*handler)();
      } catch (...) {
      }
    });
  };
  // The Edit entries act on the document of the grid that has the focus.
  auto connectEdit = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, [this, handler] {
      try {
        // Must come before the handler: ApplyHistory, for one, reads activeDocument_ to choose the
        // history, the grid and the document it works on.
        SetActiveDocumentFromFocus();
        (this->*handler)();
      } catch (...) {
      }
    });
  };
  // File.
  QAction* a = MakeAction("NewFile", "New File", "new", "Create New File");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(a, &QAction::triggered, this, [this] { NewFileClick(true); });
  a = MakeAction("OpenFile", "Open File...", "open", "Open Existing File");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connectTo(a, &TMainForm::OpenFileClick);
  a = MakeAction("SaveFile", "Save File", "save", "Save Current File");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connectTo(a, &TMainForm::SaveFileClick);
  a = MakeAction("SaveFileAs", "Save File As...", "saveas", "Save Current File with a New Name");
  connect(a, &QAction::triggered, this, [this] { SaveFileAsClick(); });
  a = MakeAction("MergeFile", "Merge File...", "merge", "Append the Commands of Another File");
  connectTo(a, &TMainForm::MergeFileClick);
  a = MakeAction("Exit", "Exit", "exit", "Exit Application");
  // Exit closes the window just as its own close button does, so whatever the window does on
  // closing also happens here.
  connect(a, &QAction::triggered, this, &QWidget::close);

  // Edit.
  a = MakeAction("Undo", "Undo", "undo", "Undo");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // There is nothing to undo yet; UpdateUndoEntries enables the entry as soon as the active
  // document's history has a step.
  a->setEnabled(false);
  connectEdit(a, &TMainForm::UndoClick);
  a = MakeAction("Redo", "Redo", "redo", "Redo");
  // Both keys also work while a text is typed, since OnWindowShortcut searches the whole list. The
  // popup menu's copy takes only the first, Ctrl+Y.
  a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  a->setEnabled(false);
  connectEdit(a, &TMainForm::RedoClick);
  a = MakeAction("InsertSymbol", "Insert Symbol", "symbol", "Insert Symbol");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
  connectEdit(a, &TMainForm::InsertSymbolClick);
  a = MakeAction("CutText", "Cut Text to ClipBoard", "cut", "Cut Text to ClipBoard");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  connectEdit(a, &TMainForm::CutText);
  a = MakeAction("CopyText", "Copy Text to ClipBoard", "copy", "Copy Text to ClipBoard");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connectEdit(a, &TMainForm::CopyText);
  a = MakeAction("PasteText", "Paste Text from ClipBoard", "paste", "Paste Text from ClipBoard");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  connectEdit(a, &TMainForm::PasteText);
  a = MakeAction("DeleteText", "Delete Text", "delete", "Delete Text");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connectEdit(a, &TMainForm::DeleteText);
  a = MakeAction("AddCommand", "Add New Command", "addcmd", "Add New Command");
  // Plain Insert and Delete act on whole commands, and the same keys with Ctrl act within the
  // text: Ctrl+Insert opens the symbols and Ctrl+Delete deletes text. In the same way Ctrl+X, C
  // and V move text, and with Shift added they move commands.
  a->setShortcut(QKeySequence(Qt::Key_Insert));
  connectEdit(a, &TMainForm::AddNewCommand);
  a = MakeAction("InsertCommand", "New Command at Current Position", "insertcmd",
                 "New Command at Current Position");
  a->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  connectEdit(a, &TMainForm::NewCommandAtPosition);
  a = MakeAction("ChangeCommand", "Change Command…", "", "Choose Another Command for the Current Row");
  a->setShortcut(QKeySequence(Qt::Key_F4));
  connectEdit(a, &TMainForm::ChangeCommandClick);
  a = MakeAction("CutCommand", "Cut Current Command to Buffer", "cut", "Cut Current Command to Buffer");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
  connectEdit(a, &TMainForm::CutCurrentCommand);
  a = MakeAction("CopyCommand", "Copy Current Command to Buffer", "copy", "Copy Current Command to Buffer");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  connectEdit(a, &TMainForm::CopyCurrentCommand);
  a = MakeAction("PasteCommand", "Paste Command from Buffer", "paste", "Paste Command from Buffer");
  a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  connectEdit(a, &TMainForm::PasteCommand);
  a = MakeAction("DeleteCommand", "Delete Current Command", "removecmd", "Delete Current Command");
  a->setShortcut(QKeySequence(Qt::Key_Delete));
  connectEdit(a, &TMainForm::DeleteCurrentCommand);

  // Setup.
  MakeAction("Language", "Language", "language", "Change Program Language");
  // The colour entries are made first and connected below, as each handler passes its settings
  // key, its field of look_ and its own name to PickColour. Command Font is disabled and gets no
  // handler here.
  MakeAction("ColorMainTable", "Main Table", "", "Set Main Table Colour");
  MakeAction("ColorCommandFont", "Command Font", "", "Set Command Font Colour")->setEnabled(false);
  MakeAction("ColorAccessPart", "Accessible part of Input", "", "Set Accessible Part Colour");
  MakeAction("ColorFilledPart", "The Filled Part", "", "Set Filled Part Colour");
  a = MakeAction("FontMainTable", "Main Table", "font", "Set Main Table Font");
  connect(a, &QAction::triggered, this, [this] { PickGridFont(); });
  // The field is passed by reference, so PickColour changes look_ itself and not a copy.
  connect(Action("ColorMainTable"), &QAction::triggered, this,
          [this] { PickColour("Grid", look_.grid, "ColorMainTable"); });
  connect(Action("ColorAccessPart"), &QAction::triggered, this,
          [this] { PickColour("AccessPart", look_.accessPart, "ColorAccessPart"); });
  connect(Action("ColorFilledPart"), &QAction::triggered, this,
          [this] { PickColour("FilledPart", look_.filledPart, "ColorFilledPart"); });

  a = MakeAction("BoardView", "Board View", "", "Show the Board Playing the Program under the Table");
  a->setCheckable(true);
  // Its text says what a press does next (play or pause), so it is set by the board view.
  a = new QAction(this);
  // Made without MakeAction so that no English caption is stored; otherwise Retranslate would
  // overwrite a text that depends on whether the board is playing. The name and the entry in
  // actions_ therefore have to be set by hand.
  a->setObjectName("PlayPause");
  a->setShortcut(QKeySequence(Qt::Key_F5));
  actions_.push_back(a);

  a = MakeAction("VerifyAfterProgram", "Verify after programming", "",
                 "Read the Program back after Programming and Compare It with What Was Sent");
  a->setCheckable(true);
  // The toggled signal also fires when code sets the check mark. The ready_ test keeps a value
  // that is set while the window is being built from being written to the settings.
  connect(a, &QAction::toggled, this, [this](bool on) {
    if (ready_) ini_->WriteInteger(kTransferSection, "VerifyAfterProgram", on ? 1 : 0);
  });

  // Device.
  a = MakeAction("LibraryInfo", "Library Info", "libinfo", "Get Selected Library Information");
  connectTo(a, &TMainForm::LibraryInfoClick);
  a = MakeAction("ProgramDevice", "Program Device", "program", "Send File to Device");
  connectTo(a, &TMainForm::ProgramDeviceClick);
  a = MakeAction("ReadDevice", "Read Device", "readdevice", "Receive File from Device");
  connectTo(a, &TMainForm::ReadDeviceClick);
  a = MakeAction("SyncTime", "Synchronize Time", "synctime", "Set the Device Clock to the Computer Time");
  connectTo(a, &TMainForm::SynchronizeTimeClick);
  a = MakeAction("ProgramBoards", "Program Boards…", "program", "Send the Program to Boards of the Board List");
  connectTo(a, &TMainForm::ProgramBoardsClick);
  a = MakeAction("SyncTimeBoards", "Synchronize Time on Boards…", "synctime",
                 "Set the Clocks of Boards of the Board List");
  connectTo(a, &TMainForm::SynchronizeBoardsClick);

  // Tools (shown only with the spell checker or the preview plug-in).
  a = MakeAction("SpellCheck", "Spell Check", "spell", "Check the Spelling of the Texts");
  // The handler can be connected at once, because a disabled action is not triggered by click or
  // key.
  a->setEnabled(false);
  connectTo(a, &TMainForm::SpellCheckClick);
  // There is no update function: the entry is there and stays disabled.
  MakeAction("CheckUpdates", "Check for Updates...", "update", "Check for Updates via Internet")
      ->setEnabled(kCheckForUpdatesEnabled);
  a = MakeAction("Preview", "Preview File", "preview", "Preview File");
  a->setEnabled(false);
  connectTo(a, &TMainForm::PreviewClick);
  a = MakeAction("FlashModule", "Flash-Module", "flash", "Store Files on a Flash Module");
  a->setEnabled(false);
  connectTo(a, &TMainForm::FlashModuleClick);

  // Help.
  a = MakeAction("Help", "Help", "help", "Open the Manual");
  a->setShortcut(QKeySequence(Qt::Key_F1));
  // The entry is grey where the manual is not on the disk. The test is made once, when the actions
  // are created.
  a->setEnabled(QFileInfo::exists(QString::fromStdString(ManualPath())));
  connectTo(a, &TMainForm::HelpClick);
  a = MakeAction("BugReport", "Bug Report...", "bugreport", "Inform about a bugs the developers");
  connectTo(a, &TMainForm::BugReportClick);
  a = MakeAction("About", "About...", "about", "About the Program");
  connectTo(a, &TMainForm::AboutClick);
}

// The colour items show their colour (the menu's icons are recoloured with it).
void TMainForm::UpdateColourIcons(const QColor& commandFont) {
  // Three colours come from look_, while the command font's colour is handed in by the caller. The
  // four actions must already exist.
  Action("ColorMainTable")->setIcon(SwatchIcon(look_.grid));
  Action("ColorAccessPart")->setIcon(SwatchIcon(look_.accessPart));
  Action("ColorFilledPart")->setIcon(SwatchIcon(look_.filledPart));
  Action("ColorCommandFont")->setIcon(SwatchIcon(commandFont));
}

// Menus are created with an empty title and named through their menuAction(), because
// MarkTranslatable and Retranslate work on actions; a title given directly would stay in its first
// language.
void TMainForm::CreateMenus() {
  fileMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(fileMenu_->menuAction(), "&File");
  for (const char* name : {"NewFile", "OpenFile", "SaveFile", "SaveFileAs", "MergeFile"}) fileMenu_->addAction(Action(name));
  fileMenu_->addSeparator();
  fileMenu_->addAction(Action("Exit"));
  // Kept in a member because RefreshHistory hides it while there are no recent files, so that the
  // menu does not end in a bare line.
  historySeparator_ = fileMenu_->addSeparator();
  // The items are made once, without text, and reused: RefreshHistory gives them captions and
  // hides those it does not need.
  for (int i = 0; i < kHistorySize; ++i) {
    QAction* item = fileMenu_->addAction(QString());
    // Captures the item and not its text, since the caption changes whenever the list is
    // refreshed; the click must act on what is shown at that moment.
    connect(item, &QAction::triggered, this, [this, item] {
      try {
        HistoryItemClick(item->text());
      } catch (...) {
      }
    });
    historyActions_.push_back(item);
  }

  // This menu is also the source of two other things: RebuildPopupMenu copies its entries in this
  // order, and OnWindowShortcut looks here for the keys that work while a text is typed. An entry
  // added here appears in both.
  editMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(editMenu_->menuAction(), "&Edit");
  editMenu_->addAction(Action("Undo"));
  editMenu_->addAction(Action("Redo"));
  editMenu_->addSeparator();
  editMenu_->addAction(Action("InsertSymbol"));
  editMenu_->addSeparator();
  for (const char* name : {"CutText", "CopyText", "PasteText", "DeleteText"}) editMenu_->addAction(Action(name));
  editMenu_->addSeparator();
  for (const char* name : {"AddCommand", "InsertCommand", "ChangeCommand"}) editMenu_->addAction(Action(name));
  editMenu_->addSeparator();
  for (const char* name : {"CutCommand", "CopyCommand", "PasteCommand", "DeleteCommand"})
    editMenu_->addAction(Action(name));
  // Empty for now; RebuildPopupMenu fills it for the document whose grid was clicked.
  popupMenu_ = new QMenu(this);

  setupMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(setupMenu_->menuAction(), "&Setup");
  QMenu* language = setupMenu_->addMenu(Action("Language")->icon(), QString());
  MarkTranslatable(language->menuAction(), "Language", "Change Program Language");
  // An action group is exclusive by default, so checking one language clears the others.
  auto* languageGroup = new QActionGroup(this);
  // The names stay in English here because they double as the object names that Action("English")
  // and Action("Georgian") find below. MarkTranslatable does the translating.
  const char* const languages[][2] = {{N_("English"), N_("Set English Language")},
                                      {N_("Russian"), N_("Set Russian Language")},
                                      {N_("Georgian"), N_("Set Georgian Language")}};
  // The position in the array is the number given to ChangeLanguage: 0 for English, 1 for Russian,
  // 2 for Georgian. Reordering the rows would make the entries choose other languages.
  for (int tag = 0; tag < 3; ++tag) {
    QAction* item = language->addAction(QString());
    MarkTranslatable(item, languages[tag][0], languages[tag][1]);
    item->setObjectName(languages[tag][0]);
    item->setCheckable(true);
    languageGroup->addAction(item);
    actions_.push_back(item);
    connect(item, &QAction::triggered, this, [this, tag] { ChangeLanguage(tag); });
  }
  // Setting the mark from code emits toggled but not triggered, so ChangeLanguage does not run
  // here.
  Action("English")->setChecked(true);
  Action("Georgian")->setEnabled(false);
  // The same menu also hangs on the Language action, which gives the tool bar's button something
  // to open.
  Action("Language")->setMenu(language);
  QMenu* interface = setupMenu_->addMenu(QString());
  MarkTranslatable(interface->menuAction(), "Interface");
  QMenu* colours = interface->addMenu(ResourceIcon(QStringLiteral("color")), QString());
  MarkTranslatable(colours->menuAction(), "Colors");
  for (const char* name : {"ColorMainTable", "ColorCommandFont", "ColorAccessPart", "ColorFilledPart"})
    colours->addAction(Action(name));
  QMenu* fonts = interface->addMenu(Action("FontMainTable")->icon(), QString());
  MarkTranslatable(fonts->menuAction(), "Fonts");
  fonts->addAction(Action("FontMainTable"));
  // Filled from the installed dictionaries once the plug-ins are known.
  setupMenu_->addAction(Action("BoardView"));
  spellerMenu_ = setupMenu_->addMenu(ResourceIcon(QStringLiteral("spell")), QString());
  MarkTranslatable(spellerMenu_->menuAction(), "Speller Language", "Select Spell Checker Language");
  // A submenu's entry is hidden through its menuAction(); hiding the QMenu itself would only close
  // the popup.
  spellerMenu_->menuAction()->setVisible(false);
  spellerGroup_ = new QActionGroup(this);
  setupMenu_->addSeparator();
  portGroup_ = new QActionGroup(this);
  // The port number is stored as data because the text changes once a device path is added to it;
  // BuildPortMenu and Retranslate both read the number back from there. The items stay disabled
  // until BuildPortMenu finds the port present.
  for (int n = 1; n <= 8; ++n) {
    QAction* item = setupMenu_->addAction(QStringLiteral("COM%1").arg(n));
    item->setCheckable(true);
    item->setEnabled(false);
    item->setData(n);
    item->setStatusTip(QString::fromStdString(Tr("Set Hardware Communication Port") + " " + std::to_string(n)));
    portGroup_->addAction(item);
    connect(item, &QAction::triggered, this, [this, n] { SelectPort(n); });
    portActions_.push_back(item);
  }
  // COM1 is marked although still disabled, which Qt allows. It is also the port that
  // LogWindowTransfer assumes when the selected number lies outside 2 to 8.
  portActions_.front()->setChecked(true);
  // "Ports" lines added to the settings file while the editor runs show the
  // next time the menu opens; the store reads the file through its own checks.
  connect(setupMenu_, &QMenu::aboutToShow, this, [this] { BuildPortMenu(); });
  setupMenu_->addSeparator();
  setupMenu_->addAction(Action("VerifyAfterProgram"));

  deviceMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(deviceMenu_->menuAction(), "&Device");
  libraryMenu_ = deviceMenu_->addMenu(ResourceIcon(QStringLiteral("library")), QString());
  MarkTranslatable(libraryMenu_->menuAction(), "Device Library");
  // The group and the menu above it stay empty until BuildLibraryMenu adds one checkable item for
  // each library.
  libraryGroup_ = new QActionGroup(this);
  deviceMenu_->addAction(Action("LibraryInfo"));
  deviceMenu_->addSeparator();
  for (const char* name : {"ProgramDevice", "ReadDevice", "SyncTime"}) deviceMenu_->addAction(Action(name));
  deviceMenu_->addSeparator();
  for (const char* name : {"ProgramBoards", "SyncTimeBoards"}) deviceMenu_->addAction(Action(name));

  toolsMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(toolsMenu_->menuAction(), "&Tools");
  for (const char* name : {"SpellCheck", "CheckUpdates", "Preview", "FlashModule"}) toolsMenu_->addAction(Action(name));
  // Neither the spell checker nor the preview plug-in is present.
  toolsMenu_->menuAction()->setVisible(false);

  helpMenu_ = menuBar()->addMenu(QString());
  MarkTranslatable(helpMenu_->menuAction(), "&Help");
  for (const char* name : {"Help", "BugReport", "About"}) helpMenu_->addAction(Action(name));
}

// The buttons are the same action objects as the menu entries, so icon, text and enabled state
// follow without further work here.
void TMainForm::CreateToolBar() {
  toolBar_ = addToolBar(T("Tool Bar"));
  toolBar_->setObjectName("ToolBar");
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(16, 16));
  for (const char* name : {"NewFile", "OpenFile", "SaveFile"}) toolBar_->addAction(Action(name));
  toolBar_->addAction(Action("Language"));
  // The tool bar creates the button itself, so it has to be asked for. By default a menu on a
  // button opens only after a long press; InstantPopup opens it at the click, which suits an
  // action that has no handler here.
  if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(Action("Language"))))
    button->setPopupMode(QToolButton::InstantPopup);
  toolBar_->addSeparator();
  for (const char* name : {"SyncTime", "ReadDevice", "ProgramDevice", "Preview"}) toolBar_->addAction(Action(name));
  toolBar_->addSeparator();
  toolBar_->addAction(Action("Exit"));
  toolBar_->addSeparator();
  auto makeAddressBox = [this](const char* name) {
    auto* box = new QComboBox(toolBar_);
    box->setObjectName(name);
    box->setToolTip(T("Device Address"));
    box->setStatusTip(T("Device Address"));
    // White on navy, through the palette (a style sheet would slow the start down).
    QPalette palette = box->palette();
    // Styles differ in the palette role they paint a closed combo box with, so the background
    // roles are set together, and the text roles likewise.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
      palette.setColor(role, QColor(0, 0, 128));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
      palette.setColor(role, Qt::white);
    box->setPalette(palette);
    box->setMaxVisibleItems(16);
    return box;
  };
  addressD1_ = makeAddressBox("AddressD1");
  addressD2_ = makeAddressBox("AddressD2");
  // Filled once the interface language is known (creation step 6).
  toolBar_->addWidget(addressD1_);
  // A widget placed in a tool bar is shown and hidden through the action that addWidget returns,
  // not through the widget, hence the member. The second address box starts hidden.
  addressD2Action_ = toolBar_->addWidget(addressD2_);
  addressD2Action_->setVisible(false);
  // A change in either box writes both indices. Until ready_ is set nothing is stored, so filling
  // the boxes or restoring their values at the start does not overwrite the settings.
  auto store = [this] {
    if (!ready_) return;
    ini_->WriteInteger("Common", "Address", addressD1_->currentIndex());
    ini_->WriteInteger("Common", "Address2", addressD2_->currentIndex());
  };
  connect(addressD1_, &QComboBox::currentIndexChanged, this, store);
  connect(addressD2_, &QComboBox::currentIndexChanged, this, store);
}

// Can be called again, for example with translated entries, since the chosen position is carried
// over by index. The list must not be empty, because its first and last entries are read for the
// width.
void TMainForm::FillAddressBoxes() {
  QStringList entries;
  for (const std::string& entry : AddressEntries()) entries.push_back(QString::fromStdString(entry));
  for (QComboBox* box : {addressD1_, addressD2_}) {
    const int kept = box->currentIndex();
    // Without the blocker, clear() would report index -1 and adding the items index 0, and the
    // store handler would write these to the settings in place of the user's address. It is
    // released at the end of each round.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(entries);
    // A box that was never filled reports -1, which becomes the first entry; a box that stood at 5
    // goes back to 5.
    box->setCurrentIndex(std::max(0, kept));
    // Sized from the first and last entries: measuring all 256 doubled the start-up.
    FitToEntries(*box, {entries.front(), entries.back()});
  }
}

// Sets the width from a few sample texts; the caller has to pass the widest ones, as nothing else
// is measured.
void TMainForm::FitToEntries(QComboBox& box, const QStringList& widestCandidates) {
  const QFontMetrics metrics(box.font());
  int widest = 0;
  for (const QString& entry : widestCandidates) widest = std::max(widest, metrics.horizontalAdvance(entry));
  // The lower bound of 1 prevents a division by zero below if the font gives the letter no width.
  const int letter = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
  box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Qt counts the minimum length in widths of the letter X, so the pixels are rounded up to whole
  // letters. With a widest entry of 100 pixels and a letter of 9, (100 + 8) / 9 gives 12 letters,
  // or 108 pixels; rounding down would give 99 and cut the text.
  box.setMinimumContentsLength((widest + letter - 1) / letter);
}

// Must run before CreateStatusBar, which adds its bar to the layout made here. The grid callbacks
// use commandBox_ and statusBar_, both created after the callbacks are set, so nothing may fire
// them before these exist.
void TMainForm::CreateCentral() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  gridPanel_ = new QWidget(central);
  gridPanel_->setObjectName("GridPanel");
  gridPanel_->setAcceptDrops(true);
  // Events sent to the panel, files dropped on it included, are seen first by the window's own
  // event filter.
  gridPanel_->installEventFilter(this);
  auto* panelLayout = new QVBoxLayout(gridPanel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, gridPanel_);
  splitter_->setObjectName("Splitter");
  // Dragging the handle can make a grid small but not shrink it to nothing.
  splitter_->setChildrenCollapsible(false);
  grid1_ = new TsDrawGrid(0, look_, splitter_);
  grid1_->setObjectName("Grid1");
  grid2_ = new TsDrawGrid(1, look_, splitter_);
  grid2_->setObjectName("Grid2");
  splitter_->addWidget(grid1_);
  splitter_->addWidget(grid2_);
  panelLayout->addWidget(splitter_);
  layout->addWidget(gridPanel_);
  setCentralWidget(central);
  // The address of the flag is stored, not its value, so a later change of ready_ is seen through
  // look_ as well.
  look_.ready = &ready_;
  CreateBoardView();

  for (int i = 0; i < 2; ++i) {
    TsDrawGrid* grid = Grid(i);
    // The grid gets a pointer to the window's document, so grid, history and handlers all work on
    // the same object.
    grid->SetDocument(&documents_[static_cast<std::size_t>(i)]);
    grid->OnSelectCell = [this](TsDrawGrid& g, int column, int row) { return GridSelectCell(g, column, row); };
    grid->OnMouseDown = [this](TsDrawGrid& g, int column, int row, Qt::MouseButton button) {
      GridMouseDown(g, column, row, button);
    };
    grid->OnContextPopup = [this](TsDrawGrid& g, const QPoint& pos, int column, int row) {
      GridContextPopup(g, pos, column, row);
    };
    // The command box floats over one cell and does not scroll with the rows, so it would be left
    // standing over the wrong command.
    grid->OnTopLeftChanged = [this](TsDrawGrid&) { commandBox_->hide(); };
    grid->OnDragDrop = [this](TsDrawGrid& g) { SetActiveDocument(g.Tag()); };
    grid->OnEditorVisibilityChanged = [this](TsDrawGrid& g) {
      // Typing in a text once more after its editor closed is a step of its own.
      history_[static_cast<std::size_t>(g.Tag() & 1)].Seal();
      // The panel shows the length of the text being typed, which means nothing once the editor is
      // closed.
      if (!g.EditorVisible()) statusBar_->SetPanelText(4, QString());
      if (QLineEdit* editor = g.InplaceEditor()) editor->setAccessibleName(T("Text"));
      if (g.Tag() == activeDocument_) UpdateEditState(activeDocument_, rememberedColumn_, rememberedRow_);
    };
    // This key does not come through the menu action, so the enabled test that a greyed entry
    // would provide is made here.
    grid->OnInsertSymbolKey = [this](TsDrawGrid&) {
      if (InsertSymbolEnabled()) InsertSymbolClick();
    };
    grid->OnDragStarted = [this](TsDrawGrid&) { commandBox_->hide(); };
    grid->OnOpenCommandList = [this](TsDrawGrid& g, const QString& typed) { OpenCommandList(g, typed); };
    // An empty reason means there is nothing to tell, and the message already on the status line
    // is left in place.
    grid->OnEditRefused = [this](TsDrawGrid&, const std::string& reason) {
      if (!reason.empty()) ShowStatusMessage(QString::fromStdString(reason), false, true);
    };
    grid->OnEditReplaced = [this](TsDrawGrid&, const std::string& note) {
      ShowStatusMessage(QString::fromStdString(note), false, true);
    };
    // While a text is typed the status line shows how long it is against what the command takes.
    grid->OnEditTextChanged = [this](TsDrawGrid& g) {
      // The text can change when no editor is shown, and then there is no length to report.
      if (!g.EditorVisible() || g.InplaceEditor() == nullptr) return;
      statusBar_->SetPanelText(4, T("Text length: %1 of %2")
                                      .arg(g.InplaceEditor()->text().size())
                                      .arg(g.EditLimit()));
    };
    grid->OnWindowShortcut = [this](const QKeySequence& keys) {
      // The Edit entries' keys work while a text is typed: the private clipboard, not the desktop's.
      for (QAction* action : editMenu_->actions()) {
        // All shortcuts of an entry count, so Ctrl+Shift+Z reaches Redo as well as Ctrl+Y. The key
        // of a disabled entry is not claimed.
        if (!action->isSeparator() && action->isEnabled() && action->shortcuts().contains(keys)) return true;
      }
      return false;
    };
  }

  // A child of the panel but in no layout, so that it can be placed freely over a grid cell.
  commandBox_ = new QComboBox(gridPanel_);
  commandBox_->setObjectName("CommandBox");
  // One style for the process, owned by the application (a widget does not own its style).
  static QPointer<TListPopupStyle> listPopupStyle;
  // The guarded pointer turns null when the application deletes the style, so a window made after
  // that gets a new one and not a dangling pointer.
  if (!listPopupStyle) {
    listPopupStyle = new TListPopupStyle();
    listPopupStyle->setParent(QCoreApplication::instance());
  }
  commandBox_->setStyle(listPopupStyle);
  commandBox_->setMaxVisibleItems(20);
  // Placed over the cell with its own geometry: only its height is asked of it,
  // so it need not measure every command name.
  commandBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // A minimum of one letter lets the box become as narrow as the column it covers.
  commandBox_->setMinimumContentsLength(1);
  commandBox_->hide();
  // The grid keeps the focus while the box is over its cell: the keys that
  // open the list reach the grid, and Tab moves on to the row's text.
  commandBox_->setFocusPolicy(Qt::NoFocus);
  // The activated signal comes only from a choice by the user, so filling the box or setting its
  // index in code does not change a command.
  connect(commandBox_, &QComboBox::activated, this, [this](int index) { CommandBoxActivated(index); });
  commandBox_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click on the box hides it and then brings the edit state up to date for the remembered
  // cell; the custom policy turns the click into this signal.
  connect(commandBox_, &QWidget::customContextMenuRequested, this, [this] {
    commandBox_->hide();
    UpdateEditState(activeDocument_, rememberedColumn_, rememberedRow_);
  });
}

// Panels are counted from 0: the window draws panel 0 itself, panel 3 belongs to the progress
// display, and panel 4 takes the text length while an editor is open. CreateCentral must have run,
// since the bar is added to the central widget's layout.
void TMainForm::CreateStatusBar() {
  statusBar_ = new TsStatusBar(5, this);
  statusBar_->setObjectName("FormStatusBar");
  statusBar_->SetPanelWidth(0, 18);
  statusBar_->SetPanelWidth(2, 40);
  statusBar_->SetPanelWidth(3, 1);
  statusBar_->SetPanelOwnerDraw(0, true);
  statusBar_->OnDrawPanel = [this](QPainter& painter, int panel, const QRect& rect) { DrawStatusPanel(painter, panel, rect); };
  progress_ = new TsProgressStatusBar(this);
  progress_->SetStatusBar(statusBar_);
  progress_->SetPanel(3);
  progress_->SetShowPercent(true);
  progress_->Loaded();
  for (TsDrawGrid* grid : {grid1_, grid2_}) grid->SetDragScrollArea(statusBar_);
  // The bar sits below the grid panel; a platform status bar would only add
  // a size grip, and costs more at start than the whole bar.
  centralWidget()->layout()->addWidget(statusBar_);

  // Neither timer is started here; this only sets what happens when they fire.
  timeTimer_ = new QTimer(this);
  connect(timeTimer_, &QTimer::timeout, this, [this] { ClockTick(); });
  shutdownTimer_ = new QTimer(this);
  // One start gives one timeout, so the shutdown handler is not called over and over.
  shutdownTimer_->setSingleShot(true);
  connect(shutdownTimer_, &QTimer::timeout, this, [this] {
    if (OnShutdownTimer) OnShutdownTimer();
  });
}

// Appends to the menu without clearing it, so a second call would list each library twice. The
// menu and its group come from CreateMenus.
void TMainForm::BuildLibraryMenu() {
  for (int index = 0;; ++index) {
    const std::string name = LibraryName(index);
    // The number of libraries is not known in advance: the first name shorter than two characters
    // ends the list, and any library after such a gap would not be reached.
    if (name.size() < 2) break;
    // No icon on the radio items: the style then shows which one is checked.
    QAction* item = libraryMenu_->addAction(QString::fromStdString(name));
    item->setCheckable(true);
    // Retranslate reads this index back to ask for the name again.
    item->setData(index);
    item->setStatusTip(QString::fromStdString(Tr("Select") + " \"" + name + "\""));
    // Ctrl+1..Ctrl+9 for the first nine libraries; the others have no key.
    if (index < 9) item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + index)));
    libraryGroup_->addAction(item);
    connect(item, &QAction::triggered, this, [this, index] { SelectLibrary(index); });
    libraryActions_.push_back(item);
  }
}

// Refreshes the eight items in place, so the checked port stays checked even when its device has
// gone and the item turns grey.
void TMainForm::BuildPortMenu() {
  for (QAction* item : portActions_) {
    const int n = item->data().toInt();
    const std::string path = link_->PortDevicePath(n);
    // In a menu the text after a tab goes to the column of the shortcuts, so COM3 with the path
    // /dev/ttyUSB0 shows the path aligned at the right.
    item->setText(path.empty() ? QStringLiteral("COM%1").arg(n)
                               : QStringLiteral("COM%1\t%2").arg(n).arg(QString::fromStdString(path)));
    item->setEnabled(link_->PortPresent(n));
  }
}

// Hides everything first and then shows only what the stored list fills, so entries left from a
// longer list disappear. Entries beyond the number of prepared items are not shown.
void TMainForm::RefreshHistory() {
  historySeparator_->setVisible(false);
  for (QAction* item : historyActions_) item->setVisible(false);
  const std::vector<std::string> entries = ReadHistory(*ini_);
  for (std::size_t i = 0; i < entries.size() && i < historyActions_.size(); ++i) {
    historyActions_[i]->setText(QString::fromStdString(HistoryCaption(entries[i])));
    historyActions_[i]->setVisible(true);
    // Reached only if there is at least one entry, so an empty list leaves the separator hidden.
    historySeparator_->setVisible(true);
  }
}

// The popup holds copies and not the Edit actions themselves, because each copy must carry the
// document it was opened for. Icon, text and enabled state are taken at this moment, so the menu
// has to be rebuilt whenever they may have changed.
void TMainForm::RebuildPopupMenu(int documentIndex) {
  // actions() returns a list of its own, so removing entries inside the loop does not disturb it.
  for (QAction* old : popupMenu_->actions()) {
    popupMenu_->removeAction(old);
    // Later: the entry may be the one whose click is being handled.
    if (old->parent() == popupMenu_) old->deleteLater();
  }
  for (QAction* source : editMenu_->actions()) {
    if (source->isSeparator()) {
      popupMenu_->addSeparator();
      continue;
    }
    auto* copy = new QAction(source->icon(), source->text(), popupMenu_);
    copy->setStatusTip(source->statusTip());
    // Only the first shortcut is copied, which is enough to show the key beside the entry.
    copy->setShortcut(source->shortcut());
    copy->setEnabled(source->isEnabled());
    copy->setData(documentIndex);
    copy->setObjectName(source->objectName());
    // The entry carries its grid's document to the handler (Copy Current Command refreshes for it).
    connect(copy, &QAction::triggered, this, [this, source, documentIndex] {
      // Has to be set before trigger(), which runs the handler before it returns, and goes back to
      // 0 afterwards for calls from the main menu. The reset is reached even if a handler throws,
      // since the Edit actions catch errors in connectEdit.
      menuDocument_ = documentIndex;
      source->trigger();
      menuDocument_ = 0;
    });
    popupMenu_->addAction(copy);
  }
}

// The caller hands in a field of look_ by reference along with its key in the Colors section, so
// one method serves the three colour entries.
void TMainForm::PickColour(const char* key, QColor& colour, const QString& actionName) {
  const QColor chosen = QColorDialog::getColor(colour, this);
  // A cancelled dialog returns an invalid colour; look_, the icon and the settings then stay as
  // they were.
  if (!chosen.isValid()) return;
  colour = chosen;
  Action(actionName)->setIcon(SwatchIcon(chosen));  // the colour items show their colour
  ini_->WriteInteger("Colors", key, FromQColor(chosen));
  // The command box lies over cells of the main table, so it takes the table's colour to blend in
  // with them.
  if (actionName == QLatin1String("ColorMainTable")) {
    QPalette palette = commandBox_->palette();
    palette.setColor(QPalette::Base, chosen);
    palette.setColor(QPalette::Button, chosen);
    commandBox_->setPalette(palette);
  }
  // The grids were given look_ when they were created, so repainting them is enough to show the
  // new colour.
  grid1_->viewport()->update();
  grid2_->viewport()->update();
}

void TMainForm::PickGridFont() {
  // The in-place editor is drawn at 8 points; the dialog offers only that size.
  constexpr int kEditFontPoints = 8;
  QFont preset = look_.editFont;
  preset.setPointSize(kEditFontPoints);
  bool ok = false;
  QFont font = QFontDialog::getFont(&ok, preset, this);
  if (!ok) return;
  // Whatever size comes back from the dialog is replaced, so look_ does not take up another one.
  font.setPointSize(kEditFontPoints);
  look_.editFont = font;
  // The four style flags are packed into one number because the settings keep the style under a
  // single key.
  const int style = FontStyleToInt({font.bold(), font.italic(), font.underline(), font.strikeOut()});
  ini_->WriteString("Fonts", "GridFontName", font.family().toStdString());
  ini_->WriteInteger("Fonts", "GridFontCharSet", 204);
  // The colour comes from look_, as the font dialog does not return one; it is written so that the
  // stored font entries are complete.
  ini_->WriteInteger("Fonts", "GridFontColor", FromQColor(look_.font));
  ini_->WriteInteger("Fonts", "GridFontStyle", style);
}

}  // namespace banvero
