// banvero-cli info: the tool-tip text of a string file.
#include <iostream>

#include "CliCommon.h"
#include "core/InfoTip.h"
#include "core/WordSplit.h"
#include "core/FillIn.h"

namespace banvero::cli {

namespace {

// Checks that the path is a regular file, builds its tip text and prints it line by line; an empty
// tip is taken as a file that could not be opened.
int Info(const std::string& file) {
  if (int failed = kExitDone; !RegularFileOrFail(file, failed)) return failed;
  const std::string tip = BuildInfoTip(file);
  if (tip.empty()) return Fail(kExitFailed, FillIn(T("cannot open %1"), {file}));
  // Words are numbered from 1, so the loop includes n, which is counted once because tip does not
  // change.
  for (std::size_t i = 1, n = WordCount(tip, "\r\n"); i <= n; ++i) std::cout << ExtractWord(i, tip, "\r\n") << '\n';
  return kExitDone;
}

}  // namespace

void AddInfoCommand(CLI::App& app, Action& run) {
  auto file = std::make_shared<std::string>();
  auto* command = app.add_subcommand("info", "Print the tool-tip text of a string file");
  command->add_option("FILE", *file, "String file")->required();
  command->callback([&run, file] { run = [file] { return Info(*file); }; });
}

BANVERO_CLI_COMMAND(AddInfoCommand);

}  // namespace banvero::cli
