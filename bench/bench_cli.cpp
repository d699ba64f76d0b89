// banvero-cli as a user runs it, whole processes: filling a document from
// texts against the same document from hex, and the peak memory of
// "dump --json" on a large program. Prints only "<name> <value> <unit>" lines.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Codec.h"
#include "core/CommandCatalogue.h"
#include "core/HexText.h"

using namespace banvero;

namespace {

constexpr int kEncodeCommands = 100000;
constexpr int kDumpCommands = 300000;
constexpr int kRuns = 5;
constexpr int kLibrary = 1;  // 16 symbols a line

struct RunCost {
  double cpuSeconds = -1;
  double peakMib = -1;
};

// Runs the program with stdout and stderr on /dev/null; its CPU time and peak memory.
RunCost Run(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A program of effects, delays and running texts after one font command; the
// texts are the same in both forms, once as text and once as stored bytes.
std::string EncodeInput(int commands, bool asHex) {
  std::string json = "{\"library\": " + std::to_string(kLibrary) + ", \"commands\": [{\"code\": 2}";
  for (int i = 1; i < commands; ++i) {
    const int code = i % 5 == 0 ? kDelayCode : (i % 5 == 1 ? kRunningString : 13 + i % 20);
    const std::string text = code == kDelayCode ? "3" : "SALE " + std::to_string(i % 1000) + " TODAY";
    json += ", {\"code\": " + std::to_string(code) + (asHex ? ", \"hex\": \"" + ToHex(text) : ", \"text\": \"" + text) +
            "\"}";
  }
  return json + "]}";
}

struct Program {
  std::vector<std::pair<std::uint8_t, std::string>> commands;
};

void GetCommand(TContext context, int index, std::uint8_t& code, std::string& text) {
  const auto& command = reinterpret_cast<const Program*>(context)->commands[static_cast<std::size_t>(index)];
  code = command.first;
  text = command.second;
}

bool WriteStringFile(const std::string& path, int commands) {
  Program program;
  for (int i = 0; i < commands; ++i) {
    const int code = i % 4 == 0 ? kRunningString : 13 + i % 20;
    program.commands.emplace_back(static_cast<std::uint8_t>(code), "PROGRAM " + std::to_string(i % 100000));
  }
  TByteStream stream;
  if (EncodeCommands(reinterpret_cast<TContext>(&program), kLibrary, commands, 16, &DeviceByte, &GetCommand,
                     stream) != kCodecOk)
    return false;
  stream.push_back(kLibraryMarker);
  stream.push_back(kLibrary);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main() {
  const std::string cli = BANVERO_CLI_PATH;
  char folderName[] = "/tmp/bench-cli-XXXXXX";
  if (::mkdtemp(folderName) == nullptr) return 1;
  const std::string folder = folderName;
  const std::string textJson = folder + "/text.json", hexJson = folder + "/hex.json";
  const std::string out = folder + "/out.$$$", large = folder + "/large.$$$";
  if (!WriteText(textJson, EncodeInput(kEncodeCommands, false)) ||
      !WriteText(hexJson, EncodeInput(kEncodeCommands, true)) || !WriteStringFile(large, kDumpCommands))
    return 1;

  // Paired runs, so a change in the machine's speed falls on both.
  std::vector<double> text, hex, ratio, dumpPeak, dumpCpu;
  for (int i = 0; i < kRuns; ++i) {
    const RunCost t = Run({cli, "encode", textJson, out});
    const RunCost h = Run({cli, "encode", hexJson, out});
    const RunCost d = Run({cli, "dump", "--json", large});
    if (t.cpuSeconds < 0 || h.cpuSeconds < 0 || d.cpuSeconds < 0) return 1;
    text.push_back(t.cpuSeconds);
    hex.push_back(h.cpuSeconds);
    ratio.push_back(t.cpuSeconds / std::max(h.cpuSeconds, 1e-3));
    dumpPeak.push_back(d.peakMib);
    dumpCpu.push_back(d.cpuSeconds);
  }
  for (const std::string& file : {textJson, hexJson, out, large}) std::remove(file.c_str());
  ::rmdir(folder.c_str());

  std::printf("encode_text_100000_cpu_s %.3f s\n", Median(text));
  std::printf("encode_hex_100000_cpu_s %.3f s\n", Median(hex));
  std::printf("encode_text_vs_hex_ratio %.2f x\n", Median(ratio));
  std::printf("dump_json_300000_cpu_s %.3f s\n", Median(dumpCpu));
  std::printf("dump_json_peak_mib %.1f MiB\n", *std::max_element(dumpPeak.begin(), dumpPeak.end()));
  return 0;
}
