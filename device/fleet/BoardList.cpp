/*
 * Turns the JSON text of a board list into checked boards, and picks from them the boards a run is
 * meant for. ParseBoardList lets the JSON library judge the syntax first, then scans the same text
 * again for line numbers, checks the entries one by one and at last compares them with each other.
 * The first fault ends the work with a message that names the line where it is known, and a
 * refused list is returned without boards. ChooseBoards works on a list that has already been
 * accepted.
 */
#include "device/fleet/BoardList.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/DeviceLibrary.h"
#include "core/RegularFile.h"
#include "device/lines/LineKey.h"
#include "device/lines/PortList.h"
#include "device/lines/TcpConnect.h"

namespace banvero::fleet {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxPortLength = 1000;

// Where each board's entry and each of its fields start in the text. The JSON
// reader keeps no positions, so a small scan of the (already valid) text finds them.
struct TPositions {
  // Both lists grow together, one element for each object directly in the "boards" list;
  // fieldLines maps a key of that object to its line.
  std::vector<int> boardLines;
  std::vector<std::map<std::string, int>> fieldLines;
  // The JSON reader keeps the last of two equal keys without a word; the scan finds the second.
  int duplicateLine = 0;
  std::string duplicateKey;
};

// Walks the text with a stack of the open objects and lists. It does not check the syntax, so it
// must run only on text the JSON reader has accepted.
TPositions ScanPositions(const std::string& text) {
  struct Frame {
    bool object = false;
    bool expectKey = false;
    bool boardsArray = false;
    bool board = false;
    std::string key;
    std::set<std::string> keys;
  };
  TPositions positions;
  std::vector<Frame> stack;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '"') {
      std::string value;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        if (text[i] == '\\') ++i;
        if (i < text.size()) value += text[i];
      }
      // A string is a key only at the start of an object or after a comma in it. Taking the key
      // clears expectKey, so in "name": "port" the second string is passed over as a value.
      if (!stack.empty() && stack.back().object && stack.back().expectKey) {
        stack.back().key = value;
        stack.back().expectKey = false;
        // The set belongs to one object, so two boards may both have a "name". Only the first
        // repeated key of the text is kept for the message.
        if (!stack.back().keys.insert(value).second && positions.duplicateLine == 0) {
          positions.duplicateLine = line;
          positions.duplicateKey = value;
        }
        if (stack.back().board) positions.fieldLines.back()[value] = line;
      }
    } else if (c == '{' || c == '[') {
      Frame frame;
      frame.object = c == '{';
      frame.expectKey = frame.object;
      // Only the list under the outermost object's "boards" key counts; a list of that name deeper
      // down has more than one frame below it and is ignored.
      frame.boardsArray = c == '[' && stack.size() == 1 && stack.back().object && stack.back().key == "boards";
      frame.board = frame.object && !stack.empty() && stack.back().boardsArray;
      if (frame.board) {
        positions.boardLines.push_back(line);
        positions.fieldLines.emplace_back();
      }
      // The new frame is pushed only after its parent has been looked at, since stack.back() above
      // must still be the enclosing object or list.
      stack.push_back(std::move(frame));
    } else if (c == '}' || c == ']') {
      if (!stack.empty()) stack.pop_back();
    } else if (c == ',' && !stack.empty() && stack.back().object) {
      stack.back().expectKey = true;
    }
  }
  return positions;
}

