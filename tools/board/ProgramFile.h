#pragma once
// The command stream of a string file, for preloading the board.
#include <cstdint>
#include <string>
#include <vector>

namespace banvero::board {

// The stream up to and including its end marker (the library marker and
// anything after it left out). False with a reason when the file is unusable.
bool LoadProgramStream(const std::string& file, std::vector<std::uint8_t>& stream, std::string& error);

}  // namespace banvero::board
