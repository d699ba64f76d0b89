/*
 * Fills in the settings for sharing a line: the lock folder, the holder name, the wait limit and a
 * callback that passes status texts to `show`.
 */
#include "editor/model/EditorLineSharing.h"

#include "editor/model/PortErrorText.h"
#include "shell/UserFolders.h"

namespace banvero {

namespace {
constexpr int kLineWaitMilliseconds = 60000;
}  // namespace

TLineSharing EditorLineSharing(std::function<void(const std::string& text)> show) {
  TLineSharing sharing;
  sharing.lockFolder = RuntimeFolder();
  sharing.self = LineHolderName("Banvero");
  sharing.waitMilliseconds = kLineWaitMilliseconds;
  sharing.waiting = [show = std::move(show)](const std::string& line, const std::string& holder) {
    // Calling an empty std::function would throw.
    if (show) show(LineWaitStatusText(line, holder));
    return true;
  };
  return sharing;
}

}  // namespace banvero
