#pragma once
// The editor's command line holds files, a library number, VIEWONLY, remote
// commands (@send ...) and the options Qt takes for itself (-platform NAME,
// -style NAME, -reverse ...). Anything else that starts with '-' is wrong usage.
#include <string>
#include <vector>

namespace banvero {

// The first argument that is an option neither the editor nor Qt knows; ""
// when there is none. A lone "-" and arguments after "--" are names.
std::string FirstUnknownOption(const std::vector<std::string>& args);

}  // namespace banvero
