#pragma once
// TSerialFat: the small file system on the module's flash chip. A 9-byte
// header at address 0 starts a chain of 34-byte file entries in address
// order, each followed by its file's data. Files are appended behind the last
// one; deleting unlinks an entry; packing moves the rest forward so that the
// free space is one block at the end. The stamp identifies a file.
//
// Every walk of the chain is bounded: at most capacity / 34 entries can
// exist, and an entry met twice means the chain loops. Operations that would
// write on such a damaged chain stop with kFatDamaged and write nothing.
// Queries (listing, free size, reading, verifying) never write.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flash/FileEntry.h"
#include "flash/FlashMemory.h"

namespace banvero {

enum TFatResult : int {
  kFatDone = 0,
  kFatFailed = 1,     // a flash write failed, or the file was not found
  kFatNoSpace = 2,    // not enough free space
  kFatNoModule = 3,   // no module recognised, or the module is blank
  kFatDamaged = 4,    // the chain of entries loops or leaves the chip
  kFatFileError = 5,  // the file on disk could not be written
};

// The CRC an entry keeps of its file's bytes.
std::uint16_t FileCrc(std::span<const std::uint8_t> data);

struct TListedFile {
  TFileEntry Entry;
  std::int64_t Address = 0;  // flat address of the entry
};

struct TVerifiedFile {
  TListedFile File;
  bool CrcMatches = false;
};

// How the table header reads.
enum class THeaderState {
  Formatted,  // "SHCM", state 0
  Erased,     // every byte 0xFF: a blank chip, nothing on it to lose
  Blank,      // state 0xFF after a signature or other bytes
  Foreign,    // no signature
  BadState,   // signature, but a state that is neither 0 nor 0xFF
};

// What opening the table does with a header that is not formatted.
enum class TFatOpening {
  FormatInvalidHeader,  // as the window does: such a module is formatted at once
  ReadOnly,             // nothing is written until a command asks for it
};

// A file a repair kept, in the rebuilt list.
struct TKeptFile {
  TListedFile File;
  bool FromSearch = false;  // the list no longer reached it: found by searching the module
  bool CrcMatches = false;
  std::string Mended;       // the field of its entry the repair set right, and why; empty when none
};

// A file a repair dropped, and why.
struct TDroppedFile {
  TListedFile File;
  std::string Reason;
};

// What a repair found and did.
struct TRepairReport {
  std::string HeaderProblem;  // why the header was rewritten; empty when it was sound
  std::string Break;          // where and why the list broke off; empty when it was whole
  bool Searched = false;      // the module was searched for entries the list no longer reached
  bool Relinked = false;      // links were rewritten (put in address order, ended, or rejoined)
  std::vector<TKeptFile> Kept;  // the list afterwards, in address order
  std::vector<TDroppedFile> Dropped;
  bool Changed() const { return !HeaderProblem.empty() || Relinked || !Dropped.empty(); }
};

class TSerialFat {
 public:
  // Recognises the chip. With FormatInvalidHeader a blank or foreign header
  // is formatted at once. A module that gives two different headers on two
  // reads is not trusted (and never formatted): it counts as no module.
  explicit TSerialFat(std::unique_ptr<TFlashMemory> memory,
                      TFatOpening opening = TFatOpening::FormatInvalidHeader);
  ~TSerialFat();
  TSerialFat(const TSerialFat&) = delete;
  TSerialFat& operator=(const TSerialFat&) = delete;

  TFlashMemory& Mem() { return *mem_; }
  std::int64_t Capacity() const { return mem_->Capacity(); }
  bool HasModule() const { return mem_->PageCount() > 0; }

  // Writes a fresh header when the signature is missing or `force` is set
  // (then false); otherwise true exactly when the header says formatted.
  bool CheckHeader(bool force);
  // Empties the table (the file data stays unreachable on the chip).
  bool Format();
  THeaderState HeaderState();
  // Before a write on a table opened read-only: an erased header is
  // formatted (nothing is lost); any other header that is not formatted is
  // left alone and gives kFatDamaged.
  int PrepareForWriting();
  // Salvages every file that can still be read: the entries the list
  // reaches (as far as their fields place their data on the chip) and,
  // where the list breaks off, the entries found by searching the module
  // whose data matches their CRC. The list is rebuilt from them in address
  // order; only links and the header are written, never an entry's own
  // fields or data, so a repair that is itself cut can be run again.
  int Repair(TRepairReport& report);

