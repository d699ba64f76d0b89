#pragma once
// Lower-case hexadecimal text of byte strings, as the tools print and read them.
#include <cstdint>
#include <string>
#include <string_view>

namespace banvero {

std::string ToHex(std::string_view bytes);
std::string ToHex(const std::uint8_t* data, std::size_t size);
// Accepts pairs of hex digits, upper or lower case, with optional blanks between pairs.
bool FromHex(std::string_view text, std::string& bytes);

}  // namespace banvero
