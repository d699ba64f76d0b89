#pragma once
// Bit rates through the kernel's termios2 interface, which takes any rate
// (BOTHER) and tells the rate the driver really set. Kept apart because its
// kernel header cannot live beside <termios.h>.

namespace banvero {

// Sets input and output rate; 0 on success, else an errno value.
int SetLineRate(int fd, int bitsPerSecond);
// The output rate the driver reports, or -1 when it cannot be read.
int ReadLineRate(int fd);

}  // namespace banvero
