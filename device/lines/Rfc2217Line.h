#pragma once
// A serial server spoken to through RFC 2217 ("rfc2217://host:port"): telnet
// with BINARY and COM-PORT-OPTION negotiated, the server's serial side set to
// our line settings, purge and RTS sent as options, 0xFF doubled on the way
// out and undoubled on the way in. What the server tells about its line
// (modem and line state notifications) is read and ignored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/lines/SerialLine.h"
#include "device/lines/SocketOps.h"
#include "device/lines/TelnetStream.h"

namespace banvero {

inline bool IsRfc2217Url(const std::string& name) { return name.rfind("rfc2217://", 0) == 0; }

class TRfc2217Line : public TSerialLine {
 public:
  // Connects and negotiates; nullptr with `error` filled when the server is
  // unreachable or will not speak the COM port option.
  static std::unique_ptr<TRfc2217Line> Open(const std::string& url, int connectMilliseconds, TPortError& error);
  ~TRfc2217Line() override;

  TPortError Configure(const TLineSettings& settings) override;
  void Purge(bool input, bool output) override;
  bool SetRTS(bool on) override;
  long Write(const std::uint8_t* data, std::size_t size) override;
  long Read(std::uint8_t* data, std::size_t size) override;
  long OutputQueue() override;
  bool WaitWritable(int milliseconds) override;
  bool WaitDrained(int milliseconds) override;
  bool Lost() const override { return lost_; }
  bool QueueFollowsWire() const override { return false; }
  TRoundTrip* RoundTrip() override { return &roundTrip_; }

 private:
  TRfc2217Line(TSocketHandle socket, std::string url) : socket_(socket), url_(std::move(url)) {}
  // Sends what is pending without blocking; false when the connection failed.
  bool Flush();
  // Queues bytes as they are (already escaped) and tries to send them.
  void Queue(const std::vector<std::uint8_t>& bytes);
  // Reads from the socket into the telnet decoder; false when the connection failed.
  bool Receive();
  // Waits up to the time given for the socket to be readable and reads.
  void ReceiveFor(int milliseconds);
  void SendComPortOption(std::uint8_t command, const std::vector<std::uint8_t>& value);
  bool Negotiate(int milliseconds, TPortError& error);

  TSocketHandle socket_;
  std::string url_;
  TTelnetDecoder telnet_;
  std::vector<std::uint8_t> pending_;  // encoded bytes not yet taken by the socket
  std::vector<std::uint8_t> data_;     // decoded data not yet read
  bool lost_ = false;
  TRoundTrip roundTrip_;
};

}  // namespace banvero
