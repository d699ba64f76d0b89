#pragma once
// Ctrl+C and a service stop (SIGINT, SIGTERM) asked of a long run: noted
// instead of ending the process, so the run can finish its bookkeeping.

namespace banvero::cli {

// From now on the two signals are noted, not fatal.
void CatchStopSignals();

// The signal number noted first (SIGINT 2, SIGTERM 15), 0 while none came.
int StopSignal();

// The exit status the shell gives a process that a signal ended: 128 + the signal.
inline int StopSignalExitCode(int signal) { return 128 + signal; }

}  // namespace banvero::cli
