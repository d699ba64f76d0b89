#pragma once
// Whether a Windows DLL exports a name, read from its export directory
// without loading it: loading runs its initialisation, which a start-up that
// only needs to know what is there should not pay for. Plain byte reading,
// so it builds and is checked on every platform.
#include <cstdint>
#include <string>
#include <string_view>

namespace banvero {

enum class TPeExport { Exported, Missing };

// Exported: the image is a 64-bit x86 DLL whose export directory names the
// entry. Missing: anything else (no such file, another machine, not a DLL,
// damaged tables, or the name is not there).
TPeExport PeExportsSymbol(std::string_view image, const char* name);
// The same for a file, given as a UTF-8 path.
TPeExport PeFileExportsSymbol(const std::string& path, const char* name);

}  // namespace banvero
