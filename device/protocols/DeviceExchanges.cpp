// Dispatch by protocol family and registration with the document core.
#include "device/protocols/Exchanges.h"

namespace banvero {

namespace {

// TProtocol::None falls through to 1, the same result as a board that did not answer, without any
// exchange being started.
int Program(TProtocol protocol, const TProgramRequest& request) {
  switch (protocol) {
    case TProtocol::Simple: return ProgramSimple(request);
    case TProtocol::ModBus: return ProgramModBus(request);
    case TProtocol::Protocol5C: return Program5C(request);
    case TProtocol::None: break;
  }
  return 1;
}

int SetClock(TProtocol protocol, const TClockRequest& request) {
  switch (protocol) {
    case TProtocol::Simple: return SetClockSimple(request);
    case TProtocol::ModBus: return SetClockModBus(request);
    case TProtocol::Protocol5C: return SetClock5C(request);
    case TProtocol::None: break;
  }
  return 1;
}

}  // namespace

// ReadBoard is registered directly, with no switch on the protocol here; the initialiser order
// must match the fields of the hook structure.
void RegisterDeviceExchanges() { RegisterBoardExchanges({&Program, &ReadBoard, &SetClock}); }

}  // namespace banvero
