#pragma once
// Conversions between UTF-16 and the ANSI code page for the file name and the tip.
#include <windows.h>
#include <objidl.h>

#include <string>

namespace banvero::infotip {

// Converts a wide file name to the ANSI code page. Fails (returns false and
// leaves `ansi` empty) when a character has no exact ANSI form, so that a
// substituted or best-fit character never names a different file.
bool WideToAnsiExactly(const wchar_t* wide, std::string& ansi);

// Converts `text` from the ANSI code page into a zero-terminated wide string in
// memory from `allocator`, or from CoTaskMemAlloc when there is no allocator.
// Returns null when the memory cannot be had or the conversion fails.
wchar_t* AnsiToAllocatedWide(const std::string& text, IMalloc* allocator);

}  // namespace banvero::infotip
