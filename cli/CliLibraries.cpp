// banvero-cli libraries: the device library catalogue.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/DeviceLibrary.h"

namespace banvero::cli {

namespace {

// Lists the device libraries by walking the indexes from 0 to kLibraryCount - 1 and asking the
// library functions for each one's properties. ListLibraries prints them as a JSON array built
// from LibraryJson or as a fixed-width table; no file or board is involved.
nlohmann::json LibraryJson(int library) {
  const TGeometry geometry = LibraryGeometry(library);
  // This is plain nlohmann::json, which sorts its keys, so the output order is alphabetical and
  // not the order written here.
  return {{"index", library},
          {"name", LibraryEnglishName(library)},
          {"symbols", geometry.symbols},
          {"lines", geometry.lines},
          {"double", IsDoubleBoard(library)},
          {"threeColor", IsThreeColor(library)},
          {"speed", LibraryBaudRate(library)},
          {"features", LibraryFeatures(library)},
          {"read", CanReadDevice(library)},
          {"lowestSymbol", LowestSymbolCode(library)},
          {"protocol", ProtocolName(LibraryProtocol(library))}};
}

int ListLibraries(bool json) {
  if (json) {
    nlohmann::json all = nlohmann::json::array();
    for (int library = 0; library < kLibraryCount; ++library) all.push_back(LibraryJson(library));
    std::cout << all.dump(2) << '\n';
    return kExitDone;
  }
  // The widths here must stay equal to those of the row format below, or the headings no longer
  // stand over their columns.
  std::printf("%-3s %-40s %-6s %-6s %-6s %-6s %-8s %-4s %-6s %s\n", "#", "Name", "Size", "Double", "Color3",
              "Speed", "Features", "Read", "Lowest", "Protocol");
  for (int library = 0; library < kLibraryCount; ++library) {
    const TGeometry geometry = LibraryGeometry(library);
    // Lines come first: a geometry of 2 lines and 16 symbols shows as 2x16.
    const std::string size = std::to_string(geometry.lines) + "x" + std::to_string(geometry.symbols);
    std::printf("%-3d %-40s %-6s %-6s %-6s %-6d %-8d %-4s %-6d %s\n", library, LibraryEnglishName(library),
                size.c_str(), IsDoubleBoard(library) ? "yes" : "no", IsThreeColor(library) ? "yes" : "no",
                LibraryBaudRate(library), LibraryFeatures(library), CanReadDevice(library) ? "yes" : "no",
                LowestSymbolCode(library), ProtocolName(LibraryProtocol(library)));
  }
  return kExitDone;
}

}  // namespace

void AddLibrariesCommand(CLI::App& app, Action& run) {
  auto* command = app.add_subcommand("libraries", "List the thirteen device libraries");
  // The flag lives on the heap because the stored action reads it after this function has
  // returned.
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "Print one JSON document");
  command->callback([&run, json] { run = [json] { return ListLibraries(*json); }; });
}

BANVERO_CLI_COMMAND(AddLibrariesCommand);

}  // namespace banvero::cli
