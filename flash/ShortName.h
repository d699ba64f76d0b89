#pragma once
// The at most 12-character name a stored file gets on the module, in the
// Windows-1251 bytes the module keeps: a name that already fits the 8.3 form
// is kept as it is; any other becomes NAME~1.EXT (first six usable letters,
// upper case, then the first three of the extension), the way the other
// platform forms short names: when that name is taken, ~2 to ~9, then ~10
// and up with the base cut so that it stays within eight characters. The
// duplicate test compares this same form.
#include <string>
#include <vector>

namespace banvero {

// From a path or a bare file name (UTF-8).
// `taken` holds the stored names (Windows-1251) a new long name must not repeat.
std::string ShortFileName(const std::string& path, const std::vector<std::string>& taken = {});

// True when `stored` (Windows-1251) is the numbered short name a long-named
// path gets with some ~N; false for a path whose name fits the short form.
bool IsNumberedShortNameOf(const std::string& path, const std::string& stored);

// Upper case of a Windows-1251 byte (Latin and Cyrillic letters).
unsigned char UpperCase1251(unsigned char c);

// True when the Windows-1251 name already has the 8.3 form.
bool FitsShortForm(const std::string& name1251);

}  // namespace banvero
