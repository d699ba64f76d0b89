/*
 * Words the differences between what was typed and what gets stored, as text for the status line.
 * Each store change becomes one translated clause, those of the second board marked as such, and
 * the clauses are then shortened and joined into a sentence. The character report works on its own
 * list in the same manner but does not shorten it. Both give an empty text when there is nothing
 * to tell.
 */
#include "editor/model/StoreReport.h"

#include <string_view>

#include "core/CommandCatalogue.h"
#include "core/Translation.h"
#include "editor/model/TransferReport.h"

namespace banvero {

namespace {

// A status line stays one line: the rest is counted, not listed.
constexpr std::size_t kListedChanges = 3;

// Changes hold command indexes from 0 and the user sees rows from 1, so first 2 and last 4 read as
// "3–5".
std::string Rows(const TStoreChange& change) {
  return std::to_string(change.first + 1) + "\u2013" + std::to_string(change.last + 1);
}

// The kind picks the sentence and the command code refines it, as running strings and delays have
// wordings of their own. Whole sentences are translated, not fragments, so each language can place
// the rows where it needs them.
std::string ChangeClause(const TStoreChange& change) {
  const std::string row = std::to_string(change.first + 1);
  switch (change.kind) {
    case TStoreChangeKind::Joined:
      if (change.code == kRunningString)
        return FillPlaceholders(Tr("the running strings of rows %1 were stored as one"), {Rows(change)});
      if (change.code == kDelayCode)
        return FillPlaceholders(Tr("the delays of rows %1 were stored as one delay"), {Rows(change)});
      return FillPlaceholders(Tr("the commands of rows %1 were stored as one"), {Rows(change)});
    case TStoreChangeKind::LeftOut:
      if (change.code == kRunningString)
        return FillPlaceholders(Tr("the empty running string of row %1 was left out"), {row});
      return FillPlaceholders(Tr("the command of row %1 was left out"), {row});
    case TStoreChangeKind::Altered:
      if (change.first == change.last)
        return FillPlaceholders(Tr("row %1 was stored as the board takes it"), {row});
      return FillPlaceholders(Tr("rows %1 were stored as the board takes them"), {Rows(change)});
  }
  return {};
}

void AppendClauses(std::vector<std::string>& clauses, const std::vector<TStoreChange>& changes, bool second) {
  for (const TStoreChange& change : changes) {
    const std::string clause = ChangeClause(change);
    clauses.push_back(second ? FillPlaceholders(Tr("second board: %1"), {clause}) : clause);
  }
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

std::string SavedChangesText(const std::vector<TStoreChange>& main, const std::vector<TStoreChange>& second) {
  std::vector<std::string> clauses;
  AppendClauses(clauses, main, false);
  AppendClauses(clauses, second, true);
  if (clauses.empty()) return {};
  // Counted before the list is cut, and over both boards together: five changes show the first
  // three clauses and then "5 changes in all". As the main board's clauses come first, the second
  // board's are the first to be dropped.
  const std::size_t total = clauses.size();
  if (total > kListedChanges) {
    clauses.resize(kListedChanges);
    clauses.push_back(FillPlaceholders(Tr("%1 changes in all"), {std::to_string(total)}));
  }
  return FillPlaceholders(Tr("Saved; %1."), {Joined(clauses, "; ")});
}

std::string CharactersNotKeptText(const std::vector<TCharacterChange>& changes) {
  if (changes.empty()) return {};
  // A single character gets a full sentence of its own; two or more share one sentence as a list
  // of pairs.
  if (changes.size() == 1)
    return FillPlaceholders(Tr("%1 is not on the board; it will be stored as %2."),
                            {changes.front().typed, changes.front().stored});
  std::vector<std::string> items;
  for (const TCharacterChange& change : changes)
    items.push_back(FillPlaceholders(Tr("%1 as %2"), {change.typed, change.stored}));
  return FillPlaceholders(Tr("These characters are not on the board and will be stored differently: %1."),
                          {Joined(items, ", ")});
}

}  // namespace banvero
