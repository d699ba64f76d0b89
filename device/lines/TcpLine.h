#pragma once
// A raw TCP connection to a serial server ("tcp://host:port"): the server's
// serial side is set up on the server, so line settings and RTS are not ours.
// The output queue is the socket's unsent bytes (SIOCOUTQNSD).
#include <memory>
#include <string>

#include "device/lines/SerialLine.h"
#include "device/lines/SocketOps.h"

namespace banvero {

// Splits "tcp://host:port" ("[v6]:port" allowed); false when it is no such URL.
bool ParseTcpUrl(const std::string& url, std::string& host, std::string& port);
inline bool IsTcpUrl(const std::string& name) { return name.rfind("tcp://", 0) == 0; }

class TTcpLine : public TSerialLine {
 public:
  static std::unique_ptr<TTcpLine> Open(const std::string& url, int connectMilliseconds, TPortError& error);
  ~TTcpLine() override;

  TPortError Configure(const TLineSettings& settings) override;
  void Purge(bool input, bool output) override;
  // The server owns its modem lines; RAW mode has no way to ask for RTS.
  bool SetRTS(bool) override { return false; }
  long Write(const std::uint8_t* data, std::size_t size) override;
  long Read(std::uint8_t* data, std::size_t size) override;
  long OutputQueue() override;
  bool WaitWritable(int milliseconds) override;
  bool WaitDrained(int milliseconds) override;
  bool Lost() const override { return lost_; }
  bool QueueFollowsWire() const override { return false; }
  TRoundTrip* RoundTrip() override { return &roundTrip_; }

 private:
  explicit TTcpLine(TSocketHandle socket) : socket_(socket) {}

  TSocketHandle socket_;
  long characterMicroseconds_ = 1042;
  bool lost_ = false;
  TRoundTrip roundTrip_;
};

}  // namespace banvero
