#pragma once
// What the boards should hold, from a JSON file a person writes:
//   {"groups": {"NAME": "file.$$$"}, "boards": {"NAME": "file.$$$"}}
// A board's own entry wins over its groups'; relative paths are taken from
// the file's folder, so the file and its programs can move together.
#include <map>
#include <string>

#include "device/fleet/BoardList.h"

namespace banvero::fleet {

struct TDesiredPrograms {
  std::map<std::string, std::string> groups;  // group name → program path (already resolved)
  std::map<std::string, std::string> boards;  // board name → program path (already resolved)
};

// Longest desired-state file read.
inline constexpr std::size_t kMaxDesiredBytes = 4 * 1024 * 1024;

// Parses and checks the text; `folder` resolves relative paths, `origin` names the file in errors.
bool ParseDesiredPrograms(const std::string& text, const std::string& folder, const std::string& origin,
                          TDesiredPrograms& desired, std::string& error);
bool LoadDesiredPrograms(const std::string& file, TDesiredPrograms& desired, std::string& error);

// The program `board` should hold: its own entry, else its groups' one.
// "" with no error when nothing names it; false when two of its groups name
// different programs and it has no entry of its own to settle it.
bool DesiredProgramFor(const TFleetBoard& board, const TDesiredPrograms& desired, std::string& program,
                       std::string& error);

}  // namespace banvero::fleet
