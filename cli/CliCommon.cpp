#include "CliCommon.h"

#include <iostream>

namespace banvero::cli {

int Fail(int exitCode, const std::string& message) {
  std::cerr << "banvero-cli: " << message << '\n';
  return exitCode;
}

}  // namespace banvero::cli
