/*
 * Turns reads and writes of byte ranges into AT45DB commands, each sent while chip select is low.
 * ReadData and WriteData cut a range at page borders and pass the pieces through pageBuffer_,
 * which ReadPage fills and ProgramPage sends. WaitReady then polls the status, and its last
 * reading also tells ProgramPage whether the same chip still answers. DetectChip sets the geometry
 * and identity the rest relies on; until then the constructor's 264-byte pages apply.
 */
#include "flash/SerialMem.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "flash/ChipTable.h"

namespace banvero {

namespace {
constexpr std::uint8_t kOpStatus = 0x57;
constexpr std::uint8_t kOpBufferWrite = 0x84;
constexpr std::uint8_t kOpProgram = 0x82;
constexpr std::uint8_t kOpPageRead = 0x52;
constexpr int kProtectedPages = 256;
// The most one pause between two status reads counts towards the timeout: a
// longer gap means the process was stopped or not scheduled, and the chip
// went on working meanwhile.
constexpr auto kLongestCountedPoll = std::chrono::milliseconds(2);
}  // namespace

TSerialMem::TSerialMem(std::unique_ptr<TsPort> port, bool beeps, const TModuleWiring& wiring)
    : port_(std::move(port)), serial_(*port_, wiring), beeps_(beeps) {
  if (!port_->Open()) openError_ = port_->LastError();
  if (port_->Opened() && beeps_) {
    port_->Beep(880, 100);
    port_->Beep(440, 100);
  }
  SetPageSize(264);
  pageCount_ = 1024;
  serial_.WriteLines();  // deselected, protected, no access
}

TSerialMem::~TSerialMem() {
  SetChipSelect(1);
  SetWriteProtect(0);
  SetAccess(0);
  SetPageSize(0);
  if (port_->Opened() && beeps_) {
    port_->Beep(440, 100);
    port_->Beep(880, 100);
  }
  port_->Close();
}

// Keeps the buffer exactly one page long, which lets ProgramPage send it whole. A change of size
// loses its contents.
void TSerialMem::SetPageSize(int size) {
  if (size == pageSize_) return;
  pageBuffer_.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
  pageBuffer_.shrink_to_fit();
  pageSize_ = size;
}

// Leaves the access line up so that WaitReady can poll again; ReadPage and ProgramPage lower it
// after their wait.
std::uint8_t TSerialMem::ReadStatus() {
  SetAccess(1);
  SetChipSelect(0);
  SendByte(kOpStatus);
  const std::uint8_t status = ReceiveByte();
  SetChipSelect(1);
  return status;
}

// Sums the gaps between polls, each counted as 2 ms at most. A process stopped for 500 ms uses up
// only 2 of the 50 ms, so at least 25 gaps pass before a timeout.
bool TSerialMem::WaitReady() {
  using Clock = std::chrono::steady_clock;
  Clock::duration waited{};
  Clock::time_point last = Clock::now();
  // The status is read before every check of the time, so the last read
  // comes after the timeout is used up.
  for (;;) {
    lastStatus_ = ReadStatus();
    if ((lastStatus_ & kStatusReady) != 0) return true;
    if (waited >= kChipReadyTimeout) return false;
    std::this_thread::yield();
    const Clock::time_point now = Clock::now();
    waited += std::min<Clock::duration>(now - last, kLongestCountedPoll);
    last = now;
  }
}

// The high byte goes first. Page 3, offset 5 with 264-byte pages gives 3 * 512 + 5 = 1541, or
// 0x000605, sent as 00, 06, 05.
void TSerialMem::SendAddress(int page, int offset) {
  // The page number sits above the byte offset: 9 offset bits for 264-byte
  // pages, 10 for 528-byte pages.
  const std::uint32_t address =
      (static_cast<std::uint32_t>(page & 0xFFFF) << PageAddressShift(pageSize_)) | static_cast<std::uint32_t>(offset);
  SendByte(static_cast<std::uint8_t>(address >> 16));
  SendByte(static_cast<std::uint8_t>(address >> 8));
  SendByte(static_cast<std::uint8_t>(address));
}

void TSerialMem::WriteBuffer(int offset, int length) {
  SetAccess(1);
  SetChipSelect(0);
  SendByte(kOpBufferWrite);
  SendByte(0x00);
  SendByte(static_cast<std::uint8_t>(offset >> 8));
  SendByte(static_cast<std::uint8_t>(offset));
  for (int i = 0; i < length; ++i) SendByte(pageBuffer_[static_cast<std::size_t>(offset + i)]);
  SetChipSelect(1);
  WaitReady();
}

bool TSerialMem::ProgramPage(int page) {
  // A high line lifts the write protection, which is needed only for the first 256 pages; it is
  // lowered again whatever the outcome.
  SetWriteProtect(page < kProtectedPages ? 1 : 0);
  SetAccess(1);
  WriteBuffer(0, pageSize_);
  SetChipSelect(0);
  SendByte(kOpProgram);
  SendAddress(page, 0);
  for (std::uint8_t byte : pageBuffer_) SendByte(byte);
  SetChipSelect(1);
  // WaitReady must come first because it refreshes lastStatus_. With identity_ 0 there is nothing
  // to compare, and readiness alone decides.
  const bool ok = WaitReady() && (identity_ == 0 || (lastStatus_ & kChipIdentityMask) == identity_);
  SetWriteProtect(0);
  SetAccess(0);
  return ok;
}

void TSerialMem::ReadPage(int page, int offset, int length) {
  SetAccess(1);
  SetChipSelect(0);
  SendByte(kOpPageRead);
  SendAddress(page, offset);
  for (int i = 0; i < 4; ++i) SendByte(0x00);
  // Bytes land at their own offset within the page, and ReadData copies them from there.
  for (int i = 0; i < length; ++i) pageBuffer_[static_cast<std::size_t>(offset + i)] = ReceiveByte();
  SetChipSelect(1);
  WaitReady();
  SetAccess(0);
}

void TSerialMem::ReadData(std::vector<std::uint8_t>& out, int page, int offset, int count) {
  if (pageSize_ <= 1) return;
  out.clear();
  if (page < 0 || offset < 0 || offset >= pageSize_) return;
  while (count > 0) {
    const int n = std::min(count, pageSize_ - offset);
    // The first page read after a write reports no progress of its own.
    if (!justWritten_ && OnPageProgress) OnPageProgress();
    justWritten_ = false;
    ReadPage(page, offset, n);
    out.insert(out.end(), pageBuffer_.begin() + offset, pageBuffer_.begin() + offset + n);
    count -= n;
    offset = 0;
    ++page;
  }
}

bool TSerialMem::WriteData(std::span<const std::uint8_t> bytes, int page, int offset) {
  if (pageSize_ <= 1 || page < 0 || offset < 0 || offset >= pageSize_) return false;
  std::size_t taken = 0;
  int count = static_cast<int>(bytes.size());
  while (count > 0) {
    // Only the first page can start at an offset: 300 bytes at offset 200 of a 264-byte page split
    // into 64 there and 236 on the next page.
    const int n = std::min(count, pageSize_ - offset);
    if (OnPageProgress) OnPageProgress();
    justWritten_ = true;
    // Only part of the page changes: keep the rest of it.
    if (offset != 0 || n != pageSize_) ReadPage(page, 0, pageSize_);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(taken), n, pageBuffer_.begin() + offset);
    // Pages programmed before a failure keep their new contents.
    if (!ProgramPage(page)) return false;
    taken += static_cast<std::size_t>(n);
    count -= n;
    offset = 0;
    ++page;
  }
  return true;
}

void TSerialMem::DetectChip() {
  const std::uint8_t status = ReadStatus();
  const TChipKind* chip = ChipForStatus(status);
  if (chip == nullptr) {
    ForgetChip();
    return;
  }
  SetPageSize(chip->PageSize);
  pageCount_ = chip->PageCount;
  identity_ = chip->Identity;
}

void TSerialMem::ForgetChip() {
  // Page size 1 stands for no chip: ReadData and WriteData return at once on it.
  SetPageSize(1);
  pageCount_ = 0;
  identity_ = 0;
}

}  // namespace banvero
