/*
 * Joins a port and its transfer control for one board, with the request's stop wired into both the
 * running exchange and the wait for a shared line; that stop is kept by pointer and must outlive
 * the link.
 */
#include "device/fleet/BoardLink.h"

#include <utility>

namespace banvero::fleet {

TBoardLink::TBoardLink(const TFleetBoard& board, const TFleetRequest& request) {
  const TSettingsSource* settings = request.settings;
  port_.SetComPortPollingDelay(0);
  port_.SetOutputTimeout(200);
  port_.SetPortName(board.port);
  port_.SetPortSettings(settings);
  control_ = std::make_unique<TTransferControl>(port_, settings);
  control_->SetBoardAnswerDelay(board.answerMs);
  const TFleetStop* stop = request.stop;
  if (stop != nullptr) control_->SetCut([stop] { return stop->CutDue(); });
  TLineSharing sharing = request.sharing;
  // A requested stop answers false before the request's own callback is asked; without a callback
  // the answer is true.
  sharing.waiting = [stop, told = request.sharing.waiting](const std::string& line, const std::string& holder) {
    if (stop != nullptr && stop->Requested()) return false;
    return !told || told(line, holder);
  };
  port_.SetLineSharing(std::move(sharing));
}

}  // namespace banvero::fleet
