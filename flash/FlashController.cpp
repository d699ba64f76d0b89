/*
 * Runs the flash window: it turns the user's commands into calls on the file table and shows the
 * outcome through the dialogs and the view. Open takes over a table, settles any damage with the
 * user and fills files_, where row 1 of the grid is element 0. Storing, restoring, deleting,
 * packing and verifying go through RunCommand, which keeps out a second command and holds back a
 * close until the end; ClearAll does its own guarding. The table reports back through two
 * callbacks, so the list and the progress can change while a command is still running.
 */
#include "flash/FlashController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/FileIO.h"
#include "flash/ChainCheck.h"
#include "flash/FlashListing.h"
#include "flash/FlashStamp.h"
#include "flash/ShortName.h"

namespace banvero {

namespace {

std::string Names(const std::vector<TListedFile>& files) {
  std::string names;
  for (const TListedFile& file : files) names += (names.empty() ? "" : ", ") + ListedName(file.Entry);
  return names;
}

}  // namespace

TFlashController::TFlashController(TFlashSetup setup, TFlashDialogs& dialogs, TFlashView& view)
    : setup_(std::move(setup)), dialogs_(dialogs), view_(view) {}

TFlashController::~TFlashController() { Close(); }

std::string TFlashController::Text(TFlashText text, const std::string& argument) const {
  return FlashText(text, setup_.Language, argument);
}

void TFlashController::Open(TOpenedModule module) {
  // The old rows go first, since their addresses mean nothing in the new table.
  files_.clear();
  table_ = std::move(module.Table);
  dataPort_ = module.Ports.DataPort;
  if (module.NoPortDriver) {
    // Not a fault to look into: this build works with simulated modules only.
    dialogs_.Message(Text(TFlashText::NoPortDriver), Text(TFlashText::InformationCaption), TFlashButtons::Ok,
                     TFlashIcon::Information);
  } else if (module.DriverFailed) {
    std::string text = Text(TFlashText::DriverError);
    if (!module.Problem.empty()) text += "\n" + module.Problem;
    dialogs_.Message(text, Text(TFlashText::ErrorCaption), TFlashButtons::Ok, TFlashIcon::Warning);
  }
  // A full module stays usable (its files can still be restored and
  // deleted); only a missing module locks the window.
  int listed = kFatDone;
  damaged_.clear();
  // Damage is settled before listing, so the rows show the table as repaired or formatted.
  // ResolveDamage may also close the table, so table_ must be tested again below.
  if (HasModule() && ResolveDamage()) {
    freeSize_ = table_->FreeSize();
    listed = table_->ListFiles(files_);
  } else {
    freeSize_ = 0;
  }
  if (table_) {
    table_->OnListChange = [this] { RefreshList(); };
    table_->OnPageProgress = [this] { ProgressStep(); };
  }
  progress_ = 0;
  SetLocked(!HasModule());
  view_.ListChanged();
  view_.ProgressChanged();
  if (listed == kFatDamaged) Warn(TFlashText::TableDamaged, TFlashText::FlashErrorCaption);
}

// Returns the damage as text for the question, or empty. The header is judged before the chain
// because the chain starts from the header's fields.
std::string TFlashController::DamageFound() {
  switch (table_->HeaderState()) {
    case THeaderState::Formatted: break;
    case THeaderState::Erased:
      // A blank chip: its first header loses nothing.
      table_->PrepareForWriting();
      return {};
    default: return Text(TFlashText::DamagedHeader);
  }
  TChainDamage damage;
  if (CheckChain(*table_, damage)) return {};
  // Row 0 is the header, whose problem text already names it, so no entry number is put in front.
  if (damage.Row == 0) return damage.Problem;
  return Text(TFlashText::DamagedEntry, std::to_string(damage.Row)) + ": " + damage.Problem;
}

// True means that the window goes on with this module, not that the table is sound: after a failed
// repair or format the caller still lists what it can. False comes only after Close.
bool TFlashController::ResolveDamage() {
  const std::string found = DamageFound();
  if (found.empty()) return true;
  const TFlashAnswer answer = dialogs_.Message(Text(TFlashText::TableDamagedAsk, found),
                                               Text(TFlashText::FlashErrorCaption), TFlashButtons::RepairFormatClose,
                                               TFlashIcon::Warning);
  if (answer == TFlashAnswer::Repair) {
    TRepairReport report;
    const int result = table_->Repair(report);
    if (result != kFatDone) {
      ShowResult(result);
      return true;
    }
    std::string found;
    for (const TKeptFile& file : report.Kept) {
      if (file.FromSearch) found += (found.empty() ? "" : ", ") + ListedName(file.File.Entry);
    }
    if (!found.empty()) Warn(TFlashText::RepairFound, TFlashText::WarningCaption, found);
    if (!report.Dropped.empty()) {
      std::string names;
      for (const TDroppedFile& file : report.Dropped) {
        names += (names.empty() ? "" : "; ") + ListedName(file.File.Entry) + " (" + file.Reason + ")";
      }
      Warn(TFlashText::RepairDropped, TFlashText::WarningCaption, names);
    }
    return true;
  }
  if (answer == TFlashAnswer::Format) {
    std::vector<TListedFile> listed;
    // The listing stops at an entry it cannot follow, so the question counts only the files still
    // reachable.
    table_->ListFiles(listed);
    if (dialogs_.Message(Text(TFlashText::FormatLosesQuestion, std::to_string(listed.size())),
                         Text(TFlashText::ConfirmationCaption), TFlashButtons::YesNoDefaultNo,
                         TFlashIcon::Warning) == TFlashAnswer::Yes) {
      if (!table_->Format()) ShowResult(kFatFailed);
      return true;
    }
  }
  // Closed, or the format not confirmed: the port is released, the module
  // stays as it was, and the window goes.
  Close();
  view_.CloseNow();
  return false;
}

void TFlashController::LookAgain() {
  if (!CanLookAgain()) return;
  // The port is released first: the module can be opened only once.
  Close();
  // Open can itself end in Close when the user gives up on a damaged table, so table_ may be null
  // after this call.
  Open(reopen_());
  // No word when the user closed on a damaged table.
  if (table_ && !HasModule()) Warn(TFlashText::NoModule, TFlashText::FlashErrorCaption);
}

// Can be called again at no cost, as the destructor does after an earlier close. The callbacks
// hold this object's pointer and are cut before the table is destroyed.
void TFlashController::Close() {
  if (!table_) return;
  table_->OnListChange = nullptr;
  table_->OnPageProgress = nullptr;
  table_.reset();
  files_.clear();
}

// A table can be present without a module behind it, so both are tested.
bool TFlashController::HasModule() const { return table_ && table_->HasModule(); }

// The view hears only of real changes; setting the same state again is silent.
void TFlashController::SetLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  view_.StateChanged();
}

