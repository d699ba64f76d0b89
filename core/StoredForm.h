#pragma once
// What a string file keeps of a program. The file has no mark between two
// texts that carry no command byte of their own, nor room for an empty one, so
// adjacent running strings come back as one, adjacent delays as one longer
// delay, and empty running strings not at all; a text cell keeps only the
// characters of the board's code page. These functions say so before the
// user finds out from the board.
#include <string>
#include <string_view>
#include <vector>

#include "StrokeArray.h"

namespace banvero {

enum class TStoreChangeKind {
  Joined,   // commands first..last come back as one
  LeftOut,  // command first writes nothing and does not come back
  Altered,  // command(s) first..last come back in another form (a value bounded, a text split)
};

struct TStoreChange {
  TStoreChangeKind kind = TStoreChangeKind::Altered;
  int first = 0;  // command indexes in the program as it was
  int last = 0;
  int code = 0;   // Joined: the code of the command they became
  bool operator==(const TStoreChange&) const = default;
};

struct TStoredForm {
  // The commands as the file holds them (stored texts, board code page).
  std::vector<TStrokeCommand> commands;
  // What storing changed in the program, in row order. Texts only filled out
  // with blanks to the line width are no change of the program: they show
  // in `commands` and not here.
  std::vector<TStoreChange> changes;
  // For each command of the program, the index of the stored command holding
  // it (a left-out one: the next stored command, or the last one).
  std::vector<int> storedIndex;
  // True when `commands` differs from the program in any way.
  bool differs = false;
};

// The stored form of commands (code and stored text) for a library.
TStoredForm ComputeStoredForm(const std::vector<TStrokeCommand>& program, int library, int symbolsPerLine);
// The same for a document; an empty form when it has no library.
TStoredForm StoredFormOf(const TStrokeArray& document);

// "1 command", "N commands": how many the file written from `document` holds,
// which is not always how many the document holds (texts join on storing).
std::string StoredCommandsText(const TStrokeArray& document);

// A typed character a row cannot keep, and what it will hold instead (UTF-8).
struct TCharacterChange {
  std::string typed;
  std::string stored;
  bool operator==(const TCharacterChange&) const = default;
};

// The characters of a UTF-8 text that command `index` of the document would
// not keep as they are, each once, in order of first appearance. It follows
// the document's own conversion (code page, font plug-in, font 2 untranslated).
std::vector<TCharacterChange> CharactersNotKept(const TStrokeArray& document, int index, std::string_view utf8);

// The part of `after` that an edit put in place of part of `before` (both
// UTF-8): what was typed or pasted, cut on whole characters.
std::string_view InsertedText(std::string_view before, std::string_view after);

}  // namespace banvero
