// Opening an RFC 2217 line against servers that do not take the COM port
// option: one that refuses it, one that never answers, one that hangs up.
// Each must be told apart in the reason the user reads. And a server that
// takes the option but confirms another bit rate than the one asked for.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "device/lines/Rfc2217Line.h"
#include "device/lines/TelnetStream.h"

namespace banvero::test {
namespace {

enum class Behaviour { Refuse, Silent, HangUp };

// A server that behaves as told with its one connection; it keeps the
// connection open (unless it hangs up) until the object goes.
class TinyServer {
 public:
  explicit TinyServer(Behaviour behaviour)
      : server_([this, behaviour](int client) {
          if (behaviour == Behaviour::Refuse) {
            const std::uint8_t dont[] = {telnet::kIac, telnet::kDont, telnet::kComPortOption};
            ::send(client, dont, sizeof dont, MSG_NOSIGNAL);
          }
          if (behaviour == Behaviour::HangUp) return;
          while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }) {}
  ~TinyServer() { done_ = true; }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(server_.Port()); }

 private:
  std::atomic<bool> done_{false};
  OneConnectionServer server_;
};

TEST(Rfc2217Negotiation, ARefusalSilenceAndAHangUpEachSayWhatHappened) {
  struct Case {
    Behaviour behaviour;
    const char* reason;
    bool waitsTheWholeWindow;
  };
  const Case cases[] = {
      {Behaviour::Refuse, ": the server does not take RFC 2217 COM port settings", false},
      {Behaviour::Silent, ": the server did not answer the RFC 2217 negotiation within 2 s", true},
      {Behaviour::HangUp, ": the server closed the connection during RFC 2217 negotiation", false},
  };
  for (const Case& c : cases) {
    TinyServer server(c.behaviour);
    TPortError error;
    const auto start = std::chrono::steady_clock::now();
    const auto line = TRfc2217Line::Open(server.Url(), 2000, error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(line, nullptr) << c.reason;
    EXPECT_EQ(error.kind, TPortErrorKind::WrongProtocol) << c.reason;
    EXPECT_EQ(error.detail, server.Url() + c.reason);
    // Silence is only called silence once the whole window has passed.
    if (c.waitsTheWholeWindow) EXPECT_GE(took, std::chrono::milliseconds(1900)) << c.reason;
  }
}

// A server that takes the COM port option, keeps every COM port command it
// hears (command byte, then the value with 0xFF undoubled), and answers
// SET-BAUDRATE with the rate `confirm` returns for the rate asked, escaped as
// the telnet layer must. It ends when the client hangs up.
class RateServer {
 public:
  using Command = std::vector<std::uint8_t>;
  explicit RateServer(std::function<std::uint32_t(std::uint32_t asked)> confirm)
      : confirm_(std::move(confirm)), server_([this](int client) { Serve(client); }) {}
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(server_.Port()); }
  // The commands heard once one with `code` is among them; the deadline only bounds a failure.
  std::vector<Command> HeardThrough(std::uint8_t code) {
    std::unique_lock lock(mutex_);
    heard_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::any_of(commands_.begin(), commands_.end(), [&](const Command& c) { return c[0] == code; });
    });
    return commands_;
  }

 private:
  void Serve(int client) {
    const std::uint8_t agree[] = {telnet::kIac, telnet::kDo, telnet::kComPortOption};
    ::send(client, agree, sizeof agree, MSG_NOSIGNAL);
    std::vector<std::uint8_t> seen;
    std::uint8_t buffer[512];
    for (;;) {
      const long got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      seen.insert(seen.end(), buffer, buffer + got);
      Command command;
      while (TakeCommand(seen, command)) {
        {
          std::lock_guard lock(mutex_);
          commands_.push_back(command);
        }
        heard_.notify_all();
        if (command[0] == 1 && command.size() == 5) ConfirmRate(client, command);
      }
    }
  }
  void ConfirmRate(int client, const Command& command) {
    const std::uint32_t asked = std::uint32_t{command[1]} << 24 | std::uint32_t{command[2]} << 16 |
                                std::uint32_t{command[3]} << 8 | command[4];
    const std::uint32_t set = confirm_(asked);
    std::vector<std::uint8_t> reply{telnet::kIac, telnet::kSb, telnet::kComPortOption, 101};
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto byte = static_cast<std::uint8_t>(set >> shift);
      reply.push_back(byte);
      if (byte == telnet::kIac) reply.push_back(byte);
    }
    reply.insert(reply.end(), {telnet::kIac, telnet::kSe});
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  // Takes the first whole IAC SB 44 <command> <value> IAC SE out of `seen`.
  static bool TakeCommand(std::vector<std::uint8_t>& seen, Command& command) {
    const std::uint8_t head[] = {telnet::kIac, telnet::kSb, telnet::kComPortOption};
    const auto start = std::search(seen.begin(), seen.end(), std::begin(head), std::end(head));
    if (start == seen.end()) return false;
    command.clear();
    for (auto at = start + 3; at != seen.end(); ++at) {
      if (*at != telnet::kIac) {
        command.push_back(*at);
        continue;
      }
      if (at + 1 == seen.end()) return false;
      ++at;
      if (*at == telnet::kIac) {
        command.push_back(*at);
      } else if (*at == telnet::kSe) {
        seen.erase(seen.begin(), at + 1);
        return !command.empty();
      }
    }
    return false;
  }

  std::function<std::uint32_t(std::uint32_t)> confirm_;
  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<Command> commands_;
  OneConnectionServer server_;
};

