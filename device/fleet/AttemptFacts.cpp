/*
 * Gathers what the retry policy needs to know of an attempt. TSentWatch listens to the frame trace
 * during a command and notes per board whether more than the handshake was sent; AttemptFactsOf
 * joins these notes with the outcomes by index.
 */
#include "device/fleet/AttemptFacts.h"

#include "core/DeviceLibrary.h"

namespace banvero::fleet {

namespace {
constexpr const char* kHandshake = "handshake";
}  // namespace

TSentWatch::TSentWatch(TTransferControl& control) : control_(control), kept_(control.View().trace) {
  control.SetTrace([this](const TFrameTrace& frame) {
    if (frame.kind == TFrameKind::Sent && !frame.bytes.empty() && frame.what != kHandshake) current_ = any_ = true;
    if (kept_) kept_(frame);
  });
}

// The trace set above captures this object, so the earlier one must be back before the object
// goes.
TSentWatch::~TSentWatch() { control_.SetTrace(kept_); }

TBoardReport TSentWatch::BoardEnded() {
  return [this](const TBoardOutcome&) {
    // Boards are noted in the order they end, and the flag starts afresh so one board's frames do
    // not count for the next.
    perBoard_.push_back(current_);
    current_ = false;
  };
}

bool TSentWatch::SentTo(std::size_t index) const { return index < perBoard_.size() ? perBoard_[index] : any_; }

TAttemptFacts AttemptFactsOf(TAttemptKind kind, int library, const TTransferOutcome& outcome, const TSentWatch* watch) {
  TAttemptFacts facts;
  facts.kind = kind;
  facts.opened = outcome.opened;
  facts.openError = outcome.openError.kind;
  // Every ModBus block is checked and the first one starts a program afresh.
  facts.wholeRepeatReplaces = LibraryProtocol(library) == TProtocol::ModBus;
  facts.settled = outcome.addressesEqual;
  for (std::size_t i = 0; i < outcome.boards.size(); ++i) {
    const TBoardOutcome& board = outcome.boards[i];
    facts.boards.push_back({board.result, board.lineLost, watch == nullptr || watch->SentTo(i)});
  }
  return facts;
}

}  // namespace banvero::fleet
