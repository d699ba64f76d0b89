#pragma once
// What every protocol receiver of the board shares: its address, stored
// program, clock, the bytes it sends and the events it reports.
#include <deque>
#include <vector>

#include "BoardClock.h"
#include "BoardTypes.h"

namespace banvero::board {

class TBoardState {
 public:
  explicit TBoardState(TBoardOptions options);

  const TBoardOptions& Options() const { return options_; }
  // A request for this address reaches the board (0 reaches every board).
  bool Addressed(int address) const { return address == 0 || address == options_.address; }

  bool HasProgram() const { return hasProgram_; }
  const std::vector<std::uint8_t>& Program() const { return program_; }
  void Store(std::vector<std::uint8_t> stream);
  // "" when the stream is a command stream of the board's library, else why not.
  std::string CheckStream(const std::vector<std::uint8_t>& stream) const;

  TBoardClock& Clock() { return clock_; }

  // True for each of the first Options().dropFirst requests: the board acts as if it never heard them.
  bool DropRequest();

  // Queues bytes to send, none before `at`.
  void Send(const std::uint8_t* data, std::size_t size, TTime at);
  // Moves the bytes due by `now` to `out`.
  void TakeOutput(TTime now, std::vector<TTimedByte>& out);
  // The earliest time a queued byte is due, if any.
  bool NextOutput(TTime& when) const;
  // Drops whatever has not been sent yet (a new request overrides an old answer).
  void CancelOutput() { output_.clear(); }

  void Report(TBoardEvent event, TTime at);
  std::vector<TBoardEvent> TakeEvents();

 private:
  TBoardOptions options_;
  std::vector<std::uint8_t> program_;
  bool hasProgram_;
  int dropsLeft_;
  TBoardClock clock_;
  std::deque<TTimedByte> output_;
  std::vector<TBoardEvent> events_;
};

}  // namespace banvero::board
