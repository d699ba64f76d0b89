// Programs a 3996-byte document through the simulated UART line, with the
// board model on the far end: the simple protocol at 9600 bit/s and ModBus
// at 2400 bit/s. Prints wall time, the line-rate limit (the bytes at the line
// rate plus the protocol's fixed waits that no byte can overlap) and the CPU
// time used, as "<name> <value> <unit>" lines.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/StrokeArray.h"
#include "device/protocols/Exchanges.h"
#include "device/protocols/ModBusFraming.h"
#include "device/lines/SimulatedUart.h"
#include "device/transfer/TransferControl.h"
#include "device/lines/sComPort.h"
#include "tools/board/BoardLogic.h"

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
// the least. A wait may start while the last byte before it is still on the
// wire, so a run can come in a hair under this figure.
double Limit(int library, const TByteStream& stream, double character) {
  if (LibraryProtocol(library) == TProtocol::ModBus) {
    double total = 0;
    // The 11 header bytes leave during the 50 ms wait; data, padding and CRC follow at line rate.
    for (const TModBusBlock& block : CutModBusBlocks(stream))
      total += std::max(kAfterHeader, 11 * character) + (block.paddedLength + 2) * character;
    return total + kLastByteOut + kAnswerDelay;  // the final answer
  }
  // The handshake leaves during the 50 ms wait; then the answer and the stream.
  return kAfterHandshake + kLastByteOut + kAnswerDelay + kInsteadOrBeforeStream +
         static_cast<double>(stream.size()) * character;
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
  return ok ? 0 : 1;
}
