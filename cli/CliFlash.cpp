// banvero-cli flash: the file table of a flash module (real or simulated).
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliCommon.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "flash/ChainCheck.h"
#include "flash/FlashListing.h"
#include "flash/FlashStamp.h"
#include "flash/ImageFile.h"
#include "flash/ModuleSpec.h"
#include "flash/ShortName.h"
#include "core/FillIn.h"
#include "core/Translation.h"

namespace banvero::cli {

namespace {

// One instance serves all the subcommands: AddFlashCommand binds the command line to these fields
// and RunFlash reads them after parsing. A field the chosen subcommand does not bind keeps its
// default, so entry == 0 means that no row was named.
struct FlashOptions {
  std::string module;
  bool json = false;
  std::string file;  // store FILE, restore NAME OUT
  std::string name;  // restore, delete
  int entry = 0;     // restore, delete: the row of `list`, when several share the name
};

// Page count on stderr while a transfer runs, when stderr is a terminal.
class PageProgress {
 public:
  // Hooks the table's page callback for the lifetime of this object. The callback holds a pointer
  // to the object, so the object must not be copied or moved while it is hooked, and the table
  // must outlive it.
  explicit PageProgress(TSerialFat& table) : table_(table) {
    if (::isatty(STDERR_FILENO) == 0) return;
    // The carriage return puts the next count over the last one. The count goes to stderr, so it
    // never mixes with the JSON or the rows on stdout.
    table_.OnPageProgress = [this] { std::fprintf(stderr, "\rflash pages: %d", ++pages_); };
  }
  // The hook is cleared first, since it points into this object. The line is ended only when a
  // count was shown, so a quiet or redirected run leaves no blank line.
  ~PageProgress() {
    table_.OnPageProgress = nullptr;
    if (pages_ > 0) std::fprintf(stderr, "\n");
  }

