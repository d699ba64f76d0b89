/*
 * Turns the fleet status into JSON and back, with one object per board below "boards" that may
 * hold a "check" and an "override". Reading is strict about the outer shape and lenient inside it:
 * a document without a boards object is refused, while a malformed board or override is skipped
 * and the rest kept. Writing makes the folder, asks OwnFolderProblem about it and then replaces
 * the file. The written document comes from the two maps alone, so a caller changing one board has
 * to read the file first or the other boards' entries are lost.
 */
#include "shell/FleetStatusFile.h"

#include <nlohmann/json.hpp>

#include "core/FileIO.h"
#include "core/RegularFile.h"
#include "shell/ContentStore.h"
#include "shell/UserFolders.h"

namespace banvero {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxStatusBytes = 16u * 1024u * 1024u;
constexpr std::size_t kMaxTextLength = 2000;
constexpr std::size_t kMaxDifferences = 20;

// A missing key and a value of another type both read as empty text. The length limit counts
// bytes, so a cut can fall inside a UTF-8 character.
std::string Text(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>().substr(0, kMaxTextLength);
}

TBoardCheckNote NoteFrom(const json& object) {
  TBoardCheckNote note;
  note.time = Text(object, "time");
  note.state = Text(object, "state");
  note.sha256 = Text(object, "sha256");
  if (const auto found = object.find("differences"); found != object.end() && found->is_array()) {
    for (const json& line : *found) {
      // Entries that are no strings don't use up the limit; strings past the twentieth are
      // dropped.
      if (line.is_string() && note.differences.size() < kMaxDifferences)
        note.differences.push_back(line.get<std::string>().substr(0, kMaxTextLength));
    }
  }
  return note;
}

// An override with a hash the store could hold and an end that can be read; false otherwise.
bool OverrideFrom(const json& object, TBoardOverride& entry) {
  // The entry is filled in before it is judged, so after a false result the caller must throw it
  // away.
  entry.sha256 = Text(object, "sha256");
  entry.file = Text(object, "file");
  entry.previous = Text(object, "previous");
  if (const auto found = object.find("priority"); found != object.end() && found->is_number_integer())
    entry.priority = found->get<int>();
  // A bad previous hash doesn't cost the override: it becomes empty, which already stands for
  // unknown.
  if (!entry.previous.empty() && !IsContentName(entry.previous)) entry.previous.clear();
  return IsContentName(entry.sha256) && ParseLogTime(Text(object, "until"), entry.until);
}

}  // namespace

std::string FleetStatusPath() {
  const std::string folder = StateFolder();
  // No separator is added, so the folder text has to end in '/'.
  return folder.empty() ? folder : folder + "fleet-status.json";
}

bool ReadFleetStatusFile(const std::string& path, TFleetStatusFile& status, std::string& error) {
  // Cleared before anything can fail, so an error never leaves the caller with entries from an
  // earlier read.
  status = TFleetStatusFile{};
  const TRegularFileRead file = ReadRegularFile(path, kMaxStatusBytes, kOwnFileRules);
  if (file.missing) return true;
  if (!file.ok) {
    error = "cannot read the fleet status: " + file.error;
    return false;
  }
  // With exceptions off, a syntax error comes back as a discarded value. The contains test must
  // precede document["boards"], because indexing a const object by an absent key is undefined.
  const json document = json::parse(file.content, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("boards") ||
      !document["boards"].is_object()) {
    error = path + " is no fleet status file";
    return false;
  }
  for (const auto& [name, board] : document["boards"].items()) {
    if (!board.is_object()) continue;
    if (const auto check = board.find("check"); check != board.end() && check->is_object())
      status.checks[name] = NoteFrom(*check);
    if (const auto entry = board.find("override"); entry != board.end() && entry->is_object()) {
      // An override whose end has passed is still loaded; ComputeFleetStatus compares it with the
      // clock.
      if (TBoardOverride parsed; OverrideFrom(*entry, parsed)) status.overrides[name] = parsed;
    }
  }
  return true;
}

bool WriteFleetStatusFile(const std::string& path, const TFleetStatusFile& status, std::string& error) {
  if (path.empty()) {
    error = "no folder for the fleet status (no home folder)";
    return false;
  }
  // Keeps the slash: "a/b.json" gives "a/". Without any slash, npos + 1 wraps to 0 and the folder
  // is empty.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  MakeFolders(folder);
  if (std::string problem = OwnFolderProblem(folder); !problem.empty()) {
    error = "cannot write the fleet status: " + problem;
    return false;
  }
  // An explicit object, since a default json is null: an empty status would then be written as
  // "boards": null, which the reader refuses.
  json boards = json::object();
  for (const auto& [name, note] : status.checks) {
    boards[name]["check"] = {{"time", note.time}, {"state", note.state}, {"sha256", note.sha256},
                             {"differences", note.differences}};
  }
  for (const auto& [name, entry] : status.overrides) {
    boards[name]["override"] = {{"sha256", entry.sha256}, {"file", entry.file}, {"until", LogTimeText(entry.until)},
                                  {"priority", entry.priority}, {"previous", entry.previous}};
  }
  // The replace handler matters for texts cut inside a character: the default one throws on
  // invalid UTF-8.
  const std::string text =
      json{{"boards", boards}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (!WritePrivateFileAtomically(path, text.data(), text.size())) {
    error = "cannot write the fleet status: " + CannotWriteText(path);
    return false;
  }
  return true;
}

}  // namespace banvero
