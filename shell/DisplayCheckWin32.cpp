// Windows programs always run on the session's desktop: there is no display
// to look for before the first window.
#include "shell/DisplayCheck.h"

namespace banvero {

std::string MissingDisplayReason(const std::string&, const std::vector<std::string>&) { return {}; }

std::string SilentDisplayReason(const std::string&, const std::vector<std::string>&) { return {}; }

}  // namespace banvero
