/*
 * Turns a server URL into a connection: the text is checked and split first, and only a non-empty
 * host with a valid port goes on to ConnectSocket. A malformed URL ends as BadName before any name
 * lookup.
 */
#include "device/lines/TcpConnect.h"

#include <algorithm>
#include <string>

namespace banvero {

namespace {

bool AllDigits(const std::string& text) {
  // Five digits at most keep std::stol from overflowing; "99999" still passes here and fails the
  // range check in ParseServerUrl.
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ParseServerUrl(const std::string& url, const std::string& scheme, std::string& host, std::string& port) {
  if (url.rfind(scheme, 0) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  std::size_t colon;
  // Brackets keep an IPv6 address's own colons apart from the port's: "[::1]:4001" gives host
  // "::1" and port "4001".
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    host = rest.substr(0, colon);
  }
  port = rest.substr(colon + 1);
  // By now host and port are already overwritten, so they mean nothing when the result is false.
  if (host.empty() || !AllDigits(port)) return false;
  const long number = std::stol(port);
  return number > 0 && number <= 65535;
}

TSocketHandle ConnectServer(const std::string& url, const std::string& scheme, int connectMilliseconds,
                            TPortError& error) {
  std::string host, port;
  if (!ParseServerUrl(url, scheme, host, port)) {
    error = MakePortError(TPortErrorKind::BadName, url, url + ": expected " + scheme + "host:port");
    return kNoSocket;
  }
  return ConnectSocket(host, port, url, connectMilliseconds, error);
}

}  // namespace banvero
