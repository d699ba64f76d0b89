// bv-flash: the Flash Sender stand-alone, through the plug-in's Run entry.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/DisplayCheck.h"

extern "C" void Run(void* window, void* instance, const char* commandLine, int show);

int main(int argc, char** argv) {
  const std::string noDisplay = banvero::MissingDisplayReason("bv-flash", std::vector<std::string>(argv + 1, argv + argc));
  if (!noDisplay.empty()) {
    std::fputs(noDisplay.c_str(), stderr);
    return 1;
  }
  Run(nullptr, nullptr, "", 0);
  return 0;
}
