#pragma once
// Real parts for the device tests: pseudo-terminals with a peer thread on the
// master side, the board model served on a pseudo-terminal in process, the
// simulator and CLI as processes, and a small settings source.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/SettingsSource.h"
#include "core/StrokeArray.h"
#include "device/protocols/Exchanges.h"
#include "device/transfer/TransferControl.h"
#include "device/lines/sComPort.h"
#include "support/TempDir.h"
#include "tools/board/BoardLogic.h"
#include "tools/board/PtyBoard.h"

namespace banvero::test {

using ByteList = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A local time as the platform gives it: month 1..12, weekday 0 = Sunday.
inline std::tm LocalTime(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_wday = weekday;
  return t;
}

inline long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Settings held in memory; keys and sections as given (the tests use the exact spelling).
class MapSettings : public TSettingsSource {
 public:
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    values_[section + "/" + key] = value;
  }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override {
    const auto found = values_.find(section + "/" + key);
    return found == values_.end() ? defaultValue : found->second;
  }
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const override {
    const auto found = values_.find(section + "/" + key);
    if (found == values_.end()) return defaultValue;
    try {
      return std::stoi(found->second);
    } catch (...) {
      return defaultValue;
    }
  }

 private:
  std::map<std::string, std::string> values_;
};

inline void MakeRaw(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
}

// A pseudo-terminal whose slave path the code under test opens; the test (or
// a peer thread) works the master side.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    char name[128];
    ::ptsname_r(master_, name, sizeof name);
    path_ = name;
    // Held open so the master never reads a hang-up between two opens of the port.
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    MakeRaw(keeper_);
    MakeRaw(master_);
  }
  ~Pty() {
    CloseMaster();
    if (keeper_ >= 0) ::close(keeper_);
  }
  const std::string& Path() const { return path_; }
  int Master() const { return master_; }
  int Keeper() const { return keeper_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  void CloseKeeper() {
    if (keeper_ >= 0) ::close(keeper_);
    keeper_ = -1;
  }

  void Write(const ByteList& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 50);
      }
    }
  }
  // Waits until `count` bytes written at the master wait unread at the
  // terminal's side (the keeper shares the port's input queue). The pty hands
  // bytes over on its own schedule; the deadline only bounds a failure.
  bool WaitUnread(int count, int deadlineMs = 10000) const {
    const auto start = Clock::now();
    for (;;) {
      int unread = 0;
      if (::ioctl(keeper_, FIONREAD, &unread) == 0 && unread >= count) return true;
      if (MillisecondsSince(start) > deadlineMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Reads what arrives until `quietMs` pass without a byte (or `maxMs` in all).
  ByteList ReadQuiet(int quietMs, int maxMs = 5000) const {
    ByteList got;
    const auto start = Clock::now();
    auto last = Clock::now();
    while (MillisecondsSince(last) < quietMs && MillisecondsSince(start) < maxMs) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN) != 0) {
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
          got.insert(got.end(), buffer, buffer + n);
          last = Clock::now();
        }
      }
    }
    return got;
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string path_;
};

// A scripted far end on a pseudo-terminal: records every byte with its arrival
// time and runs the rule each time bytes arrive (the rule may write answers).
class WirePeer {
 public:
  struct Arrival {
    std::uint8_t byte;
    Clock::time_point at;
  };
  using Rule = std::function<void(WirePeer& peer, const ByteList& all)>;

