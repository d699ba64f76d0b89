#pragma once
// Integer text of the settings file: decimal with an optional sign, or
// hexadecimal with a "$" or "0x" prefix. Anything else, an empty text and a
// number outside 32 bits are no integer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace banvero {

// Hexadecimal texts of up to eight digits are 32-bit patterns, so "$FFFFFFFF"
// reads as -1 (system colours are negative).
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace banvero
