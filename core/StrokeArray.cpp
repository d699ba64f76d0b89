/*
 * Keeps the command list and, in step with it, an ascending list of the rows that hold font
 * commands. An edit changes both lists first and then ends in Changed, which sets the modified
 * mark, calls OnChange and draws a new marker. BeginUpdate and EndUpdate hold that back, so
 * loading a file or reading a board replaces the whole program with the edits reported once at the
 * end. For files and transfers the document passes a function and a context that belong together:
 * the host's hook with the caller's context, or its own static function with its own address.
 */
#include "StrokeArray.h"

#include <algorithm>
#include <chrono>

#include "CodePage.h"
#include "CommandCatalogue.h"

namespace banvero {

namespace {

// Codes 1..4 select fonts 0..3; FontAt relies on this when it returns the code less one.
bool IsFontCode(int code) { return code >= 1 && code <= 4; }

}  // namespace

TStrokeArray::TStrokeArray()
    : random_(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                         reinterpret_cast<std::uintptr_t>(this))) {
  RenewMarker();
}

// ---- change handling -------------------------------------------------------

void TStrokeArray::RenewMarker() {
  std::uniform_int_distribution<int> pick(1, 253);
  // Drawing from 253 values and skipping the current one keeps the marker in 1..254 and always new.
  int next = pick(random_);
  // With marker 7, a draw of 6 stays 6, a draw of 7 becomes 8 and a draw of 253 becomes 254.
  if (next >= marker_) ++next;
  marker_ = static_cast<std::uint8_t>(next);
}

// Inside an update the call is dropped together with its argument, so a false passed there does
// not clear the mark. The marker is renewed after the handler, which therefore still sees the
// former one.
void TStrokeArray::Changed(bool modified) {
  if (updateDepth_ > 0) return;
  // The mark is set before the handler runs: the handler enables Save and
  // marks the title from it.
  modified_ = modified;
  if (OnChange) OnChange(kChangeContent);
  RenewMarker();
}

void TStrokeArray::BeginUpdate() { ++updateDepth_; }

// Updates nest, and the outermost end reports once, marking the document modified even if nothing
// was edited in between. An end without a begin is ignored.
void TStrokeArray::EndUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) Changed();
}

// ---- font index ------------------------------------------------------------

// A command placed at `index` moves every later font command one row down.
void TStrokeArray::OpenFontSlot(int index, std::uint8_t code) {
  // With font rows {0, 3, 5}, a font command placed at 3 first shifts 3 and 5 to 4 and 6, then
  // goes in as 3, giving {0, 3, 4, 6}. Any other command only shifts the later rows.
  auto at = std::lower_bound(fontCommands_.begin(), fontCommands_.end(), index);
  for (auto it = at; it != fontCommands_.end(); ++it) ++*it;
  if (IsFontCode(code)) fontCommands_.insert(at, index);
}

// The command at `index` leaves; every later font command moves one row up.
void TStrokeArray::CloseFontSlot(int index) {
  auto at = std::lower_bound(fontCommands_.begin(), fontCommands_.end(), index);
  // The leaving row's own entry must go before the shift, or it would be moved up as if it were a
  // later command: {0, 3, 5} without row 3 becomes {0, 4}.
  if (at != fontCommands_.end() && *at == index) at = fontCommands_.erase(at);
  for (auto it = at; it != fontCommands_.end(); ++it) --*it;
}

// ---- commands --------------------------------------------------------------

void TStrokeArray::Add(std::uint8_t code, const std::string& text) {
  commands_.push_back({text, code});
  // The new row is the highest index, so appending keeps the font rows ascending without a search.
  if (IsFontCode(code)) fontCommands_.push_back(Count() - 1);
  Changed();
}

void TStrokeArray::InsertNew(int index) {
  // The index must be that of an existing row, so an empty document gets its first command through
  // Add.
  if (!InRange(index)) return;
  const auto code = static_cast<std::uint8_t>(kRunningString);
  commands_.insert(commands_.begin() + index, Entry{std::string(), code});
  OpenFontSlot(index, code);
  Changed();
}

void TStrokeArray::Delete(int index) {
  if (!InRange(index)) return;
  commands_.erase(commands_.begin() + index);
  CloseFontSlot(index);
  // A document emptied by deleting has nothing left to save.
  Changed(!commands_.empty());
}

