// banvero-cli flash: the file table of a flash module (real or simulated).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "flash/FlashListing.h"
#include "flash/FlashStamp.h"
#include "flash/ModuleSpec.h"
#include "flash/ShortName.h"

namespace banvero::cli {

namespace {

struct FlashOptions {
  std::string module;
  bool json = false;
  std::string file;  // store FILE, restore NAME OUT
  std::string name;  // restore, delete
};

// Page count on stderr while a transfer runs, when stderr is a terminal.
class PageProgress {
 public:
  explicit PageProgress(TSerialFat& table) : table_(table) {
    if (::isatty(STDERR_FILENO) == 0) return;
    table_.OnPageProgress = [this] { std::fprintf(stderr, "\rflash pages: %d", ++pages_); };
  }
  ~PageProgress() {
    table_.OnPageProgress = nullptr;
    if (pages_ > 0) std::fprintf(stderr, "\n");
  }

 private:
  TSerialFat& table_;
  int pages_ = 0;
};

int ModuleFailure(int result, const std::string& what) {
  switch (result) {
    case kFatNoSpace:
      return Fail(kExitFailed, what + ": not enough space on the module; delete files or pack it");
    case kFatNoModule:
      return Fail(kExitFailed, what + ": no flash module answers (check the cable)");
    case kFatDamaged:
      return Fail(kExitFailed, what + ": the file table of the module is damaged; format the module");
    default:
      return Fail(kExitFailed, what + ": the flash module failed (check the cable)");
  }
}

nlohmann::json FileJson(const TListedFile& file, int pageSize) {
  const TFileEntry& e = file.Entry;
  return {{"name", ListedName(e)},
          {"size", e.Size},
          {"stamp", e.Stamp},
          {"crc", e.Crc},
          {"entry", file.Address},
          {"data", static_cast<std::int64_t>(e.DataPage) * pageSize + e.DataOffset}};
}

void PrintFile(int row, const TListedFile& file) {
  const TFileEntry& e = file.Entry;
  std::printf("%4d  %-12s %9d  %-19s  %s\n", row, ListedName(e).c_str(), e.Size, StampIsoText(e.Stamp).c_str(),
              CrcText(e.Crc).c_str());
}

int List(TSerialFat& table, const FlashOptions& options) {
  std::vector<TListedFile> files;
  const int result = table.ListFiles(files);
  if (result == kFatNoModule) return ModuleFailure(result, "list");
  if (options.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const TListedFile& file : files) out.push_back(FileJson(file, table.Mem().PageSize()));
    std::cout << out.dump(2) << '\n';
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) PrintFile(static_cast<int>(i + 1), files[i]);
  }
  return result == kFatDone ? kExitDone : ModuleFailure(result, "list");
}

int Free(TSerialFat& table, const FlashOptions& options) {
  const std::int64_t free = table.FreeSize();
  if (options.json) {
    std::cout << nlohmann::json{{"free", free}, {"capacity", table.Capacity()}}.dump(2) << '\n';
  } else {
    std::printf("%lld\n", static_cast<long long>(free));
  }
  return kExitDone;
}

int Store(TSerialFat& table, const FlashOptions& options) {
  std::vector<std::uint8_t> data;
  const TReadResult read = ReadWholeFile(options.file, static_cast<std::size_t>(table.Capacity()), data);
  if (read == TReadResult::CannotOpen) return Fail(kExitFailed, "cannot read " + options.file);
  if (read == TReadResult::TooLarge) return ModuleFailure(kFatNoSpace, "store " + options.file);
  const std::string name = ShortFileName(options.file);
  std::vector<TListedFile> files;
  const int listed = table.ListFiles(files);
  if (listed != kFatDone) return ModuleFailure(listed, "store " + options.file);
  if (HasStoredName(files, name)) {
    return Fail(kExitBadInput, "a file named " + Win1251ToUtf8(name) + " is already on the module; rename the file");
  }
  if (static_cast<std::int64_t>(data.size()) >= kLargeFileWarning) {
    std::cerr << "banvero-cli: warning: " << options.file
              << " is larger than 4000 bytes; the board may not show it correctly\n";
  }
  int result = kFatDone;
  {
    PageProgress progress(table);
    result = table.StoreFile(data, options.file);
  }
  if (result != kFatDone) return ModuleFailure(result, "store " + options.file);
  // The new entry's addresses are known only from a fresh listing; read it only when printed.
  if (options.json && table.ListFiles(files) == kFatDone && !files.empty())
    std::cout << FileJson(files.back(), table.Mem().PageSize()).dump(2) << '\n';
  return kExitDone;
}

