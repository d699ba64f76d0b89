// Opening an RFC 2217 line against servers that do not take the COM port
// option: one that refuses it, one that never answers, one that hangs up.
// Each must be told apart in the reason the user reads.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "device/lines/Rfc2217Line.h"
#include "device/lines/TelnetStream.h"

namespace banvero::test {
namespace {

enum class Behaviour { Refuse, Silent, HangUp };

// A loopback server that accepts one connection and behaves as told; it keeps
// the connection open (unless it hangs up) until the object goes.
class TinyServer {
 public:
  explicit TinyServer(Behaviour behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([this, behaviour] { Serve(behaviour); });
  }
  ~TinyServer() {
    done_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve(Behaviour behaviour) {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    if (behaviour == Behaviour::Refuse) {
      const std::uint8_t dont[] = {telnet::kIac, telnet::kDont, telnet::kComPortOption};
      ::send(client, dont, sizeof dont, MSG_NOSIGNAL);
    }
    if (behaviour != Behaviour::HangUp) {
      while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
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
