#pragma once
// A slow network on loopback: a TCP relay that holds every chunk it passes,
// in either direction, for a fixed delay plus a random jitter, and keeps the
// order (a later chunk never overtakes an earlier one, as over TCP). One
// connection at a time; a new one replaces the old. Told to, it drops what
// it still holds from the client once the client hangs up, as a serial
// server that closes its line at once would.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

namespace banvero::test {

class DelayRelay {
 public:
  // Forwards 127.0.0.1:<Port()> to 127.0.0.1:`target`, each chunk held
  // `delayMs` plus 0..`jitterMs` (uniform) one way.
  DelayRelay(int target, int delayMs, int jitterMs, bool dropsTailOnHangUp = false)
      : target_(target), delayMs_(delayMs), jitterMs_(jitterMs), dropsTail_(dropsTailOnHangUp) {
    listener_ = ListenOnLoopback(port_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  ~DelayRelay() {
    stop_ = true;
    thread_.join();
    ClosePair();
    ::close(listener_);
  }
  int Port() const { return port_; }
  // Waits (up to `ms`) until the last connection is over on both sides and
  // nothing is held: a server that is still closing one connection may
  // refuse the next.
  bool WaitIdle(int ms) const {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!idle_ && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return idle_;
  }
  std::string Url(const char* scheme) const { return std::string(scheme) + "127.0.0.1:" + std::to_string(port_); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Chunk {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };
  // One direction: what came from `from`, waiting to go to `to`.
  struct Way {
    int from = -1;
    int to = -1;
    std::deque<Chunk> held;
    bool ended = false;  // `from` closed; `to` is shut once `held` is empty
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }

  void ClosePair() {
    if (ways_[0].from >= 0) ::close(ways_[0].from);
    if (ways_[0].to >= 0) ::close(ways_[0].to);
    ways_[0] = {};
    ways_[1] = {};
  }

  void Accept() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    ClosePair();
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(target_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(server);
      ::close(client);
      return;
    }
    ways_[0].from = client;
    ways_[0].to = server;
    ways_[1].from = server;
    ways_[1].to = client;
  }

  void Take(Way& way) {
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(way.from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) {
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) way.ended = true;
      if (way.ended && dropsTail_ && &way == &ways_[0]) way.held.clear();
      return;
    }
    std::uniform_int_distribution<int> jitter(0, jitterMs_);
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs_ + jitter(random_));
    if (!way.held.empty()) due = std::max(due, way.held.back().due);
    way.held.push_back({due, {buffer, buffer + got}});
  }

  static bool Drained(const Way& way) { return way.ended && way.held.empty(); }

  void Release(Way& way) {
    while (!way.held.empty() && way.held.front().due <= Clock::now()) {
      const auto& bytes = way.held.front().bytes;
      ::send(way.to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      way.held.pop_front();
    }
    if (way.ended && way.held.empty() && way.to >= 0) ::shutdown(way.to, SHUT_WR);
  }

  void Run() {
    while (!stop_) {
      std::vector<pollfd> polled{{listener_, POLLIN, 0}};
      for (Way& way : ways_) {
        if (way.from >= 0 && !way.ended) polled.push_back({way.from, POLLIN, 0});
      }
      ::poll(polled.data(), polled.size(), 1);
      if (polled[0].revents & POLLIN) Accept();
      for (Way& way : ways_) {
        if (way.from >= 0 && !way.ended) Take(way);
        if (way.from >= 0) Release(way);
      }
      idle_ = ways_[0].from < 0 || (Drained(ways_[0]) && Drained(ways_[1]));
    }
  }

  int target_;
  int delayMs_;
  int jitterMs_;
  bool dropsTail_;
  int listener_ = -1;
  int port_ = 0;
  Way ways_[2];
  std::minstd_rand random_{20240};
  std::atomic<bool> stop_{false};
  std::atomic<bool> idle_{true};
  std::thread thread_;
};

}  // namespace banvero::test
