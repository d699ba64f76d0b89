/*
 * Turns document changes into undo steps by comparing snapshots, so a caller need not say what it
 * changed. Observe, or the End of the outermost bracket, leads to Record, which trims the document
 * against current_ to the one run that differs and stores it at position_. Undo and Redo pass a
 * step's two runs to Apply in opposite roles, then move position_. Steps below position_ can be
 * undone, the rest redone, and saved_ marks the position that matches the saved document.
 */
#include "editor/model/EditHistory.h"

#include <algorithm>
#include <limits>

namespace banvero {

namespace {

// No position gets this high, so AtSavedState stays false until the next save or Reset.
constexpr std::size_t kUnreachable = std::numeric_limits<std::size_t>::max();

bool Same(const TStrokeCommand& a, const TStrokeCommand& b) { return a.code == b.code && a.text == b.text; }

bool SameRun(TEditHistory::TCommands::const_iterator first, TEditHistory::TCommands::const_iterator last,
             TEditHistory::TCommands::const_iterator other) {
  return std::equal(first, last, other, Same);
}

bool SameCommands(const TEditHistory::TCommands& a, const TEditHistory::TCommands& b) {
  return a.size() == b.size() && SameRun(a.begin(), a.end(), b.begin());
}

}  // namespace

TEditHistory::TCommands TEditHistory::Snapshot(const TStrokeArray& document) {
  TCommands commands;
  commands.reserve(static_cast<std::size_t>(document.Count()));
  for (int i = 0; i < document.Count(); ++i) commands.push_back({document.GetCode(i), document.GetStoredText(i)});
  return commands;
}

void TEditHistory::Reset(const TStrokeArray& document) {
  steps_.clear();
  position_ = 0;
  saved_ = 0;
  current_ = Snapshot(document);
  library_ = document.Library();
  sealed_ = true;
}

void TEditHistory::Begin(const char* name) {
  if (open_++ == 0) openName_ = name != nullptr ? name : "";
}

// An End without a Begin is ignored and an inner one only counts down; the outermost compares the
// document with current_ and so records the whole bracket as one step.
void TEditHistory::End(const TStrokeArray& document) {
  if (open_ == 0 || --open_ > 0) return;
  const std::string name = std::move(openName_);
  openName_.clear();
  if (document.Library() != library_) {
    Reset(document);
    return;
  }
  Record(document, name);
}

void TEditHistory::Observe(const TStrokeArray& document) {
  if (applying_) return;
  // Steps of another library's commands cannot be replayed: the history starts over.
  if (document.Library() != library_) {
    Reset(document);
    return;
  }
  // current_ keeps the commands from before the bracket, which End needs for its comparison.
  if (open_ > 0) return;
  Record(document, std::string());
}

void TEditHistory::MarkSaved(const TStrokeArray& document) {
  Observe(document);
  saved_ = position_;
  sealed_ = true;
}

void TEditHistory::Record(const TStrokeArray& document, const std::string& name) {
  TCommands now = Snapshot(document);
  if (SameCommands(now, current_)) return;
  // The run that differs: everything between the common start and the common end.
  const std::size_t shorter = std::min(now.size(), current_.size());
  std::size_t head = 0;
  while (head < shorter && Same(now[head], current_[head])) ++head;
  // The tail may not reach into the head, or the runs would overlap: from A A to A A A the head is
  // 2 and the tail 0, so the step inserts one A at 2.
  std::size_t tail = 0;
  while (tail < shorter - head && Same(now[now.size() - 1 - tail], current_[current_.size() - 1 - tail])) ++tail;
  TStep step;
  step.at = static_cast<int>(head);
  step.before.assign(current_.begin() + static_cast<std::ptrdiff_t>(head),
                     current_.end() - static_cast<std::ptrdiff_t>(tail));
  step.after.assign(now.begin() + static_cast<std::ptrdiff_t>(head), now.end() - static_cast<std::ptrdiff_t>(tail));
  step.name = name.empty() ? NameOf(step) : name;
  current_ = std::move(now);

  // A new step drops the steps that could have been redone.
  steps_.resize(position_);
  // The saved state lay among the steps just dropped.
  if (saved_ > position_) saved_ = kUnreachable;

  if (Mergeable(step, step.name)) {
    TStep& last = steps_.back();
    // `before` stays that of the first key: typing "a" and then "ab" into an empty text is one
    // step from "" to "ab".
    last.after = std::move(step.after);
    // Typing that ends where it began leaves no step at all.
    if (SameCommands(last.before, last.after)) {
      steps_.pop_back();
      --position_;
    }
    return;
  }
  sealed_ = step.name != step::kTyping;
  steps_.push_back(std::move(step));
  ++position_;
  if (steps_.size() > capacity_) {
    steps_.erase(steps_.begin());
    --position_;
    // Positions move down by one with the oldest step gone; a saved position of 0 lay before that
    // step and is lost.
    saved_ = saved_ == 0 || saved_ == kUnreachable ? kUnreachable : saved_ - 1;
  }
}

// Record calls this after dropping the redoable steps, so the step before position_ is the last
// one. A step that ends at the saved state is not extended, or undo could no longer stop there.
bool TEditHistory::Mergeable(const TStep& step, const std::string& name) const {
  if (sealed_ || name != step::kTyping || position_ == 0 || saved_ == position_) return false;
  const TStep& last = steps_[position_ - 1];
  return last.name == step::kTyping && last.at == step.at && last.after.size() == 1 && step.before.size() == 1 &&
         step.after.size() == 1;
}

std::string TEditHistory::NameOf(const TStep& step) {
  const TCommands& a = step.before;
  const TCommands& b = step.after;
  if (a.size() == 1 && b.size() == 1) return a[0].code == b[0].code ? step::kTyping : step::kChangeCommand;
  if (a.size() == b.size() && a.size() >= 2) {
    // One command taken out and put back elsewhere: the run is rotated by one.
    const bool down = Same(a.front(), b.back()) && SameRun(a.begin() + 1, a.end(), b.begin());
    // A B C to C A B matches here, A B C to B C A matches `down`.
    const bool up = Same(a.back(), b.front()) && SameRun(a.begin(), a.end() - 1, b.begin() + 1);
    if (down || up) return step::kMoveCommand;
  }
  return step::kChange;
}

// Replaces one run by the other, but touches nothing unless current_ holds `remove` at `at`. The
// size test must come first, because SameRun reads that many commands from current_.
bool TEditHistory::Apply(TStrokeArray& document, int at, const TCommands& remove, const TCommands& insert) {
  const auto start = static_cast<std::size_t>(at);
  if (start + remove.size() > current_.size() ||
      !SameRun(remove.begin(), remove.end(), current_.begin() + static_cast<std::ptrdiff_t>(start)))
    return false;
  // While this is set, Observe returns at once, so these changes do not become steps themselves.
  applying_ = true;
  document.BeginUpdate();
  for (std::size_t i = 0; i < remove.size(); ++i) document.Delete(at);
  for (std::size_t i = 0; i < insert.size(); ++i) {
    const int index = at + static_cast<int>(i);
    if (index < document.Count()) {
      document.InsertNew(index);
      document.SetCode(index, insert[i].code);
      document.SetStoredText(index, insert[i].text);
    } else {
      document.Add(insert[i].code, insert[i].text);
    }
  }
  document.EndUpdate();
  applying_ = false;
  current_ = Snapshot(document);
  sealed_ = true;
  return true;
}

bool TEditHistory::Undo(TStrokeArray& document) {
  if (open_ > 0 || applying_) return false;
  // A change not yet recorded becomes a step here and is then the one undone.
  Observe(document);
  if (!CanUndo()) return false;
  const TStep& step = steps_[position_ - 1];
  if (!Apply(document, step.at, step.after, step.before)) return false;
  --position_;
  if (AtSavedState()) {
    document.ClearModified();
    if (document.OnChange) document.OnChange(kChangeSaved);
  }
  return true;
}

bool TEditHistory::Redo(TStrokeArray& document) {
  if (open_ > 0 || applying_) return false;
  // An unrecorded change found here drops the redoable steps, so CanRedo then fails.
  Observe(document);
  if (!CanRedo()) return false;
  const TStep& step = steps_[position_];
  if (!Apply(document, step.at, step.before, step.after)) return false;
  ++position_;
  if (AtSavedState()) {
    document.ClearModified();
    if (document.OnChange) document.OnChange(kChangeSaved);
  }
  return true;
}

}  // namespace banvero
