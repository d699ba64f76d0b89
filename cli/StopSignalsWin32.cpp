#include <windows.h>

#include <atomic>
#include <csignal>

#include "StopSignals.h"

namespace banvero::cli {

namespace {

std::atomic<int> noted{0};

// Ctrl+C counts as SIGINT; Ctrl+Break, closing the console and shutting down as SIGTERM.
BOOL WINAPI Note(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  noted.compare_exchange_strong(none, signal);
  return TRUE;
}

}  // namespace

void CatchStopSignals() { SetConsoleCtrlHandler(&Note, TRUE); }

int StopSignal() { return noted.load(); }

}  // namespace banvero::cli
