#pragma once
// TFlashForm: the Flash Sender window. It shows what TFlashController keeps
// (file grid, free-size line, progress, enabled buttons) and forwards
// buttons, the pop-up menu, keys and dropped files to it.
#include <QDialog>
#include <memory>

#include "flash/FlashController.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;

namespace banvero {

class TFlashGridModel;
class TsDropFiles;

class TFlashForm : public QDialog, public TFlashView {
  Q_OBJECT

 public:
  // Opens the module of `spec` (with the opening tones) as the window is created.
  TFlashForm(TFlashSetup setup, const TModuleSpec& spec, TFlashDialogs& dialogs, QWidget* parent = nullptr);
  ~TFlashForm() override;

  TFlashController& Controller() { return *controller_; }
  // The file row selected in the grid (1..file count), or 0.
  int SelectedRow() const;
  void SelectRow(int row);

  QLabel* NamePanel = nullptr;
  QFrame* FilesPanel = nullptr;
  QTableView* FilesGrid = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // Store File
  QToolButton* SpeedButton2 = nullptr;  // Delete File
  QToolButton* SpeedButton3 = nullptr;  // Pack Space
  QToolButton* SpeedButton4 = nullptr;  // UnPack File
  QToolButton* SpeedButton5 = nullptr;  // Clear All
  QToolButton* SpeedButton6 = nullptr;  // Banvero --> Flash
  QToolButton* SpeedButton7 = nullptr;  // Banvero <-- Flash
  QToolButton* LookAgainButton = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TsDropFiles* sDropFiles1 = nullptr;

  // Closing goes through here from every side (system menu, Escape,
  // StopFlash); while a command runs it waits for the command's end.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(const TModuleSpec& spec);
  QToolButton* MakeButton(int x, int y, int width, TFlashText caption, TFlashText hint);
  void BuildPopupMenu();
  // Runs the command of a key; false when the key is none of them.
  bool FilesGridKeyDown(QKeyEvent* event);
  void sDropFiles1DropFiles();
  void LookAgain();

  // What the window's logic asks of the screen.
  void ListChanged() override;
  void StateChanged() override;
  void ProgressChanged() override;
  void ProcessEvents() override;
  void CloseNow() override;

  std::unique_ptr<TFlashController> controller_;
  TFlashGridModel* model_ = nullptr;
};

}  // namespace banvero
