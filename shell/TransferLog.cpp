/*
 * Turns transfers into JSON lines of a growing log and reads them back, filtered by board and
 * moment. On the way in, LogTransfer completes a record with its absolute path, hash and stored
 * program bytes, AppendTransferLog stamps a missing time, TransferRecordJson serialises it and
 * AppendLogLine writes it. On the way out, ReadTransferLog fetches the file and ParseTransferLog
 * takes it line by line through RecordFromJson and Matches. Optional fields are left out when they
 * hold their defaults, so the defaults of TTransferRecord must go on meaning "not recorded".
 */
#include "shell/TransferLog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "shell/ContentStore.h"
#include "shell/Sha256.h"
#include "core/Codec.h"
#include "core/FileIO.h"
#include "core/LocalTime.h"
#include "core/RegularFile.h"
#include "shell/TransferLogFile.h"
#include "shell/UserFolders.h"

namespace banvero {

namespace {

constexpr std::size_t kMaxMessageLength = 2000;
// Applied when reading: a longer line is counted as damaged without being parsed.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// A log read whole; one line a transfer, so years of daily transfers fit.
constexpr std::size_t kMaxLogBytes = 256u * 1024u * 1024u;

// A missing key and a value of another type both give "", so a badly edited field costs that field
// and not the whole record.
std::string Text(const nlohmann::json& line, const char* key) {
  const auto found = line.find(key);
  return found != line.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only "time" and a boolean "ok" are required. A number that is missing or of another type leaves
// the record's default in place, so `record` must come in freshly constructed.
bool RecordFromJson(const nlohmann::json& line, TTransferRecord& record) {
  if (!line.is_object() || !line.contains("time") || !line.contains("ok") || !line["ok"].is_boolean()) return false;
  record.time = Text(line, "time");
  record.source = Text(line, "source");
  record.command = Text(line, "command");
  record.board = Text(line, "board");
  record.port = Text(line, "port");
  record.file = Text(line, "file");
  record.sha256 = Text(line, "sha256");
  record.message = Text(line, "message");
  record.confirmed = Text(line, "confirmed");
  record.ok = line["ok"].get<bool>();
  if (line.contains("address") && line["address"].is_number_integer()) record.address = line["address"].get<int>();
  if (line.contains("bytes") && line["bytes"].is_number_integer()) record.bytes = line["bytes"].get<long long>();
  if (line.contains("seconds") && line["seconds"].is_number()) record.seconds = line["seconds"].get<double>();
  if (line.contains("attempt") && line["attempt"].is_number_integer()) record.attempt = line["attempt"].get<int>();
  if (line.contains("predicted") && line["predicted"].is_number()) record.predicted = line["predicted"].get<double>();
  record.note = Text(line, "note");
  return true;
}

// A record read back from a hand-edited log may hold any number; only one a
// whole count of milliseconds can hold is rounded.
double MillisecondsRounded(double seconds) {
  // The negated comparison also sends NaN back unrounded. Below the limit, seconds * 1000 stays
  // under 1e18, which a long long can hold.
  if (!(std::fabs(seconds) < 1e15)) return seconds;
  // 1.23456 becomes 1235.06, is cut to 1235 and comes back as 1.235.
  return static_cast<double>(static_cast<long long>(seconds * 1000 + 0.5)) / 1000;
}

// The board filter accepts a match on either name or port. `since` is inclusive, and a record
// whose time cannot be parsed drops out only when that filter is set.
bool Matches(const TTransferRecord& record, const TTransferLogFilter& filter) {
  if (!filter.board.empty() && record.board != filter.board && record.port != filter.board) return false;
  if (filter.hasSince) {
    std::time_t when = 0;
    if (!ParseLogTime(record.time, when) || when < filter.since) return false;
  }
  return true;
}

// The program of a "program" line into the content store, the line naming its
// hash. Bytes already stored under the line's hash are not read again.
void KeepProgram(TTransferRecord& record, const std::vector<std::uint8_t>* program, std::string& error) {
  const std::string folder = ContentStoreFolder();
  std::error_code code;
  // Without a store the record keeps the hash it came with, and no error is set, so the line is
  // still logged.
  if (folder.empty()) return;
  if (IsContentName(record.sha256) && std::filesystem::is_regular_file(folder + record.sha256, code)) return;
  std::vector<std::uint8_t> bytes;
  // The bytes handed in take precedence, because the file may have changed since the transfer.
  if (program != nullptr) {
    bytes = *program;
  } else if (record.file.empty() || ReadWholeFile(record.file, kMaxStringFileSize, bytes) != TReadResult::Ok) {
    return;  // nothing to keep; the line says what it can
  }
  // A file changed since it was sent is not what the line names: keep nothing rather than the wrong bytes.
  if (!record.sha256.empty() && Sha256Hex(bytes.data(), bytes.size()) != record.sha256) return;
  std::string sha256;
  StoreContent(folder, bytes, sha256, error);
  // The line is written after this, so a record that came without a hash gets the one StoreContent
  // reports.
  record.sha256 = sha256;
}

}  // namespace

std::string TransferLogPath() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "transfers.log";
}

std::string LogTimeText(std::time_t when) {
  std::tm local{};
  if (!LocalCalendar(when, local)) return {};
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = UtcOffsetSeconds(when);
  // The sign is split off first so that it appears once: -12600 seconds give 210 minutes and then
  // "-03:30".
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text) + zone;
}