int LineOfByte(const std::string& text, std::size_t byte) {
  const std::size_t end = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

// Checks one entry; on a fault sets `field` (empty for the entry itself) and `why`.
class TEntryCheck {
 public:
  // Both are held by reference, so the entry and the board must outlive the check; the board is
  // filled in as the checks go along.
  TEntryCheck(const json& entry, TFleetBoard& board) : entry_(entry), board_(board) {}

  bool Run() {
    if (!entry_.is_object()) return Fault("", "each board must be an object");
    // The order matters: && stops at the first fault, PortSyntax reads the port just stored, and
    // SecondAddress needs the library and the first address already in the board.
    return Text("name", kMaxNameLength, board_.name) && Text("port", kMaxPortLength, board_.port) && PortSyntax() &&
           Number("library", 0, kLibraryCount - 1, true, board_.library) &&
           Number("address", 0, 255, true, board_.address) && SecondAddress() && Groups() &&
           Number("answer_ms", kMinAnswerMilliseconds, kMaxAnswerMilliseconds, false, board_.answerMs) &&
           OnlyKnownFields();
  }
  const std::string& Field() const { return field_; }
  const std::string& Why() const { return why_; }

 private:
  bool Fault(const std::string& field, const std::string& why) {
    field_ = field;
    why_ = why;
    return false;
  }
  // A misspelt field would otherwise be dropped without a word.
  bool OnlyKnownFields() {
    // A new field must be added here as well as to Run, or lists that use it are refused.
    static const std::set<std::string> kKnown = {"name", "port", "library", "address", "address2", "groups", "answer_ms"};
    for (const auto& [key, value] : entry_.items()) {
      if (kKnown.count(key) == 0) return Fault(key, "unknown field \"" + key + "\"");
    }
    return true;
  }
  bool Text(const char* key, std::size_t longest, std::string& out) {
    const auto found = entry_.find(key);
    // A missing field has no line of its own, so the fault is laid to the entry and reported at
    // the line where the board starts.
    if (found == entry_.end()) return Fault("", std::string("\"") + key + "\" is missing");
    if (!found->is_string() || found->get_ref<const std::string&>().empty())
      return Fault(key, std::string("\"") + key + "\" must be a text that is not empty");
    out = found->get<std::string>();
    if (out.size() > longest)
      return Fault(key, std::string("\"") + key + "\" is longer than " + std::to_string(longest) + " characters");
    // The bytes are compared as unsigned, so those of UTF-8 letters, 0x80 and above, pass instead
    // of looking negative and below 0x20.
    if (std::any_of(out.begin(), out.end(), [](unsigned char ch) { return ch < 0x20 || ch == 0x7F; }))
      return Fault(key, std::string("\"") + key + "\" holds a control character");
    return true;
  }
  // A URL is checked now, not when its turn comes in a run: a typo must not wait for the transfer.
  bool PortSyntax() {
    const std::string& port = board_.port;
    if (port.find("://") == std::string::npos) return true;  // COMn or a device path
    std::string host, number;
    for (const char* scheme : {"tcp://", "rfc2217://"}) {
      // rfind with position 0 matches only at the start, so a scheme further inside the text does
      // not count.
      if (port.rfind(scheme, 0) == 0) {
        return ParseServerUrl(port, scheme, host, number)
                   ? true
                   : Fault("port", std::string("\"port\" must be ") + scheme + "host:port with a port 1..65535");
      }
    }
    return Fault("port", "\"port\" must be COMn, a device path, tcp://host:port or rfc2217://host:port");
  }
  // An optional field that is missing leaves out untouched, so the board keeps its default.
  bool Number(const char* key, int lowest, int highest, bool required, int& out) {
    const auto found = entry_.find(key);
    if (found == entry_.end()) return required ? Fault("", std::string("\"") + key + "\" is missing") : true;
    const std::string range = std::to_string(lowest) + ".." + std::to_string(highest);
    // The range is tested as long long before the cast, so a number too large for an int is
    // refused rather than cut down. A value written as 5.0 is refused too, since JSON reads it as
    // a fraction.
    if (!found->is_number_integer() || found->get<long long>() < lowest || found->get<long long>() > highest)
      return Fault(key, std::string("\"") + key + "\" must be a whole number " + range);
    out = static_cast<int>(found->get<long long>());
    return true;
  }
  // Holds "address2" and the library to each other: a double board must have it, a single board
  // must not. The library is tested before the number, so on a single board even a bad number is
  // reported as a field that does not belong there.
  bool SecondAddress() {
    board_.hasAddress2 = entry_.contains("address2");
    if (board_.hasAddress2 && !IsDoubleBoard(board_.library))
      return Fault("address2", "\"address2\" is only for double boards; library " + std::to_string(board_.library) +
                                   " is a single board");
    if (!Number("address2", 0, 255, false, board_.address2)) return false;
    if (IsDoubleBoard(board_.library) && !board_.hasAddress2)
      return Fault("", "library " + std::to_string(board_.library) +
                           " is a double board: give the second board's \"address2\"");
    if (board_.hasAddress2 && board_.address2 == board_.address)
      return Fault("address2", "\"address2\" must differ from \"address\"");
    return true;
  }
  // A board without "groups" belongs to none; an empty list is accepted and means the same.
  bool Groups() {
    const auto found = entry_.find("groups");
    if (found == entry_.end()) return true;
    if (!found->is_array()) return Fault("groups", "\"groups\" must be a list of names");
    for (const json& group : *found) {
      if (!group.is_string() || group.get_ref<const std::string&>().empty() ||
          group.get_ref<const std::string&>().size() > kMaxNameLength)
        return Fault("groups", "\"groups\" must hold names that are not empty");
      board_.groups.push_back(group.get<std::string>());
    }
    return true;
  }

  const json& entry_;
  TFleetBoard& board_;
  std::string field_;
  std::string why_;
};

std::string Where(const std::string& origin, int line) {
  return line > 0 ? origin + ":" + std::to_string(line) + ": " : origin + ": ";
}

// Used before the name has been read too; the index counts from 0, so the first board without a
// name is called "board 1".
std::string BoardLabel(const TFleetBoard& board, std::size_t index) {
  return board.name.empty() ? "board " + std::to_string(index + 1) : "board \"" + board.name + "\"";
}

// Two entries that one request would reach together on the same line.
bool CheckClashes(const std::vector<TFleetBoard>& boards, const std::string& origin, std::string& error) {
  // Both maps hold the index of the entry that came first, so the message can point at the earlier
  // board as well.
  std::map<std::string, std::size_t> names;
  std::map<std::pair<std::string, int>, std::size_t> addresses;
  std::map<std::string, std::string> lineOfPort;  // every spelling of a line counts as that line
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const TFleetBoard& board = boards[i];
    if (const auto [found, added] = names.emplace(board.name, i); !added) {
      error = Where(origin, board.line) + "the name \"" + board.name + "\" is used twice (also line " +
              std::to_string(boards[found->second].line) + ")";
      return false;
    }
    // A double board takes up two addresses on its line, and either of them can clash with another
    // entry.
    std::vector<int> own = {board.address};
    if (board.hasAddress2) own.push_back(board.address2);
    // The key is worked out once for each spelling of a port. Two spellings with the same key then
    // meet in addresses, where the pair of line and address must be new.
    auto [line, fresh] = lineOfPort.try_emplace(board.port);
    if (fresh) line->second = CanonicalLineKey(board.port);
    for (const int address : own) {
      const auto [found, added] = addresses.emplace(std::make_pair(line->second, address), i);
      if (!added) {
        error = Where(origin, board.line) + BoardLabel(board, i) + " has address " + std::to_string(address) +
                " on " + board.port + " as " + BoardLabel(boards[found->second], found->second) + " does";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

TBoardListResult ParseBoardList(const std::string& text, const std::string& origin) {
  TBoardListResult result;
  // The size is tested before parsing, so an oversized text costs no work in the JSON reader.
  if (text.size() > kMaxBoardListBytes) {
    result.error = origin + ": the board list is larger than " + std::to_string(kMaxBoardListBytes / 1024) + " KiB";
    return result;
  }
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    const std::string what = error.what();
    const std::size_t detail = what.find("syntax error");
    // The library counts bytes from 1 and gives 0 when it knows no position, while LineOfByte
    // counts from 0. Taking one off also keeps a newline that is itself the fault from moving the
    // message to the next line.
    result.error = Where(origin, LineOfByte(text, error.byte == 0 ? 0 : error.byte - 1)) + "not valid JSON" +
                   (detail == std::string::npos ? std::string() : " (" + what.substr(detail) + ")");
    return result;
  }
  if (!document.is_object() || !document.contains("boards") || !document["boards"].is_array()) {
    result.error = origin + ": the board list must be an object with a list \"boards\"";
    return result;
  }
  // Duplicate keys are looked for before the fields are checked, because the parsed document no
  // longer shows that a value was replaced.
  const TPositions positions = ScanPositions(text);
  if (positions.duplicateLine > 0) {
    result.error = Where(origin, positions.duplicateLine) + "\"" + positions.duplicateKey +
                   "\" is given twice in one object";
    return result;
  }
  const json& entries = document["boards"];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TFleetBoard board;
    board.line = i < positions.boardLines.size() ? positions.boardLines[i] : 0;
    TEntryCheck check(entries[i], board);
    if (!check.Run()) {
      int line = board.line;
      // The line of the faulty field is preferred; when the fault concerns the entry itself or the
      // field was not found by the scan, the line of the board stays.
      if (!check.Field().empty() && i < positions.fieldLines.size()) {
        const auto found = positions.fieldLines[i].find(check.Field());
        if (found != positions.fieldLines[i].end()) line = found->second;
      }
      result.error = Where(origin, line) + BoardLabel(board, i) + ": " + check.Why();
      // A refused list holds no boards: none of it is to be used.
      result.boards.clear();
      return result;
    }
    result.boards.push_back(std::move(board));
  }
  // Clashes are looked for only when every entry has passed, so each board here has a name, a port
  // and its addresses.
  if (!CheckClashes(result.boards, origin, result.error)) {
    result.boards.clear();
    return result;
  }
  result.ok = true;
  return result;
}

TBoardListResult LoadBoardList(const std::string& file) {
  TBoardListResult result;
  const TRegularFileRead read = ReadRegularFile(file, kMaxBoardListBytes, TRegularFileRules{true, true});
  if (!read.ok) {
    result.error = "cannot read the board list " + (read.missing ? file + ": no such file" : read.error);
    return result;
  }
  // The file name serves as the origin, so messages start with the file and the line.
  return ParseBoardList(read.content, file);
}

bool ChooseBoards(const std::vector<TFleetBoard>& boards, const TBoardChoice& choice,
                  std::vector<TFleetBoard>& chosen, std::string& error) {
  chosen.clear();
  // All names are looked up before a board is chosen, so one misspelt name refuses the choice
  // instead of leaving that board out.
  for (const std::string& name : choice.names) {
    if (std::none_of(boards.begin(), boards.end(), [&](const TFleetBoard& b) { return b.name == name; })) {
      error = "no board is named \"" + name + "\" in the board list";
      return false;
    }
  }
  // Going through the list rather than the choice keeps the list's order and takes a board once,
  // even if it is both named and in the group.
  for (const TFleetBoard& board : boards) {
    const bool named = std::find(choice.names.begin(), choice.names.end(), board.name) != choice.names.end();
    const bool grouped = !choice.group.empty() &&
                         std::find(board.groups.begin(), board.groups.end(), choice.group) != board.groups.end();
    if (choice.all || named || grouped) chosen.push_back(board);
  }
  if (!choice.group.empty() && chosen.empty()) {
    error = "no board is in the group \"" + choice.group + "\"";
    return false;
  }
  return true;
}

}  // namespace banvero::fleet
