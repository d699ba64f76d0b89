/*
 * Drives a serial port on a remote server over telnet, using the RFC 2217 COM port option. Open
 * connects and negotiates the option before it hands out the line. Data and commands both leave
 * through pending_, which Flush moves to the socket, so they keep their order. Received bytes pass
 * through telnet_, which puts plain data into data_, keeps COM port replies for Configure and
 * produces answers to send back. A failed send or receive sets lost_, which nothing here clears.
 */
#include "device/lines/Rfc2217Line.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/lines/TcpConnect.h"

namespace banvero {

using namespace telnet;

namespace {

using Clock = std::chrono::steady_clock;

// COM-PORT-OPTION commands, client to server (the server answers with 100 added).
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerReply = 100;

constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlXonXoff = 2;
constexpr std::uint8_t kControlHardware = 3;
constexpr std::uint8_t kControlRtsOn = 11;
constexpr std::uint8_t kControlRtsOff = 12;

constexpr int kNegotiateMilliseconds = 2000;
constexpr int kConfigureAnswerMilliseconds = 1000;
// Encoded bytes we hold for a server that does not read, and decoded bytes for a reader that does not read.
constexpr std::size_t kMostPending = 16 * 1024;
constexpr std::size_t kMostData = 64 * 1024;

std::uint8_t ParityValue(TComPortParity parity) {
  switch (parity) {
    case ptNone: return 1;
    case ptOdd: return 2;
    case ptEven: return 3;
    case ptMark: return 4;
    case ptSpace: return 5;
  }
  return 1;
}

// One and a half stop bits have code 3, not a value between those of one and two.
std::uint8_t StopValue(TComPortStopBits bits) {
  switch (bits) {
    case sb1Bits: return 1;
    case sb2Bits: return 2;
    case sb1HalfBits: return 3;
  }
  return 1;
}

// Relies on the enumeration starting with five bits at 0 and rising by one, so that 3 gives 8.
std::uint8_t DataValue(TComPortDataBits bits) { return static_cast<std::uint8_t>(5 + static_cast<int>(bits)); }

// Most significant byte first: 0, 1, 194, 0 give 65536 + 49664 = 115200. A short value ends the
// loop early.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& value, std::size_t from) {
  std::uint32_t number = 0;
  for (std::size_t i = from; i < from + 4 && i < value.size(); ++i) number = (number << 8) | value[i];
  return number;
}

// "2", "2.5": the wait as a user would say it.
std::string NegotiationSeconds(int milliseconds) {
  // 2500 gives "2" and then 500 / 100 = 5, so "2.5"; anything below a tenth is cut off.
  std::string text = std::to_string(milliseconds / 1000);
  if (milliseconds % 1000 != 0) text += "." + std::to_string(milliseconds % 1000 / 100);
  return text;
}

}  // namespace

std::unique_ptr<TRfc2217Line> TRfc2217Line::Open(const std::string& url, int connectMilliseconds, TPortError& error) {
  const auto connecting = Clock::now();
  const TSocketHandle socket = ConnectServer(url, "rfc2217://", connectMilliseconds, error);
  if (socket == kNoSocket) return nullptr;
  // From here the line owns the socket, so a failed negotiation closes it through the destructor.
  std::unique_ptr<TRfc2217Line> line(new TRfc2217Line(socket, url));
  // The time to connect serves as the first round trip sample.
  line->roundTrip_.Sample(std::chrono::duration_cast<TRoundTrip::Duration>(Clock::now() - connecting));
  if (!line->Negotiate(kNegotiateMilliseconds, error)) return nullptr;
  return line;
}

TRfc2217Line::~TRfc2217Line() {
  // What is still pending is handed over while the server keeps taking it.
  auto moved = Clock::now();
  // The two seconds count from the last time the queue shrank, so a slow server that keeps reading
  // is not cut off.
  while (!lost_ && !pending_.empty() && Clock::now() - moved < std::chrono::seconds(2)) {
    const std::size_t before = pending_.size();
    WaitWritable(50);
    if (pending_.size() < before) moved = Clock::now();
  }
  CloseSocket(socket_);
}

