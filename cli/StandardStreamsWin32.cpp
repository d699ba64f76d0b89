#include "StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace banvero::cli {

// The C runtime opens them in text mode, which would turn every "\n" into "\r\n".
void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace banvero::cli
