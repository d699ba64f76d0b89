/*
 * Joins a protocol receiver, chosen by the board's library, with the state that holds the pending
 * output. Incoming bytes go to the receiver, and Collect takes the output that state_ has ready by
 * then. Both first let the receiver expire what is overdue, so a late byte is not added to a
 * timed-out frame.
 */
#include "BoardLogic.h"

#include "ModBusReceiver.h"
#include "Receiver5C.h"
#include "SimpleReceiver.h"
#include "core/DeviceLibrary.h"

namespace banvero::board {

namespace {
std::unique_ptr<TFrameReceiver> MakeReceiver(TBoardState& state) {
  switch (LibraryProtocol(state.Options().library)) {
    case TProtocol::ModBus: return std::make_unique<TModBusReceiver>(state);
    case TProtocol::Protocol5C: return std::make_unique<TReceiver5C>(state);
    case TProtocol::Simple:
    case TProtocol::None: break;
  }
  return std::make_unique<TSimpleReceiver>(state);
}
}  // namespace

// The receiver is built on state_, so state_ must be initialised first.
TBoardLogic::TBoardLogic(TBoardOptions options) : state_(std::move(options)), receiver_(MakeReceiver(state_)) {}

TBoardLogic::~TBoardLogic() = default;

void TBoardLogic::Receive(std::uint8_t byte, TTime at) {
  receiver_->Expire(at);
  receiver_->Receive(byte, at);
}

void TBoardLogic::Collect(TTime now, std::vector<TTimedByte>& out) {
  receiver_->Expire(now);
  state_.TakeOutput(now, out);
}

bool TBoardLogic::NextWake(TTime& when) const {
  TTime output, deadline;
  const bool hasOutput = state_.NextOutput(output);
  const bool hasDeadline = receiver_->Deadline(deadline);
  if (!hasOutput && !hasDeadline) return false;
  when = !hasOutput ? deadline : !hasDeadline ? output : std::min(output, deadline);
  return true;
}

}  // namespace banvero::board
