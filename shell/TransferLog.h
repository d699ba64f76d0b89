#pragma once
// The transfer log: one JSON line per transfer (command line, group
// transfers and the editor) in the user's state folder, so that what was
// sent where, and how it went, can be looked up later.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace banvero {

struct TTransferRecord {
  std::string time;     // local time, "YYYY-MM-DDTHH:MM:SS+hh:mm"; filled in on append when empty
  std::string source;   // "cli", "fleet", "editor"
  std::string command;  // "program", "settime", "read"
  std::string board;    // the board list's name; empty when the port was given directly
  std::string port;
  int address = 0;
  std::string file;     // program: the file sent; read: the file written
  std::string sha256;   // of that file, when there is one
  bool ok = false;
  std::string message;
  std::string confirmed;  // "board", "read-back" or "none"; empty in lines written before it was recorded
  long long bytes = -1;  // -1 when not counted
  double seconds = 0;
  // When failures could be repeated: which attempt this line is (1 the first),
  // 0 when only one was allowed. A board's last line is its result, and its
  // seconds then count from the first attempt, waits included.
  int attempt = 0;
  // A group program: the wire time predicted for the board before the run, in seconds; 0 when none.
  double predicted = 0;
  // Why a program was sent when it was not asked for by file: "rollback", "override", "expire"; "" otherwise.
  std::string note;
};

// $XDG_STATE_HOME/banvero/transfers.log (default ~/.local/state/banvero/); empty when there is no home.
std::string TransferLogPath();

// "YYYY-MM-DDTHH:MM:SS+hh:mm" for a moment, in local time.
std::string LogTimeText(std::time_t when);
// The moment of such a text (also without seconds or offset, then local); false when it is none.
bool ParseLogTime(const std::string& text, std::time_t& when);

std::string TransferRecordJson(const TTransferRecord& record);

// Appends the record as one line with one write under a lock, so lines of
// several processes never interleave; creates the folder and the file (0600).
// False with a reason on failure: the transfer itself stands either way.
bool AppendTransferLog(TTransferRecord record, const std::string& path, std::string& error);
// The same at TransferLogPath(), with a file's SHA-256 worked out first when `record.file` is set.
// A program's bytes are kept in the content store under the hash the line
// names: `program` when given (the bytes actually sent), else the file's.
// False with a reason when the line or the bytes could not be kept.
bool LogTransfer(TTransferRecord record, std::string& error, const std::vector<std::uint8_t>* program = nullptr);

struct TTransferLogFilter {
  std::string board;          // a board name, or a port: records of that board or port only
  bool hasSince = false;
  std::time_t since = 0;      // records from this moment on
};

struct TTransferLogRead {
  bool ok = false;
  std::string error;
  std::vector<TTransferRecord> records;
  int damagedLines = 0;       // lines that are no record (a crash mid-write, an edit by hand)
};

// Reads the log; a missing file is an empty log.
TTransferLogRead ReadTransferLog(const std::string& path, const TTransferLogFilter& filter);
// The records of a log's text: each line a record or a damaged line.
TTransferLogRead ParseTransferLog(const std::string& content, const TTransferLogFilter& filter);

}  // namespace banvero
