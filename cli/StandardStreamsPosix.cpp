#include "StandardStreams.h"

namespace banvero::cli {

// POSIX streams never translate line ends.
void UseBinaryStandardStreams() {}

}  // namespace banvero::cli
