#pragma once
// A board's port, its settings and the transfer control, set up as the
// command line's own, for one board job of a group run.
#include <memory>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetTransfer.h"
#include "device/lines/sComPort.h"
#include "device/transfer/TransferControl.h"

namespace banvero::fleet {

class TBoardLink {
 public:
  TBoardLink(const TFleetBoard& board, const TFleetRequest& request);
  TTransferControl& Control() { return *control_; }

 private:
  TsComPort port_;
  std::unique_ptr<TTransferControl> control_;
};

}  // namespace banvero::fleet