bool TFlashController::ButtonEnabled(TFlashButton button) const {
  if (locked_) return false;
  if (button == TFlashButton::ToFlash || button == TFlashButton::FromFlash) return setup_.Hosted;
  return true;
}

// Marks are kept by chip address, not by row, and row 0, the heading, is never marked.
bool TFlashController::FileDamaged(int row) const {
  if (row < 1 || row > static_cast<int>(files_.size())) return false;
  const std::int64_t address = files_[static_cast<std::size_t>(row - 1)].Address;
  return std::find(damaged_.begin(), damaged_.end(), address) != damaged_.end();
}

// The heading and at least one row below it: no files give 2 rows, three files give 4.
int TFlashController::RowCount() const { return std::max<int>(2, static_cast<int>(files_.size()) + 1); }

std::string TFlashController::CellText(int row, int column) const {
  if (row == 0) {
    switch (column) {
      case 1: return Text(TFlashText::ColumnName);
      case 2: return Text(TFlashText::ColumnSize);
      case 3: return Text(TFlashText::ColumnDate);
      case 4: return Text(TFlashText::ColumnCrc);
      default: return {};
    }
  }
  // Comes before the range test, so the blank row of an empty list still shows its number 1.
  if (column == 0) return std::to_string(row);
  if (row < 1 || row > static_cast<int>(files_.size())) return {};
  const TFileEntry& entry = files_[static_cast<std::size_t>(row - 1)].Entry;
  switch (column) {
    case 1: return ListedName(entry);
    case 2: return std::to_string(entry.Size);
    case 3: return StampText(entry.Stamp, false);  // seconds do not fit the column
    case 4: return CrcText(entry.Crc);
    default: return {};
  }
}