 private:
  TSerialFat& table_;
  int pages_ = 0;
};

// The text is only marked for translation here, because a constexpr value cannot hold a run-time
// lookup; T() translates it where it is printed.
constexpr const char* kDamagedAdvice = N_(
    "the file table of the module is damaged; restore the files you need first ('flash list', 'flash verify', "
    "'flash restore'), then 'flash repair' (it says what it drops); 'flash format' is the last step and loses "
    "every file on the module");

// Turns a result code of the table into advice for the user; the cases differ in text, not in exit
// code. kFatDone must be handled before the call, since the default case would report it as a
// module failure. List, Free, Verify and FindNamed also take out kFatNoModule first: RunFlash has
// already seen the module answer, so from them that code means an unusable header.
int ModuleFailure(int result, const std::string& what) {
  switch (result) {
    case kFatNoSpace:
      return Fail(kExitFailed, what + ": " + T("not enough space on the module; delete files or pack it"));
    case kFatNoModule:
      return Fail(kExitFailed, what + ": " + T("no flash module answers (check the cable)"));
    case kFatDamaged:
      return Fail(kExitFailed, what + ": " + T(kDamagedAdvice));
    default:
      return Fail(kExitFailed, what + ": " + T("the flash module failed (check the cable)"));
  }
}

// A module that answers but whose table header is blank or foreign.
int HeaderFailure(const std::string& what) {
  return Fail(kExitFailed, what + ": " +
                                  T("the module's file table is not formatted; 'flash repair' rewrites its header "
                                    "(keeping the files it still leads to) and says what it drops"));
}

// A query's refusal of a table with a damaged entry, naming it and its field.
int DamageFailure(const std::string& what, const TChainDamage& damage) {
  // Row 0 stands for the header and real entries count from 1, as `list` prints them. Row 3 at
  // address 512 reads "entry 3 (at address 512)".
  const std::string where =
      damage.Row == 0 ? "the table header" : "entry " + std::to_string(damage.Row) + " (at address " +
                                                 std::to_string(damage.Address) + ")";
  return Fail(kExitFailed, what + ": " + where + " of the module is damaged: " + damage.Problem + "; " + T(kDamagedAdvice));
}

// Only the files in front of a damaged entry (and its own, when only its
// link is bad) are shown: they can still be restored.
std::size_t SoundRows(const TChainDamage& damage) {
  // With row 3 damaged this gives 2, or 3 when only its link is bad. A damaged header has row 0,
  // which would give -1; max() turns that into 0 before the cast, where a negative number would
  // become a huge size.
  return static_cast<std::size_t>(std::max(0, damage.Row - (damage.LinkOnly ? 0 : 1)));
}

// The separator goes in front of each name but the first, so an empty list gives an empty string.
std::string NameList(const std::vector<TListedFile>& files) {
  std::string out;
  for (const TListedFile& file : files) out += (out.empty() ? "" : ", ") + ListedName(file.Entry);
  return out;
}

// `row` is the number `list` prints, which --entry takes.
nlohmann::json FileJson(const TListedFile& file, int pageSize, std::size_t row) {
  const TFileEntry& e = file.Entry;
  // "data" is a flat byte address. With 264-byte pages, page 3 and offset 10 give 3 * 264 + 10 =
  // 802. The page number is widened before the multiplication, so the product is worked out in 64
  // bits.
  return {{"row", row},
          {"name", ListedName(e)},
          {"size", e.Size},
          {"stamp", e.Stamp},
          {"crc", e.Crc},
          {"entry", file.Address},
          {"data", static_cast<std::int64_t>(e.DataPage) * pageSize + e.DataOffset}};
}

void PrintFile(int row, const TListedFile& file) {
  const TFileEntry& e = file.Entry;
  // The name comes already padded, because a printf width counts bytes and would leave a name with
  // multi-byte characters too short on screen.
  std::printf("%4d  %s %9d  %-19s  %s\n", row, PaddedListedName(e, kEntryNameSize).c_str(), e.Size, StampIsoText(e.Stamp).c_str(),
              CrcText(e.Crc).c_str());
}

// An erased module has no header yet, and the queries treat it as empty and not as broken: `list`
// and `verify` find no files, and `free` works out the space without reading the table.
bool Erased(TSerialFat& table) { return table.HeaderState() == THeaderState::Erased; }

// Prints the usable rows first and reports trouble afterwards, so a damaged table still shows the
// files that can be restored while the exit code says that the command failed.
int List(TSerialFat& table, const FlashOptions& options) {
  std::vector<TListedFile> files;
  const int result = Erased(table) ? kFatDone : table.ListFiles(files);
  if (result == kFatNoModule) return HeaderFailure("list");
  TChainDamage damage;
  // CheckChain is skipped for an erased module, which has no chain to follow; `damage` then stays
  // untouched and is not read, since `whole` is true.
  const bool whole = Erased(table) || CheckChain(table, damage);
  // The min() keeps resize() from growing the list: if the listing stopped before the damaged row,
  // growing it would add empty entries that look like files.
  if (!whole) files.resize(std::min(files.size(), SoundRows(damage)));
  if (options.json) {
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < files.size(); ++i) out.push_back(FileJson(files[i], table.Mem().PageSize(), i + 1));
    std::cout << out.dump(2) << '\n';
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) PrintFile(static_cast<int>(i + 1), files[i]);
  }
  // Damage is reported ahead of the result code, because it can name the row and the field.
  if (!whole) return DamageFailure("list", damage);
  return result == kFatDone ? kExitDone : ModuleFailure(result, "list");
}

// Takes one of three ways: an erased module is worked out from its capacity, a damaged chain is
// refused without any number, and only a whole chain is asked for its free space.
int Free(TSerialFat& table, const FlashOptions& options) {
  std::int64_t free = 0;
  TChainDamage damage;
  if (Erased(table)) {
    free = table.Capacity() - kTableHeaderSize;  // what the first store finds
  } else if (!CheckChain(table, damage)) {
    return DamageFailure("free", damage);
  } else if (const int result = table.FreeSpace(free); result != kFatDone) {
    // The table was opened and the module answered, so kFatNoModule here points at the header and
    // gets the advice on 'flash repair'.
    return result == kFatNoModule ? HeaderFailure("free") : ModuleFailure(result, "free");
  }
  if (options.json) {
    std::cout << nlohmann::json{{"free", free}, {"capacity", table.Capacity()}}.dump(2) << '\n';
  } else {
    std::printf("%lld\n", static_cast<long long>(free));
  }
  return kExitDone;
}

