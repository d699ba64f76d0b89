#pragma once
// The differences between the program a board should hold and the one it
// holds, named by command so a person can find them in the editor's rows:
// "command 3: text differs". Both sides are compared in their stored form, so
// what a string file cannot keep apart (joined texts, filled-out rows) is no
// difference.
#include <cstddef>
#include <string>
#include <vector>

#include "StrokeArray.h"

namespace banvero {

// At most `limit` differences, first ones first; empty when both hold the same.
std::vector<std::string> ProgramDifferences(const TStrokeArray& expected, const TStrokeArray& held,
                                            std::size_t limit);

}  // namespace banvero
