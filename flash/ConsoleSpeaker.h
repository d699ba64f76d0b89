#pragma once
// PC-speaker tones through the console's tone ioctl. Where the console cannot
// be opened (no rights, no virtual console) the tones simply do not sound.
#include <cstdint>

namespace banvero {

class TConsoleSpeaker {
 public:
  TConsoleSpeaker() = default;
  ~TConsoleSpeaker();
  TConsoleSpeaker(const TConsoleSpeaker&) = delete;
  TConsoleSpeaker& operator=(const TConsoleSpeaker&) = delete;

  // Divisor of the 1193180 Hz timer; 0 stops. True when the tone sounds.
  bool Tone(std::uint16_t divisor);

 private:
  int fd_ = -1;
  bool tried_ = false;
};

}  // namespace banvero
