/*
 * Builds the editor's main window from the stored settings, keeps its language, status bar and
 * busy state, and saves its bounds on closing. The constructor creates the controls, connects the
 * two documents through hooks, then applies language, looks, port, library and glyphs, and sets
 * ready_ last. From then on document changes come back through the hooks and refresh the commands
 * and views. EnterBusyLock and LeaveBusyLock bracket work during which the toolbar, the clock and
 * drops are off. closeEvent clears ready_ first and then takes the hooks, the port and the font
 * plug-in down.
 */
#include "editor/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QToolBar>
#include <QWindow>

#include "core/DeviceLibrary.h"
#include "core/Translation.h"
#include "editor/BoardPanel.h"
#include "editor/EditorAccessibility.h"
#include "editor/EditorStyle.h"
#include "editor/QtColor.h"
#include "editor/ResourceIcon.h"
#include "editor/model/FileRules.h"
#include "about/sProgressStatusBar.h"
#include "editor/sStatusBar.h"
#include "device/transfer/TransferSettings.h"
#include "editor/TransferLink.h"
#include "shell/InterfaceLanguage.h"
#include "shell/PluginLaunch.h"
#include "shell/sIni.h"

namespace banvero {

namespace {
// The command hooks receive a context but no window, so they reach the documents through this
// pointer; it is null before a window is constructed and after it is destroyed.
TMainForm* g_mainForm = nullptr;
// Also the shortest time a status message stays highlighted, since ShowStatusMessage restarts the
// timer with this period.
constexpr int kClockPeriodMs = 950;
constexpr int kShutdownDelayMs = 1000;
}  // namespace

TMainForm* MainForm() { return g_mainForm; }

// The order of the steps matters: actions and menus exist before a language is set, because
// LanguageChanged ticks a menu entry; link_ exists before InstallDocumentHooks, which takes its
// hooks; ini_ is opened before anything reads a setting.
TMainForm::TMainForm(const TMainFormOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options) {
  g_mainForm = this;
  InstallEditorStyle();
  InstallEditorAccessibility();
  setObjectName(QStringLiteral("BanveroWindowIdent"));
  setMinimumSize(kDesignMinWidth, kDesignMinHeight);
  setWindowIcon(ResourceIcon(QStringLiteral("library")));
  // Steps 1-4: the window's controls, the documents (members), the plug-in
  // presence flags.
  DetectPluginsAtCreation();
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateCentral();
  CreateStatusBar();
  link_ = std::make_unique<TTransferLink>(*this);

  // Step 5: command-line library (the documents' hooks follow with the settings store).
  commandLineLibrary_ = CommandLineLibrary(options_.args);

  // Step 6: settings store and interface language.
  ini_ = std::make_unique<TsIni>(options_.settingsFile);
  link_->SetSettings(ini_.get());
  InstallDocumentHooks();
  creating_ = true;
  documents_[0].SetLanguage(ReadLanguage(*ini_, UserEnvironmentLanguage()));
  // Takes the language back from the first document instead of reading the setting again, so that
  // the two documents cannot start with different ones.
  documents_[1].SetLanguage(documents_[0].Language());
  creating_ = false;
  UseLanguage(options_.programFolder, CatalogueCode(documents_[0].Language()));
  Retranslate();
  FillAddressBoxes();

  // Step 7: geometry, colours and fonts.
  ReadColoursAndFonts();
  ApplyGeometry();

  // Step 8: status bar panel widths.
  const QFontMetrics metrics(statusBar_->font());
  // Measured only now because the width depends on the translated plug-in words, and so on the
  // catalogue loaded in step 6.
  FitClockPanel();
  statusBar_->SetPanelWidth(2, metrics.horizontalAdvance("COM4") + 8);

  // Step 9: serial ports.
  BuildPortMenu();
  SelectPort(ini_->ReadInteger("Common", "ComPort", 1));

  // Step 10: Device Library menu, selecting the start library.
  BuildLibraryMenu();
  SelectLibrary(StartLibraryIndex(commandLineLibrary_, ini_->ReadInteger("Common", "LastLibrary", 0)));

  // Step 11: glyph bitmaps from the built-in font stream, which the font plug-in may change.
  fontStream_.Reset();
  LoadFontPlugin();
  // The bitmaps are a copy of the stream's glyphs at this moment, so the plug-in must have made
  // its changes first. A later change to the stream needs another Build.
  glyphs_.Build(fontStream_);
  look_.sixteenRows = fontStream_.SixteenRows();
  // look_ holds only a pointer to the member, so whatever draws with it must not outlive this
  // window.
  look_.glyphs = &glyphs_;

  // Step 12: device addresses and history.
  addressD1_->setCurrentIndex(ReadAddress(*ini_, "Address"));
  addressD2_->setCurrentIndex(ReadAddress(*ini_, "Address2"));
  RefreshHistory();
  const bool boardView = ini_->ReadInteger("Common", "BoardView", 1) != 0;
  Action("BoardView")->setChecked(boardView);
  ShowBoardView(boardView);
  Action("VerifyAfterProgram")->setChecked(ReadTransferSettings(ini_.get()).verify);

  // Step 13: speller languages and the Tools menu.
  BuildSpellerMenu();
  UpdateToolsMenu();
  OnCloseToolWindows = [this] {
    if (toolWindow_) toolWindow_->reject();
  };

  // Step 14: caption, command-line file.
  SetFileName("");
  OpenCommandLineFile();

  // Step 15: ready.
  ready_ = true;
  UpdateLibraryView();
  UpdateCommandState(kChangeContent);
  // Row 1 is current from the start, for the keys as for the Edit entries.
  StartAtFirstRow();
  grid1_->setFocus();
  // Hints 15 percent darker than the platform's, once per process.
  static bool hintsDarkened = false;
  if (!hintsDarkened) {
    hintsDarkened = true;
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, DarkerBy(hints.color(QPalette::ToolTipBase), 15));
    QToolTip::setPalette(hints);
  }
  // Puts the window into its free state: clock timer running, toolbar enabled, drops accepted.
  LeaveBusyLock(true);
  // Shows the time at once; otherwise the panel would wait 950 ms for the timer's first period.
  ClockTick();
  grid1_->installEventFilter(this);
  grid1_->setFocus();
}

