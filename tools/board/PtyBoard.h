#pragma once
// The board model on a real pseudo-terminal: programs open the slave side as
// their serial port, the model reads and answers on the master side.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "BoardPeer.h"

namespace banvero::board {

class TPtyBoard {
 public:
  // characterMicroseconds > 0 paces reads and writes at that line rate.
  TPtyBoard(TBoardPeer& logic, long characterMicroseconds);
  ~TPtyBoard();
  TPtyBoard(const TPtyBoard&) = delete;
  TPtyBoard& operator=(const TPtyBoard&) = delete;

  // Creates the pseudo-terminal; false with a reason on failure.
  bool Open(std::string& error);
  const std::string& SlavePath() const { return slavePath_; }

  // Serves until `stop` is set, handing every event to `onEvent`.
  void Run(const std::atomic<bool>& stop, const std::function<void(const TBoardEvent&)>& onEvent);

 private:
  // How many characters the line may carry now on a schedule whose next slot is `next`.
  std::size_t Due(TTime now, TTime& next) const;
  // Moves the schedule past `used` characters of `due`.
  void Advance(TTime now, TTime& next, std::size_t due, std::size_t used) const;
  void ReadInput(TTime now);
  void WriteOutput(TTime now);

  TBoardPeer& logic_;
  std::chrono::microseconds character_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up between clients
  std::string slavePath_;
  std::vector<TTimedByte> collected_;
  std::vector<std::uint8_t> pending_;
  TTime nextRead_{};
  TTime nextWrite_{};
  bool inputIdle_ = true;
};

}  // namespace banvero::board