  // Flat address of the first entry; -1 blank; 0 no files.
  std::int64_t FirstEntryAddress();
  bool SetFirstEntry(int page, int offset);
  TFileEntry ReadEntry(std::int64_t address);
  bool WriteEntry(std::int64_t address, const TFileEntry& entry);
  // Flat address of the entry after the one at `address`, or 0.
  std::int64_t NextLink(std::int64_t address);
  bool NextEntry(std::int64_t& address, TFileEntry& entry);

  // The listed files in chain order. kFatDamaged (with the files before the
  // damage) when the chain loops; kFatNoModule without a module.
  int ListFiles(std::vector<TListedFile>& files);

  // Stores the bytes under the short name of the path, stamped now.
  int StoreFile(std::span<const std::uint8_t> data, const std::string& path);
  // Stores under a given name (Windows-1251 bytes) and stamp.
  int StoreNamed(std::span<const std::uint8_t> data, const std::string& name1251, double stamp);

  // The first entry in the chain with this stamp.
  int FindFile(double stamp, TFileEntry& entry, std::int64_t& previous, std::int64_t* address = nullptr);
  // The entry at this flat address, if the chain reaches it.
  int FindEntry(std::int64_t address, TFileEntry& entry, std::int64_t& previous);

  // Files are acted on by the address of their entry (stamps need not be
  // unique); the stamp forms take the first file with that stamp.
  int DeleteAt(std::int64_t address);
  int DeleteFile(double stamp);
  // Reads a file's bytes; `crcMatches` tells whether they still match the
  // stored CRC.
  int ReadFileAt(std::int64_t address, std::vector<std::uint8_t>& data, bool& crcMatches);
  int ReadFile(double stamp, std::vector<std::uint8_t>& data, bool& crcMatches);
  // Writes a file's bytes to `path` (replaced atomically); kFatFileError when
  // the file cannot be written. A CRC mismatch still writes the bytes.
  int RestoreFileAt(const std::string& path, std::int64_t address, bool& crcMatches);
  int RestoreFile(const std::string& path, double stamp, bool& crcMatches);
  // Reads every listed file and tells whether it still matches its CRC.
  int VerifyFiles(std::vector<TVerifiedFile>& files);

  // Free bytes behind the last file; 0 when the table is damaged or blank.
  std::int64_t FreeSize();
  // The same with the reason: kFatDamaged when the first entry is
  // unreadable or the chain loops, kFatNoModule without a module.
  int FreeSpace(std::int64_t& bytes);
  // Moves the files forward so that the free space is one block at the end.
  // A file is moved by writing its copy first and then the link to it, so a
  // cut at any moment leaves it whole at its old or its new place. Where the
  // two overlap, it goes by way of a copy in the free space. With no room
  // for one, the file leaves the list just before its copy overwrites its
  // old place and comes back once the copy is whole: the list stays whole
  // at every page program, and a cut can cost that one file alone.
  // RiskyMoved() names the files moved so.
  int Pack();
  // The moves a pack would make without a spare copy (nothing is written);
  // with `deleting` as if the file whose entry is there were deleted first.
  // -1 when the table cannot be packed.
  int PackRisk(std::int64_t deleting = 0);
  // The files those moves concern, in the order they move.
  std::vector<TListedFile> PackRiskFiles(std::int64_t deleting = 0);
  // What went without a safe order since the last ClearRiskCounts(): files
  // moved without a spare copy, and links across a page end rewritten in place
  // (a cut between the two page programs would leave half a link).
  int RiskyMoves() const { return static_cast<int>(riskyMoved_.size()); }
  const std::vector<TListedFile>& RiskyMoved() const { return riskyMoved_; }
  int RiskyLinks() const { return riskyLinks_; }
  void ClearRiskCounts() {
    riskyMoved_.clear();
    riskyLinks_ = 0;
  }
  // True when Pack() would act: the chain is sound (or empty).
  bool CanPack();

  // True when the four link bytes of an entry at `address` cross a page end.
  bool LinkStraddles(std::int64_t address) const;
  // The first place from `address` on where an entry's link lies on one page.
  std::int64_t LinkOnOnePage(std::int64_t address) const;

  std::function<void()> OnListChange;
  std::function<void()> OnPageProgress;

 private:
  struct TChainWalk {
    std::vector<std::int64_t> Addresses;
    bool Loops = false;
  };