TMainForm::~TMainForm() {
  // The board view is deleted with the other children, after the documents and the grids it reads.
  boardPanel_->Detach();
  // The hooks capture this window, so they are removed before its members start to go.
  for (TStrokeArray& document : documents_) {
    document.OnCommandNamesChange = nullptr;
    document.OnChange = nullptr;
    document.OnLanguageChange = nullptr;
  }
  UnloadFontPlugin();
  // Cleared only while it still points here, so that destroying an older window does not
  // unregister a newer one.
  if (g_mainForm == this) g_mainForm = nullptr;
}

// Searches by object name and gives nullptr for an unknown one. SetActionEnabled accepts that;
// callers that use the result directly, such as LanguageChanged, rely on the action having been
// created under exactly that name.
QAction* TMainForm::Action(const QString& name) const {
  for (QAction* action : actions_) {
    if (action->objectName() == name) return action;
  }
  return nullptr;
}

void TMainForm::SetActionEnabled(const QString& name, bool enabled) {
  if (QAction* action = Action(name)) action->setEnabled(enabled);
}

// Runs once link_ exists and before the first SetLanguage, so that the language notification
// already arrives during creation.
void TMainForm::InstallDocumentHooks() {
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    TStrokeArray& document = documents_[i];
    document.OnCommandNamesChange = [this](TStrokeArray*) { UpdateLibraryView(); };
    // The index is captured by value, so each document reports its own number, 0 or 1, to
    // DocumentChanged.
    document.OnChange = [this, i](int kind) {
      DocumentChanged(static_cast<int>(i), kind);
      UpdateCommandState(kind);
      UpdateUndoEntries();
    };
    document.LibrarySwitchHook = &TMainForm::LibrarySwitchHook;
    document.AddCommandHook = &TMainForm::AddCommandHook;
    document.GetCommandHook = &TMainForm::GetCommandHook;
    document.Transfer = link_->Hooks();
  }
  // The second document always follows the first one's language: one
  // notification is enough to translate the window.
  documents_[0].OnLanguageChange = [this] { LanguageChanged(); };
}