std::string TFlashController::FreeSizeLine() const {
  return Text(TFlashText::FreeSize, std::to_string(freeSize_));
}

std::string TFlashController::Caption() const {
  // Always "LPT1", whichever port the table gave: that is what users know.
  char port[32];
  // Data port 0x378 gives " (LPT1 0x378)"; even eight hex digits fit the buffer.
  std::snprintf(port, sizeof port, " (LPT1 0x%03X)", static_cast<unsigned>(dataPort_));
  return Text(TFlashText::WindowCaption) + port;
}

// Called by the table, possibly in the middle of a command, and replaces the contents of files_. A
// command must therefore copy the row it works on instead of keeping a reference to it.
void TFlashController::RefreshList() {
  if (!table_) return;
  table_->ListFiles(files_);
  damaged_.clear();  // entries may have moved
  freeSize_ = table_->FreeSize();
  progress_ = 0;
  view_.ListChanged();
  view_.ProgressChanged();
}

void TFlashController::ProgressStep() {
  // Counts round from 0 to kProgressSteps - 1, as the number of pages to come is not known here.
  if (++progress_ >= kProgressSteps) progress_ = 0;
  view_.ProgressChanged();
  // A close request can arrive in here; RequestClose then only notes it, because running_ is set.
  view_.ProcessEvents();
}

// Every command locks the window while it runs, so that the events let
// through by the progress step cannot start a second one, and unlocks it in
// the end; a close request that came meanwhile goes through afterwards.
template <class Body>
void TFlashController::RunCommand(Body body) {
  if (locked_ || running_ || !table_) return;
  running_ = true;
  SetLocked(true);
  // A return inside the body leaves only the lambda, so the unlocking below still follows.
  body();
  // Cleared before the unlock, so that a view reacting to the change finds no command running.
  running_ = false;
  SetLocked(false);
  progress_ = 0;
  view_.ProgressChanged();
  // Stands last because CloseNow may take the window down; no member is used after it.
  if (closePending_) {
    closePending_ = false;
    view_.CloseNow();
  }
}

void TFlashController::Warn(TFlashText text, TFlashText caption, const std::string& argument) {
  dialogs_.Message(Text(text, argument), Text(caption), TFlashButtons::Ok, TFlashIcon::Warning);
}

// Success shows nothing, so callers can pass any result on. Codes without a case of their own get
// the general flash error.
void TFlashController::ShowResult(int result) {
  switch (result) {
    case kFatDone: return;
    case kFatNoSpace: Warn(TFlashText::NoSpace, TFlashText::FlashErrorCaption); return;
    case kFatDamaged: Warn(TFlashText::TableDamaged, TFlashText::FlashErrorCaption); return;
    default: Warn(TFlashText::FlashError, TFlashText::FlashErrorCaption); return;
  }
}

// A pack on a nearly full module may have to move a file without a spare
// copy, and a link across a page end may have to be rewritten in place:
// the user hears of it, as the command line tells it.
void TFlashController::NoteRisks() {
  if (table_->RiskyMoves() > 0) Warn(TFlashText::RiskyMovesDone, TFlashText::WarningCaption, Names(table_->RiskyMoved()));
  if (table_->RiskyLinks() > 0) {
    Warn(TFlashText::RiskyLinksDone, TFlashText::WarningCaption, std::to_string(table_->RiskyLinks()));
  }
  // Cleared once told, so that the same moves are not reported again after the next command.
  table_->ClearRiskCounts();
}

std::string TFlashController::DeleteQuestion(const TListedFile& file) {
  std::string question = Text(TFlashText::DeleteQuestion, ListedName(file.Entry));
  const std::vector<TListedFile> risky = table_->PackRiskFiles(file.Address);
  // The line break has a second use: DeleteFile looks for it to make No the default answer. Text
  // added here with a line break changes that default.
  if (!risky.empty()) question += "\n" + Text(TFlashText::PackRiskAhead, Names(risky));
  return question;
}