// The target is the row the command has afterwards: moving 0 to 2 turns A B C D into B C A D. The
// font rows are closed and opened in the same order as the erase and the insert, since `to` counts
// rows after the removal.
void TStrokeArray::Move(int from, int to) {
  if (!InRange(from) || !InRange(to) || from == to) return;
  Entry moved = std::move(commands_[from]);
  const std::uint8_t code = moved.code;
  commands_.erase(commands_.begin() + from);
  CloseFontSlot(from);
  commands_.insert(commands_.begin() + to, std::move(moved));
  OpenFontSlot(to, code);
  Changed();
}

void TStrokeArray::Clear() {
  fontCommands_.clear();
  if (!commands_.empty()) {
    commands_.clear();
    Changed(false);
  }
  // Needed although Changed(false) ran above: within an update that call does nothing, and an
  // empty document never makes it.
  modified_ = false;
}

std::uint8_t TStrokeArray::GetCode(int index) const { return InRange(index) ? commands_[index].code : 0; }

void TStrokeArray::SetCode(int index, std::uint8_t code) {
  if (!InRange(index) || commands_[index].code == code) return;
  const bool wasFont = IsFontCode(commands_[index].code);
  commands_[index].code = code;
  // Going from one font code to another leaves the rows as they are, because FontAt reads the code
  // from the command itself.
  if (wasFont != IsFontCode(code)) {
    auto at = std::lower_bound(fontCommands_.begin(), fontCommands_.end(), index);
    if (wasFont)
      fontCommands_.erase(at);
    else
      fontCommands_.insert(at, index);
  }
  Changed();
}

std::uint8_t TStrokeArray::ToBoard(std::uint8_t b) const {
  // A hook may translate only some bytes: for each one it answers with 0, the built-in table is
  // used.
  if (TranslateHook) {
    const std::uint8_t translated = TranslateHook(b);
    if (translated != 0) return translated;
  }
  return Win1251ToIbm866(b);
}

std::uint8_t TStrokeArray::ToWindows(std::uint8_t b) const {
  if (UnTranslateHook) {
    const std::uint8_t translated = UnTranslateHook(b);
    if (translated != 0) return translated;
  }
  return Ibm866ToWin1251(b);
}

std::string TStrokeArray::GetText(int index) const {
  if (!InRange(index)) return {};
  std::string text = commands_[index].text;
  // The font is looked up at the time of the call, so a font command changed further up can alter
  // how the same stored bytes read here. Font 2 texts pass through as raw bytes in both
  // directions.
  if (FontAt(index) != 2) {
    for (char& c : text) c = static_cast<char>(ToWindows(static_cast<std::uint8_t>(c)));
  }
  return text;
}

void TStrokeArray::SetText(int index, const std::string& windowsText) {
  if (!InRange(index)) return;
  std::string stored = windowsText;
  if (FontAt(index) != 2) {
    for (char& c : stored) c = static_cast<char>(ToBoard(static_cast<std::uint8_t>(c)));
  }
  commands_[index].text = std::move(stored);
  Changed();
}

std::string TStrokeArray::GetStoredText(int index) const { return InRange(index) ? commands_[index].text : std::string(); }

void TStrokeArray::SetStoredText(int index, const std::string& boardText) {
  if (!InRange(index)) return;
  commands_[index].text = boardText;
  Changed();
}

int TStrokeArray::FontAt(int index) const {
  if (!InRange(index)) return 0;
  // The search looks for the first font row past this one, so a font command already governs its
  // own row. With code 3 at row 2 and code 1 at row 5, row 4 has font 2, row 5 has font 0, and row
  // 1, before both, has font 0.
  const auto after = std::upper_bound(fontCommands_.begin(), fontCommands_.end(), index);
  if (after == fontCommands_.begin()) return 0;
  return commands_[*(after - 1)].code - 1;
}

// ---- library and language --------------------------------------------------

void TStrokeArray::SetLibrary(int index) {
  // Commands stay as they are and the modified mark is not touched; only the names are rebuilt.
  if (index == library_) return;
  library_ = index;
  BuildCommandNames(commandNames_);
}

