#pragma once
// One open connection to a board: a serial device, a serial server over TCP or
// a simulated UART. The port component drives every kind through this
// interface; all calls return at once except the bounded waits.
#include <cstddef>
#include <cstdint>

#include "device/lines/ComPortTypes.h"
#include "device/lines/PortError.h"
#include "device/lines/RoundTrip.h"

namespace banvero {

class TSerialLine {
 public:
  virtual ~TSerialLine() = default;

  // Sets the line format; a bit rate the device does not take is an error.
  virtual TPortError Configure(const TLineSettings& settings) = 0;
  // Discards received bytes and/or bytes not yet sent.
  virtual void Purge(bool input, bool output) = 0;
  // False when the line refused the modem control (it has none, or the server said no).
  virtual bool SetRTS(bool on) = 0;

  // Bytes accepted (possibly 0 when the queue is full), or -1 when the line failed.
  virtual long Write(const std::uint8_t* data, std::size_t size) = 0;
  // Bytes read (0 when none are waiting), or -1 when the line failed.
  virtual long Read(std::uint8_t* data, std::size_t size) = 0;
  // Bytes written but not yet on the wire, as far as this line can tell.
  virtual long OutputQueue() = 0;
  // True when OutputQueue() follows the wire. A pseudo-terminal or a socket
  // empties its queue long before the bytes have crossed the far end's line,
  // so a transfer over one keeps its own account of the line time.
  virtual bool QueueFollowsWire() const = 0;

  // Waits until a write can make progress (or the time is up); true when it can.
  virtual bool WaitWritable(int milliseconds) = 0;
  // Waits until the output queue is empty (or the time is up); true when it is.
  virtual bool WaitDrained(int milliseconds) = 0;

  // True once the other end is gone (hang-up, closed connection, I/O error).
  virtual bool Lost() const = 0;

  // The measured round trip of a line across a network; null for a cable,
  // whose answers keep the fixed timing.
  virtual TRoundTrip* RoundTrip() { return nullptr; }
};

}  // namespace banvero
