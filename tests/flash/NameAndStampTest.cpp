// Short names on the module and the stamps of stored files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "flash/FlashStamp.h"
#include "flash/ShortName.h"

using namespace banvero;

// A name that already fits 8.3 keeps its letter case. Others are rebuilt in capitals: spaces and
// extra dots go, + becomes _, the extension is cut to three characters and the base to six before
// ~1. So archive.tar.gz loses its inner dot and becomes ARCHIV~1.GZ.
TEST(ShortName, KeepsEightDotThreeAndShortensTheRest) {
  struct Case {
    std::string path;
    std::string shortName;  // UTF-8 here; stored in Windows-1251
  };
  const Case cases[] = {
      {"test.txt", "test.txt"},
      {"/home/user/README.TXT", "README.TXT"},
      {"noext", "noext"},
      {"Price.$$$", "Price.$$$"},
      {"LongFileName.txt", "LONGFI~1.TXT"},
      {"my file.txt", "MYFILE~1.TXT"},
      {"a.b.c", "AB~1.C"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"data.json", "DATA~1.JSO"},
      {"ab+c.txt", "AB_C~1.TXT"},
      {".bashrc", "BASHRC~1"},
      {"name.", "NAME~1"},
      {"/tmp/Прайс.$$$", "Прайс.$$$"},
      {"Очень длинное имя.$$$", "ОЧЕНЬД~1.$$$"},
      {"ёлка и шар.txt", "ЁЛКАИШ~1.TXT"},
  };
  for (const Case& c : cases) {
    const std::string stored = ShortFileName(c.path);
    // The limit of 8 + 1 + 3 counts stored bytes, and Windows-1251 uses one per letter. The same
    // check on UTF-8 would fail for Cyrillic names.
    EXPECT_LE(stored.size(), 12u) << c.path;
    EXPECT_EQ(Win1251ToUtf8(stored), c.shortName) << c.path;
  }
}

TEST(ShortName, TakesTheFirstFreeNumber) {
  struct Case {
    std::string path;
    std::vector<std::string> taken;
    std::string shortName;
  };
  // Builds the run of taken names. A longer number leaves fewer letters: ~9 keeps six, ~10 keeps
  // five and ~100 keeps four, so the base stays at eight characters.
  auto numbered = [](int from, int to) {
    std::vector<std::string> names;
    for (int n = from; n <= to; ++n) {
      const std::string tail = "~" + std::to_string(n);
      names.push_back(std::string("LONGFILENAME").substr(0, 8 - tail.size()) + tail + ".TXT");
    }
    return names;
  };
  const Case cases[] = {
      {"LongFileName.txt", {}, "LONGFI~1.TXT"},
      {"LongFileName.txt", {"LONGFI~1.TXT"}, "LONGFI~2.TXT"},
      {"LongFileName.txt", {"longfi~1.txt"}, "LONGFI~2.TXT"},  // letter case does not tell names apart
      {"LongFileName.txt", {"LONGFI~1.TXT", "LONGFI~3.TXT"}, "LONGFI~2.TXT"},
      {"LongFileName.txt", {"LONGFI~1.BIN"}, "LONGFI~1.TXT"},
      {"LongFileName.txt", numbered(1, 9), "LONGF~10.TXT"},
      {"LongFileName.txt", numbered(1, 99), "LONG~100.TXT"},
      {"ab+c.txt", {"AB_C~1.TXT"}, "AB_C~2.TXT"},
      {"x y", {"XY~1"}, "XY~2"},
      {"test.txt", {"test.txt"}, "test.txt"},  // fits 8.3: kept, and refused as a duplicate
  };
  for (const Case& c : cases) {
    const std::string stored = ShortFileName(c.path, c.taken);
    EXPECT_LE(stored.size(), 12u) << c.path;
    EXPECT_EQ(stored, c.shortName) << c.path << " with " << c.taken.size() << " taken";
  }
}

// Stamps count days from 1899-12-30, with the fraction as time of day. For negative stamps the
// fraction still runs forward: -1.25 is one day back, then 06:00. Values that are not numbers or
// fall outside the calendar give empty text.
TEST(FlashStamp, CalendarOfStamps) {
  struct Case {
    double stamp;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "1899-12-30 00:00:00"},        {2.5, "1900-01-01 12:00:00"},
      {-1.25, "1899-12-29 06:00:00"},      {45000.75, "2023-03-15 18:00:00"},
      {36526.0, "2000-01-01 00:00:00"},    {2958465.999988426, "9999-12-31 23:59:59"},
      {std::nan(""), ""},                  {1e10, ""},
      {-700000.0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StampIsoText(c.stamp), c.text) << c.stamp;
}

TEST(FlashStamp, LocalTimeRoundTrip) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  // Months count from 0 in std::tm, so 1 is February, and the 29th exists because 2024 is a leap
  // year.
  local.tm_mon = 1;
  local.tm_mday = 29;
  local.tm_hour = 13;
  local.tm_min = 7;
  local.tm_sec = 59;
  const double stamp = StampFromLocalTime(local, 250);
  EXPECT_EQ(StampIsoText(stamp), "2024-02-29 13:07:59");
  // Two readings in a row may differ slightly, so one second, 1/86400 of a day, is allowed.
  EXPECT_NEAR(NowStamp(), NowStamp(), 1.0 / 86400);
  EXPECT_FALSE(StampText(std::nan("")).empty());  // shows the current time instead
}