// The stamp of the file with that name, or a usage failure.
bool FindNamed(TSerialFat& table, const std::string& name, TListedFile& file, int& exitCode) {
  std::vector<TListedFile> files;
  const int listed = table.ListFiles(files);
  if (listed == kFatNoModule) {
    exitCode = ModuleFailure(listed, name);
    return false;
  }
  const int index = FindByListedName(files, name);
  if (index < 0) {
    exitCode = Fail(kExitBadInput, "no file named " + name + " on the module");
    return false;
  }
  file = files[static_cast<std::size_t>(index)];
  return true;
}

int Restore(TSerialFat& table, const FlashOptions& options) {
  TListedFile file;
  int exitCode = kExitDone;
  if (!FindNamed(table, options.name, file, exitCode)) return exitCode;
  bool crcMatches = false;
  int result = kFatDone;
  {
    PageProgress progress(table);
    result = table.RestoreFile(options.file, file.Entry.Stamp, crcMatches);
  }
  if (result == kFatFileError) return Fail(kExitFailed, "cannot write " + options.file);
  if (result != kFatDone) return ModuleFailure(result, "restore " + options.name);
  if (!crcMatches) {
    return Fail(kExitFailed, "restored " + options.name + " to " + options.file +
                                 ", but its data no longer matches its CRC: the copy on the module is damaged");
  }
  return kExitDone;
}

int Delete(TSerialFat& table, const FlashOptions& options) {
  TListedFile file;
  int exitCode = kExitDone;
  if (!FindNamed(table, options.name, file, exitCode)) return exitCode;
  PageProgress progress(table);
  const int result = table.DeleteFile(file.Entry.Stamp);
  if (result != kFatDone) return ModuleFailure(result, "delete " + options.name);
  // Deleting leaves a gap; close it at once, as the window does.
  const int packed = table.Pack();
  return packed == kFatDone ? kExitDone : ModuleFailure(packed, "pack after delete");
}

int Pack(TSerialFat& table) {
  PageProgress progress(table);
  const int result = table.Pack();
  return result == kFatDone ? kExitDone : ModuleFailure(result, "pack");
}

int Format(TSerialFat& table) {
  return table.Format() ? kExitDone : ModuleFailure(kFatFailed, "format");
}

int RunFlash(const FlashOptions& options, const std::string& command) {
  TModuleSpec spec;
  std::string error;
  if (!ParseModuleSpec(options.module, spec, error)) return Fail(kExitUsage, error);
  TOpenedModule module = OpenFlashModule(spec, false);
  if (module.DriverFailed) {
    std::string hint;
    if (spec.Kind == TModuleKind::Ppdev && module.OpenError == EACCES) hint = " (is the user in the lp group?)";
    if (spec.Kind == TModuleKind::RawIo && module.OpenError == EPERM) hint = " (raw port access needs root)";
    return Fail(kExitFailed, "cannot open the flash module: " + module.Problem + hint);
  }
  TSerialFat& table = *module.Table;
  if (!table.HasModule()) return ModuleFailure(kFatNoModule, command);
  if (command == "list") return List(table, options);
  if (command == "free") return Free(table, options);
  if (command == "store") return Store(table, options);
  if (command == "restore") return Restore(table, options);
  if (command == "delete") return Delete(table, options);
  if (command == "pack") return Pack(table);
  return Format(table);
}

}  // namespace

void AddFlashCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<FlashOptions>();
  auto* flash = app.add_subcommand("flash", "Store, list, restore, delete and pack files on a flash module");
  flash->add_option("--module", options->module,
                    "sim:IMAGE[,chip=0xNN][,busy=US], ppdev:/dev/parportN, io:0xNNN")
      ->required();
  flash->add_flag("--json", options->json, "Print one JSON document");
  flash->require_subcommand(1);

  auto add = [&](const char* name, const char* help) {
    auto* command = flash->add_subcommand(name, help);
    command->fallthrough();
    command->callback([&run, options, name] { run = [options, name] { return RunFlash(*options, name); }; });
    return command;
  };
  add("list", "List the stored files");
  add("free", "Print the free space in bytes");
  add("store", "Store a file")->add_option("FILE", options->file, "File to store")->required();
  auto* restore = add("restore", "Write a stored file to disk");
  restore->add_option("NAME", options->name, "Stored name")->required();
  restore->add_option("OUT", options->file, "File to write")->required();
  add("delete", "Delete a stored file, then pack")->add_option("NAME", options->name, "Stored name")->required();
  add("pack", "Pack the free space");
  add("format", "Erase the file table");
}

BANVERO_CLI_COMMAND(AddFlashCommand);

}  // namespace banvero::cli