TEST(Rfc2217Negotiation, AServerThatSetsAnotherRateIsRefusedWithBothRates) {
  struct Case {
    int asked;
    std::uint32_t set;  // what the server confirms; 0 = "the rate as it is", taken as agreement
    bool refused;
  };
  // 511 and 65535 put 0xFF bytes in the value, which both sides must escape.
  const Case cases[] = {{9600, 19200, true}, {115200, 9600, true}, {511, 65535, true},
                        {9600, 9600, false}, {65535, 65535, false}, {9600, 0, false}};
  for (const Case& c : cases) {
    RateServer server([set = c.set](std::uint32_t) { return set; });
    TPortError error;
    const auto line = TRfc2217Line::Open(server.Url(), 2000, error);
    ASSERT_NE(line, nullptr) << error.detail;
    TLineSettings settings;
    settings.bitsPerSecond = c.asked;
    const TPortError configured = line->Configure(settings);
    const std::string label = std::to_string(c.asked) + " -> " + std::to_string(c.set);
    if (c.refused) {
      EXPECT_EQ(configured.kind, TPortErrorKind::RateRefused) << label;
      EXPECT_EQ(configured.detail, server.Url() + ": the server does not take " + std::to_string(c.asked) +
                                       " bit/s (it set " + std::to_string(c.set) + " bit/s)");
    } else {
      EXPECT_EQ(configured.kind, TPortErrorKind::None) << label << ": " << configured.detail;
    }
  }
}

TEST(Rfc2217Negotiation, TheServerIsToldTheRate8N1AndNoFlowControl) {
  RateServer server([](std::uint32_t asked) { return asked; });
  TPortError error;
  const auto line = TRfc2217Line::Open(server.Url(), 2000, error);
  ASSERT_NE(line, nullptr) << error.detail;
  TLineSettings settings;
  settings.bitsPerSecond = 0x0001FFFF;  // two 0xFF bytes on the wire
  EXPECT_EQ(line->Configure(settings).kind, TPortErrorKind::None);
  // SET-BAUDRATE, SET-DATASIZE 8, SET-PARITY none, SET-STOPSIZE 1, SET-CONTROL no flow control.
  const std::vector<RateServer::Command> heard = server.HeardThrough(5);
  const std::vector<RateServer::Command> expected = {
      {1, 0x00, 0x01, 0xFF, 0xFF}, {2, 8}, {3, 1}, {4, 1}, {5, 1}};
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_EQ(std::vector<RateServer::Command>(heard.begin(), heard.begin() + 5), expected);
}

}  // namespace
}  // namespace banvero::test
