// banvero-cli dump: decode a string file as the editor loads it.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/CommandCatalogue.h"
#include "core/HexText.h"
#include "core/StrokeArray.h"

namespace banvero::cli {

namespace {

struct DumpOptions {
  std::string file;
  int library = -1;
  bool json = false;
};

int Dump(const DumpOptions& options) {
  TStrokeArray document;
  int marker = -1;
  int result = kCodecOk;
  if (const int failed = LoadForCli(options.file, options.library, document, marker, result); failed != kExitDone)
    return failed;
  const bool hasMarker = marker >= 0;
  const int library = document.Library();

  if (options.json) {
    nlohmann::json commands = nlohmann::json::array();
    for (int i = 0; i < document.Count(); ++i) {
      const std::string stored = document.GetStoredText(i);
      commands.push_back({{"code", document.GetCode(i)},
                          {"name", CommandEnglishName(library, document.GetCode(i))},
                          {"text", Ibm866ToUtf8(stored)},
                          {"hex", ToHex(stored)}});
    }
    const nlohmann::json out = {{"library", library},
                                {"marker", hasMarker ? nlohmann::json(marker) : nlohmann::json(nullptr)},
                                {"result", result},
                                {"commands", commands}};
    std::cout << out.dump(2) << '\n';
  } else {
    std::printf("Library %d: %s%s\n", library, LibraryEnglishName(library), hasMarker ? "" : " (no marker)");
    for (int i = 0; i < document.Count(); ++i) {
      const int code = document.GetCode(i);
      std::printf("%4d  %3d  %-45s \"%s\"\n", i + 1, code, CommandEnglishName(library, code),
                  Ibm866ToUtf8(document.GetStoredText(i)).c_str());
    }
  }
  if (result == kCodecBadFormat) return Fail(kExitBadInput, options.file + ": a byte that is no command of the library");
  return kExitDone;
}

}  // namespace

void AddDumpCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<DumpOptions>();
  auto* command = app.add_subcommand("dump", "Decode a string file into its commands");
  command->add_option("FILE", options->file, "String file")->required();
  command->add_option("--library", options->library, "Library when the file has no marker")
      ->check(CLI::Range(0, kLibraryCount - 1));
  command->add_flag("--json", options->json, "Print one JSON document");
  command->callback([&run, options] { run = [options] { return Dump(*options); }; });
}

BANVERO_CLI_COMMAND(AddDumpCommand);

}  // namespace banvero::cli