// A file whose old and new places overlap is moved by way of a spare copy
// in the free space, and so is a file whose link crosses a page end when
// that link changes; on a nearly full module there is no room for one.
void NoteRiskyMoves(const TSerialFat& table) {
  // The table gathers these counts while it moves files, so this is called after the store or the
  // pack. The callers do so before they look at the result, which brings the notes out for a
  // failed run too.
  if (table.RiskyMoves() > 0) {
    std::cerr << "banvero-cli: note: moved without a spare copy (no room for one on the module): "
              << NameList(table.RiskyMoved()) << "; 'flash verify' checks them.\n";
  }
  if (table.RiskyLinks() > 0) {
    std::cerr << "banvero-cli: note: " << table.RiskyLinks()
              << " links that cross a page end were rewritten in place (no room on the module for a spare copy); "
                 "had the power failed then, the files behind them would have dropped out of the list.\n";
  }
}

// Said before a pack starts: which files it moves without a spare copy,
// and what a power failure then costs.
void WarnPackRisk(const std::vector<TListedFile>& files) {
  // Nothing is said when no file is at risk. The wording follows the count, as one file and
  // several need different pronouns.
  if (files.empty()) return;
  std::cerr << "banvero-cli: warning: the module has no room for a spare copy of " << NameList(files)
            << "; " << (files.size() == 1 ? "it is" : "they are")
            << " moved in place. Should the power fail while one of them moves, that one is lost (every other file "
               "stays listed); restore " << (files.size() == 1 ? "it" : "them") << " first if there is no other copy.\n";
}

// The checks here run before StoreNamed, so a file they refuse adds no entry to the table.
int Store(TSerialFat& table, const FlashOptions& options) {
  std::vector<std::uint8_t> data;
  // The capacity serves as the read limit: a file larger than the whole module cannot fit, so it
  // is refused as lack of space before the module is prepared for writing.
  const TReadResult read = ReadWholeFile(options.file, static_cast<std::size_t>(table.Capacity()), data);
  if (read == TReadResult::CannotOpen) return Fail(kExitFailed, FillIn(T("cannot read %1"), {options.file}));
  if (read == TReadResult::TooLarge) return ModuleFailure(kFatNoSpace, "store " + options.file);
  // RunFlash opened the table read-only, so writing is made ready here. kFatDamaged at this point
  // concerns the header, hence the separate message.
  const int prepared = table.PrepareForWriting();
  if (prepared == kFatDamaged) return HeaderFailure("store " + options.file);
  if (prepared != kFatDone) return ModuleFailure(prepared, "store " + options.file);
  std::vector<TListedFile> files;
  const int listed = table.ListFiles(files);
  if (listed != kFatDone) return ModuleFailure(listed, "store " + options.file);
  // The stored names go in so that the short name can be chosen with them in view; the check below
  // refuses a name that is taken all the same.
  const std::string name = ShortFileName(options.file, StoredNames(files));
  if (HasStoredName(files, name)) {
    return Fail(kExitBadInput,
                FillIn(T("a file named %1 is already on the module; rename the file"), {Win1251ToUtf8(name)}));
  }
  // Catches a second store of the same file, which the name check misses when the short name
  // chosen now differs from the one already stored.
  if (const TListedFile* copy = FindStoredCopy(files, options.file, data)) {
    return Fail(kExitBadInput, FillIn(T("%1 is already on the module as %2 (same name, size and content)"),
                                       {options.file, ListedName(copy->Entry)}));
  }
  if (static_cast<std::int64_t>(data.size()) >= kLargeFileWarning) {
    // Fail serves only to print here: its return value is dropped and the store goes on.
    Fail(kExitDone, FillIn(T("warning: %1 has %2 bytes, %3 or more; the board may not show it correctly"),
                          {options.file, std::to_string(data.size()), std::to_string(kLargeFileWarning)}));
  }
  int result = kFatDone;
  {
    // The inner block ends the progress line and unhooks the callback before any note or error is
    // printed, and before the listing below reads the module again.
    PageProgress progress(table);
    result = table.StoreNamed(data, name, NowStamp());
  }
  NoteRiskyMoves(table);
  if (result != kFatDone) return ModuleFailure(result, "store " + options.file);
  // The new entry's addresses are known only from a fresh listing; read it only when printed.
  if (options.json && table.ListFiles(files) == kFatDone && !files.empty())
    std::cout << FileJson(files.back(), table.Mem().PageSize(), files.size()).dump(2) << '\n';
  return kExitDone;
}