bool TRfc2217Line::Negotiate(int milliseconds, TPortError& error) {
  telnet_.Requested(kWill, kComPortOption);
  telnet_.Requested(kWill, kBinary);
  telnet_.Requested(kDo, kBinary);
  // Binary is requested in both directions, because plain telnet gives carriage returns a special
  // meaning. The loop below waits just for the answer about the COM port option.
  Queue({kIac, kWill, kComPortOption, kIac, kWill, kBinary, kIac, kDo, kBinary});
  const auto asked = Clock::now();
  const auto deadline = asked + std::chrono::milliseconds(milliseconds);
  while (!lost_ && !telnet_.ComPortAccepted() && !telnet_.ComPortRefused() && Clock::now() < deadline) ReceiveFor(20);
  if (telnet_.ComPortAccepted() && !lost_) {
    // The server's reply crossed the whole way: a round trip as the board's answers will see it.
    roundTrip_.Sample(std::chrono::duration_cast<TRoundTrip::Duration>(Clock::now() - asked));
    return true;
  }
  // A refusal is the server's answer; silence until the deadline is no answer at all.
  std::string why = ": the server does not take RFC 2217 COM port settings";
  if (lost_) why = ": the server closed the connection during RFC 2217 negotiation";
  else if (!telnet_.ComPortRefused())
    why = ": the server did not answer the RFC 2217 negotiation within " + NegotiationSeconds(milliseconds) + " s";
  error = MakePortError(TPortErrorKind::WrongProtocol, url_, url_ + why);
  return false;
}

// Not held to kMostPending: commands and telnet answers are queued even when Write is turning data
// away.
void TRfc2217Line::Queue(const std::vector<std::uint8_t>& bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Flush();
}

bool TRfc2217Line::Flush() {
  while (!lost_ && !pending_.empty()) {
    // A positive count was taken, 0 means the socket takes nothing now, and a negative one means
    // the connection is gone. After a partial send the rest stays at the front of pending_.
    const long sent = SocketSend(socket_, pending_.data(), pending_.size());
    if (sent > 0) {
      pending_.erase(pending_.begin(), pending_.begin() + sent);
      continue;
    }
    if (sent == 0) break;
    lost_ = true;
  }
  return !lost_;
}

bool TRfc2217Line::Receive() {
  std::uint8_t buffer[4096];
  // At the limit, unread bytes stay in the socket, which in time slows the server down. The check
  // comes before a read, so data_ can pass the limit by one buffer.
  while (!lost_ && data_.size() < kMostData) {
    const long got = SocketReceive(socket_, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      lost_ = true;  // the server closed the connection
      break;
    }
    std::vector<std::uint8_t> reply;
    telnet_.Feed({buffer, static_cast<std::size_t>(got)}, data_, reply);
    // Answers are queued whole behind earlier bytes; as frames and escaped data are also appended
    // whole, none of them is split.
    if (!reply.empty()) Queue(reply);
  }
  return !lost_;
}

void TRfc2217Line::ReceiveFor(int milliseconds) {
  if (WaitSocket(socket_, false, milliseconds) == TSocketWait::Ready) Receive();
}

void TRfc2217Line::SendComPortOption(std::uint8_t command, const std::vector<std::uint8_t>& value) {
  std::vector<std::uint8_t> frame{kIac, kSb, kComPortOption, command};
  // A value byte of 255 would read as the start of a telnet command, so the value is escaped; the
  // bytes framing it must not be.
  AppendTelnetEscaped(value, frame);
  frame.insert(frame.end(), {kIac, kSe});
  Queue(frame);
}

