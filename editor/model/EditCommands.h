#pragma once
// The Edit menu's command and text entries without a window: the command
// clipboard and the private text clipboard, and what each entry does to the
// active document at the remembered row (row r shows command r - 1). The
// grid's in-place editor is reached through TTextEditorAccess, so the rules
// run the same against a line edit and against a test double.
#include <cstdint>
#include <optional>
#include <string>

#include "core/StrokeArray.h"

namespace banvero {

// What the edit entries need of a grid's in-place text editor. Texts are in
// the Windows code page, one byte per character, as the grid edits them.
class TTextEditorAccess {
 public:
  virtual ~TTextEditorAccess() = default;
  // False while the grid has never shown an editor.
  virtual bool Exists() const = 0;
  virtual bool Visible() const = 0;
  virtual bool HasSelection() const = 0;
  // Position (from 0) and length of the selection in characters.
  virtual int SelectionStart() const = 0;
  virtual int SelectionLength() const = 0;
  virtual void DeleteSelection() = 0;
  virtual void SelectAllAndDelete() = 0;
  virtual void PressDelete() = 0;
  virtual void SetText(const std::string& windowsText) = 0;
};

class TEditCommands {
 public:
  // Absent until a command has been copied.
  const std::optional<TStrokeCommand>& CommandClipboard() const { return commandClipboard_; }
  // Stored bytes (board code page); empty at start.
  const std::string& TextClipboard() const { return textClipboard_; }
  void Clear();

  // ---- whole commands ------------------------------------------------------------
  // Appends an empty running text.
  static void AddNewCommand(TStrokeArray& document);
  // The row's command becomes the chosen one, its text kept (a number shows
  // what it will send). On the one empty row of an empty program the chosen
  // command is added. False when the row is neither.
  static bool ChangeCommand(TStrokeArray& document, int row, std::uint8_t code);
  // An empty running text in front of the row's command; false without one.
  static bool NewCommandAtPosition(TStrokeArray& document, int row);
  // A visible editor takes one press of Delete (a character of the text);
  // otherwise, unless Insert Symbol is enabled, the row's command goes.
  static bool DeleteCurrentCommand(TStrokeArray& document, int row, TTextEditorAccess* editor,
                                   bool insertSymbolEnabled);
  // True when the row's command was copied (the edit state then changes).
  bool CopyCurrentCommand(const TStrokeArray& document, int row);
  bool CutCurrentCommand(TStrokeArray& document, int row, TTextEditorAccess* editor, bool insertSymbolEnabled);
  // Overwrites the row's command, or appends when the row holds none.
  bool PasteCommand(TStrokeArray& document, int row) const;

  // ---- texts ---------------------------------------------------------------------------
  // The clipboard takes the row's stored text, or the selected part of it.
  void CopyText(const TStrokeArray& document, int row, const TTextEditorAccess* editor);
  // Deletes the editor's selection, or the whole text.
  static void DeleteText(TStrokeArray& document, int row, TTextEditorAccess* editor);
  void CutText(TStrokeArray& document, int row, TTextEditorAccess* editor);
  // Replaces the editor's selection by the clipboard, or the whole text.
  void PasteText(TStrokeArray& document, int row, TTextEditorAccess* editor) const;

 private:
  std::optional<TStrokeCommand> commandClipboard_;
  std::string textClipboard_;
};

// Row r holds a command when 1 <= r <= number of commands.
bool IsCommandRow(const TStrokeArray& document, int row);

// The part of a stored text that a selection of the editor covers, bounded by the text.
std::string SelectedPart(const std::string& stored, int start, int length);
// The stored text with the selected part replaced by an insertion.
std::string ReplaceSelection(const std::string& stored, int start, int length, const std::string& insertion);

}  // namespace banvero