  explicit WirePeer(Rule rule = {}) : rule_(std::move(rule)), thread_([this] { Serve(); }) {}
  ~WirePeer() {
    stop_ = true;
    thread_.join();
  }
  const std::string& Path() const { return pty_.Path(); }
  Pty& Terminal() { return pty_; }
  void Send(const ByteList& bytes) { pty_.Write(bytes); }
  ByteList Received() {
    std::lock_guard lock(mutex_);
    ByteList bytes;
    for (const Arrival& a : arrivals_) bytes.push_back(a.byte);
    return bytes;
  }
  std::vector<Arrival> Arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }
  // Waits until no byte came for `quietMs`, counted from the call at the earliest.
  void WaitQuiet(int quietMs) {
    const auto called = Clock::now();
    for (;;) {
      Clock::time_point last = called;
      {
        std::lock_guard lock(mutex_);
        if (!arrivals_.empty()) last = std::max(last, arrivals_.back().at);
      }
      if (MillisecondsSince(last) >= quietMs) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = ::read(pty_.Master(), buffer, sizeof buffer);
      if (n <= 0) continue;
      ByteList all;
      {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        for (ssize_t i = 0; i < n; ++i) arrivals_.push_back({buffer[i], now});
        for (const Arrival& a : arrivals_) all.push_back(a.byte);
      }
      if (rule_) rule_(*this, all);
    }
  }

  Pty pty_;
  Rule rule_;
  std::mutex mutex_;
  std::vector<Arrival> arrivals_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// True when `all` ends with `tail`.
inline bool EndsWith(const ByteList& all, const ByteList& tail) {
  return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - static_cast<long>(tail.size()));
}

// The board model on a pseudo-terminal, served by a thread of the test.
class PtyBoardThread {
 public:
  explicit PtyBoardThread(board::TBoardOptions options, long characterMicroseconds = 0)
      : logic_(std::move(options)), pty_(logic_, characterMicroseconds) {
    std::string error;
    if (!pty_.Open(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] {
      pty_.Run(stop_, [this](const board::TBoardEvent& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
      });
    });
  }
  ~PtyBoardThread() {
    stop_ = true;
    thread_.join();
  }
  const std::string& Path() const { return pty_.SlavePath(); }
  // Events so far, after waiting up to `waitMs` for at least `count` of them.
  std::vector<board::TBoardEvent> Events(std::size_t count = 0, int waitMs = 2000) {
    const auto start = Clock::now();
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (events_.size() >= count || MillisecondsSince(start) > waitMs) return events_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  board::TBoardLogic logic_;
  board::TPtyBoard pty_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<board::TBoardEvent> events_;
  std::thread thread_;
};

// A port set up as the editor's (no polling delay, 200 ms write time-out) on
// a device path, with the transfer hooks over it.
struct PortRig {
  explicit PortRig(const std::string& path, const TSettingsSource* settings = nullptr)
      : control(port, settings ? settings : &defaults) {
    // Boards on a loaded machine (parallel tests, sanitizers) may need longer to answer.
    defaults.Set("Common", "AnswerDelay", "150");
    RegisterDeviceExchanges();
    port.SetComPortPollingDelay(0);
    port.SetOutputTimeout(200);
    port.SetPortName(path);
  }
  MapSettings defaults;
  TsComPort port;
  TTransferControl control;
};

// A document of the library holding the commands given (code, stored text).
inline void Fill(TStrokeArray& document, int library, const std::vector<std::pair<int, std::string>>& commands) {
  document.SetLibrary(library);
  for (const auto& [code, text] : commands) document.Add(static_cast<std::uint8_t>(code), text);
}

inline ByteList StreamOf(const TStrokeArray& document) {
  TByteStream stream;
  document.EncodeStream(0, stream);
  return stream;
}

// The banvero-board program with a log file; killed at the end of the test.
class BoardProcess {
 public:
  BoardProcess(const std::vector<std::string>& args, const std::string& logFile) : log_(logFile) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> all{std::string(BANVERO_PROGRAM_DIR) + "/banvero-board", "--log", logFile};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(out[0]);
    if (path_.empty()) throw std::runtime_error("banvero-board did not start");
  }
  ~BoardProcess() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  const std::string& Path() const { return path_; }
  // The event lines logged so far, after waiting up to `waitMs` for `count` of them.
  std::vector<nlohmann::json> Events(std::size_t count = 0, int waitMs = 3000) const {
    const auto start = Clock::now();
    for (;;) {
      std::vector<nlohmann::json> events;
      std::string text = ReadBytes(log_);
      std::size_t from = 0;
      for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        events.push_back(nlohmann::json::parse(text.substr(from, end - from)));
      if (events.size() >= count || MillisecondsSince(start) > waitMs) return events;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::string log_;
  std::string path_;
  pid_t pid_ = -1;
};

}  // namespace banvero::test
