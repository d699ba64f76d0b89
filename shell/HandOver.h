#pragma once
// What the running editor does with one hand-over message: a pure decision
// from the message and the window's state to one action, which the window
// then carries out.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace banvero {

class TStrokeArray;

enum class THandOverAction {
  Nothing,             // tool windows closed, nothing else
  BringToFront,        // restore, flash, make foreground
  Send,                // quietly: Program Device
  Clear,               // quietly: New File without the save prompt
  SelectAddress,       // quietly: select entry `address` of the first address box (no range check)
  ReplaceAndSend,      // quietly: document = one command (code, text), ClearModified, Program Device
  OpenFile,            // OpenFile(file), no prompt, no busy lock, not brought to front
  OpenFileWithPrompt,  // BringToFront, busy lock, save prompt; on Yes/No: SetLibrary(library) when
                       // it is not -1 and differs, then OpenFile(file); leave the busy lock
};

struct THandOverDecision {
  THandOverAction action = THandOverAction::Nothing;
  int address = 0;
  std::uint8_t code = 0;
  std::string text;     // ReplaceAndSend: the first line of the text, as handed over (UTF-8)
  std::string file;     // OpenFile, OpenFileWithPrompt
  int library = -1;     // OpenFileWithPrompt: the library to switch to, or -1
  // Every action first closes the about box, the library information window
  // and the symbol picker.
  bool CloseToolWindows() const { return true; }
  // Send, Clear, SelectAddress and ReplaceAndSend run with the quiet flag set.
  bool Quiet() const;
};

struct THandOverState {
  bool busy = false;  // the window is in its busy lock
  std::function<bool(const std::string& file)> fileExists;
};

// The message's text as delivered (every line ends in CR LF). The sender's
// computer name is not judged: the mailbox is a local socket that only this
// user's processes reach (the receiver checks their credentials), and the
// name a process read at its start goes stale when the host is renamed.
THandOverDecision DecideHandOver(const std::string& text, const THandOverState& state);

// The text of a ReplaceAndSend command in the board's code page, translated
// byte by byte through the document's character translation.
std::string HandOverTextForBoard(const TStrokeArray& document, std::string_view utf8Text);

// True for an existing regular file (or a link to one).
bool RegularFileExists(const std::string& file);

}  // namespace banvero
