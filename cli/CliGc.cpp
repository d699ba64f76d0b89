// banvero-cli gc: removes the stored programs that no recent log line refers to.
#include <cstdio>
#include <ctime>
#include <memory>

#include "CliCommon.h"
#include "core/FillIn.h"
#include "shell/ContentStore.h"
#include "shell/FleetStatusFile.h"
#include "shell/TransferLog.h"

namespace banvero::cli {

namespace {

constexpr int kMaxKeepDays = 36500;

// What the boards hold and are to hold by the status file, kept whatever the log's age.
void KeepStatusPrograms(const TFleetStatusFile& status, std::set<std::string>& keep) {
  for (const auto& [name, note] : status.checks) keep.insert(note.sha256);
  for (const auto& [name, entry] : status.overrides) keep.insert(entry.sha256);
}

int CollectGarbage(int keepDays) {
  const std::string log = TransferLogPath();
  const std::string store = ContentStoreFolder();
  if (log.empty() || store.empty()) return Fail(kExitFailed, T("no state folder: no home folder"));
  std::set<std::string> keep;
  const std::time_t since = std::time(nullptr) - static_cast<std::time_t>(keepDays) * 86400;
  // A log that cannot be read says nothing of what is still needed: nothing is removed.
  if (std::string error; !ReferencedContent(log, since, keep, error)) return Fail(kExitFailed, error);
  TFleetStatusFile status;
  if (std::string error; !ReadFleetStatusFile(FleetStatusPath(), status, error)) return Fail(kExitFailed, error);
  KeepStatusPrograms(status, keep);
  const TContentCollection collected = CollectContent(store, keep);
  if (!collected.ok) return Fail(kExitFailed, collected.error);
  std::printf("%s\n", FillIn(T("removed %1 stored program(s) (%2 bytes), kept %3"),
                             {std::to_string(collected.removed), std::to_string(collected.removedBytes),
                              std::to_string(collected.kept)})
                          .c_str());
  return kExitDone;
}

void AddGcCommand(CLI::App& app, Action& run) {
  auto keepDays = std::make_shared<int>(0);
  auto* command = app.add_subcommand("gc", "Remove the stored programs no log line of the last N days refers to");
  command->add_option("--keep-days", *keepDays, "Keep what log lines of the last N days refer to")
      ->required()
      ->check(CLI::Range(0, kMaxKeepDays));
  command->callback([&run, keepDays] { run = [keepDays] { return CollectGarbage(*keepDays); }; });
}

}  // namespace

BANVERO_CLI_COMMAND(AddGcCommand);

}  // namespace banvero::cli
