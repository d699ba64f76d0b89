#pragma once
// A model of one serial flash chip of the module, at the level of its pins:
// chip select, clock, data in, data out and write protect. It understands the
// four commands the module uses (status read 0x57, buffer write 0x84, page
// program through the buffer 0x82, page read 0x52), stays busy for a while
// after programming and then ignores everything but status reads, and keeps
// the first 256 pages unless write protect is released when programming
// starts. A page program takes effect when the command ends (chip deselected).
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "flash/ChipTable.h"

namespace banvero {

class TAt45Chip {
 public:
  struct TProgramEvent {
    int Page;
    bool WriteProtectReleased;
    bool Programmed;  // false: refused by write protect
  };

  // `status` is the chip's identity as its status byte shows it (for example
  // 0x90, or 0x9C with the extra bit 2). `memory` holds the whole chip;
  // `commit` is told about every programmed page and may refuse it (then the
  // chip stops answering, as a broken one would).
  TAt45Chip(std::uint8_t status, const TChipKind& kind, std::vector<std::uint8_t>& memory,
            std::chrono::microseconds busyTime, std::function<bool(int page)> commit);

  void SetSelected(bool selected);
  void SetWriteProtectReleased(bool released) { writeProtectReleased_ = released; }
  // Clock pin falling: the chip puts out its next bit.
  void ClockFalling();
  // Clock pin rising: the chip takes the bit on its data input.
  void ClockRising(bool dataIn);
  // Level of the data output pin; an idle output floats high.
  bool DataOut() const;

  // Faults: without power the output floats high and nothing is kept; a chip
  // that stops answering holds its output low.
  void PowerOff() { powered_ = false; }
  void StopAnswering() { answering_ = false; }
  // The power fails as the chip is about to take its (programs+1)th page
  // program: that page and everything after it are lost.
  void CutPowerAfterPrograms(std::uint64_t programs) {
    cutArmed_ = true;
    programsBeforeCut_ = programs;
  }

  std::uint8_t Status() const;
  bool Busy() const;
  const TChipKind& Kind() const { return kind_; }
  const std::vector<TProgramEvent>& Programs() const { return programs_; }
  // How many commands with this opcode the chip has taken in.
  int CommandCount(std::uint8_t opcode) const { return commandCounts_[opcode]; }

 private:
  enum class TPhase { Idle, Header, DataIn, DataOut, Ignore };

  void TakeByte(std::uint8_t byte);
  void StartCommand();
  std::uint8_t NextOutputByte();
  void ProgramBufferToPage();
  int HeaderLength(std::uint8_t opcode) const;
  std::uint32_t Address() const;
  int AddressPage() const;
  int AddressOffset() const;

  std::uint8_t status_;
  TChipKind kind_;
  std::vector<std::uint8_t>& memory_;
  std::chrono::microseconds busyTime_;
  std::function<bool(int)> commit_;
  std::vector<std::uint8_t> buffer_;
  std::vector<TProgramEvent> programs_;
  int commandCounts_[256] = {};
  std::chrono::steady_clock::time_point busyUntil_{};

  bool powered_ = true;
  bool cutArmed_ = false;
  std::uint64_t programsBeforeCut_ = 0;
  bool answering_ = true;
  bool selected_ = false;
  bool writeProtectReleased_ = false;
  TPhase phase_ = TPhase::Idle;
  std::uint8_t header_[8] = {};
  int headerLength_ = 0;
  int headerCount_ = 0;
  std::uint8_t inByte_ = 0;
  int inBits_ = 0;
  std::uint8_t outByte_ = 0xFF;
  int outBit_ = 0;
  bool outLevel_ = true;
  int bufferOffset_ = 0;
  int readPage_ = 0;
  int readOffset_ = 0;
};

}  // namespace banvero
