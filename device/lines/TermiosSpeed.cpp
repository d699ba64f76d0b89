/*
 * Reads the current settings, replaces only the rates and writes them back, so the character
 * format already set on the descriptor is kept.
 */
#include "device/lines/TermiosSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace banvero {

int SetLineRate(int fd, int bitsPerSecond) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return errno;
  // Both the output and the input rate fields are switched to BOTHER, which makes the kernel use
  // the plain numbers in c_ospeed and c_ispeed.
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = static_cast<speed_t>(bitsPerSecond);
  settings.c_ospeed = static_cast<speed_t>(bitsPerSecond);
  if (ioctl(fd, TCSETS2, &settings) != 0) return errno;
  return 0;
}

int ReadLineRate(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
  return static_cast<int>(settings.c_ospeed);
}

}  // namespace banvero
