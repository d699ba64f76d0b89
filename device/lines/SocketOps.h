#pragma once
// The few socket calls the serial-server lines make, the same on every
// platform: a connected stream socket used without blocking.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/lines/PortError.h"

namespace banvero {

// A file descriptor, or a Winsock SOCKET; kNoSocket when there is none.
using TSocketHandle = std::intptr_t;
inline constexpr TSocketHandle kNoSocket = -1;

// A connected, non-blocking socket to host:port with Nagle's delay off, or
// kNoSocket with `error` filled (named after `url`).
TSocketHandle ConnectSocket(const std::string& host, const std::string& port, const std::string& url,
                            int connectMilliseconds, TPortError& error);

// The numeric address host:port connects to first ("127.0.0.1", "::1"), or "" when the name does not resolve.
std::string ResolveHostAddress(const std::string& host, const std::string& port);

// Bytes sent (0 when the socket would block), or -1 when the connection failed.
long SocketSend(TSocketHandle socket, const std::uint8_t* data, std::size_t size);
// Bytes received (0 when none are waiting), or -1 when the peer closed or the connection failed.
long SocketReceive(TSocketHandle socket, std::uint8_t* data, std::size_t size);
// Like SocketReceive, but the bytes stay queued for the next receive.
long SocketPeek(TSocketHandle socket, std::uint8_t* data, std::size_t size);

enum class TSocketWait { Ready, TimedOut, Failed };
// Waits until the socket can be read (or written) or the time is up.
TSocketWait WaitSocket(TSocketHandle socket, bool forWriting, int milliseconds);

// Bytes the system still has to send, without those only waiting for their
// acknowledgement; 0 when the system does not tell.
long SocketUnsentBytes(TSocketHandle socket);

// Ends our sending side (the peer sees the end of the stream) and closes.
void CloseSocket(TSocketHandle socket);

}  // namespace banvero
