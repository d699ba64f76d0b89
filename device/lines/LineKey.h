#pragma once
// The identity of a line, for keeping two users off one wire: two spellings
// of one line give one key. A device path becomes its real path (links and
// "/dev/../" resolved); a serial server ("tcp://", "rfc2217://") becomes its
// host's first address and the port, since both schemes to one server port
// reach the same wire.
#include <string>

namespace banvero {

// `device` as ResolvePortName gives it (a path, a Windows device name or a URL).
std::string CanonicalLineKey(const std::string& device);

}  // namespace banvero
