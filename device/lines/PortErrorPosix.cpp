/*
 * Turns the errno of a failed open or connect into a port error with a printable message. Codes
 * for a missing device, a busy port and missing rights get their own kinds; the rest carry the
 * system's text.
 */
#include "device/lines/PortError.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace banvero {

namespace {

// The group that may open the device, for the hint; "dialout" when unknown.
std::string DeviceGroup(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) == 0) {
    // Group 0 is passed over, so the hint does not tell users to join root's group; a group id
    // without a name also falls through to the default.
    if (const group* owner = ::getgrgid(info.st_gid); owner != nullptr && info.st_gid != 0) return owner->gr_name;
  }
  return "dialout";
}

}  // namespace

TPortError PortErrorFromErrno(int error, const std::string& device) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return MakePortError(TPortErrorKind::Missing, device, device + ": no such serial port");
    case EBUSY:
    case EWOULDBLOCK:
      return MakePortError(TPortErrorKind::Busy, device, device + ": the port is in use by another program");
    case EACCES:
    case EPERM: {
      const std::string group = DeviceGroup(device);
      return MakePortError(TPortErrorKind::NoRights, device,
                           device + ": no permission to open the port; add your user to the group '" + group +
                               "' and log in again");
    }
    default:
      return MakePortError(TPortErrorKind::Other, device, device + ": " + std::strerror(error));
  }
}

}  // namespace banvero
