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

struct TListedFile {
  TFileEntry Entry;
  std::int64_t Address = 0;  // flat address of the entry
};

class TSerialFat {
 public:
  // Recognises the chip and makes sure the header is valid: a blank or
  // foreign module is formatted. A module that gives two different headers on
  // two reads is not trusted (and not formatted): it counts as no module.
  explicit TSerialFat(std::unique_ptr<TFlashMemory> memory);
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

  int FindFile(double stamp, TFileEntry& entry, std::int64_t& previous, std::int64_t* address = nullptr);
  int DeleteFile(double stamp);
  // Reads a file's bytes; `crcMatches` tells whether they still match the
  // stored CRC.
  int ReadFile(double stamp, std::vector<std::uint8_t>& data, bool& crcMatches);
  // Writes a file's bytes to `path` (replaced atomically); kFatFileError when
  // the file cannot be written. A CRC mismatch still writes the bytes.
  int RestoreFile(const std::string& path, double stamp, bool& crcMatches);

  std::int64_t FreeSize();
  int Pack();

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
  // True when the entries lie in address order inside the chip, each with
  // its data right behind it: what a store or pack may safely extend.
  bool ChainIsSound(const TChainWalk& walk);
  void ListChanged();

  std::unique_ptr<TFlashMemory> mem_;
};

}  // namespace banvero
