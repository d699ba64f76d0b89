/*
 * Answers questions about a device library from two constant tables that share the library index:
 * a row of properties and a set of supported command codes. Each property lookup checks the index
 * first and returns a fixed fallback when it is out of range, so callers may pass an unknown
 * index. DeviceByte combines the index with a command code and consults the sets, which are built
 * on the first call that needs them.
 */
#include "DeviceLibrary.h"

#include <array>
#include <initializer_list>

#include "Translation.h"

namespace banvero {

namespace {

struct LibraryRow {
  const char* name;
  int lines;
  int symbols;
  bool doubleBoard;
  bool threeColor;
  int speed;
  // A sum of TFeature bits: 5 is kFeatureSimpleRS232 plus kFeatureFlashModules, 6 is
  // kFeatureModBus plus kFeatureFlashModules.
  int features;
  bool canRead;
  int lowestSymbol;
  TProtocol protocol;
};

// The row position is the library index, and CommandSets lists its sets in the same order, so a
// row moved or inserted here needs the same change there.
constexpr std::array<LibraryRow, kLibraryCount> kLibraries{{
    {N_("1x12 Library via RS-232"), 1, 12, false, false, 9600, 5, true, 0, TProtocol::Simple},
    {N_("2x16 Library via RS-232"), 2, 16, false, false, 9600, 1, true, 0, TProtocol::Simple},
    {N_("2x8 Library via RS-232"), 2, 8, false, false, 9600, 1, true, 0, TProtocol::Simple},
    {N_("Library ModBus 1x12 via RS-232"), 1, 12, false, false, 2400, 6, false, 32, TProtocol::ModBus},
    {N_("Double Tablo 2x12 Library via RS-232"), 2, 12, true, false, 9600, 1, false, 0, TProtocol::Simple},
    {N_("Double Tablo 1x16 Library via RS-232"), 1, 16, true, false, 9600, 1, false, 0, TProtocol::Simple},
    {N_("1x16 Library via RS-232"), 1, 16, false, false, 9600, 1, true, 0, TProtocol::Simple},
    {N_("Double Tablo 2x32 Library via RS-232"), 2, 32, true, false, 9600, 1, false, 0, TProtocol::Simple},
    {N_("3-Color Library ModBus 1x16 via RS-232"), 1, 16, false, true, 2400, 6, false, 32, TProtocol::ModBus},
    {N_("3-Color 1x16 Library via RS-232"), 1, 16, false, true, 9600, 5, true, 0, TProtocol::Simple},
    {N_("2x8 Library via RS-485"), 2, 8, false, false, 9600, 1, false, 0, TProtocol::Simple},
    {N_("2x16 Library via RS-485"), 2, 16, false, false, 9600, 1, false, 0, TProtocol::Simple},
    {N_("1x8 Library via Protocol-5C"), 1, 8, false, false, 4800, 1, false, 0, TProtocol::Protocol5C},
}};

using CodeSet = std::array<bool, 256>;

// Starts from the codes that all libraries share and switches on the extra ones. The array index
// is not checked, so every code passed in must lie in 0..255.
CodeSet MakeSet(std::initializer_list<int> extra) {
  CodeSet set{};
  for (int code : {1, 2, 3, 4, 5, 9, 10, 45}) set[code] = true;
  for (int code = 12; code <= 41; ++code) set[code] = true;
  for (int code : extra) set[code] = true;
  return set;
}

const std::array<CodeSet, kLibraryCount>& CommandSets() {
  // The local static is filled once, on the first call, and its initialization is thread-safe;
  // later calls return a reference to the same table.
  static const std::array<CodeSet, kLibraryCount> sets = [] {
    const CodeSet lib0 = MakeSet({11, 43, 44, 47});
    const CodeSet common = MakeSet({6, 7, 8, 11, 43, 44, 47, 48, 49});
    const CodeSet lib3 = MakeSet({11});
    const CodeSet lib8 = MakeSet({6, 7, 8, 11, 44});
    const CodeSet lib12 = MakeSet({6, 7, 8, 44, 48, 49});
    return std::array<CodeSet, kLibraryCount>{lib0,   common, common, lib3,   common, common, common,
                                              common, lib8,   common, common, common, lib12};
  }();
  return sets;
}

}  // namespace

bool IsLibraryIndex(int library) { return library >= 0 && library < kLibraryCount; }

const char* LibraryEnglishName(int library) {
  return IsLibraryIndex(library) ? kLibraries[library].name : "";
}

std::string LibraryName(int library) {
  return IsLibraryIndex(library) ? Tr(kLibraries[library].name) : std::string();
}

bool IsDoubleBoard(int library) { return IsLibraryIndex(library) && kLibraries[library].doubleBoard; }

bool IsThreeColor(int library) { return IsLibraryIndex(library) && kLibraries[library].threeColor; }

TGeometry LibraryGeometry(int library) {
  if (!IsLibraryIndex(library)) return {8, 2};
  // The order is swapped here: the row stores lines before symbols, while TGeometry takes symbols
  // first, so library 1 gives {16, 2}.
  return {kLibraries[library].symbols, kLibraries[library].lines};
}

int LibraryBaudRate(int library) {
  return IsLibraryIndex(library) ? kLibraries[library].speed : 9600;
}

int LibraryFeatures(int library) {
  return IsLibraryIndex(library) ? kLibraries[library].features : 1;
}

bool CanReadDevice(int library) { return IsLibraryIndex(library) && kLibraries[library].canRead; }

int LowestSymbolCode(int library) {
  return IsLibraryIndex(library) ? kLibraries[library].lowestSymbol : 0;
}

TProtocol LibraryProtocol(int library) {
  return IsLibraryIndex(library) ? kLibraries[library].protocol : TProtocol::None;
}

const char* ProtocolName(TProtocol protocol) {
  switch (protocol) {
    case TProtocol::Simple: return "simple";
    case TProtocol::ModBus: return "modbus";
    case TProtocol::Protocol5C: return "5c";
    // None shares the return after the switch with any value outside the enumeration.
    case TProtocol::None: break;
  }
  return "none";
}

std::uint8_t DeviceByte(int library, int code) {
  // Answered before the index check, so code 45 yields 45 even for an index that is no library.
  if (code == 45) return 45;
  if (!IsLibraryIndex(library) || code < 0 || code > 255) return 0;
  // A supported code is its own byte: code 43 gives 43 for library 1, but 0 for library 3, whose
  // set adds only 11 to the shared codes.
  return CommandSets()[library][code] ? static_cast<std::uint8_t>(code) : 0;
}

}  // namespace banvero
