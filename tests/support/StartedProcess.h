#pragma once
// A program of the build left running while a test watches its standard
// output line by line, so the test can act on what the program says (signal
// it, change its input) and then collect its exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/RunProcess.h"

namespace banvero::test {

class StartedProcess {
 public:
  // Stdin is /dev/null; stderr goes to `errFile`, so only stdout needs draining.
  StartedProcess(const std::string& program, const std::vector<std::string>& args, const std::string& errFile)
      : errFile_(errFile) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int devNull = ::open("/dev/null", O_RDONLY);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(devNull, 0);
      ::dup2(out[1], 1);
      ::dup2(err, 2);
      ::close(out[0]);
      ExecProgram(program, args);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  ~StartedProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads stdout until a line holding `text` has come; false when the program
  // closed its output or `timeoutMs` passed first.
  bool WaitForLine(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (std::size_t from = checked_, eol; (eol = outText_.find('\n', from)) != std::string::npos; from = eol + 1) {
        checked_ = eol + 1;
        if (outText_.substr(from, eol - from).find(text) != std::string::npos) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }

  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Waits for the program to end: its exit status (-1 when a signal ended it), all of stdout and stderr.
  ProcessResult Finish() {
    while (ReadSome(-1)) {
    }
    ProcessResult result;
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = outText_;
    result.err = ReadAll(errFile_);
    return result;
  }

 private:
  // False at the end of the output or when nothing came in time.
  bool ReadSome(int timeoutMs) {
    if (out_ < 0) return false;
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got <= 0) {
      ::close(out_);
      out_ = -1;
      return false;
    }
    outText_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  static std::string ReadAll(const std::string& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
  }

  std::string errFile_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string outText_;
  std::size_t checked_ = 0;
};

}  // namespace banvero::test
