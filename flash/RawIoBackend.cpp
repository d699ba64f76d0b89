/*
 * Drives the port registers directly with inb and outb on x86. Open asks the kernel for the three
 * ports from base_, and granted_ records that Read and Write may use them; on other machines Open
 * fails with ENOSYS and the transfers with EPERM.
 */
#include "flash/RawIoBackend.h"

#include <cerrno>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define BANVERO_HAS_PORT_IO 1
#endif

namespace banvero {

TRawIoBackend::~TRawIoBackend() { Close(); }

std::string TRawIoBackend::Describe() const {
  char text[16];
  // At least three digits: 0x378 gives "io 0x378". The longest text, "io 0xFFFF", fits the buffer.
  std::snprintf(text, sizeof text, "io 0x%03X", static_cast<unsigned>(base_));
  return text;
}

bool TRawIoBackend::Open(int& error) {
#ifdef BANVERO_HAS_PORT_IO
  if (granted_) return true;
  // ioperm grants the ports to the calling thread.
  if (::ioperm(base_, 3, 1) != 0) {
    error = errno;
    return false;
  }
  granted_ = true;
  return true;
#else
  error = ENOSYS;
  return false;
#endif
}

void TRawIoBackend::Close() {
#ifdef BANVERO_HAS_PORT_IO
  if (granted_) ::ioperm(base_, 3, 0);
#endif
  granted_ = false;
}

bool TRawIoBackend::Read(std::uint16_t port, std::uint8_t& value, int& error) {
#ifdef BANVERO_HAS_PORT_IO
  // Without the grant, inb would raise a fault that ends the process, so this is checked first.
  if (granted_ && InRange(port)) {
    value = ::inb(port);
    return true;
  }
#endif
  (void)port;
  value = 0;
  error = EPERM;
  return false;
}

bool TRawIoBackend::Write(std::uint16_t port, std::uint8_t value, int& error) {
#ifdef BANVERO_HAS_PORT_IO
  if (granted_ && InRange(port)) {
    ::outb(value, port);
    return true;
  }
#endif
  (void)port;
  (void)value;
  error = EPERM;
  return false;
}

}  // namespace banvero
