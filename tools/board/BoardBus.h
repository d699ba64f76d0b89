#pragma once
// Several boards on one line, as on an RS-485 bus: every board hears every
// byte, answers only requests for its own address, and keeps its own program
// and clock. A request for address 0 reaches them all, and their answers then
// meet on the line as they would on a real bus.
#include <memory>
#include <vector>

#include "BoardLogic.h"
#include "BoardPeer.h"

namespace banvero::board {

class TBoardBus : public TBoardPeer {
 public:
  // One board per address, each with `options` otherwise.
  TBoardBus(const TBoardOptions& options, const std::vector<int>& addresses);

  void Receive(std::uint8_t byte, TTime at) override;
  void Collect(TTime now, std::vector<TTimedByte>& out) override;
  bool NextWake(TTime& when) const override;
  // Each event names the board that reported it when the bus has more than one.
  std::vector<TBoardEvent> TakeEvents() override;

  std::size_t Size() const { return boards_.size(); }
  TBoardLogic& Board(std::size_t index) { return *boards_[index]; }

 private:
  std::vector<int> addresses_;
  std::vector<std::unique_ptr<TBoardLogic>> boards_;
  std::vector<TTimedByte> collected_;
};

}  // namespace banvero::board