bool ParseLogTime(const std::string& text, std::time_t& when) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  int used = 0;
  // %n does not count as a field, so 3 means a date alone and 6 a date with hour and minute.
  // "2024-05-06" leaves `used` at 10, "2024-05-06T10:20" at 16. A date followed by a lone
  // separator gives 4 and is refused.
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n", &year, &month, &day, &used, &separator,
                                 &hour, &minute, &used);
  if (fields != 3 && fields != 6) return false;
  if (fields == 6 && separator != 'T' && separator != ' ') return false;
  std::size_t pos = static_cast<std::size_t>(used);
  // Seconds are optional: in "2024-05-06T10:20:30" the part ":30" sets `more` to 3 and moves `pos`
  // from 16 to 19.
  if (fields == 6 && pos < text.size() && text[pos] == ':') {
    int more = 0;
    if (std::sscanf(text.c_str() + pos, ":%2d%n", &second, &more) != 1) return false;
    pos += static_cast<std::size_t>(more);
  }
  // %2d also reads a signed number, so the lower bounds are needed as well. Second 60 admits a
  // leap second.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60 || year < 1970)
    return false;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  if (pos == text.size()) {  // no offset: local time
    // -1 lets mktime work out whether daylight saving applied at that moment; 0 would shift summer
    // times.
    parts.tm_isdst = -1;
    when = std::mktime(&parts);
    return when != static_cast<std::time_t>(-1);
  }
  int zoneHours = 0, zoneMinutes = 0, more = 0;
  const char sign = text[pos];
  // The rest must be exactly "Z" or a signed hh:mm reaching the end of the text; anything after it
  // makes the whole time invalid.
  if (text.substr(pos) != "Z" &&
      ((sign != '+' && sign != '-') ||
       std::sscanf(text.c_str() + pos + 1, "%2d:%2d%n", &zoneHours, &zoneMinutes, &more) != 2 ||
       pos + 1 + static_cast<std::size_t>(more) != text.size())) {
    return false;
  }
  if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59) return false;
  // Offsets count east of UTC and are therefore subtracted: "10:20:30+02:00" has an offset of 7200
  // and means 08:20:30 UTC.
  const long offset = (sign == '-' ? -1 : 1) * (zoneHours * 3600L + zoneMinutes * 60L);
  when = UtcMoment(parts) - offset;
  return true;
}

