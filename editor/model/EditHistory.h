#pragma once
// The undo history of one command document. Every change to the document
// becomes a step: the history keeps its own copy of the commands as it last
// saw them, and a step stores only the run of commands that differs (where it
// starts, what was there, what is there now). A step is named by the edit that
// made it; changes nobody named are named from their shape (a text typed, a
// command changed or moved). The history also knows the step the document
// was last saved at, so undoing or redoing back to it clears the unsaved mark.
#include <cstddef>
#include <string>
#include <vector>

#include "core/StrokeArray.h"

namespace banvero {

// English step names; the window translates them through its catalogue.
namespace step {
inline constexpr const char* kAddCommand = "Add New Command";
inline constexpr const char* kInsertCommand = "New Command";
inline constexpr const char* kDeleteCommand = "Delete Command";
inline constexpr const char* kMoveCommand = "Move Command";
inline constexpr const char* kChangeCommand = "Change Command";
inline constexpr const char* kTyping = "Typing";
inline constexpr const char* kCutCommand = "Cut Command";
inline constexpr const char* kPasteCommand = "Paste Command";
inline constexpr const char* kCutText = "Cut Text";
inline constexpr const char* kPasteText = "Paste Text";
inline constexpr const char* kDeleteText = "Delete Text";
inline constexpr const char* kInsertSymbol = "Insert Symbol";
inline constexpr const char* kMergeFile = "Merge File";
inline constexpr const char* kReadDevice = "Read Device";
inline constexpr const char* kSpellCheck = "Spelling Replacements";
inline constexpr const char* kRemoteClear = "Remote Clear";
inline constexpr const char* kRemoteText = "Remote Text";
inline constexpr const char* kChange = "Change";
// The grid took the program as its file holds it, after a save.
inline constexpr const char* kStoredForm = "Stored Form";
}  // namespace step

class TEditHistory {
 public:
  using TCommands = std::vector<TStrokeCommand>;
  // Steps beyond this many are forgotten, oldest first.
  static constexpr std::size_t kDefaultDepth = 500;

  explicit TEditHistory(std::size_t capacity = kDefaultDepth) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Forgets every step and takes the document as it is now as the saved state
  // (New, Open, a change of library).
  void Reset(const TStrokeArray& document);

  // Brackets an edit made of several document changes, so it becomes one
  // step under that name. Brackets nest; the outermost name wins.
  void Begin(const char* name);
  void End(const TStrokeArray& document);
  bool InStep() const { return open_ > 0; }

  // Called after each change of the document: outside a bracket the change
  // becomes a step at once. Nothing happens when the commands are unchanged.
  void Observe(const TStrokeArray& document);
  // The next typing in the same text starts a new step (the editor closed).
  void Seal() { sealed_ = true; }

  // The document was saved as it is now.
  void MarkSaved(const TStrokeArray& document);
  bool AtSavedState() const { return saved_ == position_; }

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < steps_.size(); }
  // Name of the step Undo or Redo would take back or make again; empty when none.
  std::string UndoName() const { return CanUndo() ? steps_[position_ - 1].name : std::string(); }
  std::string RedoName() const { return CanRedo() ? steps_[position_].name : std::string(); }
  // Command index the step touched first, to put the grid there; -1 when none.
  int UndoIndex() const { return CanUndo() ? steps_[position_ - 1].at : -1; }
  int RedoIndex() const { return CanRedo() ? steps_[position_].at : -1; }

  // Take back or make again one step; the document's unsaved mark follows
  // the saved state. False when there is no such step or the document is
  // not what the history last saw (a change it was not told of).
  bool Undo(TStrokeArray& document);
  bool Redo(TStrokeArray& document);
  // True while Undo or Redo changes the document (its change events are not new steps).
  bool Applying() const { return applying_; }

  std::size_t StepCount() const { return steps_.size(); }

  // The commands of a document as stored bytes.
  static TCommands Snapshot(const TStrokeArray& document);

 private:
  struct TStep {
    std::string name;
    int at = 0;
    TCommands before;
    TCommands after;
  };

  void Record(const TStrokeArray& document, const std::string& name);
  bool Mergeable(const TStep& step, const std::string& name) const;
  bool Apply(TStrokeArray& document, int at, const TCommands& remove, const TCommands& insert);
  static std::string NameOf(const TStep& step);

  std::size_t capacity_;
  std::vector<TStep> steps_;
  std::size_t position_ = 0;
  // Position of the saved state; beyond every position once it cannot be reached again.
  std::size_t saved_ = 0;
  TCommands current_;
  int library_ = -1;
  int open_ = 0;
  std::string openName_;
  bool sealed_ = true;
  bool applying_ = false;
};

}  // namespace banvero
