// File commands: new, open, merge, save, history, file drop and the choice of
// device library.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <filesystem>

#include "core/Codec.h"
#include "core/DeviceLibrary.h"
#include "core/RegularFile.h"
#include "core/StoredForm.h"
#include "core/Translation.h"
#include "editor/FileDialogModel.h"
#include "editor/Main.h"
#include "editor/model/FileRules.h"
#include "editor/model/StoreReport.h"
#include "editor/model/TransferReport.h"
#include "shell/MessageCatalogue.h"
#include "shell/sIni.h"

namespace banvero {

namespace {
bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Dialog answers are kept absolute, so the history and "LastFolder" do not
// depend on the folder the editor was started in.
std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

// The dialogs' filter, translated each time it is used.
QString FileFilter() {
  return QString::fromStdString(Tr("Ostra-Veld string File (*.$$$)") + ";;" + Tr("All Files (*)"));
}
}  // namespace

void TMainForm::SetFileName(const std::string& name) {
  fileName_ = name;
  untitledSource_.clear();
  setWindowTitle(QString::fromStdString(WindowCaption(name, options_.systemName)));
}

void TMainForm::SetUntitledSource(const std::string& source) {
  fileName_.clear();
  untitledSource_ = source;
  setWindowTitle(QString::fromStdString(WindowCaption(source, options_.systemName)));
}

bool TMainForm::LibrarySwitchHook(int library) {
  // While the window is still being created a file's library is taken without asking.
  if (MainForm() == nullptr || !MainForm()->Ready()) return true;
  return ShowNumberedMessage(16, LibraryName(library)) == kMessageOk;
}

// The line beside "Error Opening File." and "Incorrect File Format.": which file, and why.
void TMainForm::ShowFileProblem(int result, const std::string& name) {
  std::string text;
  if (result == kCodecCannotOpen) {
    text = FileExists(name) ? FillPlaceholders(Tr("%1 cannot be read."), {name})
                            : FillPlaceholders(Tr("%1 does not exist."), {name});
  } else {
    text = FillPlaceholders(Tr("%1 is not a program file."), {name});
  }
  ShowStatusMessage(QString::fromStdString(text), false, true);
}

bool TMainForm::AcceptFileLibrary(const std::string& name) {
  int found = Library();
  // While the window is still being created the file's library is taken as it is.
  if (!ready_ || !FindLibraryMarker(name, found) || found == Library()) return true;
  if (ShowNumberedMessage(16, LibraryName(found)) == kMessageOk) {
    SelectLibrary(found);
    return true;
  }
  // Decoded for another library the commands would change width: the file is not opened.
  ShowStatusMessage(QString::fromStdString(FillPlaceholders(Tr("%1 is written for the library %2; it was not opened."),
                                                            {name, LibraryName(found)})),
                    false, true);
  return false;
}

void TMainForm::OpenFile(const std::string& name) {
  if (!AcceptFileLibrary(name)) return;
  SetFileName(name);
  auto loadError = [this](int result, const std::string& file) {
    ShowFileProblem(result, file);
    ShowNumberedMessage(result == 1 ? 3 : 4);
    documents_[0].Clear();
    documents_[1].Clear();
    SetFileName("");
  };
  const int result = documents_[0].LoadFromFile(0, name);
  if (result != kCodecOk) {
    loadError(result, name);
    ResetHistories();
    StartAtFirstRow();
    return;
  }
  AddToHistory(name);
  if (IsDoubleBoard(Library())) {
    const std::string companion = CompanionFileName(name);
    const int second = documents_[1].LoadFromFile(1, companion);
    if (second != kCodecOk) loadError(second, companion);
  }
  ResetHistories();
  StartAtFirstRow();
}

void TMainForm::StartAtFirstRow() {
  for (TsDrawGrid* grid : {grid1_, grid2_}) {
    grid->HideEditor();
    grid->SetEditingOption(false);
    grid->SetCurrentCell(1, 1);
    grid->SetTopRow(1);
  }
  commandBox_->hide();
  activeDocument_ = 0;
  rememberedColumn_ = 1;
  rememberedRow_ = 1;
  UpdateEditState(0, rememberedColumn_, rememberedRow_);
}

bool TMainForm::SavePrompt(bool closing) {
  return RunSavePrompt(
      [this, closing] {
        TSavePromptState state;
        state.mainModified = documents_[0].Modified() && (!closing || documents_[0].Count() > 0);
        state.doubleBoard = IsDoubleBoard(Library());
        state.secondModified = documents_[1].Modified();
        return state;
      },
      [] { return ShowNumberedMessage(5); }, [this] { SaveFileClick(); });
}

void TMainForm::NewFileClick(bool byUser) {
  EnterBusyLock();
  if (byUser && SavePrompt()) {
    documents_[0].Clear();
    documents_[1].Clear();
    SetFileName("");
    ResetHistories();
    StartAtFirstRow();
  } else if (!byUser) {
    // A remote clear asks nothing, so it must stay undoable.
    for (int i = 0; i < 2; ++i) Step(i, step::kRemoteClear, [&] { documents_[static_cast<std::size_t>(i)].Clear(); });
    SetFileName("");
  }
  LeaveBusyLock(true);
}

std::string TMainForm::AskOpenName(const std::string& folder, const char* title) {
  QFileDialog dialog(this, QString::fromStdString(Tr(title)), QString::fromStdString(folder), FileFilter());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

void TMainForm::OpenFileClick() {
  grid1_->setEnabled(false);
  EnterBusyLock();
  if (SavePrompt()) {
    const std::string folder = ini_->ReadString("Common", "LastFolder", ".");
    const std::string chosen = Absolute(ChooseOpenFile ? ChooseOpenFile(folder) : AskOpenName(folder, "Open Existing File"));
    if (!chosen.empty()) {
      ini_->WriteString("Common", "LastFolder", FolderOf(chosen));
      OpenFile(chosen);
    }
  }
  LeaveBusyLock(true);
}

bool TMainForm::SizeCheck() {
  if (!ExceedsBoardSize(documents_[0].EncodedSize(0), documents_[1].EncodedSize(1))) return true;
  return ShowNumberedMessage(13) == kMessageOk;
}

void TMainForm::SaveDocuments() {
  // Taken before saving: the same encoder writes the file, so this is what it holds.
  const bool pair = IsDoubleBoard(Library());
  const TStoredForm forms[2] = {StoredFormOf(documents_[0]), pair ? StoredFormOf(documents_[1]) : TStoredForm{}};
  bool saved[2] = {false, false};
  saved[0] = documents_[0].SaveToFile(0, fileName_) == kCodecOk;
  if (!saved[0]) ShowSaveProblem(fileName_);
  const std::string companion = CompanionFileName(fileName_);
  if (pair) {
    saved[1] = documents_[1].SaveToFile(1, companion) == kCodecOk;
    if (!saved[1]) ShowSaveProblem(companion);
  }
  for (int i = 0; i < 2; ++i)
    if (saved[i] && forms[i].differs) ShowStoredForm(i, forms[i]);
  const std::string changes = SavedChangesText(saved[0] ? forms[0].changes : std::vector<TStoreChange>{},
                                               saved[1] ? forms[1].changes : std::vector<TStoreChange>{});
  if (!changes.empty()) {
    ShowStatusMessage(QString::fromStdString(changes), false, true);
    return;
  }
  // A save that went through replaces any earlier failure on the status line.
  if (saved[0] && (!pair || saved[1])) {
    const std::string name = std::filesystem::path(fileName_).filename().string();
    ShowStatusMessage(QString::fromStdString(FillPlaceholders(Tr("Saved %1"), {name})), true);
  }
}

// The grid shows the program as the file holds it. One step, so Undo brings
// back the rows as they were typed (and marks them unsaved again).
void TMainForm::ShowStoredForm(int documentIndex, const TStoredForm& form) {
  TStrokeArray& document = Document(documentIndex);
  TsDrawGrid* grid = Grid(documentIndex);
  grid->HideEditor();
  const int index = grid->Row() - 1;
  Step(documentIndex, step::kStoredForm, [&] {
    document.BeginUpdate();
    document.Clear();
    for (const TStrokeCommand& command : form.commands) document.Add(command.code, command.text);
    document.EndUpdate();
  });
  document.ClearModified();
  history_[static_cast<std::size_t>(documentIndex & 1)].MarkSaved(document);
  // The cursor stays on the command that holds what its row held.
  if (index >= 0 && index < static_cast<int>(form.storedIndex.size()) && document.Count() > 0) {
    const int row = std::min(form.storedIndex[static_cast<std::size_t>(index)], document.Count() - 1) + 1;
    grid->SetCurrentCell(grid->Col(), row);
    if (documentIndex == activeDocument_) rememberedRow_ = row;
  }
  UpdateCommandState(kChangeSaved);
  UpdateUndoEntries();
}

void TMainForm::ShowSaveProblem(const std::string& file) {
  // A device, FIFO or folder at the name is named as such; else the usual words.
  const std::string problem = WriteTargetProblem(file);
  const std::string text = problem.empty() ? FillPlaceholders(Tr("%1 could not be written."), {file}) : problem;
  ShowStatusMessage(QString::fromStdString(text), false, true);
  ShowNumberedMessage(6);
}

void TMainForm::SaveFileClick() {
  if (!SizeCheck()) return;
  EnterBusyLock();
  if (!fileName_.empty()) {
    SaveDocuments();
  } else {
    SaveFileAsClick();
  }
  LeaveBusyLock(true);
}

std::string TMainForm::AskSaveName(const std::string& folder, const std::string& suggestion) {
  if (ChooseSaveFile) return ChooseSaveFile(folder);
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDirectory(QString::fromStdString(folder));
  dialog.setNameFilter(FileFilter());
  dialog.setDefaultSuffix(QStringLiteral("$$$"));
  PrepareFileDialog(dialog);
  // The dialog itself asks before the name it returns replaces a file.
  if (!suggestion.empty()) dialog.selectFile(QString::fromStdString(suggestion));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

// Asked in the file dialog's own words, for a name the dialog did not see.
bool TMainForm::ConfirmReplace(const std::string& file) {
  if (ConfirmReplaceFile) return ConfirmReplaceFile(file);
  const QString name = QString::fromStdString(std::filesystem::path(file).filename().string());
  const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(name);
  return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool TMainForm::SaveFileAsClick() {
  if (!SizeCheck()) return false;
  const std::string folder = ini_->ReadString("Common", "LastFolder", ".");
  std::string chosen;
  std::string suggestion;
  for (;;) {
    const std::string picked = AskSaveName(folder, suggestion);
    if (picked.empty()) return false;
    chosen = Absolute(picked);
    if (!std::filesystem::path(chosen).extension().empty()) break;
    // A name without extension gets ours: that file was not the dialog's
    // question, so it is asked here; No goes back to the dialog.
    chosen += kMainExtension;
    if (!FileExists(chosen) || ConfirmReplace(chosen)) break;
    suggestion = chosen;
  }
  SetFileName(chosen);
  ini_->WriteString("Common", "LastFolder", FolderOf(chosen));
  SaveDocuments();
  return true;
}

void TMainForm::MergeFileClick() {
  EnterBusyLock();
  const std::string folder = ini_->ReadString("Common", "LastFolder", ".");
  // Titled for what the file is chosen for: its commands are added, nothing is opened.
  const std::string chosen =
      Absolute(ChooseOpenFile ? ChooseOpenFile(folder) : AskOpenName(folder, "Append the Commands of Another File"));
  if (!chosen.empty() && (!SameBaseName(chosen, fileName_) || ShowNumberedMessage(8) == kMessageYes)) {
    int result = kCodecOk;
    Step(0, step::kMergeFile, [&] { result = documents_[0].MergeFile(0, chosen); });
    if (result == kCodecOk) AddToHistory(chosen);
    else ShowNumberedMessage(result == 1 ? 3 : 4);
  }
  LeaveBusyLock(true);
}

void TMainForm::AddToHistory(const std::string& name) {
  banvero::AddToHistory(*ini_, name);
  RefreshHistory();
}

void TMainForm::HistoryItemClick(const QString& caption) {
  EnterBusyLock();
  const std::string path = HistoryItemPath(caption.toStdString(), options_.programFolder);
  if (FileExists(path) && SavePrompt()) OpenFile(path);
  LeaveBusyLock(true);
  grid1_->setFocus();
}

void TMainForm::DropFiles(const std::vector<std::string>& files) {
  if (Busy() || files.empty()) return;
  BringToFront();
  if (files.size() == 1) {
    EnterBusyLock();
    if (SavePrompt()) OpenFile(files.front());
    LeaveBusyLock(true);
  } else {
    ShowNumberedMessage(11);
  }
}

void TMainForm::SelectLibrary(int library) {
  if (!IsLibraryIndex(library)) return;
  documents_[0].SetLibrary(library);
  documents_[1].SetLibrary(documents_[0].Library());
  for (QAction* item : libraryActions_) item->setChecked(item->data().toInt() == library);
  if (commandLineLibrary_ == -1) {
    ini_->WriteInteger("Common", "LastLibrary", library);
  } else {
    commandLineLibrary_ = -1;
  }
}

void TMainForm::OpenCommandLineFile() {
  if (options_.args.empty()) return;
  const std::string file = CommandLineWorkFile(options_.args.front());
  if (!file.empty()) OpenFile(file);
}

}  // namespace banvero
