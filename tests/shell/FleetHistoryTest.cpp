// What a board held when, from its log lines; the strict time of rollback
// and override; which override may replace another and what it remembers.
#include <gtest/gtest.h>

#include "shell/FleetHistory.h"

namespace banvero {
namespace {

// Log lines built in memory go through BoardHistory, which picks out one board's entries, and
// HeldAt then answers from those entries for a given moment. The remaining tests check time
// parsing and DecideOverride on values given directly, with the current time passed in as a plain
// number. Runs of one repeated letter serve as hashes, so a mismatch is easy to read.
const std::string kA(64, 'a');
const std::string kB(64, 'b');
const std::string kC(64, 'c');

// The date and offset are fixed, so only the time of day orders the lines. An empty hash is
// allowed: substr(0, 1) of an empty string is empty, and the file is then just ".$$$".
TTransferRecord Line(const std::string& time, const std::string& board, const char* command, bool ok,
                     const std::string& sha, const char* confirmed = "board") {
  TTransferRecord record;
  record.time = "2026-12-18T" + time + "+00:00";
  record.source = "fleet";
  record.command = command;
  record.board = board;
  record.ok = ok;
  record.sha256 = sha;
  record.confirmed = confirmed;
  record.file = sha.substr(0, 1) + ".$$$";
  return record;
}

// Uses the same date and offset as Line, so the result can be compared directly with an entry's
// when.
std::time_t At(const std::string& time) {
  std::time_t when = 0;
  EXPECT_TRUE(ParseLogTime("2026-12-18T" + time + "+00:00", when));
  return when;
}

TEST(BoardHistory, KeepsOnlyLinesThatSayWhatTheBoardHeld) {
  const std::vector<TTransferRecord> records = {
      Line("08:00:00", "B1", "program", true, kA),
      Line("08:01:00", "B2", "program", true, kB),                  // another board
      Line("08:02:00", "B1", "program", false, kB),                 // failed
      Line("08:03:00", "B1", "program", true, kB, "none"),          // sent, never confirmed
      Line("08:04:00", "B1", "check", true, kC),                    // a read-back found it changed
      Line("08:05:00", "B1", "settime", true, ""),                  // says nothing of the program
      Line("08:06:00", "B1", "program", true, kB, "read-back"),
  };
  const std::vector<THistoryEntry> history = BoardHistory(records, "B1");
  // Seven lines go in and three remain: 08:00 with kA, 08:04 with kC and 08:06 with kB. It must be
  // an ASSERT, as the indexing below relies on the size.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].sha256, kA);
  EXPECT_EQ(history[1].sha256, kC);
  EXPECT_EQ(history[1].command, "check");
  EXPECT_EQ(history[2].sha256, kB);
  EXPECT_EQ(history[2].when, At("08:06:00"));
}

TEST(BoardHistory, HeldAtIsTheLastEntryByThen) {
  std::vector<TTransferRecord> records = {Line("08:00:00", "B1", "program", true, kA),
                                          Line("09:00:00", "B1", "program", true, kB),
                                          Line("09:00:00", "B1", "program", true, kC)};
  const std::vector<THistoryEntry> history = BoardHistory(records, "B1");
  struct Case {
    const char* at;
    bool known;
    std::string sha;
  };
  // The entry's own second already counts: 08:59:59 still gives kA, 09:00:00 gives the new
  // program. A time before the first entry is unknown, not empty-handed success.
  for (const Case& c : {Case{"07:59:59", false, ""}, Case{"08:00:00", true, kA}, Case{"08:59:59", true, kA},
                        Case{"09:00:00", true, kC} /* the later line of the same second */,
                        Case{"23:00:00", true, kC}}) {
    THistoryEntry held;
    EXPECT_EQ(HeldAt(history, At(c.at), held), c.known) << c.at;
    if (c.known) EXPECT_EQ(held.sha256, c.sha) << c.at;
  }
}

TEST(ParseLocalTime, TakesOnlyTheWrittenForms) {
  std::time_t when = 0;
  std::time_t expected = 0;
  // The expected value comes from ParseLogTime on the same text without an offset, so the test
  // holds in whatever time zone it runs.
  ASSERT_TRUE(ParseLogTime("2026-12-18T08:30", expected));
  ASSERT_TRUE(ParseLocalTime("2026-12-18T08:30", when));
  EXPECT_EQ(when, expected);
  ASSERT_TRUE(ParseLocalTime("2026-12-18T08:30:15", when));
  EXPECT_EQ(when, expected + 15);
  // Covers missing parts, single digits, an offset or Z, surrounding blanks, dates and times that
  // do not exist, a year before 1970, a sign in place of a digit and a lower-case t.
  for (const char* bad : {"", "2026-12-18", "2026-12-18 08:30", "2026-12-18T8:30", "2026-12-18T08:30:1",
                          "2026-12-18T08:30+01:00", "2026-12-18T08:30Z", " 2026-12-18T08:30", "2026-12-18T08:30 ",
                          "2026-02-30T08:30", "2026-13-01T08:30", "2026-12-18T24:00", "2026-12-18T08:60",
                          "2026-12-18T08:30:60", "1969-12-31T23:59", "+026-12-18T08:30", "2026-12-18t08:30"}) {
    EXPECT_FALSE(ParseLocalTime(bad, when)) << bad;
  }
}

TEST(DecideOverride, LowerPriorityIsRefusedWhileTheActiveOneIsInForce) {
  const std::time_t now = 1000;
  const TBoardOverride active{kA, "event.$$$", now + 60, 5, kC};
  struct Case {
    int priority;
    std::time_t activeUntil;
    bool allowed;
  };
  for (const Case& c : {Case{4, now + 60, false}, Case{5, now + 60, true}, Case{6, now + 60, true},
                        Case{0, now, true} /* ended, not yet expired */}) {
    TBoardOverride current = active;
    current.until = c.activeUntil;
    // The board currently holds kA, the active override's own program. That hash must not end up
    // as the previous one, or the board would later go back to an override.
    const TOverrideDecision decision = DecideOverride(&current, {kB, "news.$$$", now + 120, c.priority, ""}, kA, now);
    EXPECT_EQ(decision.allowed, c.allowed) << c.priority;
    if (!decision.allowed) {
      EXPECT_EQ(decision.active.sha256, kA);
      EXPECT_EQ(decision.active.until, now + 60);
      continue;
    }
    EXPECT_EQ(decision.result.sha256, kB);
    EXPECT_EQ(decision.result.priority, c.priority);
    EXPECT_EQ(decision.result.previous, kC) << "the board goes back to what it held before any override";
  }
}

TEST(DecideOverride, WithoutOneTheBoardsProgramIsThePrevious) {
  const TOverrideDecision decision = DecideOverride(nullptr, {kB, "news.$$$", 2000, 0, ""}, kA, 1000);
  ASSERT_TRUE(decision.allowed);
  EXPECT_EQ(decision.result.previous, kA);
  // The end is exclusive: with until at 2000 the override is in force at 1999 and over at 2000.
  EXPECT_TRUE(OverrideEnded(decision.result, 2000));
  EXPECT_FALSE(OverrideEnded(decision.result, 1999));
}

}  // namespace
}  // namespace banvero
