#pragma once
// The two single-byte code pages of the system: Windows-1251 (what the user
// types and sees) and IBM 866 (what the boards store and draw), and their
// conversions to and from UTF-8 for the Linux user interface.
#include <cstdint>
#include <string>
#include <string_view>

namespace banvero {

// Byte mappings between the code pages; bytes below 0x80 are unchanged.
std::uint8_t Win1251ToIbm866(std::uint8_t b);
std::uint8_t Ibm866ToWin1251(std::uint8_t b);

std::string Ibm866ToUtf8(std::string_view bytes);
std::string Win1251ToUtf8(std::string_view bytes);
// Characters without a place in the code page become '?'.
std::string Utf8ToWin1251(std::string_view utf8);
std::string Utf8ToIbm866(std::string_view utf8);

}  // namespace banvero