void TFlashController::RememberFolder(const std::string& path) {
  // The length test keeps the root folder: for "/x.bin" the folder stays "/".
  std::string folder = std::filesystem::path(path).parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  setup_.LastFolder = folder;
  // Without a host or a save function the folder is remembered in setup_ alone.
  if (setup_.Hosted && setup_.SaveLastFolder) setup_.SaveLastFolder(folder);
}

void TFlashController::StoreOne(const std::string& path) {
  // The short name is formed with the stored names at hand, and a clash is reported before the
  // file is read. In a drop of several files, files_ is looked at afresh for each one.
  const std::string name = ShortFileName(path, StoredNames(files_));
  if (HasStoredName(files_, name)) {
    Warn(TFlashText::AlreadyExists, TFlashText::FlashErrorCaption);
    return;
  }
  std::vector<std::uint8_t> data;
  // The chip's capacity limits the read, so a huge file is not loaded in full. A negative capacity
  // becomes 0, since as a size_t it would turn into an enormous limit.
  const TReadResult read = ReadWholeFile(path, static_cast<std::size_t>(std::max<std::int64_t>(0, table_->Capacity())), data);
  if (read == TReadResult::CannotOpen) {
    Warn(TFlashText::CannotRead, TFlashText::FlashErrorCaption, path);
    return;
  }
  // Only a complete read can be compared with stored files. One that is too large skips this and
  // is reported below as lack of space.
  if (const TListedFile* copy = read == TReadResult::Ok ? FindStoredCopy(files_, path, data) : nullptr) {
    Warn(TFlashText::SameFileStored, TFlashText::FlashErrorCaption, ListedName(copy->Entry));
    return;
  }
  // Drops counts left by earlier work, so that NoteRisks speaks of this store alone.
  table_->ClearRiskCounts();
  ShowResult(read == TReadResult::TooLarge ? kFatNoSpace : table_->StoreNamed(data, name, NowStamp()));
  NoteRisks();
}

void TFlashController::StoreFile() {
  RunCommand([this] {
    std::string path;
    if (!dialogs_.ChooseFileToStore(setup_.LastFolder, path)) return;
    view_.ProcessEvents();
    RememberFolder(path);
    std::error_code error;
    // The error_code form does not throw. If the size cannot be had, the warning is skipped and
    // StoreOne reports a file it cannot open.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= static_cast<std::uintmax_t>(kLargeFileWarning) &&
        dialogs_.Message(Text(TFlashText::LargeFile), Text(TFlashText::WarningCaption), TFlashButtons::OkCancel,
                         TFlashIcon::Warning) != TFlashAnswer::Ok) {
      return;
    }
    StoreOne(path);
  });
}

void TFlashController::UnpackFile(int row) {
  if (row < 1 || row > static_cast<int>(files_.size())) return;
  RunCommand([this, row] {
    // A copy, because a list refresh during the command would leave a reference dangling.
    const TListedFile file = files_[static_cast<std::size_t>(row - 1)];
    std::string path;
    if (!dialogs_.ChooseRestoreTarget(setup_.LastFolder, ListedName(file.Entry), path)) return;
    view_.ProcessEvents();
    bool crcMatches = false;
    const int result = table_->RestoreFileAt(path, file.Address, crcMatches);
    // A failure on the disk side names the path; failures on the chip side go through ShowResult.
    if (result == kFatFileError) {
      Warn(TFlashText::CannotWrite, TFlashText::FlashErrorCaption, path);
    } else if (result != kFatDone) {
      ShowResult(result);
    } else if (!crcMatches) {
      Warn(TFlashText::CrcMismatch, TFlashText::FlashErrorCaption);
    }
    // Reached after a failed restore too, since the folder was still the user's choice.
    RememberFolder(path);
  });
}

void TFlashController::DeleteFile(int row) {
  if (row < 1 || row > static_cast<int>(files_.size())) return;
  RunCommand([this, row] {
    const TListedFile file = files_[static_cast<std::size_t>(row - 1)];
    const std::string question = DeleteQuestion(file);
    // A question that warns of a risk is answered No by Enter.
    const bool warns = question.find('\n') != std::string::npos;
    if (dialogs_.Message(question, Text(TFlashText::ConfirmationCaption),
                         warns ? TFlashButtons::YesNoDefaultNo : TFlashButtons::YesNo,
                         TFlashIcon::Question) != TFlashAnswer::Yes) {
      return;
    }
    table_->ClearRiskCounts();
    const int result = table_->DeleteAt(file.Address);
    // A failed deletion ends here and nothing is packed.
    if (result != kFatDone) {
      ShowResult(result);
      return;
    }
    table_->Pack();  // closes the gap at once; its result is not shown
    NoteRisks();
  });
}

