#pragma once
// UTF-8 inside the suite, UTF-16 at the Windows API: the conversions at the
// edge of the Win32 layer. Invalid input never throws: an invalid UTF-8 byte
// becomes U+FFFD, an unpaired surrogate likewise.
#include <string>
#include <string_view>

namespace banvero {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace banvero