// The listed file the user means: the only one with that name, or the row
// given by --entry, which must carry that name.
bool FindNamed(TSerialFat& table, const FlashOptions& options, TListedFile& file, int& exitCode) {
  // On success `file` is filled. On false the message has been printed and `exitCode` holds what
  // the command must return.
  std::vector<TListedFile> files;
  const int listed = table.ListFiles(files);
  // Other failures do not stop the search: it goes on with the rows that were delivered, so a file
  // in front of a damaged entry can still be found and restored.
  if (listed == kFatNoModule) {
    exitCode = HeaderFailure(options.name);
    return false;
  }
  const std::vector<int> found = FindAllByListedName(files, options.name);
  if (options.entry != 0) {
    // `found` holds indexes from 0 while --entry counts from 1, so --entry 3 looks for index 2.
    // This test is also the range check: a number past the end is not in `found`, which keeps the
    // index used below valid.
    const bool named = std::find(found.begin(), found.end(), options.entry - 1) != found.end();
    if (!named) {
      exitCode = Fail(kExitBadInput, FillIn(T("entry %1 of the module is not named %2 ('flash list' shows the entries)"),
                                             {std::to_string(options.entry), options.name}));
      return false;
    }
    file = files[static_cast<std::size_t>(options.entry - 1)];
    return true;
  }
  if (found.empty()) {
    exitCode = Fail(kExitBadInput, FillIn(T("no file named %1 on the module"), {options.name}));
    return false;
  }
  // Picking one of several would risk restoring or deleting the wrong file, so the rows are named
  // instead: indexes 1 and 4 are shown as "2, 5".
  if (found.size() > 1) {
    std::string rows;
    for (const int index : found) rows += (rows.empty() ? "" : ", ") + std::to_string(index + 1);
    exitCode = Fail(kExitBadInput, FillIn(T("%1 files are named %2 on the module (entries %3); choose one with --entry N"),
                                           {std::to_string(found.size()), options.name, rows}));
    return false;
  }
  file = files[static_cast<std::size_t>(found.front())];
  return true;
}

int Restore(TSerialFat& table, const FlashOptions& options) {
  TListedFile file;
  int exitCode = kExitDone;
  if (!FindNamed(table, options, file, exitCode)) return exitCode;
  bool crcMatches = false;
  int result = kFatDone;
  {
    PageProgress progress(table);
    // The file is read by its address and not by its name, so the entry FindNamed settled on is
    // the one restored even when others share the name.
    result = table.RestoreFileAt(options.file, file.Address, crcMatches);
  }
  // Taken out before ModuleFailure, whose default text would blame the cable for a problem with
  // the output file.
  if (result == kFatFileError) return Fail(kExitFailed, FillIn(T("cannot write %1"), {options.file}));
  if (result != kFatDone) return ModuleFailure(result, "restore " + options.name);
  // The output file stays in place with the data as read; the message and the exit code tell the
  // user that it is not a faithful copy.
  if (!crcMatches) {
    return Fail(kExitFailed, FillIn(T("restored %1 to %2, but its data no longer matches its CRC: the copy on the module "
                                   "is damaged"),
                                 {options.name, options.file}));
  }
  return kExitDone;
}