TPortError TRfc2217Line::Configure(const TLineSettings& settings) {
  const auto rate = static_cast<std::uint32_t>(settings.bitsPerSecond);
  // Old replies are dropped, or the confirmation of an earlier rate could be taken for this one.
  telnet_.ComPortReplies().clear();
  SendComPortOption(kSetBaudRate, {static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
                                   static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)});
  SendComPortOption(kSetDataSize, {DataValue(settings.dataBits)});
  SendComPortOption(kSetParity, {ParityValue(settings.parity)});
  SendComPortOption(kSetStopSize, {StopValue(settings.stopBits)});
  // If both kinds of handshaking are set, RTS/CTS wins.
  const std::uint8_t flow = settings.hwHandshaking == hhRTSCTS   ? kControlHardware
                            : settings.swHandshaking == shXonXoff ? kControlXonXoff
                                                                  : kControlNoFlow;
  SendComPortOption(kSetControl, {flow});
  // Without hardware handshaking RTS starts switched off, and SetRTS can then drive it.
  if (settings.hwHandshaking == hhNone) SendComPortOption(kSetControl, {kControlRtsOff});
  // The server confirms the rate it set; a different one means the board would not understand us.
  const auto asked = Clock::now();
  // The server gets its full second on top of the time the smoothed round trip takes.
  const auto deadline = asked + std::chrono::milliseconds(kConfigureAnswerMilliseconds) + roundTrip_.Smoothed();
  while (!lost_ && Clock::now() < deadline) {
    for (const std::vector<std::uint8_t>& reply : telnet_.ComPortReplies()) {
      // The rate's reply is command 101 followed by four bytes, so at least 5 in all; replies to
      // the other settings are passed over.
      if (reply[0] != kServerReply + kSetBaudRate || reply.size() < 5) continue;
      const std::uint32_t set = BigEndian(reply, 1);
      roundTrip_.Sample(std::chrono::duration_cast<TRoundTrip::Duration>(Clock::now() - asked));
      // A reported rate of 0 is not treated as a refusal.
      if (set != 0 && set != rate) {
        return MakePortError(TPortErrorKind::RateRefused, url_,
                             url_ + ": the server does not take " + std::to_string(rate) + " bit/s (it set " +
                                 std::to_string(set) + " bit/s)");
      }
      return {};
    }
    ReceiveFor(20);
  }
  if (lost_) return MakePortError(TPortErrorKind::Unreachable, url_, url_ + ": the server closed the connection");
  return {};  // a server that does not confirm is taken at its word
}

void TRfc2217Line::Purge(bool input, bool output) {
  if (input) {
    // Fetches what has already reached the socket, so that it is discarded too; going through
    // telnet_ keeps any commands among those bytes.
    Receive();
    data_.clear();
  }
  // Input is bit 1 and output bit 2, so purging both sends 3.
  if (input || output) SendComPortOption(kPurgeData, {static_cast<std::uint8_t>((input ? 1 : 0) | (output ? 2 : 0))});
}

bool TRfc2217Line::SetRTS(bool on) {
  SendComPortOption(kSetControl, {on ? kControlRtsOn : kControlRtsOff});
  // True means the command was queued on a live connection, not that the server has carried it
  // out.
  return !lost_;
}

long TRfc2217Line::Write(const std::uint8_t* data, std::size_t size) {
  if (lost_) return -1;
  // A full queue gets one more Flush; if that makes no room the result is 0 and the caller has to
  // offer the data again.
  if (pending_.size() >= kMostPending && (!Flush() || pending_.size() >= kMostPending)) return lost_ ? -1 : 0;
  const std::size_t take = std::min(size, kMostPending);
  AppendTelnetEscaped({data, take}, pending_);
  if (!Flush()) return -1;
  // Counts the caller's bytes, not the encoded ones: 250 bytes with two of value 255 add 252 to
  // pending_ but return 250.
  return static_cast<long>(take);
}

long TRfc2217Line::Read(std::uint8_t* data, std::size_t size) {
  Receive();
  // Data received before the connection broke is delivered first; -1 follows once data_ is empty.
  if (data_.empty()) return lost_ ? -1 : 0;
  const std::size_t count = std::min(size, data_.size());
  std::copy(data_.begin(), data_.begin() + static_cast<long>(count), data);
  data_.erase(data_.begin(), data_.begin() + static_cast<long>(count));
  return static_cast<long>(count);
}

// Adds what waits here to what the socket has not yet sent, in encoded bytes. A lost socket is not
// asked.
long TRfc2217Line::OutputQueue() {
  Flush();
  const long queued = lost_ ? 0 : SocketUnsentBytes(socket_);
  return static_cast<long>(pending_.size()) + queued;
}

bool TRfc2217Line::WaitWritable(int milliseconds) {
  if (!Flush()) return false;
  // Writable means that pending_ has room for Write, not that it is empty.
  if (pending_.size() < kMostPending) return true;
  if (WaitSocket(socket_, true, milliseconds) == TSocketWait::TimedOut) return false;
  return Flush() && pending_.size() < kMostPending;
}

bool TRfc2217Line::WaitDrained(int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  for (;;) {
    if (OutputQueue() <= 0) return true;
    const auto now = Clock::now();
    // Checked after the queue, so a lost line with nothing pending still counts as drained.
    if (lost_ || now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(1), deadline - now));
  }
}

}  // namespace banvero
