#pragma once
// File-name rules of the work file: the companion file of a double board, the
// window caption, the command-line file, history items and the merge check,
// plus the size check and the save prompt of the File commands.
#include <functional>
#include <string>
#include <vector>

#include "core/SettingsSource.h"

namespace banvero {

class TsIni;

inline constexpr const char* kMainExtension = ".$$$";
inline constexpr const char* kCompanionExtension = ".$$1";
inline constexpr int kMaxMainEncodedSize = 3996;
inline constexpr int kMaxSecondEncodedSize = 3998;
inline constexpr int kHistorySize = 4;

// The name with its extension replaced by ".$$1" (appended when it has none).
std::string CompanionFileName(const std::string& mainFile);

// Where a window title shows its unsaved-work mark (the desktop's usual "*").
inline constexpr const char* kModifiedMark = "[*]";
// "Banvero", then " - " and the file name (or what the document came from)
// when there is one, the unsaved-work mark, then " - " and the system name.
std::string WindowCaption(const std::string& fileName, const std::string& systemName);

// The file the command line opens: nothing unless the argument names an
// existing file; a companion file opens its main file when that exists.
std::string CommandLineWorkFile(const std::string& argument);

// A file name as a menu caption: every "&" doubled, so the menu shows it
// instead of taking it as an accelerator mark.
std::string HistoryCaption(const std::string& path);
// A history caption as a file path: accelerator marks removed ("&&" stands
// for one "&" of the name), and the program folder in front when it has no
// folder part.
std::string HistoryItemPath(const std::string& caption, const std::string& programFolder);

// True when both names have the same file name without folder, ignoring letter case.
bool SameBaseName(const std::string& a, const std::string& b);

// True when the encoded sizes need message 13 before saving.
bool ExceedsBoardSize(int mainEncodedSize, int secondEncodedSize);

// ---- history -------------------------------------------------------------
// The non-empty "History" entries, most recent first.
std::vector<std::string> ReadHistory(const TSettingsSource& settings);
// The list after opening `name`: it first, then the old entries that differ (letter case counts), at most four.
std::vector<std::string> HistoryWith(const std::string& name, const std::vector<std::string>& entries);
// Writes HistoryWith(name, stored entries) to Item0.. and returns it.
std::vector<std::string> AddToHistory(TsIni& settings, const std::string& name);

// ---- save prompt ---------------------------------------------------------
// Answers of message 5 (platform values); 0 when nothing was shown (quiet flag).
enum TPromptAnswer : int { kAnswerNone = 0, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct TSavePromptState {
  bool mainModified = false;
  bool doubleBoard = false;
  bool secondModified = false;
};

// Runs the two-document save prompt; `state` tells the documents' state at
// each step, `ask` shows message 5, `save` runs Save File (which stores both
// documents). Returns false when the user cancelled.
bool RunSavePrompt(const std::function<TSavePromptState()>& state, const std::function<int()>& ask,
                   const std::function<void()>& save);

}  // namespace banvero
