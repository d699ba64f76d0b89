// Programs a 3996-byte document through the simulated UART line, with the
// board model on the far end: the simple protocol at 9600 bit/s and ModBus
// at 2400 bit/s. Then the path the product takes: banvero-cli as a process
// over a pseudo-terminal to a board that takes bytes at the line rate, timed
// until the board holds the whole program. Prints wall time, the line-rate
// limit (the bytes at the line rate plus the protocol's fixed waits that no
// byte can overlap) and the CPU time used, as "<name> <value> <unit>" lines.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/StrokeArray.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ModBusFraming.h"
#include "device/lines/SimulatedUart.h"
#include "device/transfer/TransferControl.h"
#include "device/lines/sComPort.h"
#include "tools/board/BoardLogic.h"
#include "tools/board/PtyBoard.h"

namespace {

using namespace banvero;
using Seconds = std::chrono::duration<double>;

constexpr int kDocumentBytes = 3996;
constexpr double kAnswerDelay = 0.050;  // the default "AnswerDelay"
constexpr double kAfterHandshake = 0.050, kInsteadOrBeforeStream = 0.003, kLastByteOut = 0.010;
constexpr double kAfterHeader = 0.050;

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The line-rate limit of a run: what the wire and the protocol's waits need at
// the least. A protocol wait starts when the last byte before it starts on the
// wire, so that byte's remaining time overlaps the wait.
double Limit(int library, const TByteStream& stream, double character, bool withAnswer = true) {
  if (LibraryProtocol(library) == TProtocol::ModBus) {
    double total = 0;
    // Ten header bytes, the 50 ms wait from the start of the last one; data, padding and CRC follow at line rate.
    for (const TModBusBlock& block : CutModBusBlocks(stream))
      total += 10 * character + kAfterHeader + (block.paddedLength + 2) * character;
    return withAnswer ? total + kLastByteOut + kAnswerDelay : total;  // the final answer
  }
  // Two handshake bytes, the 50 ms wait from the start of the third; the answer; then the stream.
  return 2 * character + kAfterHandshake + kAnswerDelay + kInsteadOrBeforeStream +
         static_cast<double>(stream.size()) * character;
}

// banvero-cli program over a pseudo-terminal to a board pacing at the line rate;
// timed from the start until the board holds the program.
bool RunCliOverPty(const char* name, const char* cli, int library, int address) {
  TLineSettings line;
  line.bitsPerSecond = LibraryBaudRate(library);
  const long characterUs = CharacterMicroseconds(line);
  board::TBoardOptions options;
  options.library = library;
  options.address = address;
  options.characterMicroseconds = characterUs;
  board::TBoardLogic logic(options);
  board::TPtyBoard pty(logic, characterUs);
  std::string error;
  if (!pty.Open(error)) {
    std::fprintf(stderr, "bench-device: %s\n", error.c_str());
    return false;
  }
  TStrokeArray document;
  document.SetLibrary(library);
  document.Add(255, std::string(kDocumentBytes - 2, 'A'));
  TByteStream stream;
  document.EncodeStream(0, stream);
  char folder[] = "/tmp/bench-device-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return false;
  const std::string file = std::string(folder) + "/program.$$$";
  const std::string ini = std::string(folder) + "/Banvero.ini";
  document.SaveToFile(0, file);
  std::ofstream(ini) << "[Common]\nAnswerDelay=50\n";

  std::atomic<bool> stop{false};
  std::mutex mutex;
  bool stored = false;
  std::chrono::steady_clock::time_point storedAt;
  std::thread serve([&] {
    pty.Run(stop, [&](const board::TBoardEvent& event) {
      if (event.event != "program" || !event.ok) return;
      std::lock_guard lock(mutex);
      stored = event.stream == stream;
      storedAt = std::chrono::steady_clock::now();
    });
  });
  const std::string addressText = std::to_string(address);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(cli, cli, "program", file.c_str(), "--port", pty.SlavePath().c_str(), "--address", addressText.c_str(),
            "--ini", ini.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double command = Seconds(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  stop = true;
  serve.join();
  std::filesystem::remove_all(folder);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !stored) {
    std::fprintf(stderr, "bench-device: %s: the board did not receive the program (exit %d)\n", name,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  const double wall = Seconds(storedAt - start).count();
  const double limit = Limit(library, stream, static_cast<double>(characterUs) / 1e6, false);
  std::printf("%s_wall %.3f s\n", name, wall);
  std::printf("%s_limit %.3f s\n", name, limit);
  std::printf("%s_wall_ratio %.3f x\n", name, wall / limit);
  std::printf("%s_command %.3f s\n", name, command);
  std::printf("%s_cpu_ratio %.3f x\n", name, cpu / command);
  std::fflush(stdout);
  return true;
}

bool Run(const char* name, int library, TComPortBaudRate speed) {
  board::TBoardOptions options;
  options.library = library;
  options.address = 1;
  board::TBoardLogic board(options);

  TStrokeArray document;
  document.SetLibrary(library);
  document.Add(255, std::string(kDocumentBytes - 2, 'A'));
  TByteStream stream;
  document.EncodeStream(0, stream);

  TsComPort port;
  port.SetComPortPollingDelay(0);
  port.SetOutputTimeout(200);
  port.SetComPortSpeed(speed);
  port.SetLineOpener([&board](TPortError&) { return std::make_unique<TSimulatedUart>(board); });
  TTransferControl control(port, nullptr);
  document.Transfer = control.Hooks();

  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  port.Open();
  const int result = document.ProgramDevice(0, false, 1, 0, 128);
  port.Close();  // lets the last bytes reach the board
  const double wall = Seconds(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;

  TLineSettings line;
  line.bitsPerSecond = BaudRateValue(speed);
  const double limit = Limit(library, stream, static_cast<double>(CharacterMicroseconds(line)) / 1e6);
  const auto events = board.TakeEvents();
  if (result != 0 || events.empty() || !events.back().ok || board.Program() != stream) {
    std::fprintf(stderr, "bench-device: %s: the board did not receive the program (result %d)\n", name, result);
    return false;
  }
  std::printf("%s_bytes %zu B\n", name, stream.size());
  std::printf("%s_wall %.3f s\n", name, wall);
  std::printf("%s_limit %.3f s\n", name, limit);
  std::printf("%s_wall_ratio %.3f x\n", name, wall / limit);
  std::printf("%s_cpu %.3f s\n", name, cpu);
  std::printf("%s_cpu_ratio %.3f x\n", name, cpu / wall);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main() {
  banvero::RegisterDeviceExchanges();
  bool ok = Run("program_9600", 0, banvero::br9600);
  ok = Run("program_2400_modbus", 3, banvero::br2400) && ok;
  // The installed tool next to this program, as the build lays them out.
  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string cli = (length > 0 ? std::filesystem::path(self).parent_path() : std::filesystem::path(".")) / "banvero-cli";
  if (::access(cli.c_str(), X_OK) == 0) {
    ok = RunCliOverPty("program_pty_9600", cli.c_str(), 0, 1) && ok;
    ok = RunCliOverPty("program_pty_2400_modbus", cli.c_str(), 3, 5) && ok;
  } else {
    std::fprintf(stderr, "bench-device: %s not found; the pseudo-terminal runs are left out\n", cli.c_str());
  }
  return ok ? 0 : 1;
}
