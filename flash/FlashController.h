#pragma once
// What the Flash Sender window does, without the window: the file list, the
// free-size line, the command lock, the progress step and every command with
// its questions and messages. The window only shows this state and forwards
// clicks, keys and drops; message boxes and file dialogs go through
// TFlashDialogs so that tests can script the answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash/FlashTexts.h"
#include "flash/ModuleSpec.h"
#include "flash/SerialFat.h"

namespace banvero {

// YesNoDefaultNo: Enter answers No (for questions whose Yes loses data).
// RepairFormatClose: the choice on a damaged table; Enter and Escape close.
enum class TFlashButtons { Ok, OkCancel, YesNo, YesNoDefaultNo, RepairFormatClose };
enum class TFlashIcon { Warning, Question, Information, Error };
// Cancel also answers RepairFormatClose with Close.
enum class TFlashAnswer { Ok, Cancel, Yes, No, Repair, Format };

class TFlashDialogs {
 public:
  virtual ~TFlashDialogs() = default;
  virtual TFlashAnswer Message(const std::string& text, const std::string& caption, TFlashButtons buttons,
                               TFlashIcon icon) = 0;
  // The file to store; false when cancelled.
  virtual bool ChooseFileToStore(const std::string& folder, std::string& path) = 0;
  // Where to restore a file, offered under its stored name; false when cancelled.
  virtual bool ChooseRestoreTarget(const std::string& folder, const std::string& name, std::string& path) = 0;
};

class TFlashView {
 public:
  virtual ~TFlashView() = default;
  virtual void ListChanged() = 0;      // rows, free-size line
  virtual void StateChanged() = 0;     // lock, enabled controls
  virtual void ProgressChanged() = 0;  // progress bar
  virtual void ProcessEvents() = 0;    // let the window handle pending events
  virtual void CloseNow() = 0;         // a deferred close request may go through now
};

// What the entry points hand to the window.
struct TFlashSetup {
  int Language = 0;
  bool Hosted = false;
  std::string LastFolder;
  // Stores "Common"/"LastFolder"; only called when hosted.
  std::function<void(const std::string& folder)> SaveLastFolder;
};

// Buttons by their place in the window.
enum class TFlashButton { Store = 1, Delete = 2, Pack = 3, Unpack = 4, ClearAll = 5, ToFlash = 6, FromFlash = 7 };

inline constexpr int kProgressSteps = 45;

class TFlashController {
 public:
  TFlashController(TFlashSetup setup, TFlashDialogs& dialogs, TFlashView& view);
  ~TFlashController();
  TFlashController(const TFlashController&) = delete;
  TFlashController& operator=(const TFlashController&) = delete;

  // Window creation: takes the opened module (tells when its port could not
  // be opened), lists the files and locks the window when there is no module.
  // Nothing is written without the user's word, except the first header on a
  // blank chip: a damaged table is described and the user chooses repair,
  // format (confirmed a second time) or closing with the module untouched.
  void Open(TOpenedModule module);
  // Window closing: closes the module (closing tones, port released).
  void Close();
  // How to open the module again; LookAgain() is possible once it is set.
  void SetReopen(std::function<TOpenedModule()> reopen) { reopen_ = std::move(reopen); }
  // Closes the module and opens it again: a module plugged in after the
  // window opened is found. Not while a command runs.
  void LookAgain();

  // Commands; a row is 1..file count.
  void StoreFile();
  void UnpackFile(int row);
  void DeleteFile(int row);
  void PackSpace();
  void ClearAll();
  void EditorTransfer();
  // Reads every file and marks those that no longer match their CRC.
  void VerifyFiles();
  void DropFiles(const std::vector<std::string>& paths);

  // A close request: true when the window may close now; while a command
  // runs it is kept and CloseNow() follows when the command ends.
  bool RequestClose();

  bool Locked() const { return locked_; }
  bool CommandRunning() const { return running_; }
  bool HasModule() const;
  bool ButtonEnabled(TFlashButton button) const;
  int Progress() const { return progress_; }
  const std::vector<TListedFile>& Files() const { return files_; }
  int RowCount() const;
  // True for a file row that the last verification found damaged.
  bool FileDamaged(int row) const;
  bool CanLookAgain() const { return reopen_ != nullptr && !running_; }
  std::string CellText(int row, int column) const;
  std::string FreeSizeLine() const;
  std::string Caption() const;
  std::string Text(TFlashText text, const std::string& argument = {}) const;
  const TFlashSetup& Setup() const { return setup_; }
  TSerialFat* Table() { return table_.get(); }

 private:
  template <class Body>
  void RunCommand(Body body);
  // Empty when the table is sound; otherwise what is damaged, for the user.
  std::string DamageFound();
  // Asks what to do with a damaged table and does it; false when the user
  // chose to close (the module is released untouched).
  bool ResolveDamage();
  void RefreshList();
  void ProgressStep();
  void SetLocked(bool locked);
  void StoreOne(const std::string& path);
  void ShowResult(int result);
  // Tells what the last writes did without a safe order, if anything.
  void NoteRisks();
  // The delete question, with what the pack after it risks.
  std::string DeleteQuestion(const TListedFile& file);
  void Warn(TFlashText text, TFlashText caption, const std::string& argument = {});
  void RememberFolder(const std::string& path);

  TFlashSetup setup_;
  TFlashDialogs& dialogs_;
  TFlashView& view_;
  std::unique_ptr<TSerialFat> table_;
  std::vector<TListedFile> files_;
  std::vector<std::int64_t> damaged_;  // entry addresses that failed verification
  std::function<TOpenedModule()> reopen_;
  std::int64_t freeSize_ = 0;
  std::uint16_t dataPort_ = 0x378;
  bool locked_ = true;
  bool running_ = false;
  bool closePending_ = false;
  int progress_ = 0;
};

}  // namespace banvero
