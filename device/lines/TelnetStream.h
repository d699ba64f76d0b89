#pragma once
// The telnet layer under RFC 2217: data with 0xFF doubled, option
// negotiation answered for the options we speak, sub-negotiations handed out
// whole. Pure byte work, no socket, so it is tested on its own.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace banvero {

namespace telnet {
inline constexpr std::uint8_t kIac = 0xFF;
inline constexpr std::uint8_t kDont = 0xFE;
inline constexpr std::uint8_t kDo = 0xFD;
inline constexpr std::uint8_t kWont = 0xFC;
inline constexpr std::uint8_t kWill = 0xFB;
inline constexpr std::uint8_t kSb = 0xFA;
inline constexpr std::uint8_t kSe = 0xF0;
inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;
}  // namespace telnet

// Appends `data` with every 0xFF doubled.
void AppendTelnetEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// True when `start` opens with a telnet negotiation (IAC followed by a command).
bool StartsTelnetNegotiation(std::span<const std::uint8_t> start);

class TTelnetDecoder {
 public:
  // Feeds received bytes: data goes to `data`, answers to negotiations to `reply`.
  void Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& reply);

  // Marks a request we sent (verb WILL or DO), so the server's agreement is not answered again.
  void Requested(std::uint8_t verb, std::uint8_t option);

  // What the server agreed to: it will take COM port options (DO 44) / it refused (DONT 44).
  bool ComPortAccepted() const { return comPortAccepted_; }
  bool ComPortRefused() const { return comPortRefused_; }
  // Sub-negotiations of the COM port option received so far (command byte and value), taken by the caller.
  std::vector<std::vector<std::uint8_t>>& ComPortReplies() { return comPortReplies_; }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  void Negotiation(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply);
  void EndSub();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::vector<std::uint8_t> sub_;
  bool comPortAccepted_ = false;
  bool comPortRefused_ = false;
  // Options already answered, so a repeated request gets no second answer (no negotiation loops).
  bool answered_[4][256] = {};
  std::vector<std::vector<std::uint8_t>> comPortReplies_;
};

}  // namespace banvero
