/*
 * Turns JSON text into two maps of resolved program paths, then answers from them which path
 * applies to a board. Loading reads the file under the size limit and passes its text and absolute
 * folder to the parser, which refuses unknown keys before it reads either map. The lookup uses the
 * finished maps alone and opens no program file, so a path that leads nowhere goes unnoticed here.
 */
#include "device/fleet/DesiredPrograms.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/RegularFile.h"

namespace banvero::fleet {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxPathLength = 4096;

// Normalizing works on the text only: folder /srv/lists with "../a.$$$" gives /srv/a.$$$.
// Different spellings of one path thus become equal, which the group comparison in
// DesiredProgramFor relies on.
std::string Resolved(const std::string& folder, const std::string& path) {
  const std::filesystem::path given(path);
  return (given.is_absolute() ? given : std::filesystem::path(folder) / given).lexically_normal().string();
}

// One of the two maps: names to non-empty paths of bounded length.
bool ReadMap(const json& document, const char* key, const std::string& folder, const std::string& origin,
             std::map<std::string, std::string>& out, std::string& error) {
  const auto found = document.find(key);
  // Either map may be left out; its output then stays empty.
  if (found == document.end()) return true;
  if (!found->is_object()) {
    error = origin + ": \"" + key + "\" must be an object of names and program files";
    return false;
  }
  for (const auto& [name, path] : found->items()) {
    const std::string where = origin + ": \"" + key + "\" entry \"" + name.substr(0, kMaxNameLength) + "\"";
    if (name.empty() || name.size() > kMaxNameLength) {
      error = where + ": a name of 1 to " + std::to_string(kMaxNameLength) + " characters is needed";
      return false;
    }
    // The type test must come first, because get_ref throws on a value that is no string. A zero
    // character is refused since file calls that take C strings would end the path there.
    if (!path.is_string() || path.get_ref<const std::string&>().empty() ||
        path.get_ref<const std::string&>().size() > kMaxPathLength ||
        path.get_ref<const std::string&>().find('\0') != std::string::npos) {
      error = where + ": the program must be a file name";
      return false;
    }
    out[name] = Resolved(folder, path.get<std::string>());
  }
  return true;
}

}  // namespace

bool ParseDesiredPrograms(const std::string& text, const std::string& folder, const std::string& origin,
                          TDesiredPrograms& desired, std::string& error) {
  desired = TDesiredPrograms{};
  if (text.size() > kMaxDesiredBytes) {
    error = origin + ": larger than " + std::to_string(kMaxDesiredBytes / 1024) + " KiB";
    return false;
  }
  // With exceptions turned off, malformed text comes back as a discarded value, tested on the next
  // line.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = origin + ": no JSON object";
    return false;
  }
  for (const auto& [key, value] : document.items()) {
    if (key != "groups" && key != "boards") {
      error = origin + ": unknown key \"" + key.substr(0, kMaxNameLength) + "\" (only \"groups\" and \"boards\")";
      return false;
    }
  }
  return ReadMap(document, "groups", folder, origin, desired.groups, error) &&
         ReadMap(document, "boards", folder, origin, desired.boards, error);
}

bool LoadDesiredPrograms(const std::string& file, TDesiredPrograms& desired, std::string& error) {
  const TRegularFileRead read = ReadRegularFile(file, kMaxDesiredBytes, TRegularFileRules{true, false});
  if (!read.ok) {
    error = read.missing ? "cannot read " + file + ": no such file" : read.error;
    return false;
  }
  // Made absolute first: a bare "list.json" has an empty parent path, and its programs would
  // otherwise get relative paths.
  const std::string folder = std::filesystem::absolute(std::filesystem::path(file)).parent_path().string();
  return ParseDesiredPrograms(read.content, folder, file, desired, error);
}

bool DesiredProgramFor(const TFleetBoard& board, const TDesiredPrograms& desired, std::string& program,
                       std::string& error) {
  program.clear();
  if (const auto own = desired.boards.find(board.name); own != desired.boards.end()) {
    program = own->second;
    return true;
  }
  std::string from;
  for (const std::string& group : board.groups) {
    const auto found = desired.groups.find(group);
    // Groups that name the same path agree, so only a second, different path is a conflict. With
    // groups a and b both naming x.$$$ the board gets x.$$$; if c names y.$$$, the error quotes a
    // and c.
    if (found == desired.groups.end() || found->second == program) continue;
    if (!program.empty()) {
      error = "the groups \"" + from + "\" and \"" + group + "\" name different programs (" + program + ", " +
              found->second + "); give the board its own entry";
      program.clear();
      return false;
    }
    program = found->second;
    from = group;
  }
  return true;
}

}  // namespace banvero::fleet
