#include "device/transfer/TransferConfirmation.h"

#include "core/DeviceLibrary.h"

namespace banvero {

const char* ConfirmedName(TConfirmed confirmed) {
  switch (confirmed) {
    case TConfirmed::None: return "none";
    case TConfirmed::Board: return "board";
    case TConfirmed::ReadBack: return "read-back";
  }
  return "none";
}

// Only ModBus ends a program with the board's final answer, and not to a
// broadcast; the simple protocol and Protocol 5C hear nothing after the stream.
TConfirmed ProgramConfirmation(int library, int address) {
  return LibraryProtocol(library) == TProtocol::ModBus && address != 0 ? TConfirmed::Board : TConfirmed::None;
}

std::string ProgramVerdict(TConfirmed confirmed) {
  switch (confirmed) {
    case TConfirmed::None: return "sent; the board does not confirm";
    case TConfirmed::Board: return "programmed";
    case TConfirmed::ReadBack: return "programmed; verified by reading back";
  }
  return "programmed";
}

}  // namespace banvero
