#pragma once
// A listener on a free loopback port, and a server that takes one connection
// and does with it what a test says (refuse an option, stay silent, hang up
// after the first frame), standing in for a serial server that misbehaves.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

namespace banvero::test {

// A listening socket on 127.0.0.1 and a port of the system's choosing.
inline int ListenOnLoopback(int& port, int backlog = 1) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  ::listen(listener, backlog);
  return listener;
}

// Accepts one connection, hands it to `serve` on its own thread and closes it
// when `serve` returns; the destructor ends a wait for a connection that never came.
class OneConnectionServer {
 public:
  explicit OneConnectionServer(std::function<void(int client)> serve) : listener_(ListenOnLoopback(port_)) {
    thread_ = std::thread([this, serve = std::move(serve)] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      serve(client);
      ::close(client);
    });
  }
  ~OneConnectionServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  OneConnectionServer(const OneConnectionServer&) = delete;
  OneConnectionServer& operator=(const OneConnectionServer&) = delete;
  int Port() const { return port_; }

 private:
  int port_ = 0;
  int listener_;
  std::thread thread_;
};

}  // namespace banvero::test
