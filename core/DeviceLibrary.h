#pragma once
// The thirteen built-in device libraries: one fixed table and pure lookups by
// library index. An index outside 0..12 is no library.
#include <cstdint>
#include <string>

namespace banvero {

inline constexpr int kLibraryCount = 13;

enum class TProtocol { None, Simple, ModBus, Protocol5C };

enum TFeature : int {
  kFeatureSimpleRS232 = 1,
  kFeatureModBus = 2,
  kFeatureFlashModules = 4,
  kFeatureUSB = 8,
};

struct TGeometry {
  int symbols;  // symbols per line (W)
  int lines;
};

bool IsLibraryIndex(int library);

// English name, untranslated; empty outside 0..12.
const char* LibraryEnglishName(int library);
// Name translated into the interface language; empty outside 0..12.
std::string LibraryName(int library);
bool IsDoubleBoard(int library);
bool IsThreeColor(int library);
// (symbols per line, lines); (8, 2) outside the table.
TGeometry LibraryGeometry(int library);
int LibraryBaudRate(int library);
int LibraryFeatures(int library);
bool CanReadDevice(int library);
int LowestSymbolCode(int library);
TProtocol LibraryProtocol(int library);
const char* ProtocolName(TProtocol protocol);
// The byte that stands for a command code in the library's command stream, 0 if unsupported.
std::uint8_t DeviceByte(int library, int code);

using TDeviceByteFunc = std::uint8_t (*)(int library, int code);

}  // namespace banvero
