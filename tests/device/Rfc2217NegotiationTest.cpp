// Opening an RFC 2217 line against servers that do not take the COM port
// option: one that refuses it, one that never answers, one that hangs up.
// Each must be told apart in the reason the user reads.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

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

}  // namespace
}  // namespace banvero::test