// The context's numeric value is used directly as the document index, so the enumeration must keep
// the order of documents_.
void TMainForm::AddCommandHook(TContext context, std::uint8_t code, const std::string& text) {
  if (g_mainForm) g_mainForm->Document(static_cast<int>(context)).Add(code, text);
}

void TMainForm::GetCommandHook(TContext context, int index, std::uint8_t& code, std::string& text) {
  // Without a window, code and text keep the values the caller gave them.
  if (!g_mainForm) return;
  const TStrokeArray& document = g_mainForm->Document(static_cast<int>(context));
  code = document.GetCode(index);
  text = document.GetStoredText(index);
}

// ---- interface language -------------------------------------------------------

void TMainForm::LanguageChanged() {
  const int language = documents_[0].Language();
  // A language that is neither Russian nor Georgian ticks the English entry.
  const char* item = language == kLanguageRussian ? "Russian" : (language == kLanguageGeorgian ? "Georgian" : "English");
  Action(item)->setChecked(true);
  // At creation the window applies the stored language itself right after
  // this notification; translating twice would only slow the start.
  if (creating_) return;
  UseLanguage(options_.programFolder, ChangedCatalogueCode(language));
  Retranslate();
  FillAddressBoxes();
}

// Everything after the first line works from the language the first document reports, not from the
// argument, so the second document, the catalogue and the stored setting agree with it even if it
// differs from the one asked for.
void TMainForm::ChangeLanguage(int language) {
  documents_[0].SetLanguage(language);
  documents_[1].SetLanguage(documents_[0].Language());
  UseLanguage(options_.programFolder, CatalogueCode(documents_[0].Language()));
  Retranslate();
  ini_->WriteInteger("Common", "Lang", documents_[0].Language());
}

// ---- settings at creation ------------------------------------------------------

namespace {
QColor StoredColour(TsIni& ini, const char* section, const char* key, QColor fallback) {
  // The fallback is converted to the stored integer form first, so a default and a stored value
  // take the same way back through ToQColor.
  return ToQColor(ini.ReadInteger(section, key, FromQColor(fallback)));
}
}  // namespace

// The stored font goes into look_.editFont only; the grids keep their own font, and the command
// box takes over the grid's. Without a stored name, the grid's own family is used.
void TMainForm::ReadColoursAndFonts() {
  look_.grid = StoredColour(*ini_, "Colors", "Grid", QColor(128, 128, 0));
  look_.accessPart = StoredColour(*ini_, "Colors", "AccessPart", QColor(0, 0, 255));
  look_.filledPart = StoredColour(*ini_, "Colors", "FilledPart", QColor(0, 0, 128));
  const QColor commandFont = StoredColour(*ini_, "Colors", "CommandFont", QColor(255, 255, 0));
  look_.font = StoredColour(*ini_, "Fonts", "GridFontColor", QColor(255, 255, 255));
  QFont font = grid1_->font();
  const std::string name = ini_->ReadString("Fonts", "GridFontName", font.family().toStdString());
  font.setFamily(QString::fromStdString(name));
  const TFontStyle style = IntToFontStyle(ini_->ReadInteger("Fonts", "GridFontStyle", 0));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  font.setStrikeOut(style.strikeOut);
  look_.editFont = font;

  QPalette palette = commandBox_->palette();
  palette.setColor(QPalette::Base, look_.grid);
  palette.setColor(QPalette::Button, look_.grid);
  palette.setColor(QPalette::Text, commandFont);
  palette.setColor(QPalette::ButtonText, commandFont);
  commandBox_->setPalette(palette);
  commandBox_->setFont(grid1_->font());
  UpdateColourIcons(commandFont);
  // Comes after the command box has its font, because the row height is taken from its size hint.
  ApplyRowHeights();
}

