#pragma once
// The command document: the ordered display commands of one board's program
// and the device library it is written for. It knows no window and no port;
// it reports changes through events and reaches the codec, the host and the
// serial link through hooks that carry a context value (the document index).
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Codec.h"
#include "DeviceLibrary.h"
#include "TransferHooks.h"

namespace banvero {

// A holder for one command (the command clipboard).
struct TStrokeCommand {
  std::uint8_t code = 0;
  std::string text;
};

// Byte translation hooks of a font plug-in; 0 means "no translation".
using TTranslateFunc = std::uint8_t (*)(std::uint8_t);
using TLibrarySwitchFunc = bool (*)(int library);

enum TChangeKind : int { kChangeContent = -1, kChangeSaved = -2 };

class TStrokeArray {
 public:
  struct Entry {
    std::string text;
    std::uint8_t code = 0;
  };
  struct NameEntry {
    std::string name;
    std::uint8_t code = 0;
  };

  TStrokeArray();
  virtual ~TStrokeArray() = default;
  TStrokeArray(const TStrokeArray&) = delete;
  TStrokeArray& operator=(const TStrokeArray&) = delete;

  // Events.
  std::function<void(TStrokeArray* sender)> OnCommandNamesChange;
  std::function<void(int kind)> OnChange;
  std::function<void()> OnLanguageChange;

  // Hooks. Without an add- or get-command hook the document uses its own commands.
  TLibrarySwitchFunc LibrarySwitchHook = nullptr;
  TAddCommandFunc AddCommandHook = nullptr;
  TGetCommandFunc GetCommandHook = nullptr;
  TTransferHooks Transfer;
  TTranslateFunc TranslateHook = nullptr;
  TTranslateFunc UnTranslateHook = nullptr;

  // State.
  int Library() const { return library_; }
  bool Modified() const { return modified_; }
  int Language() const { return language_; }
  std::uint8_t ChangeMarker() const { return marker_; }
  const std::vector<NameEntry>& CommandNames() const { return commandNames_; }

  // Commands.
  int Count() const { return static_cast<int>(commands_.size()); }
  void Add(std::uint8_t code, const std::string& text);
  void InsertNew(int index);
  void Delete(int index);
  void Move(int from, int to);
  void Clear();
  std::uint8_t GetCode(int index) const;
  void SetCode(int index, std::uint8_t code);
  // Text in the Windows code page (translated unless the command is under font 2).
  std::string GetText(int index) const;
  void SetText(int index, const std::string& windowsText);
  // The stored bytes in the board's code page, untranslated.
  std::string GetStoredText(int index) const;
  // Stores bytes in the board's code page as they are (clipboards keep stored texts).
  void SetStoredText(int index, const std::string& boardText);
  int FontAt(int index) const;
  void ClearModified() { modified_ = false; }
  void BeginUpdate();
  void EndUpdate();

  // Library and language.
  void SetLibrary(int index);
  void SetLanguage(int n);
  void BuildCommandNames(std::vector<NameEntry>& list);
  std::string NameOfCode(int code) const;
  int ParamLengthOf(int code) const;
  int SymbolsPerLine() const { return LibraryGeometry(library_).symbols; }
  bool CanSetClock() const { return IsLibraryIndex(library_); }

  // Files and size.
  int EncodedSize(TContext context) const;
  int EncodeStream(TContext context, TByteStream& stream) const;
  int LoadFromFile(TContext context, const std::string& fileName);
  int MergeFile(TContext context, const std::string& fileName);
  // The same for the body of a string file already in memory.
  int MergeBytes(TContext context, const std::uint8_t* data, std::size_t size);
  int SaveToFile(TContext context, const std::string& fileName);

  // Board transfers, run through the exchanges the device layer registered.
  int ProgramDevice(TContext context, bool insertError, int address, int service, int reserved);
  int ReadDevice(int address);
  int SetDeviceClock(bool insertError, int service, int address);

  // Character translation used by GetText/SetText.
  std::uint8_t ToBoard(std::uint8_t b) const;
  std::uint8_t ToWindows(std::uint8_t b) const;

 private:
  void Changed(bool modified = true);
  void RenewMarker();
  void NamesChanged();
  TAddCommandFunc AddFunc() const;
  TGetCommandFunc GetFunc() const;
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  // The font index follows every change of the command list.
  void OpenFontSlot(int index, std::uint8_t code);
  void CloseFontSlot(int index);

  static void AddToSelf(TContext self, std::uint8_t code, const std::string& text);
  static void GetFromSelf(TContext self, int index, std::uint8_t& code, std::string& text);
  // Reading delivers with context 0; without a host hook the commands go to the reading document.
  static void AddToReadTarget(TContext context, std::uint8_t code, const std::string& text);
  static thread_local TStrokeArray* readTarget_;

  int library_ = -1;
  bool modified_ = false;
  int language_ = 0;
  std::uint8_t marker_ = 1;
  std::vector<Entry> commands_;
  // Ascending positions of the font commands, so the font in effect at a row
  // is a binary search and not a walk back to the start of the document.
  std::vector<int> fontCommands_;
  std::vector<NameEntry> commandNames_;
  int updateDepth_ = 0;
  std::mt19937 random_;
};

}  // namespace banvero
