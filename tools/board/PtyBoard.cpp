#include "PtyBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace banvero::board {

namespace {
constexpr auto kIdleWake = std::chrono::milliseconds(100);
constexpr std::size_t kReadChunk = 4096;

timespec Until(TTime when, TTime now) {
  const auto wait = when <= now ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(when - now).count();
  return {static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
}
}  // namespace

TPtyBoard::TPtyBoard(TBoardLogic& logic, long characterMicroseconds)
    : logic_(logic), character_(std::max(0L, characterMicroseconds)) {}

TPtyBoard::~TPtyBoard() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool TPtyBoard::Open(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error = "cannot name the pseudo-terminal";
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // Raw on both sides: no echo of our answers, no line editing of the stream.
  for (const int fd : {slave_, master_}) {
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return true;
}

void TPtyBoard::ReadInput(TTime now) {
  const bool paced = character_.count() > 0;
  if (paced && now < nextRead_) return;
  std::uint8_t buffer[kReadChunk];
  const ssize_t got = ::read(master_, buffer, paced ? 1 : sizeof buffer);
  if (got <= 0) return;
  for (ssize_t i = 0; i < got; ++i) logic_.Receive(buffer[i], now);
  if (paced) nextRead_ = std::max(now, nextRead_) + character_;
}

void TPtyBoard::WriteOutput(TTime now) {
  collected_.clear();
  logic_.Collect(now, collected_);
  for (const TTimedByte& byte : collected_) pending_.push_back(byte.byte);
  if (pending_.empty()) return;
  const bool paced = character_.count() > 0;
  if (paced && now < nextWrite_) return;
  const ssize_t written = ::write(master_, pending_.data(), paced ? 1 : pending_.size());
  if (written <= 0) return;
  pending_.erase(pending_.begin(), pending_.begin() + written);
  if (paced) nextWrite_ = std::max(now, nextWrite_) + character_;
}

void TPtyBoard::Run(const std::atomic<bool>& stop, const std::function<void(const TBoardEvent&)>& onEvent) {
  const bool paced = character_.count() > 0;
  while (!stop) {
    TTime now = TLineClock::now();
    TTime wake = now + kIdleWake;
    TTime due;
    if (logic_.NextWake(due)) wake = std::min(wake, due);
    if (paced && !pending_.empty()) wake = std::min(wake, nextWrite_);
    pollfd p{master_, 0, 0};
    if (!paced || now >= nextRead_) {
      p.events |= POLLIN;
    } else {
      wake = std::min(wake, nextRead_);
    }
    if (!pending_.empty() && (!paced || now >= nextWrite_)) p.events |= POLLOUT;
    const timespec timeout = Until(wake, now);
    ::ppoll(&p, 1, &timeout, nullptr);
    now = TLineClock::now();
    if ((p.revents & POLLIN) != 0) ReadInput(now);
    WriteOutput(now);
    for (const TBoardEvent& event : logic_.TakeEvents()) onEvent(event);
  }
}

}  // namespace banvero::board