int Delete(TSerialFat& table, const FlashOptions& options) {
  TListedFile file;
  int exitCode = kExitDone;
  if (!FindNamed(table, options, file, exitCode)) return exitCode;
  // The delete packs at once; on a table that cannot be packed it would
  // leave a gap and a half-done command, so it changes nothing.
  if (table.HeaderState() != THeaderState::Formatted) return HeaderFailure("delete " + options.name);
  if (!table.CanPack()) return ModuleFailure(kFatDamaged, "delete " + options.name);
  // Takes the address of the file about to go, because the pack runs after its removal. The
  // warning has to come before the first write, while the user can still make a copy.
  WarnPackRisk(table.PackRiskFiles(file.Address));
  // One object spans the delete and the pack, so the page count runs on through both.
  PageProgress progress(table);
  const int result = table.DeleteAt(file.Address);
  // After a failed delete the pack is not started, so no other file is moved on a module that has
  // just failed.
  if (result != kFatDone) return ModuleFailure(result, "delete " + options.name);
  // Deleting leaves a gap; close it at once, as the window does.
  const int packed = table.Pack();
  NoteRiskyMoves(table);
  if (packed == kFatDone) return kExitDone;
  // The text says that the file is deleted, since its entry has already gone: what remains to be
  // done is 'flash pack', not a second delete.
  return ModuleFailure(packed, "deleted " + options.name + ", but packing the module then failed");
}

// Cuts the rows to the sound ones as List does, but with the CRC result of each file beside its
// entry.
int Verify(TSerialFat& table, const FlashOptions& options) {
  std::vector<TVerifiedFile> files;
  const int result = Erased(table) ? kFatDone : table.VerifyFiles(files);
  if (result == kFatNoModule) return HeaderFailure("verify");
  TChainDamage damage;
  const bool whole = Erased(table) || CheckChain(table, damage);
  if (!whole) files.resize(std::min(files.size(), SoundRows(damage)));
  int damaged = 0;
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TVerifiedFile& f = files[i];
    // Bad files are counted in both output forms. The JSON lists the good files too, with crc_ok,
    // while the text form names only the bad ones.
    if (!f.CrcMatches) ++damaged;
    if (options.json) {
      nlohmann::json item = FileJson(f.File, table.Mem().PageSize(), i + 1);
      item["crc_ok"] = f.CrcMatches;
      out.push_back(item);
    } else if (!f.CrcMatches) {
      std::printf("%4zu  %s  data no longer matches its CRC\n", i + 1,
                  PaddedListedName(f.File.Entry, kEntryNameSize).c_str());
    }
  }
  // Printed before the failures are judged, so a script gets a complete document even when the
  // exit code reports an error.
  if (options.json) std::cout << out.dump(2) << '\n';
  // The first trouble that applies sets the message: a broken chain, then a module failure, then
  // files with a wrong CRC. The total in the last one counts the rows left after the cut.
  if (!whole) return DamageFailure("verify", damage);
  if (result != kFatDone) return ModuleFailure(result, "verify");
  if (damaged > 0) {
    return Fail(kExitFailed, "verify: " + FillIn(T("%1 of %2 files no longer match their CRC"),
                                                {std::to_string(damaged), std::to_string(files.size())}));
  }
  return kExitDone;
}

// Done before a pack on a table opened without writing.
int PrepareWrite(TSerialFat& table, const std::string& what) {
  // kExitDone means that the table is ready; with any other value the message has been printed and
  // the caller just returns it.
  const int prepared = table.PrepareForWriting();
  if (prepared == kFatDamaged) return HeaderFailure(what);
  return prepared == kFatDone ? kExitDone : ModuleFailure(prepared, what);
}

// The order matters: prepare, warn, then move. A warning is of use only while no page has been
// moved, and the notes afterwards are printed whether or not the pack succeeded.
int Pack(TSerialFat& table) {
  if (const int prepared = PrepareWrite(table, "pack"); prepared != kExitDone) return prepared;
  WarnPackRisk(table.PackRiskFiles());
  PageProgress progress(table);
  const int result = table.Pack();
  NoteRiskyMoves(table);
  return result == kFatDone ? kExitDone : ModuleFailure(result, "pack");
}

