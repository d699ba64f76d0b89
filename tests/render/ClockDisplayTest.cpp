/*
 * Adds seconds to calendar times with ClockAfter and compares the result field by field, then
 * checks the exact bytes of the time, date and temperature texts.
 */
#include <gtest/gtest.h>

#include "core/render/ClockDisplay.h"

namespace banvero::render {
namespace {

TEST(ClockDisplay, TimeCarriesOverDaysMonthsAndLeapYears) {
  struct Case {
    TClockTime start;
    long long seconds;
    TClockTime expected;
  };
  // 45 s after 23:59:30 ends 15 s past midnight, which moves day, month and year at once. The same
  // hour added on 28 February gives the 29th in 2024 but 1 March in 2023.
  const Case cases[] = {
      {{2023, 12, 31, 23, 59, 30}, 45, {2024, 1, 1, 0, 0, 15}},
      {{2024, 2, 28, 23, 0, 0}, 3600, {2024, 2, 29, 0, 0, 0}},
      {{2023, 2, 28, 23, 0, 0}, 3600, {2023, 3, 1, 0, 0, 0}},
      {{2024, 3, 5, 12, 34, 56}, 0, {2024, 3, 5, 12, 34, 56}},
  };
  for (const Case& c : cases) {
    const TClockTime t = ClockAfter(c.start, c.seconds);
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                       c.expected.second));
  }
}

TEST(ClockDisplay, TextsInTheBoardCodePage) {
  const TClockTime t{2024, 3, 5, 9, 7, 0};
  EXPECT_EQ(TimeText(t, true), "09:07");
  EXPECT_EQ(TimeText(t, false), "09 07");
  EXPECT_EQ(DateText(t, 8), "05.03.24");
  EXPECT_EQ(DateText(t, 12), "05.03.2024");
  // The literal is split because C is a hex digit and would otherwise be read as part of the \x
  // escape.
  EXPECT_EQ(TemperatureText(21), "+21\xF8" "C");
  EXPECT_EQ(TemperatureText(-5), "-5\xF8" "C");
  EXPECT_EQ(TemperatureText(0), "0\xF8" "C");
}

}  // namespace
}  // namespace banvero::render
