/*
 * Works out names, captions and history entries for work files, and decides when to ask about
 * saving. Most functions turn strings into strings; CommandLineWorkFile also looks at the disk,
 * and AddToHistory reads the stored list, reorders it and writes it back. RunSavePrompt reaches
 * the documents and the user through its three callbacks alone.
 */
#include "editor/model/FileRules.h"

#include <algorithm>
#include <filesystem>

#include "shell/sIni.h"

namespace banvero {

namespace {
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The error_code overload makes a failed lookup count as "no such file" instead of throwing.
bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}
}  // namespace

// Only the last extension is replaced: "a.b.$$$" becomes "a.b.$$1".
std::string CompanionFileName(const std::string& mainFile) {
  std::filesystem::path path(mainFile);
  path.replace_extension(kCompanionExtension);
  return path.string();
}

std::string WindowCaption(const std::string& fileName, const std::string& systemName) {
  std::string caption = "Banvero";
  if (!fileName.empty()) {
    // "[*]" in a name would be taken for the unsaved-work mark; doubled, it shows as itself.
    std::string name;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
      if (fileName.compare(i, 3, kModifiedMark) == 0) {
        name += kModifiedMark;
        name += kModifiedMark;
        // Together with the loop's own step this passes the three characters of the mark, so
        // "a[*]b" gives "a[*][*]b".
        i += 2;
      } else {
        name += fileName[i];
      }
    }
    caption += " - " + name;
  }
  caption += kModifiedMark;
  if (!systemName.empty()) caption += " - " + systemName;
  return caption;
}

std::string CommandLineWorkFile(const std::string& argument) {
  if (!IsRegularFile(argument)) return {};
  if (!EndsWith(argument, kCompanionExtension)) return argument;
  // The 4 is the length of ".$$1", so "plan.$$1" leads to "plan.$$$". The companion itself is
  // opened when that main file is absent.
  const std::string main = argument.substr(0, argument.size() - 4) + kMainExtension;
  return IsRegularFile(main) ? main : argument;
}

std::string HistoryCaption(const std::string& path) {
  std::string caption;
  for (char c : path) {
    caption += c;
    if (c == '&') caption += '&';
  }
  return caption;
}

// "&1 a&&b" becomes "1 a&b"; a single "&" is dropped, also at the end. The folder is put in front
// as it is, so it must bring its own closing separator.
std::string HistoryItemPath(const std::string& caption, const std::string& programFolder) {
  std::string path;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      path += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      path += '&';
      ++i;
    }
  }
  if (path.find('/') == std::string::npos) path = programFolder + path;
  return path;
}

// Only A to Z are folded, so names that differ in the case of an accented letter count as
// different.
bool SameBaseName(const std::string& a, const std::string& b) {
  return LowerAscii(std::filesystem::path(a).filename().string()) ==
         LowerAscii(std::filesystem::path(b).filename().string());
}

// The limits themselves still fit: a main size of 3996 passes, 3997 does not.
bool ExceedsBoardSize(int mainEncodedSize, int secondEncodedSize) {
  return mainEncodedSize > kMaxMainEncodedSize || secondEncodedSize > kMaxSecondEncodedSize;
}

std::vector<std::string> ReadHistory(const TSettingsSource& settings) {
  std::vector<std::string> entries;
  for (int i = 0; i < kHistorySize; ++i) {
    std::string entry = settings.ReadString("History", "Item" + std::to_string(i), "");
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> HistoryWith(const std::string& name, const std::vector<std::string>& entries) {
  std::vector<std::string> list{name};
  for (const std::string& entry : entries) {
    // With a, b, c, d stored, opening c gives c, a, b, d; opening e gives e, a, b, c and d falls
    // out.
    if (list.size() == kHistorySize) break;
    if (!entry.empty() && entry != name) list.push_back(entry);
  }
  return list;
}

std::vector<std::string> AddToHistory(TsIni& settings, const std::string& name) {
  std::vector<std::string> list = HistoryWith(name, ReadHistory(settings));
  for (std::size_t i = 0; i < list.size(); ++i) settings.WriteString("History", "Item" + std::to_string(i), list[i]);
  return list;
}

// False comes only from a Cancel answer; true does not tell whether a save succeeded. The state is
// asked for again after the first prompt because `save` may have changed both documents.
bool RunSavePrompt(const std::function<TSavePromptState()>& state, const std::function<int()>& ask,
                   const std::function<void()>& save) {
  if (state().mainModified) {
    const int answer = ask();
    if (answer == kAnswerCancel) return false;
    if (answer != kAnswerYes) return true;  // No (or nothing shown) covers both documents
    save();
  }
  // After a successful save the second document is stored too, so this asks
  // only when it is still modified (for example when saving it failed).
  const TSavePromptState now = state();
  if (now.doubleBoard && now.secondModified) {
    const int answer = ask();
    if (answer == kAnswerCancel) return false;
    if (answer == kAnswerYes) save();
  }
  return true;
}

}  // namespace banvero
