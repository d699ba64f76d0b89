#pragma once
// Names and identifiers of the info-tip server as the registry and the shell see them.
// The binary identifiers come from the header that widl generates from BV_InfoTip.idl.
#include <windows.h>

namespace banvero::infotip {

inline constexpr char kClassIdText[] = "{5D3A7E23-4C1B-4F6A-9E2D-71B8C4A0F310}";
inline constexpr char kTypeLibraryIdText[] = "{5D3A7E20-4C1B-4F6A-9E2D-71B8C4A0F310}";
inline constexpr char kProgId[] = "BV_InfoTip.BanveroInfoTip";
inline constexpr char kClassDescription[] = "BanveroInfoTip Object";
inline constexpr char kThreadingModel[] = "Apartment";
inline constexpr WORD kTypeLibraryMajor = 1;
inline constexpr WORD kTypeLibraryMinor = 0;

}  // namespace banvero::infotip
