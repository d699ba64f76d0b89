#include "device/lines/TcpLine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/lines/TcpConnect.h"
#include "device/lines/TelnetStream.h"

namespace banvero {

namespace {

using Clock = std::chrono::steady_clock;

// A telnet server greets with negotiation at once; this long is enough to see it.
constexpr int kGreetingMilliseconds = 150;

// True when the server opens with telnet negotiation (it speaks RFC 2217, not raw bytes).
// The greeting crosses the network once more than the connect did, so the wait grows by its round trip.
bool GreetsWithTelnet(TSocketHandle socket, Clock::duration connectTime) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kGreetingMilliseconds) + connectTime;
  std::uint8_t start[2] = {};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (WaitSocket(socket, false, static_cast<int>(left)) != TSocketWait::Ready) return false;
    const long got = SocketPeek(socket, start, sizeof start);
    if (got <= 0) return false;
    if (start[0] != 0xFF) return false;
    if (got == 2) return StartsTelnetNegotiation(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool ParseTcpUrl(const std::string& url, std::string& host, std::string& port) {
  return ParseServerUrl(url, "tcp://", host, port);
}

std::unique_ptr<TTcpLine> TTcpLine::Open(const std::string& url, int connectMilliseconds, TPortError& error) {
  const auto connecting = Clock::now();
  const TSocketHandle socket = ConnectServer(url, "tcp://", connectMilliseconds, error);
  if (socket == kNoSocket) return nullptr;
  const auto connectTime = Clock::now() - connecting;
  // Raw bytes to a telnet port would reach the board as garbage and the
  // server's negotiation would be read as answers: refuse before sending anything.
  if (GreetsWithTelnet(socket, connectTime)) {
    CloseSocket(socket);
    const std::string rfc = "rfc2217://" + url.substr(6);
    error = MakePortError(TPortErrorKind::WrongProtocol, url,
                          url + ": the server speaks telnet (RFC 2217), not raw TCP; use " + rfc);
    return nullptr;
  }
  std::unique_ptr<TTcpLine> line(new TTcpLine(socket));
  // The handshake is one round trip to the server (name lookup included, so it errs long).
  line->roundTrip_.Sample(std::chrono::duration_cast<TRoundTrip::Duration>(connectTime));
  return line;
}

TTcpLine::~TTcpLine() { CloseSocket(socket_); }

TPortError TTcpLine::Configure(const TLineSettings& settings) {
  characterMicroseconds_ = CharacterMicroseconds(settings);
  return {};
}

void TTcpLine::Purge(bool input, bool) {
  // What the kernel has queued for sending cannot be recalled; received bytes can be dropped.
  if (!input) return;
  // Bounded, so a server that keeps sending cannot hold the purge forever.
  std::uint8_t scrap[512];
  for (int i = 0; i < 128 && Read(scrap, sizeof scrap) > 0; ++i) {
  }
}

long TTcpLine::Write(const std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const long sent = SocketSend(socket_, data, size);
  if (sent < 0) lost_ = true;
  return sent;
}

long TTcpLine::Read(std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  const long got = SocketReceive(socket_, data, size);
  if (got < 0) lost_ = true;  // the server closed the connection
  return got;
}

long TTcpLine::OutputQueue() {
  // Bytes not yet sent, without those only waiting for their acknowledgement:
  // counting those would make every single-byte send wait a round trip.
  return lost_ ? 0 : SocketUnsentBytes(socket_);
}

bool TTcpLine::WaitWritable(int milliseconds) {
  if (lost_) return false;
  const TSocketWait wait = WaitSocket(socket_, true, milliseconds);
  if (wait == TSocketWait::Failed) lost_ = true;
  return wait == TSocketWait::Ready;
}

bool TTcpLine::WaitDrained(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  for (;;) {
    if (OutputQueue() <= 0) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(1), deadline - now));
  }
}

}  // namespace banvero
