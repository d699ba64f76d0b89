#pragma once
// Facts of the board protocols shared by the exchanges and the board model.
#include <cstdint>

namespace banvero {

// Handshake bytes of the simple protocol: 0xCC, 0xCC + address, then the request.
inline constexpr std::uint8_t kHandshakeLead = 0xCC;
inline constexpr std::uint8_t kRequestProgram = 0x24;  // "$"
inline constexpr std::uint8_t kRequestRead = 0x34;     // "4"
inline constexpr std::uint8_t kRequestClock = 0x44;    // "D"
inline constexpr std::uint8_t kAnswerReady = 0x55;     // "U"
inline constexpr std::uint8_t kAnswerEmpty = 0x25;     // "%"

inline constexpr std::uint8_t kModBusWriteRegisters = 0x10;
// Data bytes of one ModBus programming block at most.
inline constexpr int kModBusBlockData = 227;

inline std::uint8_t HandshakeAddressByte(int address) {
  return static_cast<std::uint8_t>((kHandshakeLead + address) & 0xFF);
}

// RS-485 and double-board libraries read no handshake answer: several boards share the line.
bool ReadsHandshakeAnswer(int library);

}  // namespace banvero
