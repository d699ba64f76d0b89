/*
 * Decodes the stream one byte at a time in a state machine that persists between Feed calls, so a
 * command split across two reads is still understood. Data bytes go out at once, a verb with its
 * option goes to Negotiation, and a finished sub-negotiation goes through EndSub to the COM port
 * replies. Nothing is sent from here: the caller must send what is appended to `reply`, and call
 * Requested for its own WILL or DO before feeding the server's answer.
 */
#include "device/lines/TelnetStream.h"

namespace banvero {

using namespace telnet;

namespace {
// Works only for the four consecutive codes 0xFB to 0xFE; anything else would index outside
// answered_.
int VerbIndex(std::uint8_t verb) { return verb - kWill; }  // WILL 0, WONT 1, DO 2, DONT 3

bool WeWill(std::uint8_t option) { return option == kBinary || option == kComPortOption || option == kSuppressGoAhead; }
bool WeLetServer(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }
}  // namespace

void AppendTelnetEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : data) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
}

bool StartsTelnetNegotiation(std::span<const std::uint8_t> start) {
  // The range 0xFA to 0xFE leaves out 0xFF 0xFF, which is an escaped data byte.
  return start.size() >= 2 && start[0] == kIac && start[1] >= kSb && start[1] <= kDont;
}

void TTelnetDecoder::Requested(std::uint8_t verb, std::uint8_t option) {
  // The agreement to our WILL is the server's DO, and to our DO its WILL.
  const std::uint8_t agreement = verb == kWill ? kDo : kWill;
  answered_[VerbIndex(agreement)][option] = true;
}

void TTelnetDecoder::Negotiation(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& reply) {
  // Recorded before the early return below: after Requested(kWill, kComPortOption) the server's DO
  // is already marked answered, yet must still count as acceptance.
  if (option == kComPortOption && verb == kDo) comPortAccepted_ = true;
  if (option == kComPortOption && verb == kDont) comPortRefused_ = true;
  bool& answered = answered_[VerbIndex(verb)][option];
  if (answered) return;
  answered = true;
  std::uint8_t answer = 0;
  switch (verb) {
    case kDo: answer = WeWill(option) ? kWill : kWont; break;
    case kDont: answer = kWont; break;
    case kWill: answer = WeLetServer(option) ? kDo : kDont; break;
    default: answer = kDont; break;
  }
  reply.insert(reply.end(), {kIac, answer, option});
}

void TTelnetDecoder::EndSub() {
  if (!sub_.empty() && sub_[0] == kComPortOption && sub_.size() >= 2) {
    // The option byte is dropped, so the stored reply begins with the command byte.
    comPortReplies_.emplace_back(sub_.begin() + 1, sub_.end());
    // A server that keeps notifying must not grow this without bound.
    if (comPortReplies_.size() > 64) comPortReplies_.erase(comPortReplies_.begin());
  }
  sub_.clear();
}

void TTelnetDecoder::Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
                          std::vector<std::uint8_t>& reply) {
  constexpr std::size_t kLongestSub = 256;
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case State::Data:
        if (byte == kIac) {
          state_ = State::Iac;
        } else {
          data.push_back(byte);
        }
        break;
      case State::Iac:
        if (byte == kIac) {
          data.push_back(kIac);
          state_ = State::Data;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          state_ = State::Option;
        } else if (byte == kSb) {
          sub_.clear();
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA and the other one-byte commands mean nothing here
        }
        break;
      case State::Option:
        Negotiation(verb_, byte, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (byte == kIac) {
          state_ = State::SubIac;
        } else if (sub_.size() < kLongestSub) {
          sub_.push_back(byte);
        }
        break;
      case State::SubIac:
        if (byte == kSe) {
          EndSub();
          state_ = State::Data;
        } else {
          if (sub_.size() < kLongestSub) sub_.push_back(byte);  // IAC IAC inside: one 0xFF
          state_ = State::Sub;
        }
        break;
    }
  }
}

}  // namespace banvero