  TTableHeader ReadHeader();
  bool WriteHeader(const TTableHeader& header);
  std::vector<std::uint8_t> ReadAt(std::int64_t address, int count);
  bool WriteAt(std::int64_t address, std::span<const std::uint8_t> bytes);
  std::int64_t MaxEntries() const;
  std::int64_t DataAddress(const TFileEntry& entry) const;
  std::int64_t NextAddress(const TFileEntry& entry) const;
  void SetNext(TFileEntry& entry, std::int64_t address) const;
  void SetData(TFileEntry& entry, std::int64_t address) const;
  // Follows the chain from its first entry as the walks of the table do.
  TChainWalk WalkChain(std::int64_t first);
  // A file's place on the chip: its entry up to the end of its data.
  struct TExtent {
    std::int64_t Start = 0;
    std::int64_t End = 0;
  };
  // True when every entry lies inside the chip with its data behind it and
  // no two files share a byte: what a store or pack may safely extend. The
  // files are normally in address order; a pack that was cut leaves one
  // copy in the free space, out of order. `extents` gets each file's place.
  bool ChainIsSound(const TChainWalk& walk, std::vector<TExtent>* extents = nullptr);
  // The first entry in the chain that `match` accepts.
  int FindWhere(const std::function<bool(std::int64_t, const TFileEntry&)>& match, TFileEntry& entry,
                std::int64_t& previous, std::int64_t* address);
  int ReadEntryData(const TFileEntry& entry, std::vector<std::uint8_t>& data, bool& crcMatches);
  bool WriteLink(std::int64_t link, std::uint16_t page, std::uint16_t offset);
  // Points the link at `link` (the header when 0, else the entry there) to `target`.
  bool Relink(std::int64_t link, std::int64_t target);
  // Points the link of the chain's entry `index` (the header when -1) to
  // `target` so that a cut leaves the old or the new link whole; a spare
  // copy, if one is needed, goes at `spare` or behind it.
  // True when turning the link of `entry` (at `address`) to `target` changes
  // bytes on both sides of a page end.
  bool LinkChangeTakesTwoPrograms(std::int64_t address, const TFileEntry& entry, std::int64_t target) const;
  bool RelinkSafely(const std::vector<std::int64_t>& chain, int index, std::int64_t target, std::int64_t spare);
  // Writes a copy of the file (entry and data) at `at`, keeping its next link.
  bool WriteCopy(std::int64_t at, TFileEntry entry, std::span<const std::uint8_t> data);

  // Copies of the files at the end of the chain that let a new file be
  // linked behind them in one page program; see StoreNamed().
  struct TCopyRun {
    std::size_t From = 0;               // the first file of the chain copied
    std::vector<std::int64_t> Places;   // where its copy and those of the files behind it go
    std::int64_t NewAt = 0;             // where the new file goes
  };
  bool PlanCopyRun(const std::vector<std::int64_t>& chain, std::int64_t freeStart, std::int64_t newSize, TCopyRun& run);
  bool WriteCopyRun(const std::vector<std::int64_t>& chain, const TCopyRun& run);

  // Where a pack puts each file of the chain, decided before anything moves.
  struct TPackPlan {
    TChainWalk Walk;
    std::vector<TFileEntry> Entries;
    std::vector<TExtent> Extents;
    std::vector<std::int64_t> Targets;
    std::vector<bool> Moves;
    std::vector<bool> ViaSpare;  // old and new place overlap: a spare copy goes first
    std::int64_t FreeStart = 0;  // behind the furthest file
    int Risky = 0;               // overlapping moves without room for a spare copy
  };
  int PlanPack(TPackPlan& plan, std::int64_t deleting);
  // Where the spare copy of a file bound for `targetEnd` goes, or -1 without room.
  std::int64_t SparePlace(const TPackPlan& plan, std::int64_t targetEnd, std::int64_t size) const;
  bool FirstEntryUnreadable(const TFileEntry& entry) const;
  // Parts of Repair(): the files the list reaches, and the new links.
  std::vector<TKeptFile> FollowForRepair(TRepairReport& report);
  // An entry whose fields no longer place its data, while the data right
  // behind it matches its CRC: the data position is set right.
  bool MendDataPosition(std::int64_t address, TFileEntry& entry, const std::string& problem, TKeptFile& kept);
  bool RelinkInAddressOrder(const std::vector<TKeptFile>& kept, TRepairReport& report);
  // Moves a file whose new place overlaps its old one, with no room for a
  // spare copy; see Pack().
  bool MoveInPlace(std::int64_t link, const TFileEntry& entry, std::int64_t from, std::int64_t target,
                   std::span<const std::uint8_t> bytes);
  void ListChanged();

  std::unique_ptr<TFlashMemory> mem_;
  std::vector<TListedFile> riskyMoved_;
  int riskyLinks_ = 0;
};

}  // namespace banvero
