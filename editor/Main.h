#pragma once
// TMainForm: the editor's main window. It owns the two command documents,
// the settings store, the glyph bitmaps and the grids, and presents the
// file, edit and transfer commands. Its decisions come from the Qt-free
// rules of editor/model; this class only wires them to widgets.
#include <QDialog>
#include <QMainWindow>
#include <QStringList>
#include <QPointer>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FontStream.h"
#include "core/StrokeArray.h"
#include "editor/GlyphBitmaps.h"
#include "editor/model/CommandState.h"
#include "editor/model/EditCommands.h"
#include "editor/model/EditHistory.h"
#include "editor/model/FontPlugin.h"
#include "editor/model/StartSettings.h"
#include "editor/model/TransferReport.h"
#include "editor/sGrids.h"
#include "about/SpellerLanguages.h"
#include "shell/PluginLaunch.h"

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QUrl;

namespace banvero {

class TBoardPanel;
class THelpWindow;
class TsIni;
struct TStoredForm;
class TsStatusBar;
class TsProgressStatusBar;
class TTransferLink;
struct TBoardOutcome;
struct TTransferOutcome;

struct TMainFormOptions {
  std::vector<std::string> args;   // command-line arguments after the program name
  std::string settingsFile;        // full path of Banvero.ini
  std::string programFolder;       // with a trailing '/'
  std::string systemName;          // last part of the caption
  std::string spellerFolder = kHunspellFolder;  // where the installed spelling dictionaries are
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(const TMainFormOptions& options, QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- state other parts and tests look at ------------------------------------
  TStrokeArray& Document(int index) { return documents_[static_cast<std::size_t>(index & 1)]; }
  int Library() const { return documents_[0].Library(); }
  const std::string& FileName() const { return fileName_; }
  bool Ready() const { return ready_; }
  bool Busy() const;
  TsIni& Settings() { return *ini_; }
  TsDrawGrid* Grid(int index) const { return index == 0 ? grid1_ : grid2_; }
  QComboBox* CommandBox() const { return commandBox_; }
  QComboBox* AddressBox(int index) const { return index == 0 ? addressD1_ : addressD2_; }
  QSplitter* GridSplitter() const { return splitter_; }
  QWidget* GridPanel() const { return gridPanel_; }
  TBoardPanel* BoardView() const { return boardPanel_; }
  TsStatusBar* FormStatusBar() const { return statusBar_; }
  TsProgressStatusBar* ProgressBar() const { return progress_; }
  QAction* Action(const QString& name) const;
  QMenu* EditMenu() const { return editMenu_; }
  QMenu* PopupMenu() const { return popupMenu_; }
  std::vector<QAction*> HistoryActions() const { return historyActions_; }
  std::vector<QAction*> LibraryActions() const { return libraryActions_; }
  std::vector<QAction*> PortActions() const { return portActions_; }
  int SelectedPort() const { return selectedPort_; }
  int ActiveDocument() const { return activeDocument_; }
  const QString& StatusMessage() const { return statusText_; }
  bool StatusMessageShown() const;
  // Whether the message shown tells of a success (else it stands in red).
  bool StatusMessageSuccess() const { return statusSuccess_; }
  int CommandLineLibraryIndex() const { return commandLineLibrary_; }
  QTimer* ClockTimer() const { return timeTimer_; }

  // ---- operations ---------------------------------------------------------------
  void EnterBusyLock();
  void LeaveBusyLock(bool resume);
  // A message in the last status panel; a lasting one stays until the next action.
  void ShowStatusMessage(const QString& text, bool success, bool lasting = false);
  void ClearStatusMessage();
  void BringToFront();
  void SetFileName(const std::string& name);
  // An untitled document that came from elsewhere (a board): the title says so.
  void SetUntitledSource(const std::string& source);
  const std::string& UntitledSource() const { return untitledSource_; }
  void OpenFile(const std::string& name);
  bool SavePrompt(bool closing = false);
  void SelectLibrary(int library);
  void SelectPort(int number);
  void SelectAddress(int box, int entry);
  // The Language menu: language number 0 English, 1 Russian, 2 Georgian.
  void ChangeLanguage(int language);
  void ProgressStart();
  void ProgressEnd();

  // Handlers of the menu and tool bar, public so the hand-over and tests run them.
  void NewFileClick(bool byUser = true);
  void OpenFileClick();
  void SaveFileClick();
  bool SaveFileAsClick();
  // The save dialog's name (empty for Cancel), starting from SUGGESTION.
  std::string AskSaveName(const std::string& folder, const std::string& suggestion);
  // The file dialog for a file to read, titled with the English `title` translated.
  std::string AskOpenName(const std::string& folder, const char* title);
  bool ConfirmReplace(const std::string& file);
  void MergeFileClick();
  void HistoryItemClick(const QString& caption);
  void DropFiles(const std::vector<std::string>& files);
  void ProgramDeviceClick();
  void ReadDeviceClick();
  void SynchronizeTimeClick();
  // The board list's boards: the program in the window, or the clocks (FleetDialog).
  void ProgramBoardsClick();
  void SynchronizeBoardsClick();
  // The running instance's handling of one hand-over message (sMailSlotNewMessage).
  void MailSlotNewMessage(const std::string& computer, const std::string& text);
  // The same for a message from this computer.
  void HandOver(const std::string& text);
  // Closes the about box, the library information window and the symbol picker when open.
  std::function<void()> OnCloseToolWindows;

  // Refresh handlers.
  void UpdateLibraryView();
  void UpdateCommandState(int kind);
  void UpdateEditState(int documentIndex, int column, int row);

  // Edit menu command entries.
  void AddNewCommand();
  void NewCommandAtPosition();
  // Edit > Change Command: the current row's command list, opened for the keyboard.
  void ChangeCommandClick();
  // Opens the command list of the grid's current row (moving to its operation
  // cell); a typed text picks the first command whose name starts with it.
  void OpenCommandList(TsDrawGrid& grid, const QString& typed);
  void DeleteCurrentCommand();
  void CopyCurrentCommand();
  void CutCurrentCommand();
  void PasteCommand();
  bool InsertSymbolEnabled() const;
  // Edit menu text entries, on the remembered row's text and the grid's in-place editor.
  void CopyText();
  void CutText();
  void PasteText();
  void DeleteText();
  // Shows the symbol picker and inserts the chosen code into the text being edited.
  void InsertSymbolClick();
  const TEditCommands& Clipboards() const { return edit_; }
  // Edit > Undo and Redo on the active document's history.
  void UndoClick();
  void RedoClick();
  const TEditHistory& History(int index) const { return history_[static_cast<std::size_t>(index & 1)]; }

  // Device > Library Info, Help > About..., Help > Bug Report..., Help > Help.
  void LibraryInfoClick();
  void AboutClick();
  void BugReportClick();
  void HelpClick();
  // The manual the Help entry opens (the program folder's manual/index.html),
  // in a window of the editor; nullptr before the first F1.
  std::string ManualPath() const;
  THelpWindow* HelpWindow() const;
  // The open symbol picker, library information window or about box, if any.
  QDialog* ToolWindow() const;

  // Plug-ins: presence found at creation, the font plug-in and the launch commands.
  const TPluginPresence& Plugins() const { return plugins_; }
  const TFontPlugin& FontPlugin() const { return fontPlugin_; }
  const TFontStream& FontStream() const { return fontStream_; }
  const TGlyphBitmaps& Glyphs() const { return glyphs_; }
  void PreviewClick();
  void SpellCheckClick();
  void FlashModuleClick();
  int PluginActivity() const { return pluginActivity_; }
  // "Banvero", or "Banvero - " and the running plug-in's menu caption.
  const QString& ApplicationTitle() const { return applicationTitle_; }
  const std::vector<QAction*>& SpellerActions() const { return spellerActions_; }
  // The session is ending: stop a running plug-in, close the tool windows and this window.
  void SessionEnding();
  // Runs while a plug-in's start entry runs (tests look at the window then).
  std::function<void()> OnPluginRunning;

  // Set by the program start: told when the window leaves its busy lock
  // (true: hand-overs that wait may run now) and when it enters it (false;
  // while closing, the hand-over mailbox then closes).
  std::function<void(bool active)> MessengerActivation;
  // What the shutdown timer does one second after closing began (the program ends the process).
  std::function<void()> OnShutdownTimer;

  // Replaced by tests: the file dialogs. They return an empty name for Cancel.
  // The save dialog asks itself before a name it returns replaces a file.
  std::function<std::string(const std::string& folder)> ChooseOpenFile;
  std::function<std::string(const std::string& folder)> ChooseSaveFile;
  // Replaced by tests: the question before an existing file is replaced.
  std::function<bool(const std::string& file)> ConfirmReplaceFile;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // creation
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateCentral();
  void CreateStatusBar();
  void InstallDocumentHooks();
  void ReadColoursAndFonts();
  void UpdateColourIcons(const QColor& commandFont);
  void ApplyGeometry();
  void BuildLibraryMenu();
  void BuildPortMenu();
  void FillAddressBoxes();
  void RefreshHistory();
  void OpenCommandLineFile();
  void ApplyResizeRule();
  void SetSplitterColour(const QColor& colour);
  void ApplyRowHeights();
  void ClockTick();
  void FitClockPanel();
  void DrawStatusPanel(QPainter& painter, int panel, const QRect& rect);
  QAction* MakeAction(const QString& name, const char* caption, const QString& icon, const char* hint);
  void MarkTranslatable(QAction* action, const char* caption, const char* hint = nullptr);
  void Retranslate();
  void NameForAccessibility();
  void LanguageChanged();
  void SetActionEnabled(const QString& name, bool enabled);
  void RebuildPopupMenu(int documentIndex);
  void PickColour(const char* key, QColor& colour, const QString& actionName);
  static void FitToEntries(QComboBox& box, const QStringList& widestCandidates);
  void PickGridFont();
  void SetActiveDocument(int gridTag);
  // The Edit entries' rule: the document of the grid that holds the focus
  // (its in-place editor counts as the grid); elsewhere the last one stays.
  void SetActiveDocumentFromFocus();
  // plug-ins
  void DetectPluginsAtCreation();
  void LoadFontPlugin();
  void BuildSpellerMenu();
  void RetranslateSpellerMenu();
  void UpdateToolsMenu();
  void RunPlugin(TPluginKind kind);
  void SetApplicationTitle(const QString& title);
  void UnloadFontPlugin();
  void RefreshEditState();
  // history
  // Runs an edit of one document as one named undo step.
  void Step(int documentIndex, const char* name, const std::function<void()>& edit);
  void DocumentChanged(int documentIndex, int kind);
  void ResetHistories();
  // board view
  void CreateBoardView();
  void ShowBoardView(bool shown);
  void UpdatePlayEntry();
  void UpdateUndoEntries();
  void ApplyHistory(bool undo);
  // grids
  bool GridSelectCell(TsDrawGrid& grid, int column, int row);
  void GridMouseDown(TsDrawGrid& grid, int column, int row, Qt::MouseButton button);
  void GridContextPopup(TsDrawGrid& grid, const QPoint& globalPos, int column, int row);
  void CommandBoxActivated(int index);
  // Places the command box over the row's operation cell; false when the row takes no command.
  bool ShowCommandBox(TsDrawGrid& grid, int row);
  // After a file is opened or a new one begun: row 1 of the first grid is
  // current, and the Edit entries are those of that row.
  void StartAtFirstRow();
  // Hands a link to the desktop; when it cannot be opened, says so and names it.
  void OpenLink(const QUrl& url);
  // files
  bool SizeCheck();
  void SaveDocuments();
  void ShowSaveProblem(const std::string& file);
  void ShowStoredForm(int documentIndex, const TStoredForm& form);
  void ShowFileProblem(int result, const std::string& name);
  // Asks before opening a file written for another library; false leaves the open document alone.
  bool AcceptFileLibrary(const std::string& name);
  void AddToHistory(const std::string& name);
  // transfers
  void ClosePort();
  void PresentBoardOutcome(int command, const TBoardOutcome& board);
  void PresentTransferOutcome(int command, const TTransferOutcome& outcome, const TProgramCheck& check = {});
  // Reads the program back when "Verify after programming" is on and the program went through.
  TProgramCheck CheckProgram(const TTransferOutcome& outcome);
  std::string PortLabelNow() const;
  void OpenFleetDialog(int command);
  // One line in the transfer log for a transfer of the window's own port.
  void LogWindowTransfer(int command, const TTransferOutcome& outcome, const TProgramCheck& check = {});
  void RestoreDocument(const std::vector<TStrokeCommand>& commands, bool modified);

  static bool LibrarySwitchHook(int library);
  static void AddCommandHook(TContext context, std::uint8_t code, const std::string& text);
  static void GetCommandHook(TContext context, int index, std::uint8_t& code, std::string& text);

  TMainFormOptions options_;
  std::array<TStrokeArray, 2> documents_;
  std::unique_ptr<TsIni> ini_;
  TFontStream fontStream_;
  TGlyphBitmaps glyphs_;
  TGridLook look_;
  std::string fileName_;
  std::string untitledSource_;
  bool ready_ = false;
  bool creating_ = false;  // set while the constructor applies the stored language
  int commandLineLibrary_ = -1;
  int activeDocument_ = 0;
  int rememberedColumn_ = -1;
  int rememberedRow_ = -1;
  TEditCommands edit_;  // the command and text clipboards
  std::array<TEditHistory, 2> history_;
  int menuDocument_ = 0;  // document of the chosen menu entry: 0, or the grid's in its pop-up menu
  TPluginPresence plugins_;
  TFontPlugin fontPlugin_;
  int pluginActivity_ = kActivityNone;
  QString applicationTitle_ = QStringLiteral("Banvero");
  std::vector<QAction*> spellerActions_;
  QMenu* spellerMenu_ = nullptr;
  QActionGroup* spellerGroup_ = nullptr;
  QPointer<QDialog> toolWindow_;
  QPointer<THelpWindow> help_;
  int selectedPort_ = 0;
  QString statusText_;
  bool statusSuccess_ = false;
  bool statusOwnerDrawn_ = false;
  bool statusLasting_ = false;
  bool busy_ = false;
  bool acceptDrops_ = false;
  std::unique_ptr<TTransferLink> link_;

  // widgets
  QToolBar* toolBar_ = nullptr;
  QWidget* gridPanel_ = nullptr;
  TBoardPanel* boardPanel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TsDrawGrid* grid1_ = nullptr;
  TsDrawGrid* grid2_ = nullptr;
  QComboBox* commandBox_ = nullptr;
  QComboBox* addressD1_ = nullptr;
  QComboBox* addressD2_ = nullptr;
  QAction* addressD2Action_ = nullptr;
  TsStatusBar* statusBar_ = nullptr;
  TsProgressStatusBar* progress_ = nullptr;
  QTimer* timeTimer_ = nullptr;
  QTimer* shutdownTimer_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QMenu* setupMenu_ = nullptr;
  QMenu* deviceMenu_ = nullptr;
  QMenu* libraryMenu_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QAction* historySeparator_ = nullptr;
  std::vector<QAction*> historyActions_;
  std::vector<QAction*> libraryActions_;
  std::vector<QAction*> portActions_;
  QActionGroup* libraryGroup_ = nullptr;
  QActionGroup* portGroup_ = nullptr;
  std::vector<QAction*> actions_;
};

// The main window while one exists (the document hooks are plain functions).
TMainForm* MainForm();

}  // namespace banvero
