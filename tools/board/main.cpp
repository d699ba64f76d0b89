// banvero-board: a display board simulated on a pseudo-terminal. Prints the
// terminal's path as its first line, then one JSON line per event.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "BoardBus.h"
#include "BoardEventJson.h"
#include "BoardShow.h"
#include "BoardLogic.h"
#include "ProgramFile.h"
#include "PtyBoard.h"
#include "core/DeviceLibrary.h"
#include "core/RegularFile.h"
#include "device/lines/ComPortTypes.h"

namespace {

// Set from the signal handler and handed to pty.Run as its stop request, so the cleanup at the end
// of main still runs after SIGTERM or SIGINT.
std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

// Returns 1 so that a caller can print and leave in one statement; the duplicate address check
// ignores that value and returns 64, the status for usage errors.
int Fail(const std::string& message) {
  std::cerr << "banvero-board: " << message << '\n';
  return 1;
}

// Replaces an old symbolic link, never a file that is something else.
bool MakeLink(const std::string& target, const std::string& link, std::string& error) {
  std::error_code code;
  // is_symlink looks at the link itself, so a dangling link from an earlier run is removed too.
  // Anything else stays in place and makes create_symlink fail with "file exists", which is the
  // error reported.
  if (std::filesystem::is_symlink(link, code)) std::filesystem::remove(link, code);
  std::filesystem::create_symlink(target, link, code);
  if (code) error = "cannot make the link " + link + ": " + code.message();
  return !code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace banvero;
  board::TBoardOptions options;
  std::string link, logFile, programFile;
  bool pace = false;
  bool show = false;
  CLI::App app{"Simulated display board on a pseudo-terminal", "banvero-board"};
  app.add_option("--library", options.library, "Device library 0..12")->required()->check(CLI::Range(0, 12));
  // The default holds only when --address is absent; a given list replaces it.
  std::vector<int> addresses{1};
  app.add_option("--address", addresses,
                 "The board's device address (default 1); a list such as 1,2,3 puts a board at each address on one "
                 "line, as on an RS-485 bus")
      ->delimiter(',')
      ->check(CLI::Range(1, 255));
  app.add_option("--link", link, "Also make this symbolic link to the terminal");
  app.add_option("--log", logFile, "Append the event lines to this file instead of stdout");
  app.add_option("--program", programFile, "Preload this string file");
  app.add_flag("--silent", options.silent, "Never answer");
  app.add_flag("--pace", pace, "Take and send bytes at the line rate of the library's speed");
  app.add_option("--burst", options.burstBytes, "Bytes per burst of a read answer")->check(CLI::Range(1, 65536));
  app.add_option("--pause", options.burstPauseMs, "Milliseconds between bursts")->check(CLI::Range(0, 10000));
  app.add_option("--capacity", options.capacity, "Longest program the board stores, in bytes (default 16384)")
      ->check(CLI::Range(2, 1 << 20));
  app.add_option("--drop-first", options.dropFirst,
                 "Ignore the first N requests for the board (program, clock or read), as if lost on the line")
      ->check(CLI::Range(0, 1000000));
  app.add_flag("--show", show, "Draw the board's display on the terminal (stderr), playing the received program");
  app.set_version_flag("--version", "banvero-board (Banvero) " BANVERO_VERSION);
  app.footer("See banvero-board(1).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive here as exceptions, with exit code 0. Every other parse
    // error becomes 64, whatever number CLI11 gives it.
    return app.exit(error) == 0 ? 0 : 64;
  }

  // Compares each address with those before it: for 1,2,1 the third entry matches the first, and
  // the program ends before any terminal is opened.
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (addresses[i] == addresses[j]) {
        Fail("the address " + std::to_string(addresses[i]) + " is given twice");
        return 64;
      }
    }
  }
  if (!programFile.empty()) {
    std::string error;
    // The program has to be in the options before the bus is built from them below.
    if (!board::LoadProgramStream(programFile, options.program, error)) return Fail(error);
    options.hasProgram = true;
  }
  TLineSettings line;
  line.bitsPerSecond = LibraryBaudRate(options.library);
  const long character = CharacterMicroseconds(line);
  if (pace) options.characterMicroseconds = character;

  std::FILE* log = stdout;
  if (!logFile.empty()) {
    // A FIFO, device or folder named here would block or be no log at all.
    const TOpenedFile opened = OpenRegularFile(logFile, O_WRONLY | O_APPEND | O_CREAT, 0644, TRegularFileRules{});
    if (opened.fd < 0) return Fail(opened.error.empty() ? "cannot open " + logFile : opened.error);
    // From here the stream owns the descriptor, and fclose at the end closes both.
    log = ::fdopen(opened.fd, "a");
    if (log == nullptr) return Fail("cannot open " + logFile);
  }

  board::TBoardBus bus(options, addresses);
  board::TPtyBoard pty(bus, pace ? character : 0);
  std::string error;
  if (!pty.Open(error)) return Fail(error);
  // Must follow Open, which settles the path the link points to.
  if (!link.empty() && !MakeLink(pty.SlavePath(), link, error)) return Fail(error);

  // Handlers go in before the path is printed, so whoever reads the path may send SIGTERM at once
  // and still get an orderly stop. With SIGPIPE ignored, a reader that closes the output causes a
  // failed write, not the end of the process.
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", pty.SlavePath().c_str());
  // Piped stdout is block buffered, so without the flush a waiting reader would not see the path.
  // It goes to stdout even with --log.
  std::fflush(stdout);
  std::optional<board::TBoardShow> display;
  if (show) {
    display.emplace(options.library, stderr);
    if (options.hasProgram) display->SetProgram(options.program);
    display->Start();
  }
  // On a bus the display shows the first board.
  board::TBoardLogic& shown = bus.Board(0);
  // The board number an event must carry to reach the display: 3 for the list 3,5, but 0 for a
  // single address, whatever it is.
  const int shownAddress = addresses.size() > 1 ? addresses[0] : 0;
  pty.Run(g_stop, [log, &display, &shown, shownAddress](const board::TBoardEvent& event) {
    std::fprintf(log, "%s\n", board::EventJsonLine(event).c_str());
    // Flushed per event so that a reader can follow the log live.
    std::fflush(log);
    // Only a successfully received program of the shown board changes the picture; events of other
    // boards are just logged.
    if (display && event.event == "program" && event.ok && event.board == shownAddress && shown.HasProgram()) display->SetProgram(shown.Program());
  });
  if (display) display->Stop();
  // The terminal goes away with this process, and the link would be left dangling.
  if (!link.empty()) ::unlink(link.c_str());
  if (log != stdout) std::fclose(log);
  return 0;
}
