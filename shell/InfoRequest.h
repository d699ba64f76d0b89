#pragma once
// --help and --version of the suite's programs, answered before anything else
// is started (no display, no settings, no lock).
#include <string>
#include <vector>

namespace banvero {

enum class TInfoRequest { None, Help, Version };

// The first argument alone decides ("--help", "-h", "--version"), so a
// program's other arguments keep their meaning.
TInfoRequest InfoRequestOf(const std::vector<std::string>& args);

// "<program> (Banvero) <version>" and a line about the licence, ending in '\n'.
std::string ProgramVersionText(const std::string& program);

// Writes the help or version text to stdout when asked for; true when it did,
// so the caller ends with exit 0.
bool AnswerInfoRequest(const std::string& program, const std::string& helpText, int argc, const char* const* argv);

}  // namespace banvero