void TFlashController::PackSpace() {
  RunCommand([this] {
    const std::vector<TListedFile> risky = table_->PackRiskFiles();
    // Without files at risk the pack starts unasked.
    if (!risky.empty() &&
        dialogs_.Message(Text(TFlashText::PackRiskAhead, Names(risky)) + "\n" +
                             Text(TFlashText::PackRiskQuestion),
                         Text(TFlashText::ConfirmationCaption), TFlashButtons::YesNoDefaultNo,
                         TFlashIcon::Warning) != TFlashAnswer::Yes) {
      return;
    }
    table_->ClearRiskCounts();
    ShowResult(table_->Pack());
    NoteRisks();
  });
}

void TFlashController::ClearAll() {
  // Reachable even while the window is locked (from the keyboard), but never
  // in the middle of another command. It counts as running from the question
  // on: a close request that arrives while the question is up must not take
  // the file table away before the answer is acted on.
  if (running_ || !table_) return;
  if (!HasModule()) {
    Warn(TFlashText::NoModule, TFlashText::FlashErrorCaption);
    return;
  }
  running_ = true;
  // The question says what is lost, and Enter answers No.
  std::string question = Text(TFlashText::ClearAllQuestion);
  if (!files_.empty()) question += "\n" + Text(TFlashText::ClearAllLoses, std::to_string(files_.size()));
  if (dialogs_.Message(question, Text(TFlashText::ClearAllCaption), TFlashButtons::YesNoDefaultNo,
                       TFlashIcon::Question) == TFlashAnswer::Yes) {
    table_->Format();
  }
  // Unlike RunCommand, this leaves the lock alone, so a window locked before stays locked.
  running_ = false;
  if (closePending_) {
    closePending_ = false;
    view_.CloseNow();
  }
}

void TFlashController::EditorTransfer() {
  // Testing one button is enough: ButtonEnabled treats both transfer directions alike.
  if (!ButtonEnabled(TFlashButton::ToFlash)) return;
  dialogs_.Message(Text(TFlashText::UnderConstruction), Text(TFlashText::InformationCaption), TFlashButtons::Ok,
                   TFlashIcon::Information);
}

void TFlashController::VerifyFiles() {
  RunCommand([this] {
    std::vector<TVerifiedFile> verified;
    const int result = table_->VerifyFiles(verified);
    // Marks from an earlier check are replaced, not added to, so a file that now matches loses its
    // mark.
    damaged_.clear();
    std::string names;
    for (const TVerifiedFile& file : verified) {
      if (file.CrcMatches) continue;
      damaged_.push_back(file.File.Address);
      names += (names.empty() ? "" : ", ") + ListedName(file.File.Entry);
    }
    // Redrawn before any message, so the marks already show while the dialog is up, even if the
    // check broke off.
    view_.ListChanged();
    // The result comes first: an empty damaged_ after a failed check must not be announced as
    // good.
    if (result != kFatDone) {
      ShowResult(result);
    } else if (damaged_.empty()) {
      dialogs_.Message(Text(TFlashText::VerifyGood), Text(TFlashText::InformationCaption), TFlashButtons::Ok,
                       TFlashIcon::Information);
    } else {
      Warn(TFlashText::VerifyDamaged, TFlashText::FlashErrorCaption, names);
    }
  });
}

void TFlashController::DropFiles(const std::vector<std::string>& paths) {
  // The whole drop is one command, so a close request waits for the last path, and a file that is
  // refused does not stop those after it. The reference to paths holds because the body runs
  // before this method returns.
  RunCommand([this, &paths] {
    for (const std::string& path : paths) StoreOne(path);
  });
}

// False tells the caller to keep the window for now; the running command calls CloseNow when it
// ends.
bool TFlashController::RequestClose() {
  if (!running_) return true;
  closePending_ = true;
  return false;
}

}  // namespace banvero
