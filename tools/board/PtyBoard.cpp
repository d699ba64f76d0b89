/*
 * Carries bytes between a pseudo-terminal and the board model in a single polling loop. Each pass
 * asks the peer when it next wants to act, sleeps no longer than that or the next paced slot,
 * feeds input to the peer, collects its due output and passes on its events. Reading and writing
 * keep separate schedules of character slots, and a character time of zero turns the pacing off.
 * Open must succeed before Run.
 */
#include "PtyBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace banvero::board {

namespace {
// The stop flag is looked at once per pass, so this bounds the sleep before a stop is noticed.
constexpr auto kIdleWake = std::chrono::milliseconds(100);
constexpr std::size_t kReadChunk = 4096;

timespec Until(TTime when, TTime now) {
  const auto wait = when <= now ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(when - now).count();
  return {static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
}
}  // namespace

TPtyBoard::TPtyBoard(TBoardPeer& logic, long characterMicroseconds)
    : logic_(logic), character_(std::max(0L, characterMicroseconds)) {}

TPtyBoard::~TPtyBoard() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool TPtyBoard::Open(std::string& error) {
  // Non-blocking, so a read or write in the loop returns at once instead of stalling the board's
  // timing.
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

std::size_t TPtyBoard::Due(TTime now, TTime& next) const {
  if (character_.count() <= 0) return kReadChunk;
  if (now < next) return 0;
  // Every character whose slot has come: a late wake-up catches up instead of
  // pushing the whole schedule back.
  const auto behind = static_cast<std::size_t>((now - next) / character_);
  // With 1000 µs per character and now 3500 µs past the slot, three whole slots lie behind and 4
  // characters are due.
  return std::min<std::size_t>(kReadChunk, behind + 1);
}

void TPtyBoard::Advance(TTime now, TTime& next, std::size_t due, std::size_t used) const {
  if (character_.count() <= 0) return;
  // Using those 4 puts the next slot 500 µs ahead of now, which keeps the average rate.
  next += character_ * static_cast<long>(used);
  // Slots left unused mean the line went idle: the next byte starts when it comes.
  if (used < due) next = std::max(next, now);
}

void TPtyBoard::ReadInput(TTime now) {
  // After the input ran dry the line was idle: the schedule starts again with this byte.
  if (inputIdle_ && nextRead_ < now) nextRead_ = now;
  const std::size_t due = Due(now, nextRead_);
  if (due == 0) return;
  std::uint8_t buffer[kReadChunk];
  const ssize_t got = ::read(master_, buffer, due);
  if (got <= 0) {
    Advance(now, nextRead_, due, 0);
    return;
  }
  for (ssize_t i = 0; i < got; ++i) logic_.Receive(buffer[i], now);
  Advance(now, nextRead_, due, static_cast<std::size_t>(got));
  int waiting = 0;
  // Nothing left waiting, or a failed query, counts as idle and lets the next read restart its
  // schedule.
  inputIdle_ = ::ioctl(master_, FIONREAD, &waiting) != 0 || waiting == 0;
}

void TPtyBoard::WriteOutput(TTime now) {
  collected_.clear();
  logic_.Collect(now, collected_);
  for (const TTimedByte& byte : collected_) pending_.push_back(byte.byte);
  if (pending_.empty()) {
    // Pulled up to now while there is nothing to send, so idle time does not pile up as slots for
    // a burst.
    if (nextWrite_ < now) nextWrite_ = now;
    return;
  }
  const std::size_t due = character_.count() > 0 ? Due(now, nextWrite_) : pending_.size();
  if (due == 0) return;
  const ssize_t written = ::write(master_, pending_.data(), std::min(due, pending_.size()));
  if (written <= 0) return;
  // A short write leaves the rest queued in order for a later pass.
  pending_.erase(pending_.begin(), pending_.begin() + written);
  Advance(now, nextWrite_, due, static_cast<std::size_t>(written));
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
    // Input is polled only once its slot has come; otherwise waiting bytes would end ppoll at once
    // and spin the loop.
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
    // Runs even without POLLOUT, because newly due bytes leave the peer only through Collect.
    WriteOutput(now);
    for (const TBoardEvent& event : logic_.TakeEvents()) onEvent(event);
  }
}

}  // namespace banvero::board
