// bv-flash: the Flash Sender stand-alone, through the plug-in's Run entry.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/DisplayCheck.h"
#include "shell/InfoRequest.h"

extern "C" void Run(void* window, void* instance, const char* commandLine, int show);

namespace {

constexpr int kExitUsage = 64;  // wrong usage, as the suite's other programs

constexpr const char* kHelp =
    "Usage: bv-flash\n"
    "Opens the Flash Sender: lists, stores, restores and deletes the string files\n"
    "on a flash module at the parallel port. It takes its language and last folder\n"
    "from the editor's settings.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "      --version  show the version and end\n"
    "\n"
    "See bv-flash(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (banvero::AnswerInfoRequest("bv-flash", kHelp, argc, argv)) return 0;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The window takes no arguments (the display comes from the environment).
  if (!args.empty()) {
    std::fprintf(stderr, "bv-flash: unexpected argument \"%s\"; it takes none (see bv-flash --help)\n",
                 args[0].c_str());
    return kExitUsage;
  }
  // A display that takes the connection and never answers would hang Qt with
  // the Flash Sender's one-at-a-time lock taken: given up first, bounded.
  std::string noDisplay = banvero::SilentDisplayReason("bv-flash", args);
  if (noDisplay.empty()) noDisplay = banvero::MissingDisplayReason("bv-flash", args);
  if (!noDisplay.empty()) {
    std::fputs(noDisplay.c_str(), stderr);
    return 1;
  }
  Run(nullptr, nullptr, "", 0);
  return 0;
}
