#pragma once
// The tool-tip text of a string file: file type, size and the device library
// found by a backward search for the library marker. Plain C++ with no
// platform calls, so the Windows shell extension builds the same text.
#include <string>

namespace banvero {

// Lines are separated by CR LF. An unreadable file gives the empty text.
std::string BuildInfoTip(const std::string& fileName);

}  // namespace banvero
