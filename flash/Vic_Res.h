#pragma once
// The computer's parallel ports (the LPT table): from the kernel's parport
// entries /proc/sys/dev/parport/parportN/base-addr, parportN being LPT N+1,
// with the device /dev/parportN where it exists. Without any, LPT1 at 0x378.
#include <array>
#include <cstdint>
#include <string>

#include "flash/sPort.h"

namespace banvero {

inline constexpr int kMaxLptPorts = 8;
inline constexpr std::uint16_t kDefaultLptBase = 0x378;

struct TLptTable {
  int Count = 0;
  std::array<int, kMaxLptPorts> Numbers{};  // LPT numbers 1..8 in the order found
  // Per LPT number 1..8 (index 0 unused): base address (0 = not found) and device path.
  std::array<std::uint16_t, kMaxLptPorts + 1> BaseAddress{};
  std::array<std::string, kMaxLptPorts + 1> Device{};

  // Enters a port unless its number is out of range or already taken.
  bool Add(int lptNumber, std::uint16_t base, const std::string& device);
};

TLptTable DiscoverParallelPorts(const std::string& procFolder = "/proc/sys/dev/parport",
                                const std::string& devFolder = "/dev");

// The table of this process, discovered on first use.
const TLptTable& LptTable();

// DataPort, StatusPort and ControlPort of the table's first port.
TPortNumbers PortNumbersOf(const TLptTable& table);

// Reads the first number of a base-addr file ("888\t1912" or "0x378").
bool ParseBaseAddress(const std::string& text, std::uint16_t& base);

}  // namespace banvero
