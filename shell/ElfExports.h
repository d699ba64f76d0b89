#pragma once
// Whether a shared library exports a symbol, read from its dynamic symbol
// table without loading it: loading runs its constructors and relocates it,
// which a start-up that only needs to know what is there should not pay for.
#include <cstddef>
#include <span>
#include <string>

namespace banvero {

enum class TElfExport { Exported, Missing, Unknown };

// Exported: a defined global or weak symbol of that name in the dynamic
// symbol table of a shared object for this machine. Missing: the file is no
// such object, or lacks the symbol. Unknown: the object has no section table
// to read (the caller loads it to find out).
TElfExport ElfExportsSymbol(const std::string& path, const char* name);
// The same for the bytes of such a file.
TElfExport ElfImageExportsSymbol(std::span<const unsigned char> image, const char* name);

}  // namespace banvero