// A header is the text height plus 4, and a row is never lower than a header or the command box.
// With a text height of 16 and a box hint of 24, the header gets 20 and the rows 24; with a hint
// of 18, both get 20.
void TMainForm::ApplyRowHeights() {
  const int header = QFontMetrics(grid1_->font()).height() + 4;
  const int row = std::max(commandBox_->sizeHint().height(), header);
  grid1_->SetRowHeights(header, row);
  grid2_->SetRowHeights(header, row);
}

void TMainForm::ApplyGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, the stored geometry is judged against an assumed 1024 x 768.
  const QRect available = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const TWindowGeometry g = ReadWindowGeometry(*ini_, available.width(), available.height(),
                                               minimumWidth(), minimumHeight());
  resize(g.width, g.height);
  move(g.left, g.top);
  // Applied after resize and move, so that a minimised or maximised window has its normal bounds
  // to return to. Other values than 1 and 2 leave the window normal.
  if (g.state == 1) setWindowState(Qt::WindowMinimized);
  if (g.state == 2) setWindowState(Qt::WindowMaximized);
}

// ---- busy lock and status ------------------------------------------------------

bool TMainForm::Busy() const { return !toolBar_->isEnabled(); }

// Busy() reads the toolbar's state, not busy_, so the toolbar is disabled before
// MessengerActivation is called: a listener that asks Busy() then already gets true.
void TMainForm::EnterBusyLock() {
  busy_ = true;
  toolBar_->setEnabled(false);
  timeTimer_->stop();
  if (MessengerActivation) MessengerActivation(false);
  acceptDrops_ = false;
}

// With resume false only the plug-in's icon is reset and the lock stays; with true the window
// becomes free again. Calls do not nest: one call with true ends the lock however often it was
// entered.
void TMainForm::LeaveBusyLock(bool resume) {
  // Panel 0 shows the running plug-in's icon: repaint it once none runs.
  if (pluginActivity_ != kActivityNone) statusBar_->update();
  pluginActivity_ = kActivityNone;
  if (!resume) return;
  busy_ = false;
  grid1_->setEnabled(true);
  timeTimer_->start(kClockPeriodMs);
  toolBar_->setEnabled(true);
  // Reported only after the toolbar is enabled again, so that Busy() is false for the listener.
  if (MessengerActivation) MessengerActivation(true);
  acceptDrops_ = true;
}

// A lasting message stays highlighted until ClearStatusMessage or another message; any other loses
// its highlight at the next ClockTick. Stopping and starting the timer gives a new message a full
// period, however close the next tick was.
void TMainForm::ShowStatusMessage(const QString& text, bool success, bool lasting) {
  timeTimer_->stop();
  statusText_ = text;
  statusBar_->setProperty("accessibleText4", text);  // the panel is painted, not a label
  statusSuccess_ = success;
  statusOwnerDrawn_ = true;
  statusLasting_ = lasting;
  statusBar_->SetPanelText(4, text);
  statusBar_->SetPanelOwnerDraw(4, true);
  statusBar_->update();
  timeTimer_->start(kClockPeriodMs);
}

bool TMainForm::StatusMessageShown() const { return statusOwnerDrawn_; }

void TMainForm::ClearStatusMessage() {
  statusLasting_ = false;
  // Once ClockTick has ended the highlight, the text is left in the panel; only a message still
  // highlighted is emptied.
  if (!statusOwnerDrawn_) return;
  statusOwnerDrawn_ = false;
  statusBar_->SetPanelOwnerDraw(4, false);
  statusBar_->SetPanelText(4, QString());
}

