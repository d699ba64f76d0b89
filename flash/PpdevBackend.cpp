/*
 * Reaches the parallel port's registers through ioctl calls on the kernel's device. Open stores
 * and claims the descriptor that Read, Write and Close share, and a negative fd_ means closed.
 * Absolute port numbers select the request by their distance from base_: data at 0, status at 1,
 * control at 2.
 */
#include "flash/PpdevBackend.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace banvero {

TPpdevBackend::TPpdevBackend(std::string device, std::uint16_t base) : device_(std::move(device)), base_(base) {}

TPpdevBackend::~TPpdevBackend() { Close(); }

bool TPpdevBackend::Open(int& error) {
  Close();
  fd_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error = errno;
    return false;
  }
  // Only a character device is asked to claim a port.
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    // errno is saved before the close below can change it.
    error = errno;
  } else if (!S_ISCHR(info.st_mode)) {
    error = ENODEV;
  } else if (::ioctl(fd_, PPCLAIM) != 0) {
    error = errno;
  } else {
    return true;
  }
  ::close(fd_);
  // Marks the backend closed, so the destructor does not close the descriptor a second time.
  fd_ = -1;
  return false;
}

void TPpdevBackend::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, PPRELEASE);
  ::close(fd_);
  fd_ = -1;
}

bool TPpdevBackend::Read(std::uint16_t port, std::uint8_t& value, int& error) {
  unsigned char byte = 0;
  int request = 0;
  // The sum is computed as int, so a base of 0xFFFF does not wrap round to port 0.
  if (port == base_ + 1) {
    request = PPRSTATUS;
  } else if (port == base_ + 2) {
    request = PPRCONTROL;
  } else if (port == base_) {
    request = PPRDATA;
  } else {
    error = EINVAL;
    return false;
  }
  if (::ioctl(fd_, request, &byte) != 0) {
    error = errno;
    return false;
  }
  value = byte;
  return true;
}

bool TPpdevBackend::Write(std::uint16_t port, std::uint8_t value, int& error) {
  unsigned char byte = value;
  int request = 0;
  if (port == base_) {
    request = PPWDATA;
  } else if (port == base_ + 2) {
    // The status register is input only, so a write to base + 1 ends in EINVAL.
    request = PPWCONTROL;
  } else {
    error = EINVAL;
    return false;
  }
  if (::ioctl(fd_, request, &byte) != 0) {
    error = errno;
    return false;
  }
  return true;
}

}  // namespace banvero