// Formatting loses every listed file: it says which.
int Format(TSerialFat& table) {
  std::vector<TListedFile> files;
  // The names are gathered before the format, as they cannot be listed after it. The result is
  // ignored on purpose: a table that cannot be read fully must not stop the format, and then the
  // names reach only as far as the listing did.
  if (!Erased(table)) table.ListFiles(files);
  if (!table.Format()) return ModuleFailure(kFatFailed, "format");
  if (!files.empty()) std::printf("formatted; %zu files dropped: %s\n", files.size(), NameList(files).c_str());
  return kExitDone;
}

// Each part starts with "; " so that the note can follow the address directly, and the parts add
// up: a mended file with bad data gets both remarks. An ordinary file gets an empty note.
std::string KeptNote(const TKeptFile& file) {
  std::string note;
  if (file.FromSearch) note = "; the list no longer reached it: found by searching the module, its data matches its CRC";
  if (!file.CrcMatches) note += "; its data no longer matches its CRC";
  if (!file.Mended.empty()) note += "; set right: " + file.Mended;
  return note;
}

// Says what was wrong, then every file kept and every file dropped, and why.
int Repair(TSerialFat& table) {
  TRepairReport report;
  const int result = table.Repair(report);
  if (result != kFatDone) return ModuleFailure(result, "repair");
  if (!report.Changed()) {
    std::printf("the file table needs no repair (%zu files listed)\n", report.Kept.size());
    return kExitDone;
  }
  // An empty text means that there was nothing to tell about that part, so the lines printed match
  // what the repair met.
  if (!report.HeaderProblem.empty()) std::printf("rewrote the table header: %s\n", report.HeaderProblem.c_str());
  if (!report.Break.empty()) std::printf("the list broke off: %s\n", report.Break.c_str());
  if (report.Searched) std::printf("searched the module for the entries behind the break\n");
  for (const TKeptFile& file : report.Kept) {
    std::printf("kept     %s (entry at address %lld)%s\n", ListedName(file.File.Entry).c_str(),
                static_cast<long long>(file.File.Address), KeptNote(file).c_str());
  }
  for (const TDroppedFile& file : report.Dropped) {
    std::printf("dropped  %s (entry at address %lld): %s\n", ListedName(file.File.Entry).c_str(),
                static_cast<long long>(file.File.Address), file.Reason.c_str());
  }
  if (report.Dropped.empty()) {
    std::printf("%zu files kept; no file was dropped\n", report.Kept.size());
  } else {
    std::printf("%zu files kept, %zu dropped\n", report.Kept.size(), report.Dropped.size());
  }
  // Dropped files do not make the command fail: the repair itself succeeded, so a script has to
  // read the output to learn of losses.
  return kExitDone;
}

// A restore replaces OUT whole: onto the module's own image it would turn
// the module into one of its files, and onto an image another program drives
// it would pull that module from under it.
int RefuseRestoreTarget(const TModuleSpec& spec, const std::string& out) {
  // Only a simulated module has an image path to compare with. This test comes first because its
  // message says exactly what would be lost; the one below applies to every kind of module.
  if (spec.Kind == TModuleKind::Simulated && IsSameFile(out, spec.Path)) {
    return Fail(kExitBadInput, "restore: " + out + " is the module's own image; writing the file there would lose "
                                                 "every file on the module. Choose another output file");
  }
  if (IsFileHeld(out)) {
    return Fail(kExitBadInput, "restore: " + out + " is in use by another program (a module image?); choose "
                                                 "another output file");
  }
  return kExitDone;
}