void TStrokeArray::SetLanguage(int n) {
  if (n == language_) return;
  language_ = std::clamp(n, 0, 2);
  // This handler runs before the names are rebuilt, so a translator it switches is in place when
  // CommandName is called.
  if (OnLanguageChange) OnLanguageChange();
  BuildCommandNames(commandNames_);
  if (OnCommandNamesChange) OnCommandNamesChange(nullptr);
  if (OnChange) OnChange(kChangeContent);
}

void TStrokeArray::BuildCommandNames(std::vector<NameEntry>& list) {
  // Without a library the list keeps its former entries and no event is sent.
  if (library_ == -1) return;
  list.clear();
  for (int code = 1; code <= 254; ++code) {
    if (DeviceByte(library_, code) == 0) continue;
    std::string name = CommandName(library_, code);
    if (!name.empty()) list.push_back({std::move(name), static_cast<std::uint8_t>(code)});
  }
  // The running string is added last, without the device byte and name checks of the loop.
  list.push_back({CommandName(library_, kRunningString), static_cast<std::uint8_t>(kRunningString)});
  // Only the document's own list raises events; a list supplied by a caller is filled silently.
  if (&list == &commandNames_) NamesChanged();
}

void TStrokeArray::NamesChanged() {
  if (OnCommandNamesChange) OnCommandNamesChange(this);
  if (OnChange) OnChange(kChangeContent);
}

