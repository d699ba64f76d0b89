/*
 * Sounds tones through the first console device that opens, and silences the speaker before
 * closing it.
 */
#include "flash/ConsoleSpeaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <initializer_list>

namespace banvero {

TConsoleSpeaker::~TConsoleSpeaker() {
  if (fd_ >= 0) {
    ::ioctl(fd_, KIOCSOUND, 0);
    ::close(fd_);
  }
}

bool TConsoleSpeaker::Tone(std::uint16_t divisor) {
  // A failed open is remembered as well, so later tones do not try again.
  if (!tried_) {
    tried_ = true;
    for (const char* console : {"/dev/console", "/dev/tty0"}) {
      fd_ = ::open(console, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ >= 0) break;
    }
  }
  if (fd_ < 0) return false;
  // Divisor 0 is still sent, but reports false.
  return ::ioctl(fd_, KIOCSOUND, static_cast<unsigned long>(divisor)) == 0 && divisor != 0;
}

}  // namespace banvero