std::string TransferRecordJson(const TTransferRecord& record) {
  // The ordered type keeps the fields in the order they are added here; plain nlohmann::json would
  // sort them by key.
  nlohmann::ordered_json line = {{"time", record.time}, {"source", record.source}, {"command", record.command}};
  if (!record.board.empty()) line["board"] = record.board;
  line["port"] = record.port;
  line["address"] = record.address;
  if (!record.file.empty()) line["file"] = record.file;
  if (!record.sha256.empty()) line["sha256"] = record.sha256;
  line["ok"] = record.ok;
  // The cut counts bytes and can split a UTF-8 character; the replace handler in dump then keeps
  // the broken piece from throwing.
  line["message"] = record.message.substr(0, kMaxMessageLength);
  if (!record.confirmed.empty()) line["confirmed"] = record.confirmed;
  if (record.bytes >= 0) line["bytes"] = record.bytes;
  line["seconds"] = MillisecondsRounded(record.seconds);
  if (record.attempt > 0) line["attempt"] = record.attempt;
  if (record.predicted > 0) line["predicted"] = MillisecondsRounded(record.predicted);
  if (!record.note.empty()) line["note"] = record.note;
  // Names and messages may hold any bytes; the log stays valid JSON.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool AppendTransferLog(TTransferRecord record, const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "no folder for the transfer log (no home folder)";
    return false;
  }
  if (record.time.empty()) record.time = LogTimeText(std::time(nullptr));
  // dump escapes line breaks inside strings, so this is the only one in the line and the reader
  // can split on it.
  const std::string line = TransferRecordJson(record) + "\n";
  return AppendLogLine(path, line, error);
}

bool LogTransfer(TTransferRecord record, std::string& error, const std::vector<std::uint8_t>* program) {
  if (!record.file.empty()) {
    std::error_code code;
    // A relative name would mean nothing to someone reading the log from another folder. If the
    // conversion fails, the name stays as given.
    const std::filesystem::path absolute = std::filesystem::absolute(record.file, code);
    if (!code) record.file = absolute.lexically_normal().string();
  }
  std::string storeError;
  // This has to come before the append, because both branches may fill in the hash that the line
  // carries. Commands other than "program" get a hash but no stored copy.
  if (record.command == "program") {
    KeepProgram(record, program, storeError);
  } else if (!record.file.empty() && record.sha256.empty()) {
    FileSha256Hex(record.file, record.sha256);
  }
  const bool logged = AppendTransferLog(std::move(record), TransferLogPath(), error);
  // A failed append keeps its own error. When only the store failed, the result is false although
  // the line is in the log.
  if (logged && !storeError.empty()) error = storeError;
  return logged && storeError.empty();
}

TTransferLogRead ReadTransferLog(const std::string& path, const TTransferLogFilter& filter) {
  TTransferLogRead result;
  // Never blocks on a FIFO and never follows a link put in place of the log.
  const TRegularFileRead file = ReadRegularFile(path, kMaxLogBytes, TRegularFileRules{false, false});
  if (file.missing) {
    result.ok = true;
    return result;
  }
  if (!file.ok) {
    result.error = "cannot read the transfer log: " + file.error;
    return result;
  }
  return ParseTransferLog(file.content, filter);
}

TTransferLogRead ParseTransferLog(const std::string& content, const TTransferLogFilter& filter) {
  TTransferLogRead result;
  std::istringstream in(content);
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty()) continue;
    TTransferRecord record;
    // With exceptions off, malformed text gives a discarded value, while an overlong line becomes
    // null, which is no object. Both end up in damagedLines, and reading goes on with the next
    // line.
    const nlohmann::json line =
        text.size() > kMaxLineLength ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !RecordFromJson(line, record)) {
      ++result.damagedLines;
      continue;
    }
    // A record that is filtered out is valid and does not count as damaged.
    if (Matches(record, filter)) result.records.push_back(std::move(record));
  }
  result.ok = true;
  return result;
}

}  // namespace banvero
