// The present-port list of the Windows build, from the registry's SERIALCOMM
// entries: which numbers it takes, in which order, and how a COM name then
// resolves.
#include <gtest/gtest.h>

#include "device/lines/PortList.h"
#include "device/lines/SerialCommPorts.h"

namespace banvero {
namespace {

// Each entry is a value name and its data; the numbers are compared in order, so a row checks
// sorting as well as filtering.
struct TSerialCommCase {
  const char* what;
  std::vector<TSerialCommEntry> entries;
  std::vector<int> numbers;
};

// The name decides the place and the data gives the number: Serial0 with COM2 comes before Serial1
// with COM4 although it is listed second. In the row of nine, the last entry is COM1, which is in
// range and would be kept as a duplicate, so only the limit of eight drops it.
TEST(SerialCommPorts, NumbersFollowTheSortedValueNames) {
  const std::vector<TSerialCommCase> cases = {
      {"empty key", {}, {}},
      {"order of the names, not of the numbers",
       {{"\\Device\\Serial1", "COM4"}, {"\\Device\\Serial0", "COM2"}},
       {2, 4}},
      {"names sorted without regard to letter case",
       {{"b", "COM3"}, {"A", "COM5"}, {"a2", "COM1"}},
       {5, 1, 3}},
      {"data in another case or without a number is skipped",
       {{"1", "com1"}, {"2", "COM"}, {"3", "COMx"}, {"4", "LPT1"}, {"5", "COM7"}},
       {7}},
      {"numbers beyond 1..8 are skipped", {{"1", "COM0"}, {"2", "COM9"}, {"3", "COM12"}, {"4", "COM8"}}, {8}},
      {"duplicates stay", {{"1", "COM2"}, {"2", "COM2"}}, {2, 2}},
      {"at most eight",
       {{"1", "COM1"}, {"2", "COM2"}, {"3", "COM3"}, {"4", "COM4"}, {"5", "COM5"}, {"6", "COM6"}, {"7", "COM7"},
        {"8", "COM8"}, {"9", "COM1"}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"a huge number does not overflow", {{"1", "COM99999999999999999999"}, {"2", "COM3"}}, {3}},
  };
  for (const TSerialCommCase& test : cases) {
    EXPECT_EQ(ComNumbersOf(test.entries), test.numbers) << test.what;
  }
}

// The ports are given as 3, 1, but the list has a slot for every number up to kMaxComNumber, so
// COM3 resolves to itself and not to the first port found. Letter case in the asked name does not
// matter.
TEST(SerialCommPorts, ComNamesOpenTheirOwnPortOnlyWhenPresent) {
  const std::vector<std::string> present = ComSlotsOf({3, 1});
  ASSERT_EQ(present.size(), static_cast<std::size_t>(kMaxComNumber));
  TPortError error;
  EXPECT_EQ(ResolvePortName("COM3", nullptr, present, error), "\\\\.\\COM3");
  EXPECT_EQ(ResolvePortName("com1", nullptr, present, error), "\\\\.\\COM1");
  EXPECT_EQ(ResolvePortName("COM2", nullptr, present, error), "");
  EXPECT_EQ(error.kind, TPortErrorKind::Missing);
  // Asked by number, an absent port likewise gives an empty path.
  EXPECT_EQ(ComDevicePath(2, nullptr, present), "");
}

}  // namespace
}  // namespace banvero
