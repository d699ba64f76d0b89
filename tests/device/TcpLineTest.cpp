// A board behind a serial server: the port's operations over a raw TCP
// connection, with the board model answering on the server's side.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "DeviceTestSupport.h"
#include "device/lines/TcpLine.h"

namespace banvero::test {
namespace {

// A one-connection serial server on the loopback whose serial side is the board model.
class TcpBoard {
 public:
  // The address stays zeroed apart from family and loopback, so bind gets port 0 and the kernel
  // picks a free one; getsockname then reads it back for Url(). Nothing has to be agreed
  // beforehand, and runs side by side do not collide.
  explicit TcpBoard(board::TBoardOptions options) : logic_(std::move(options)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because Serve uses listener_ as soon as it runs.
    thread_ = std::thread([this] { Serve(); });
  }
  // The flag must be set before the join, since Serve ends only when it sees it; its polls time
  // out after 10 ms and 5 ms, so the join is short. The listener is closed after the join because
  // the thread may still be polling it.
  ~TcpBoard() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  std::vector<board::TBoardEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 10) <= 0) {
    }
    if (stop_) return;
    // Non-blocking, so that recv returns at once with -1 when the poll below merely timed out.
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    std::vector<TTimedByte> out;
    while (!stop_) {
      pollfd c{connection, POLLIN, 0};
      ::poll(&c, 1, 5);
      std::uint8_t buffer[512];
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      const auto now = TLineClock::now();
      // With nothing received n is -1, and after the far end closes it is 0; either way the loop
      // body is skipped. Collect still runs on each turn, so an answer that falls due later goes
      // out without new input.
      for (ssize_t i = 0; i < n; ++i) logic_.Receive(buffer[i], now);
      out.clear();
      logic_.Collect(now, out);
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // would end the whole test process.
      for (const TTimedByte& b : out) ::send(connection, &b.byte, 1, MSG_NOSIGNAL);
      // Only events_ is shared with the test thread and needs the lock; once the thread runs,
      // logic_ is touched by Serve alone.
      std::lock_guard lock(mutex_);
      for (auto& event : logic_.TakeEvents()) events_.push_back(event);
    }
    ::close(connection);
  }

  board::TBoardLogic logic_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<board::TBoardEvent> events_;
  std::thread thread_;
};

TEST(TcpLine, UrlsAreCheckedBeforeConnecting) {
  std::string host, port;
  EXPECT_TRUE(ParseTcpUrl("tcp://[::1]:4001", host, port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, "4001");
  // In order: no port, no host, port zero, a port above 65535, trailing letters after the digits,
  // and a different scheme.
  for (const char* bad : {"tcp://host", "tcp://:4001", "tcp://host:0", "tcp://host:70000", "tcp://host:12a", "udp://h:1"})
    EXPECT_FALSE(ParseTcpUrl(bad, host, port)) << bad;
}

TEST(TcpLine, ProgramsAndReadsABoardBehindASerialServer) {
  board::TBoardOptions options;
  options.library = 1;
  options.address = 3;
  TcpBoard server(options);
  PortRig rig(server.Url());
  TStrokeArray document;
  Fill(document, 1, {{20, "TCP"}, {255, std::string(3000, 'n')}});
  document.Transfer = rig.control.Hooks();
  ASSERT_TRUE(rig.port.Open()) << rig.port.LastError().detail;
  const auto start = Clock::now();
  EXPECT_EQ(document.ProgramDevice(0, false, 3, 0, 128), 0);
  // Each byte waits for the one before to leave, not for its acknowledgement.
  EXPECT_LT(MillisecondsSince(start), 5000);
  // On a busy machine the kernel may not have sent the last byte yet.
  const auto sent = Clock::now();
  // The wait is bounded to a second, so a queue that never empties fails the expectation below
  // instead of hanging the test.
  while (rig.port.OutFree() != rig.port.ComPortOutBufSize() && MillisecondsSince(sent) < 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(rig.port.OutFree(), rig.port.ComPortOutBufSize()) << "the socket's unsent queue is empty once all went out";
  // Starts with no commands, only the library number, so an equal stream can come only from what
  // the board returned.
  TStrokeArray back;
  back.SetLibrary(1);
  back.Transfer = rig.control.Hooks();
  EXPECT_EQ(back.ReadDevice(3), 0);
  EXPECT_EQ(StreamOf(back), StreamOf(document));
  const auto events = server.Events();
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0].event, "program");
  EXPECT_TRUE(events[0].ok) << events[0].error;
}

}  // namespace
}  // namespace banvero::test
