/*
 * Sorts the boards into lines by port key, then lets a pool of threads take whole lines from a
 * shared counter. One worker runs a line's boards in turn, which keeps two exchanges off the same
 * line without a lock per port. Results are stored by board index, so they come back in list order
 * however the threads finish. A stop is looked at before each board; a job already running must
 * end by itself.
 */
#include "device/fleet/FleetRunner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace banvero::fleet {

namespace {

TFleetResult Interrupted(const TFleetBoard& board) {
  TFleetResult result;
  result.board = board.name;
  result.port = board.port;
  result.address = board.address;
  result.message = kInterruptedMessage;
  result.attempts = 0;
  return result;
}

// An exception leaving a thread's function would end the whole program, so it becomes this board's
// failed result and the line goes on.
TFleetResult RunOne(const TFleetBoard& board, const TFleetJob& job, const TFleetStop* stop) {
  if (stop != nullptr && stop->Requested()) return Interrupted(board);
  try {
    return job(board);
  } catch (const std::exception& error) {
    TFleetResult failed;
    failed.board = board.name;
    failed.port = board.port;
    failed.address = board.address;
    failed.message = error.what();
    return failed;
  }
}

}  // namespace

int FleetWorkerCount(std::size_t lines, int requested) {
  const std::size_t wanted = requested > 0 ? static_cast<std::size_t>(requested) : lines;
  return static_cast<int>(std::max<std::size_t>(1, std::min({wanted, lines, std::size_t{kMaxFleetWorkers}})));
}

std::vector<TFleetResult> RunFleet(const std::vector<TFleetBoard>& boards, const TFleetJob& job,
                                   const TFleetReport& report, int maxWorkers, const TPortKey& portKey,
                                   const TFleetStop* stop) {
  // The boards of each line in list order; lines in the order they first appear.
  std::vector<std::vector<std::size_t>> lines;
  std::map<std::string, std::size_t> lineOfKey;
  std::map<std::string, std::string> keyOfPort;  // a key may cost a name lookup: once per port text
  for (std::size_t i = 0; i < boards.size(); ++i) {
    auto [known, fresh] = keyOfPort.try_emplace(boards[i].port);
    if (fresh) known->second = portKey ? portKey(boards[i]) : boards[i].port;
    const std::string& key = known->second;
    // Boards on ports A, B, A give the lines {0, 2} and {1}.
    const auto [found, added] = lineOfKey.emplace(key, lines.size());
    if (added) lines.emplace_back();
    lines[found->second].push_back(i);
  }

  std::vector<TFleetResult> results(boards.size());
  std::mutex reportMutex;
  std::atomic<std::size_t> nextLine{0};
  auto worker = [&] {
    for (std::size_t line = nextLine++; line < lines.size(); line = nextLine++) {
      for (const std::size_t index : lines[line]) {
        TFleetResult result = RunOne(boards[index], job, stop);
        // Locked only after the job, so transfers overlap while reports do not. A slow report
        // holds up the other workers.
        std::lock_guard lock(reportMutex);
        results[index] = result;
        if (report) report(result);
      }
    }
  };
  const auto workers = static_cast<std::size_t>(FleetWorkerCount(lines.size(), maxWorkers));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(worker);
  worker();  // the calling thread is one of the workers
  // The workers use this function's locals by reference, so they must end before it returns.
  for (std::thread& thread : threads) thread.join();
  return results;
}

}  // namespace banvero::fleet
