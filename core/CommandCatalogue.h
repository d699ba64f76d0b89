#pragma once
// Names and parameter lengths of the display commands.
#include <string>

namespace banvero {

inline constexpr int kRunningString = 255;
inline constexpr int kDelayCode = 9;
inline constexpr int kMaxRunningText = 252;

// English name of a command code in a library, untranslated; empty for 0, 46, 50..254.
const char* CommandEnglishName(int library, int code);
// The same name translated into the interface language.
std::string CommandName(int library, int code);
// Maximum parameter length of a code for W symbols per line.
int ParamLength(int code, int symbolsPerLine);
// True for the signed byte parameter codes 47, 48 and 49.
bool IsSignedByteCode(int code);

}  // namespace banvero
