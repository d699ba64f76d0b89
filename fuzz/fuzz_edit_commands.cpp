// Runs the Edit menu's command and text entries in the order the input
// gives, on one document, with editor selections anywhere (also outside the
// text), and checks what each entry promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/StrokeArray.h"
#include "editor/model/EditCommands.h"

namespace {

using namespace banvero;

// An editor field reduced to plain values, which the loop below overwrites before each command.
// Start and length may be negative or lie past the text, and the commands have to cope with that.
class FuzzEditor : public TTextEditorAccess {
 public:
  bool exists = false;
  bool visible = false;
  std::string text;
  int start = 0;
  int length = 0;

  bool Exists() const override { return exists; }
  bool Visible() const override { return visible; }
  // A negative length counts as no selection, though SelectionLength still hands it out.
  bool HasSelection() const override { return length > 0; }
  int SelectionStart() const override { return start; }
  int SelectionLength() const override { return length; }
  void DeleteSelection() override {
    // erase throws when start lies past the end, hence the test; a length that is too long is
    // clipped. Start 1 and length 50 on "abc" leave "a".
    if (start >= 0 && start <= static_cast<int>(text.size()) && length > 0)
      text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    length = 0;
  }
  void SelectAllAndDelete() override {
    text.clear();
    length = 0;
  }
  void PressDelete() override {}
  void SetText(const std::string& windowsText) override { text = windowsText; }
};

// Deals out the fuzzer's bytes in order. Past the end it gives zeros, so a step begun on the last
// byte still runs to its end.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  int Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Signed() { return static_cast<std::int8_t>(Byte()); }
  std::string Text() {
    // Gives 0 to 11 characters of any value, zero bytes included.
    const int length = Byte() % 12;
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  TStrokeArray document;
  document.SetLibrary(in.Byte() % 13);
  TEditCommands edit;
  FuzzEditor editor;
  for (int steps = 0; steps < 200 && !in.Empty(); ++steps) {
    const int op = in.Byte() % 12;
    // The remainder keeps its sign, so rows run from -7 to 7. Row 1 is index 0, which makes zero
    // and negative rows fall outside the document.
    const int row = in.Signed() % 8;
    editor.exists = (in.Byte() & 1) != 0;
    // The second byte is read only if the editor exists, so the meaning of the bytes after it
    // shifts with that bit.
    editor.visible = editor.exists && (in.Byte() & 1) != 0;
    editor.start = in.Signed();
    editor.length = in.Signed();
    editor.text = document.GetText(row - 1);
    // Taken before the command runs, as the checks compare against it.
    const int count = document.Count();
    switch (op) {
      case 0:
        TEditCommands::AddNewCommand(document);
        Check(document.Count() == count + 1);
        break;
      case 1:
        // Must succeed exactly on rows that hold a command.
        Check(TEditCommands::NewCommandAtPosition(document, row) == IsCommandRow(document, row));
        break;
      case 2:
        TEditCommands::DeleteCurrentCommand(document, row, &editor, (in.Byte() & 1) != 0);
        // One command at most may go, whatever the row or selection.
        Check(document.Count() >= count - 1);
        break;
      case 3:
        Check(edit.CopyCurrentCommand(document, row) == IsCommandRow(document, row));
        break;
      case 4:
        edit.CutCurrentCommand(document, row, &editor, false);
        break;
      case 5: {
        // Asked before the paste, which may itself turn the row into a command row. With three
        // commands, row 2 overwrites index 1 and the count stays 3; row 7 appends at index 3 and
        // the count becomes 4.
        const bool overwrite = IsCommandRow(document, row);
        if (edit.PasteCommand(document, row)) {
          Check(document.Count() == (overwrite ? count : count + 1));
          const int index = overwrite ? row - 1 : document.Count() - 1;
          // The clipboard is dereferenced only after a paste that succeeded.
          Check(document.GetStoredText(index) == edit.CommandClipboard()->text);
          Check(document.GetCode(index) == edit.CommandClipboard()->code);
        }
        break;
      }
      case 6: {
        // Whatever part the selection picks, the copied text must occur in the stored text. An
        // empty clipboard passes, since an empty string is found in any text.
        const std::string stored = document.GetStoredText(row - 1);
        edit.CopyText(document, row, &editor);
        Check(stored.find(edit.TextClipboard()) != std::string::npos);
        break;
      }
      case 7:
        TEditCommands::DeleteText(document, row, &editor);
        break;
      case 8:
        edit.CutText(document, row, &editor);
        break;
      case 9:
        edit.PasteText(document, row, &editor);
        break;
      case 10:
        // Plants raw text, control characters included, for later steps to work on.
        if (IsCommandRow(document, row)) document.SetStoredText(row - 1, in.Text());
        break;
      default:
        if (IsCommandRow(document, row)) document.SetCode(row - 1, static_cast<std::uint8_t>(in.Byte()));
        break;
    }
    // Checked after each step, also for the commands that have no check of their own.
    Check(document.Count() >= 0 && document.Count() <= 200);
  }
  return 0;
}
