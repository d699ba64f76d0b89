/*
 * Simulates a serial flash chip edge by edge. Rising clock edges collect input bits into bytes,
 * which first fill a command header and then, for the two write commands, the page buffer; falling
 * edges shift out status or page bytes. Selecting the chip starts a new command, and deselecting
 * it is what triggers a page program, with the address still held in the header. The buffer is not
 * cleared between commands, so a program writes whatever earlier writes left in it.
 */
#include "flash/At45Chip.h"

#include <algorithm>

namespace banvero {

namespace {
constexpr std::uint8_t kOpStatus = 0x57;
constexpr std::uint8_t kOpBufferWrite = 0x84;
constexpr std::uint8_t kOpProgram = 0x82;
constexpr std::uint8_t kOpPageRead = 0x52;
constexpr int kProtectedPages = 256;
}  // namespace

// The memory is held by reference and indexed without a size check, so it must outlive the chip
// and cover PageCount * PageSize bytes.
TAt45Chip::TAt45Chip(std::uint8_t status, const TChipKind& kind, std::vector<std::uint8_t>& memory,
                     std::chrono::microseconds busyTime, std::function<bool(int)> commit)
    : status_(status), kind_(kind), memory_(memory), busyTime_(busyTime), commit_(std::move(commit)),
      buffer_(kind.PageSize, 0xFF) {}

bool TAt45Chip::Busy() const { return std::chrono::steady_clock::now() < busyUntil_; }

std::uint8_t TAt45Chip::Status() const {
  // Only bits 2 to 5 come from the given status: 0x90 contributes 0x10 and 0x9C contributes 0x1C.
  // The ready bit follows the busy time.
  return static_cast<std::uint8_t>((Busy() ? 0 : kStatusReady) | (status_ & 0x3C));
}

bool TAt45Chip::DataOut() const {
  if (!powered_) return true;
  if (!answering_) return false;
  return selected_ && phase_ == TPhase::DataOut ? outLevel_ : true;
}

void TAt45Chip::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (!powered_) return;
  if (selected) {
    phase_ = TPhase::Header;
    headerCount_ = 0;
    headerLength_ = 0;
    // Dropping a partly received byte here realigns the bit count, so an aborted transfer cannot
    // shift the next command.
    inBits_ = 0;
    outBit_ = 0;
    outLevel_ = true;
    return;
  }
  // Programming starts when the chip is deselected after a complete command.
  const bool programPending = headerLength_ > 0 && headerCount_ == headerLength_ && header_[0] == kOpProgram &&
                              (phase_ == TPhase::DataIn);
  // The pending check above reads the phase, so it has to come before this reset.
  phase_ = TPhase::Idle;
  if (programPending && answering_) ProgramBufferToPage();
}

void TAt45Chip::ClockFalling() {
  if (!powered_ || !selected_ || phase_ != TPhase::DataOut) return;
  // A byte is fetched only when its first bit is due. In a long status read each byte is therefore
  // fresh, and a poller sees the chip become ready without selecting it again.
  if (outBit_ == 0) outByte_ = NextOutputByte();
  outLevel_ = ((outByte_ >> (7 - outBit_)) & 1) != 0;
  outBit_ = (outBit_ + 1) & 7;
}

void TAt45Chip::ClockRising(bool dataIn) {
  if (!powered_ || !selected_) return;
  inByte_ = static_cast<std::uint8_t>((inByte_ << 1) | (dataIn ? 1 : 0));
  if (++inBits_ < 8) return;
  inBits_ = 0;
  TakeByte(inByte_);
}

int TAt45Chip::HeaderLength(std::uint8_t opcode) const {
  switch (opcode) {
    case kOpStatus: return 1;
    case kOpBufferWrite:
    case kOpProgram: return 4;
    case kOpPageRead: return 8;  // opcode, three address bytes, four don't-care bytes
    default: return 0;
  }
}

void TAt45Chip::TakeByte(std::uint8_t byte) {
  switch (phase_) {
    case TPhase::Header:
      if (headerCount_ == 0) {
        // A length of 0 marks an unknown opcode; the rest of that selection is then ignored.
        headerLength_ = HeaderLength(byte);
        // While programming, the chip only answers status reads.
        if (headerLength_ == 0 || (Busy() && byte != kOpStatus)) {
          phase_ = TPhase::Ignore;
          return;
        }
      }
      header_[headerCount_++] = byte;
      if (headerCount_ == headerLength_) StartCommand();
      return;
    case TPhase::DataIn:
      buffer_[bufferOffset_] = byte;
      // Data beyond the page end wraps and overwrites the start of the buffer.
      bufferOffset_ = (bufferOffset_ + 1) % kind_.PageSize;
      return;
    default:
      return;  // input during output or an ignored command
  }
}

std::uint32_t TAt45Chip::Address() const {
  return (static_cast<std::uint32_t>(header_[1]) << 16) | (static_cast<std::uint32_t>(header_[2]) << 8) | header_[3];
}

int TAt45Chip::AddressPage() const {
  // The mask works as a modulo only if PageCount is a power of two. With a shift of 9, address
  // 0x000A05 gives page 5 and offset 5.
  return static_cast<int>(Address() >> PageAddressShift(kind_.PageSize)) & (kind_.PageCount - 1);
}

int TAt45Chip::AddressOffset() const {
  const std::uint32_t mask = (1u << PageAddressShift(kind_.PageSize)) - 1;
  // The offset field can count further than the page is long: with 264-byte pages, 300 becomes 36.
  return static_cast<int>(Address() & mask) % kind_.PageSize;
}

void TAt45Chip::StartCommand() {
  ++commandCounts_[header_[0]];
  switch (header_[0]) {
    case kOpStatus:
      phase_ = TPhase::DataOut;
      break;
    case kOpBufferWrite:
    case kOpProgram:
      bufferOffset_ = AddressOffset();
      phase_ = TPhase::DataIn;
      break;
    case kOpPageRead:
      readPage_ = AddressPage();
      readOffset_ = AddressOffset();
      phase_ = TPhase::DataOut;
      break;
    default:
      phase_ = TPhase::Ignore;
  }
}

std::uint8_t TAt45Chip::NextOutputByte() {
  if (header_[0] == kOpStatus) return Status();
  // A page read wraps around to the start of the same page.
  const std::uint8_t byte = memory_[static_cast<std::size_t>(readPage_) * kind_.PageSize + readOffset_];
  readOffset_ = (readOffset_ + 1) % kind_.PageSize;
  return byte;
}

void TAt45Chip::ProgramBufferToPage() {
  const int page = AddressPage();
  // Write protect counts as it stands at deselection, not when the command was sent. Page 255
  // needs it released, page 256 does not.
  const bool allowed = page >= kProtectedPages || writeProtectReleased_;
  if (allowed && cutArmed_) {
    // Only allowed programs use up the count. With 2 armed, two pages land and the third switches
    // the power off, leaving no event and the memory unchanged.
    if (programsBeforeCut_ == 0) {
      PowerOff();
      return;
    }
    --programsBeforeCut_;
  }
  programs_.push_back({page, writeProtectReleased_, allowed});
  if (!allowed) return;
  std::copy(buffer_.begin(), buffer_.end(), memory_.begin() + static_cast<std::ptrdiff_t>(page) * kind_.PageSize);
  // The page is already in memory when commit is asked; a refusal does not undo it but silences
  // the chip and blocks later programs.
  if (commit_ && !commit_(page)) answering_ = false;
  busyUntil_ = std::chrono::steady_clock::now() + busyTime_;
}

}  // namespace banvero
