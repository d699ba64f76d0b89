#pragma once
// Opening a TCP connection to a serial server named by a URL
// ("tcp://host:port", "rfc2217://host:port"; "[v6]:port" allowed).
#include <string>

#include "device/lines/PortError.h"
#include "device/lines/SocketOps.h"

namespace banvero {

// Splits "<scheme>host:port"; false when the URL is no such thing.
bool ParseServerUrl(const std::string& url, const std::string& scheme, std::string& host, std::string& port);

// A connected, non-blocking socket with Nagle's delay off, or kNoSocket with `error` filled.
TSocketHandle ConnectServer(const std::string& url, const std::string& scheme, int connectMilliseconds,
                            TPortError& error);

}  // namespace banvero