// Parses the module text, refuses a bad restore target, opens the module and hands the table to
// one command. The restore target is checked before opening, so a refused restore does not touch
// the module.
int RunFlash(const FlashOptions& options, const std::string& command) {
  TModuleSpec spec;
  std::string error;
  if (!ParseModuleSpec(options.module, spec, error)) return Fail(kExitUsage, error);
  // A query never creates or writes a module image, so a read-only one serves.
  spec.ReadOnlyImage = command == "list" || command == "free" || command == "verify" || command == "restore";
  if (command == "restore") {
    if (const int refused = RefuseRestoreTarget(spec, options.file); refused != kExitDone) return refused;
  }
  // Nothing is written on opening: a query leaves the module as it was.
  TOpenedModule module = OpenFlashModule(spec, false, TFatOpening::ReadOnly);
  if (module.DriverFailed) {
    // A hint is added only when the error code fits the kind of module: a refused parallel port
    // device points to the group, refused raw port access to root. Other failures show the problem
    // alone.
    std::string hint;
    if (spec.Kind == TModuleKind::Ppdev && module.OpenError == EACCES) hint = " (is the user in the lp group?)";
    if (spec.Kind == TModuleKind::RawIo && module.OpenError == EPERM) hint = " (raw port access needs root)";
    return Fail(kExitFailed, "cannot open the flash module: " + module.Problem + hint);
  }
  TSerialFat& table = *module.Table;
  // Checked once for all the commands, which is why the functions below can read a later
  // kFatNoModule as trouble with the header.
  if (!table.HasModule()) return ModuleFailure(kFatNoModule, command);
  if (command == "list") return List(table, options);
  if (command == "free") return Free(table, options);
  if (command == "store") return Store(table, options);
  if (command == "restore") return Restore(table, options);
  if (command == "delete") return Delete(table, options);
  if (command == "verify") return Verify(table, options);
  if (command == "pack") return Pack(table);
  if (command == "repair") return Repair(table);
  // What no line above takes ends here, and that must stay "format" alone: a new subcommand needs
  // its own line above, or it would erase the file table.
  return Format(table);
}

}  // namespace

// Above any row `list` can print: the largest chip holds fewer entries.
constexpr int kMostEntryRows = 1000000;

// The parser writes into the options after this function has returned, so they live in a
// shared_ptr that the callbacks copy.
void AddFlashCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<FlashOptions>();
  auto* flash = app.add_subcommand("flash", "Store, list, restore, delete and pack files on a flash module");
  flash->add_option("--module", options->module,
                    "sim:IMAGE[,chip=0xNN][,busy=US][,cut-after=N], ppdev:/dev/parportN, io:0xNNN")
      ->required();
  flash->add_flag("--json", options->json, "Print one JSON document");
  flash->require_subcommand(1);

  auto add = [&](const char* name, const char* help) {
    auto* command = flash->add_subcommand(name, help);
    // Lets --module and --json stand after the subcommand as well, as in "flash list --module
    // sim:IMAGE".
    command->fallthrough();
    // Parsing only stores the job in `run`; nothing touches a module until the caller runs it.
    // `run` is held by reference and must outlive the parsing, and `name` is kept as a bare
    // pointer, so it must be a string literal.
    command->callback([&run, options, name] { run = [options, name] { return RunFlash(*options, name); }; });
    return command;
  };
  add("list", "List the stored files");
  add("free", "Print the free space in bytes");
  add("store", "Store a file")->add_option("FILE", options->file, "File to store")->required();
  auto* restore = add("restore", "Write a stored file to disk");
  // Positional arguments are filled in the order they are added, so NAME has to come before OUT.
  restore->add_option("NAME", options->name, "Stored name")->required();
  restore->add_option("OUT", options->file, "File to write")->required();
  // The range starts at 1, so a user cannot pass the 0 that FindNamed takes as "not given".
  restore->add_option("--entry", options->entry, "The row number 'list' prints, when several files share the name")
      ->check(CLI::Range(1, kMostEntryRows));
  auto* remove = add("delete", "Delete a stored file, then pack");
  remove->add_option("NAME", options->name, "Stored name")->required();
  remove->add_option("--entry", options->entry, "The row number 'list' prints, when several files share the name")
      ->check(CLI::Range(1, kMostEntryRows));
  add("verify", "Read every file and report those that no longer match their CRC");
  add("pack", "Pack the free space");
  add("repair", "Make a damaged file table usable again; says which files it drops");
  add("format", "Erase the file table (every file is lost)");
}

BANVERO_CLI_COMMAND(AddFlashCommand);

}  // namespace banvero::cli
