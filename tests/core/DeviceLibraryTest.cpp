/*
 * Pins the table of 13 device libraries and the command codes they accept. Lookups go by library
 * index, and an index outside the table yields fallback values instead of an error. DeviceByte
 * answers 0 for a code that a library does not have, and both the command counts and the support
 * checks rest on that.
 */
#include <gtest/gtest.h>

#include "core/DeviceLibrary.h"

using namespace banvero;

namespace {

// Adds the comparison as 0 or 1, so the result is the number of codes with a nonzero device byte.
// The running string, code 255, is not among them.
int CommandSetSize(int library) {
  int size = 0;
  for (int code = 0; code <= 255; ++code) size += DeviceByte(library, code) != 0;
  return size;
}

}  // namespace

TEST(DeviceLibrary, TableRowsMatchTheCatalogue) {
  struct Row {
    int index, symbols, lines, speed, features, lowest;
    bool dbl, color3, read;
    TProtocol protocol;
  };
  // Some columns move together: the two ModBus libraries, 3 and 8, are also the ones with 2400
  // baud, features 6 and 32 as the lowest symbol code.
  const Row rows[] = {
      {0, 12, 1, 9600, 5, 0, false, false, true, TProtocol::Simple},
      {1, 16, 2, 9600, 1, 0, false, false, true, TProtocol::Simple},
      {2, 8, 2, 9600, 1, 0, false, false, true, TProtocol::Simple},
      {3, 12, 1, 2400, 6, 32, false, false, false, TProtocol::ModBus},
      {4, 12, 2, 9600, 1, 0, true, false, false, TProtocol::Simple},
      {5, 16, 1, 9600, 1, 0, true, false, false, TProtocol::Simple},
      {6, 16, 1, 9600, 1, 0, false, false, true, TProtocol::Simple},
      {7, 32, 2, 9600, 1, 0, true, false, false, TProtocol::Simple},
      {8, 16, 1, 2400, 6, 32, false, true, false, TProtocol::ModBus},
      {9, 16, 1, 9600, 5, 0, false, true, true, TProtocol::Simple},
      {10, 8, 2, 9600, 1, 0, false, false, false, TProtocol::Simple},
      {11, 16, 2, 9600, 1, 0, false, false, false, TProtocol::Simple},
      {12, 8, 1, 4800, 1, 0, false, false, false, TProtocol::Protocol5C},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(LibraryGeometry(row.index).symbols, row.symbols);
    EXPECT_EQ(LibraryGeometry(row.index).lines, row.lines);
    EXPECT_EQ(LibraryBaudRate(row.index), row.speed);
    EXPECT_EQ(LibraryFeatures(row.index), row.features);
    EXPECT_EQ(LowestSymbolCode(row.index), row.lowest);
    EXPECT_EQ(IsDoubleBoard(row.index), row.dbl);
    EXPECT_EQ(IsThreeColor(row.index), row.color3);
    EXPECT_EQ(CanReadDevice(row.index), row.read);
    EXPECT_EQ(LibraryProtocol(row.index), row.protocol);
    EXPECT_GE(LibraryName(row.index).size(), 2u);
  }
}

TEST(DeviceLibrary, IndexesOutsideTheTableAreNoLibrary) {
  // The indexes just before and just after the table, and one far outside. Geometry, speed and
  // features fall back to usable values, so only the empty name shows that there is no such
  // library.
  for (int index : {-1, 13, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(LibraryName(index), "");
    EXPECT_FALSE(IsDoubleBoard(index));
    EXPECT_FALSE(CanReadDevice(index));
    EXPECT_EQ(LibraryGeometry(index).symbols, 8);
    EXPECT_EQ(LibraryGeometry(index).lines, 2);
    EXPECT_EQ(LibraryBaudRate(index), 9600);
    EXPECT_EQ(LibraryFeatures(index), 1);
    EXPECT_EQ(DeviceByte(index, 1), 0);
  }
}

TEST(DeviceLibrary, MenuBuilderStopsAtThirteen) {
  int count = 0;
  while (LibraryName(count).size() >= 2) ++count;
  // The loop ends at the first name shorter than two characters, which is the empty one at index
  // 13. A one-letter name inside the table would cut the count short, hence the minimum length
  // checked for the rows above.
  EXPECT_EQ(count, 13);
}

TEST(DeviceLibrary, CommandSetSizes) {
  const int sizes[kLibraryCount] = {42, 47, 47, 39, 47, 47, 47, 47, 43, 47, 47, 47, 44};
  for (int library = 0; library < kLibraryCount; ++library) {
    SCOPED_TRACE(library);
    EXPECT_EQ(CommandSetSize(library), sizes[library]);
  }
}

TEST(DeviceLibrary, DeviceBytes) {
  struct Case {
    int library, code, expected;
  };
  // Where a code is supported, these rows expect the code itself as the device byte. Code 45 is
  // accepted even for an index outside the table, while code 20 is not.
  const Case cases[] = {
      {3, 6, 0},    {8, 6, 6},     {12, 11, 0},   {3, 44, 0},  {0, 44, 44},  {0, 7, 0},
      {1, 48, 48},  {12, 48, 48},  {12, 43, 0},   {0, 12, 12}, {0, 41, 41},
      {13, 45, 45}, {-1, 45, 45},  {999, 45, 45}, {13, 20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceByte(c.library, c.code), c.expected) << c.library << "/" << c.code;
  }
  // The range runs one past the table at both ends, so these codes must give 0 with and without a
  // valid library.
  for (int library = -1; library <= 13; ++library) {
    for (int code : {0, 42, 46, 50, 254, 255}) EXPECT_EQ(DeviceByte(library, code), 0) << library << "/" << code;
  }
}

// Two libraries can share 16 symbols and 1 line, so geometry alone cannot identify a board; the
// index has to be kept.
TEST(DeviceLibrary, SameGeometryDifferentBoards) {
  EXPECT_EQ(LibraryGeometry(5).symbols, LibraryGeometry(6).symbols);
  EXPECT_EQ(LibraryGeometry(5).lines, LibraryGeometry(6).lines);
  EXPECT_TRUE(IsDoubleBoard(5));
  EXPECT_FALSE(IsDoubleBoard(6));
}