void TMainForm::ClockTick() {
  if (statusOwnerDrawn_ && !statusLasting_) {
    statusOwnerDrawn_ = false;
    // Ends only the coloured drawing; the panel's text itself is not cleared here.
    statusBar_->SetPanelOwnerDraw(4, false);
  }
  statusBar_->SetPanelText(1, QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
}

// Panel 1 shows the clock, or a running plug-in's word in the interface language.
void TMainForm::FitClockPanel() {
  const QFontMetrics metrics(statusBar_->font());
  int widest = metrics.horizontalAdvance(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
  for (TPluginKind kind : {TPluginKind::Preview, TPluginKind::Spell, TPluginKind::Flash}) {
    const std::string word = Tr(PluginDescriptor(kind).statusWord);
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(word)));
  }
  // The widest text decides, plus 8 pixels: a time of 40 and words of 35, 52 and 48 give 60.
  statusBar_->SetPanelWidth(1, widest + 8);
}

void TMainForm::DrawStatusPanel(QPainter& painter, int panel, const QRect& rect) {
  // Painting can happen before the constructor is through, for instance while a dialog runs, so
  // nothing is drawn until ready_ is set.
  if (!ready_) return;
  if (panel == 0) {
    // The running plug-in's icon, else the clock's.
    const char* name = pluginActivity_ == kActivityPreview ? "Preview"
                       : pluginActivity_ == kActivitySpell ? "SpellCheck"
                       : pluginActivity_ == kActivityFlash ? "FlashModule"
                                                           : "SyncTime";
    const QIcon icon = Action(name)->icon();
    const QRect target(rect.center().x() - 8, rect.center().y() - 8, 16, 16);
    icon.paint(&painter, target);
  } else if (panel == 4 && statusOwnerDrawn_) {
    // A failure is drawn yellow on red, a success blue on the panel's own background; the fill
    // stays one pixel inside the edge.
    if (!statusSuccess_) painter.fillRect(rect.adjusted(1, 1, -1, -1), Qt::red);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(statusSuccess_ ? QColor(Qt::blue) : QColor(Qt::yellow));
    // Centred when it fits; a longer text (a device path and its reason) keeps its start.
    const QRect inner = rect.adjusted(3, 0, -3, 0);
    const QString shown = painter.fontMetrics().elidedText(statusText_, Qt::ElideRight, inner.width());
    const bool fits = shown == statusText_;
    painter.drawText(inner, (fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, shown);
  }
}

void TMainForm::BringToFront() {
  // Only for a minimised window, since showNormal would also take a maximised one back to its
  // normal size.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // Where the desktop refuses to hand over the focus, this at least makes the window ask for
  // attention.
  QApplication::alert(this);
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Every activation of the window resumes from a lock a plug-in may have left.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && ready_ && !busy_) LeaveBusyLock(true);
}

// ---- closing -------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* event) {
  // A window not yet ready, or one that has already been through the steps below, closes without
  // asking or saving again.
  if (!ready_) {
    event->accept();
    return;
  }
  if (!SavePrompt(true)) {
    event->ignore();
    return;
  }
  // Must precede EnterBusyLock: its MessengerActivation(false) means only "busy" while Ready()
  // holds, and the hand-over mailbox closes itself only when Ready() is already false.
  ready_ = false;
  shutdownTimer_->start(kShutdownDelayMs);
  edit_.Clear();
  for (TStrokeArray& document : documents_) {
    document.OnCommandNamesChange = nullptr;
    document.OnChange = nullptr;
  }
  EnterBusyLock();
  ClosePort();
  UnloadFontPlugin();
  // Minimised is tested first, so it wins if both states are set; the numbers are those
  // ApplyGeometry applies.
  const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
  ini_->WriteInteger("Common", "FormState", state);
  // The normal-state bounds, whatever the state was.
  const QRect bounds = state == 0 ? QRect(pos(), size()) : normalGeometry();
  // For a normal window, pos() and size() are the counterparts of move() and resize() in
  // ApplyGeometry, so it reopens where it stood without shifting by its frame.
  ini_->WriteInteger("Common", "FormWidth", bounds.width());
  ini_->WriteInteger("Common", "FormHeight", bounds.height());
  ini_->WriteInteger("Common", "TopPosition", bounds.top());
  ini_->WriteInteger("Common", "LeftPosition", bounds.left());
  event->accept();
}

}  // namespace banvero
