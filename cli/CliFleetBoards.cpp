/*
 * Turns a command line's choice of boards into a list that is ready to use. LoadChosenBoards
 * settles on a file, loads it, narrows it to the choice and tests the ports against the settings;
 * the first step that fails prints its reason and decides the exit code. The option helpers bind
 * CLI11 options to variables of the caller, so these must outlive the parsing that fills them.
 */
#include "CliFleetBoards.h"

#include <filesystem>

#include "CliCommon.h"
#include "CliSettings.h"
#include "core/FillIn.h"
#include "device/fleet/BoardPorts.h"
#include "device/fleet/FleetRunner.h"
#include "device/lines/PortList.h"
#include "shell/UserFolders.h"
#include "shell/sIni.h"

namespace banvero::cli {

// The name is appended without a separator, so the folder has to end in one. An empty folder gives
// an empty result, not a bare boards.json that would be looked up in the current directory.
std::string DefaultBoardsFile() {
  const std::string folder = ConfigFolder();
  return folder.empty() ? std::string() : folder + "boards.json";
}

int LoadChosenBoards(const std::string& boardsFile, fleet::TBoardChoice choice, const std::string& ini,
                     bool everyWhenNone, std::vector<fleet::TFleetBoard>& chosen) {
  const std::string file = boardsFile.empty() ? DefaultBoardsFile() : boardsFile;
  if (file.empty()) return Fail(kExitFailed, T("no board list: give --boards FILE"));
  std::error_code code;
  // With an error code the test does not throw: a missing path, an unreadable one and a directory
  // all end in this message.
  if (!std::filesystem::is_regular_file(file, code)) return Fail(kExitFailed, FillIn(T("cannot read the board list %1"), {file}));
  const fleet::TBoardListResult list = fleet::LoadBoardList(file);
  if (!list.ok) return Fail(kExitBadInput, list.error);
  // `choice` is a copy, so switching it to every board does not reach the caller's options.
  if (everyWhenNone && choice.names.empty() && choice.group.empty()) choice.all = true;
  std::string error;
  if (!fleet::ChooseBoards(list.boards, choice, chosen, error)) return Fail(kExitUsage, error);
  // COM numbers are checked against the settings now, so a list that cannot
  // work fails as a whole instead of board by board in the middle of a run.
  if (const int checked = CheckCliSettingsFile(ini); checked != kExitDone) return checked;
  const TsIni settings(CliSettingsFile(ini));
  if (!fleet::CheckBoardPorts(chosen, &settings, PresentPorts(), file, error)) return Fail(kExitBadInput, error);
  return kExitDone;
}

CLI::Option_group* AddBoardChoiceOptions(CLI::App& command, std::string& boardsFile, fleet::TBoardChoice& choice,
                                         const std::string& allText) {
  command.add_option("--boards", boardsFile, "Board list (default: boards.json in the configuration folder)");
  auto* board = command.add_option("--board", choice.names, "A board by its name (may be repeated)");
  auto* group = command.add_option("--group", choice.group, "Every board of a group");
  auto* all = command.add_flag("--all", choice.all, allText);
  auto* chosen = command.add_option_group("boards", "Which boards");
  chosen->add_option(board);
  chosen->add_option(group);
  chosen->add_option(all);
  return chosen;
}

void AddJobsOption(CLI::App& command, int& jobs) {
  command.add_option("--jobs", jobs, "Lines served at the same time (default: every line, at most 64)")
      ->check(CLI::Range(1, fleet::kMaxFleetWorkers));
}

}  // namespace banvero::cli
