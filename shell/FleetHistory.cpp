#include "shell/FleetHistory.h"

#include <cctype>

#include "shell/ContentStore.h"

namespace banvero {

namespace {

// Which lines say what the board held: a program only once the board or a
// read-back confirmed it, a read or check only when it worked.
bool SaysWhatWasHeld(const TTransferRecord& record) {
  if (!record.ok || !IsContentName(record.sha256)) return false;
  if (record.command == "program") return record.confirmed == "board" || record.confirmed == "read-back";
  return record.command == "read" || record.command == "check";
}

bool Digits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  return true;
}

int Number(const std::string& text, std::size_t from, std::size_t count) {
  return std::stoi(text.substr(from, count));
}

}  // namespace

std::vector<THistoryEntry> BoardHistory(const std::vector<TTransferRecord>& records, const std::string& board) {
  std::vector<THistoryEntry> history;
  for (const TTransferRecord& record : records) {
    if (record.board != board || !SaysWhatWasHeld(record)) continue;
    THistoryEntry entry{record.time, 0, record.sha256, record.file, record.source, record.command, record.note};
    if (!ParseLogTime(record.time, entry.when)) continue;
    history.push_back(entry);
  }
  return history;
}

bool HeldAt(const std::vector<THistoryEntry>& history, std::time_t at, THistoryEntry& held) {
  bool found = false;
  // The log is in the order things happened; a later line at the same second wins.
  for (const THistoryEntry& entry : history) {
    if (entry.when > at) continue;
    if (!found || entry.when >= held.when) held = entry;
    found = true;
  }
  return found;
}

bool ParseLocalTime(const std::string& text, std::time_t& when) {
  // YYYY-MM-DDTHH:MM, optionally :SS
  if (text.size() != 16 && text.size() != 19) return false;
  if (!Digits(text, 0, 4) || text[4] != '-' || !Digits(text, 5, 2) || text[7] != '-' || !Digits(text, 8, 2) ||
      text[10] != 'T' || !Digits(text, 11, 2) || text[13] != ':' || !Digits(text, 14, 2))
    return false;
  if (text.size() == 19 && (text[16] != ':' || !Digits(text, 17, 2))) return false;
  std::tm parts{};
  parts.tm_year = Number(text, 0, 4) - 1900;
  parts.tm_mon = Number(text, 5, 2) - 1;
  parts.tm_mday = Number(text, 8, 2);
  parts.tm_hour = Number(text, 11, 2);
  parts.tm_min = Number(text, 14, 2);
  parts.tm_sec = text.size() == 19 ? Number(text, 17, 2) : 0;
  if (parts.tm_year < 70 || parts.tm_mon > 11 || parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 59)
    return false;
  const std::tm asked = parts;
  parts.tm_isdst = -1;
  when = std::mktime(&parts);
  if (when == static_cast<std::time_t>(-1)) return false;
  // mktime moves 31 February to March: such a day is refused. An hour skipped
  // by a clock change moves too and is refused with it.
  return parts.tm_year == asked.tm_year && parts.tm_mon == asked.tm_mon && parts.tm_mday == asked.tm_mday &&
         parts.tm_hour == asked.tm_hour && parts.tm_min == asked.tm_min;
}

TOverrideDecision DecideOverride(const TBoardOverride* current, TBoardOverride wanted, const std::string& heldSha,
                                 std::time_t now) {
  TOverrideDecision decision;
  const bool inForce = current != nullptr && !OverrideEnded(*current, now);
  if (inForce && current->priority > wanted.priority) {
    decision.active = *current;
    return decision;
  }
  // An ended override that expire has not cleared yet still knows what came before it.
  wanted.previous = current != nullptr ? current->previous : heldSha;
  decision.allowed = true;
  decision.result = wanted;
  return decision;
}

bool OverrideEnded(const TBoardOverride& entry, std::time_t now) { return entry.until <= now; }

}  // namespace banvero
