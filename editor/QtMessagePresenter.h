#pragma once
// Shows the numbered messages as modal Qt message boxes over the main window.
#include "shell/MessageBox.h"

namespace banvero {

class TQtMessagePresenter : public TMessagePresenter {
 public:
  int Present(const TMessageText& message, TMessageStyle style) override;
};

}  // namespace banvero
