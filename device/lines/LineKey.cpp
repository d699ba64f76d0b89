/*
 * Turns a device name or URL into a comparable key. CanonicalLineKey sends anything with "://" to
 * ServerKey and the rest to DeviceKey; the prefixes "net:", "url:" and "dev:" keep the kinds
 * apart.
 */
#include "device/lines/LineKey.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "device/lines/SocketOps.h"
#include "device/lines/TcpConnect.h"

namespace banvero {

namespace {

std::string ServerKey(const std::string& url) {
  for (const char* scheme : {"tcp://", "rfc2217://"}) {
    std::string host, port;
    if (url.rfind(scheme, 0) != 0 || !ParseServerUrl(url, scheme, host, port)) continue;
    const std::string address = ResolveHostAddress(host, port);
    // A name that does not resolve keeps its spelling: its transfer fails anyway.
    std::string lowered = address.empty() ? host : address;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    // The scheme is left out, so both schemes to one server meet in one key; as a number, port
    // "0502" equals "502".
    return "net:" + lowered + ":" + std::to_string(std::stoi(port));
  }
  return {};
}

std::string DeviceKey(const std::string& device) {
#ifdef _WIN32
  // "COM3", "\\.\COM3" and "com3" are one port.
  std::string name = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return "dev:" + name;
#else
  std::error_code error;
  // canonical fails for a path that does not exist; such a device is only tidied as text, so
  // "/dev/../dev/ttyS9" gives "/dev/ttyS9".
  const std::filesystem::path real = std::filesystem::canonical(device, error);
  if (!error) return "dev:" + real.string();
  const std::filesystem::path lexical = std::filesystem::path(device).lexically_normal();
  return "dev:" + lexical.string();
#endif
}

}  // namespace

std::string CanonicalLineKey(const std::string& device) {
  if (device.find("://") != std::string::npos) {
    if (std::string key = ServerKey(device); !key.empty()) return key;
    // Another scheme, or a URL that does not parse, is compared by its exact spelling.
    return "url:" + device;
  }
  return DeviceKey(device);
}

}  // namespace banvero
