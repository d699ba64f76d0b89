/*
 * Checks the first argument and, for a help or version request, writes the text to stdout and
 * returns true; otherwise it writes nothing and returns false.
 */
#include "shell/InfoRequest.h"

#include <cstdio>

namespace banvero {

TInfoRequest InfoRequestOf(const std::vector<std::string>& args) {
  if (args.empty()) return TInfoRequest::None;
  if (args[0] == "--help" || args[0] == "-h") return TInfoRequest::Help;
  if (args[0] == "--version") return TInfoRequest::Version;
  return TInfoRequest::None;
}

std::string ProgramVersionText(const std::string& program) {
  // BANVERO_VERSION must be a string literal macro, because it is joined to its neighbours at
  // compile time.
  return program + " (Banvero) " BANVERO_VERSION "\n";
}

bool AnswerInfoRequest(const std::string& program, const std::string& helpText, int argc, const char* const* argv) {
  // Skips the program name, so argc must be at least 1.
  const std::vector<std::string> args(argv + 1, argv + argc);
  switch (InfoRequestOf(args)) {
    case TInfoRequest::None:
      return false;
    case TInfoRequest::Help:
      std::fputs(helpText.c_str(), stdout);
      break;
    case TInfoRequest::Version:
      std::fputs(ProgramVersionText(program).c_str(), stdout);
      break;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace banvero
