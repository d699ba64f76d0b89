/*
 * Picks the settings file for a command and checks it before use; the check and the session both
 * get the path from CliSettingsFile, so they cannot disagree.
 */
#include "CliSettings.h"

#include <unistd.h>

#include "CliCommon.h"
#include "shell/SettingsLocation.h"
#include "shell/sIni.h"
#include "core/FillIn.h"

namespace banvero::cli {

std::string CliSettingsFile(const std::string& ini) {
  return ini.empty() ? SettingsFilePath(ProgramFolder()) : ini;
}

int CheckCliSettingsFile(const std::string& ini) {
  const std::string file = CliSettingsFile(ini);
  if (const std::string problem = SettingsFileProblem(file); !problem.empty()) return Fail(kExitFailed, problem);
  // Readability is tested here just for a file named by --ini.
  if (!ini.empty() && ::access(ini.c_str(), R_OK) != 0) return Fail(kExitFailed, FillIn(T("cannot read the settings file %1"), {ini}));
  return kExitDone;
}

}  // namespace banvero::cli