std::string TStrokeArray::NameOfCode(int code) const {
  for (const NameEntry& entry : commandNames_) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

int TStrokeArray::ParamLengthOf(int code) const { return ParamLength(code, SymbolsPerLine()); }

// ---- files -----------------------------------------------------------------

void TStrokeArray::AddToSelf(TContext self, std::uint8_t code, const std::string& text) {
  reinterpret_cast<TStrokeArray*>(self)->Add(code, text);
}

void TStrokeArray::GetFromSelf(TContext self, int index, std::uint8_t& code, std::string& text) {
  const auto* document = reinterpret_cast<const TStrokeArray*>(self);
  code = document->GetCode(index);
  // The stored bytes are handed over, not GetText, so the encoder receives the board's code page.
  text = document->GetStoredText(index);
}

TAddCommandFunc TStrokeArray::AddFunc() const { return AddCommandHook ? AddCommandHook : &AddToSelf; }

TGetCommandFunc TStrokeArray::GetFunc() const { return GetCommandHook ? GetCommandHook : &GetFromSelf; }

thread_local TStrokeArray* TStrokeArray::readTarget_ = nullptr;

void TStrokeArray::AddToReadTarget(TContext, std::uint8_t code, const std::string& text) {
  if (readTarget_) readTarget_->Add(code, text);
}

int TStrokeArray::EncodeStream(TContext context, TByteStream& stream) const {
  // This test must match the one in GetFunc: GetFromSelf casts the context back to a document
  // pointer.
  const TContext getContext = GetCommandHook ? context : reinterpret_cast<TContext>(this);
  return EncodeCommands(getContext, library_, Count(), SymbolsPerLine(), &DeviceByte, GetFunc(), stream);
}

int TStrokeArray::EncodedSize(TContext context) const {
  if (Count() == 0) return 0;
  TByteStream stream;
  EncodeStream(context, stream);
  return static_cast<int>(stream.size());
}

int TStrokeArray::LoadFromFile(TContext context, const std::string& fileName) {
  const int before = library_;
  BeginUpdate();
  Clear();
  int found = library_;
  // The library has to be settled before decoding, which depends on it and on its line width. If
  // the switch hook refuses, the file is decoded with the current library.
  if (FindLibraryMarker(fileName, found) && found != before && (!LibrarySwitchHook || LibrarySwitchHook(found)))
    SetLibrary(found);
  const TContext addContext = AddCommandHook ? context : reinterpret_cast<TContext>(this);
  const int result = LoadStringFile(addContext, library_, fileName, AddFunc(), SymbolsPerLine());
  EndUpdate();
  // EndUpdate has just marked the document modified, so the mark is cleared here and listeners are
  // told again.
  modified_ = false;
  if (OnChange) OnChange(kChangeContent);
  return result;
}

int TStrokeArray::MergeFile(TContext context, const std::string& fileName) {
  // Nothing is cleared or bracketed here, so with the document's own Add each command raises its
  // own change event unless the caller opens an update.
  const TContext addContext = AddCommandHook ? context : reinterpret_cast<TContext>(this);
  return LoadStringFile(addContext, library_, fileName, AddFunc(), SymbolsPerLine());
}

int TStrokeArray::MergeBytes(TContext context, const std::uint8_t* data, std::size_t size) {
  if (!IsLibraryIndex(library_)) return kCodecBadFormat;
  const TContext addContext = AddCommandHook ? context : reinterpret_cast<TContext>(this);
  return DecodeCommandStream(addContext, library_, data, size, AddFunc(), SymbolsPerLine());
}

int TStrokeArray::SaveToFile(TContext context, const std::string& fileName) {
  int result = kCodecCannotOpen;
  if (IsLibraryIndex(library_)) {
    const TContext getContext = GetCommandHook ? context : reinterpret_cast<TContext>(this);
    result = SaveStringFile(getContext, library_, fileName, SymbolsPerLine(), &DeviceByte, GetFunc(), Count());
  }
  // A document whose save failed keeps its modified mark, so the save prompt still guards it.
  if (result == kCodecOk) modified_ = false;
  // Sent after a failed save too, so a handler learns the outcome from Modified().
  if (OnChange) OnChange(kChangeSaved);
  return result;
}

// ---- board transfers -------------------------------------------------------

int TStrokeArray::ProgramDevice(TContext context, bool insertError, int address, int service, int reserved) {
  const TBoardExchanges& exchanges = BoardExchanges();
  if (!IsLibraryIndex(library_) || exchanges.program == nullptr) return 1;
  TProgramRequest request;
  request.context = GetCommandHook ? context : reinterpret_cast<TContext>(this);
  request.library = library_;
  request.symbolsPerLine = SymbolsPerLine();
  request.deviceByte = &DeviceByte;
  request.getCommand = GetFunc();
  request.count = Count();
  request.address = address;
  // Insert flag, reserved, service and marker take one byte each from the top: true, 2, 3 and
  // marker 10 give 0x0102030A. Service and reserved must lie in 0..255, or they spill into the
  // next field.
  request.header = (insertError ? 1u : 0u) * (1u << 24) + static_cast<std::uint32_t>(reserved) * (1u << 16) +
                   static_cast<std::uint32_t>(service) * (1u << 8) + marker_;
  request.service = static_cast<std::uint8_t>(service & 0x7F);
  request.hooks = Transfer;
  return exchanges.program(LibraryProtocol(library_), request);
}

int TStrokeArray::ReadDevice(int address) {
  const TBoardExchanges& exchanges = BoardExchanges();
  int result = 1;
  BeginUpdate();
  // The old program is gone even if the read cannot start. Unlike after LoadFromFile, the modified
  // mark stays set by EndUpdate.
  Clear();
  if (CanReadDevice(library_) && exchanges.read != nullptr) {
    TReadRequest request;
    request.library = library_;
    request.address = address;
    request.symbolsPerLine = SymbolsPerLine();
    request.deviceByte = &DeviceByte;
    request.hooks = Transfer;
    // Commands read from a board always go to the main document (context 0).
    request.addCommand = AddCommandHook;
    if (request.addCommand == nullptr) {
      // Context 0 cannot name a document, so the target is kept per thread for the length of the
      // read.
      readTarget_ = this;
      request.addCommand = &AddToReadTarget;
    }
    result = exchanges.read(request);
    readTarget_ = nullptr;
  }
  EndUpdate();
  return result;
}

int TStrokeArray::SetDeviceClock(bool insertError, int service, int address) {
  // A clock request changes no command, so the marker is renewed here to make successive requests
  // differ.
  RenewMarker();
  const TBoardExchanges& exchanges = BoardExchanges();
  if (!IsLibraryIndex(library_) || exchanges.setClock == nullptr) return 1;
  TClockRequest request;
  request.library = library_;
  request.address = address;
  request.value = (insertError ? 1u : 0u) * (1u << 24) + static_cast<std::uint32_t>(service) * (1u << 8) + marker_;
  request.service = static_cast<std::uint8_t>(service & 0x7F);
  request.hooks = Transfer;
  return exchanges.setClock(LibraryProtocol(library_), request);
}

}  // namespace banvero
