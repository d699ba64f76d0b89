#pragma once
// ser2net, a serial server we did not write, started on a free loopback port
// in front of a pseudo-terminal, in raw TCP or telnet with RFC 2217.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>

#include "DeviceTestSupport.h"
#include "LoopbackServer.h"

namespace banvero::test {

inline int FreeLoopbackPort() {
  int port = 0;
  ::close(ListenOnLoopback(port));
  return port;
}

// The programs the board stored, after waiting up to 5 s for the `count`th.
inline std::vector<board::TBoardEvent> StoredPrograms(PtyBoardThread& board, std::size_t count) {
  const auto start = Clock::now();
  for (;;) {
    std::vector<board::TBoardEvent> stored;
    for (const auto& event : board.Events(0)) {
      if (event.event == "program" && event.ok) stored.push_back(event);
    }
    if (stored.size() >= count || MillisecondsSince(start) > 5000) return stored;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

inline bool ProgramOnPath(const char* name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    if (::access((std::string(folder) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// A test whose peer program is missing is skipped on a developer's machine,
// but fails in CI (CI=true), where a missing peer must never pass unnoticed.
#define BANVERO_NEEDS_PROGRAM(name)                                                  \
  do {                                                                               \
    if (!::banvero::test::ProgramOnPath(name)) {                                     \
      if (::banvero::test::RunningInCi()) FAIL() << name << " is not installed";     \
      GTEST_SKIP() << name << " is not installed";                                   \
    }                                                                                \
  } while (false)

// ser2net serving one serial device on a loopback port; stopped with the object.
class SerialServer {
 public:
  SerialServer(const std::string& device, bool rfc2217) : port_(FreeLoopbackPort()) {
    const std::string config = folder_.File("ser2net.yaml");
    std::ofstream(config) << "connection: &board\n"
                          << "  accepter: " << (rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1," << port_
                          << "\n"
                          << "  connector: serialdev," << device << ",9600n81,local\n";
    const std::string pidFile = folder_.File("ser2net.pid");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("ser2net", "ser2net", "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Listening once a connection is accepted.
    for (int i = 0; i < 300; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(port_));
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (up) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The probe connection must be gone before the test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ~SerialServer() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::string Url(const char* scheme) const { return std::string(scheme) + "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

 private:
  TempDir folder_;
  int port_;
  pid_t pid_ = -1;
};

}  // namespace banvero::test
