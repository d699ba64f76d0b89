/*
 * Checks both directions of a text format made of lines: a SMAILSLOT line, three header lines and
 * then the text, each closed by CR LF. BuildMailSlotMessage writes it, ParseMailSlotMessage turns
 * received bytes into events, and SplitMailLines sets the rule for what a line is. The last test
 * runs built messages through the parser.
 */
#include "shell/MailSlotMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace banvero {
namespace {

using namespace std::string_literals;

TEST(MailSlotMessageTest, BuildsTheWireFormat) {
  EXPECT_EQ(BuildMailSlotMessage("operator", "SHOP", "19.06.2003 22:22:17", "@send"),
            "SMAILSLOT\r\noperator\r\nSHOP\r\n19.06.2003 22:22:17\r\n@send\r\n");
  // A lone CR or LF is sent as CR LF, and a break at the end adds no empty line. An empty text
  // sends no text line at all.
  EXPECT_EQ(BuildMailSlotMessage("u", "c", "t", "a\rb\nc\r\nd\r\n"), "SMAILSLOT\r\nu\r\nc\r\nt\r\na\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(BuildMailSlotMessage("u", "c", "t", ""), "SMAILSLOT\r\nu\r\nc\r\nt\r\n");
}

TEST(MailSlotMessageTest, FormatsTheSendTime) {
  std::tm time{};
  // std::tm counts months from 0 and years from 1900, so 5 and 103 mean June 2003.
  time.tm_mday = 19;
  time.tm_mon = 5;
  time.tm_year = 103;
  time.tm_hour = 22;
  time.tm_min = 22;
  time.tm_sec = 17;
  EXPECT_EQ(FormatMailTime(time, '.', ':'), "19.06.2003 22:22:17");
  time.tm_mday = 5;
  time.tm_mon = 0;
  time.tm_year = 124;
  time.tm_hour = 1;
  time.tm_min = 2;
  time.tm_sec = 3;
  EXPECT_EQ(FormatMailTime(time, '/', '-'), "05/01/2024 01-02-03");
}

TEST(MailSlotMessageTest, SplitsLinesAtCrLfOrBoth) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR LF is one break but LF CR is two, hence the empty line in "a\n\rb". A NUL ends the line and
  // drops all that follows; the s suffix keeps it inside the string.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {"a\r\nb\0c\r\nd"s, {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitMailLines(c.bytes), c.lines) << c.bytes;
}

TEST(MailSlotMessageTest, ReceiveLoopRaisesEventsAsTheMessengerDoes) {
  struct Case {
    std::string bytes;
    std::vector<TMailSlotEvent> events;
  };
  const std::string header = "SMAILSLOT\r\nop\r\nSHOP\r\n19/06/2003 22:22:17\r\n";
  // An event names the third line of the message before the second: SHOP, then op. A repeated
  // marker stays in the first text and also starts an event of its own, but only if text follows
  // its header.
  const Case cases[] = {
      {header + "@send\r\n", {{"SHOP", "op", "19/06/2003 22:22:17", "@send\r\n"}}},
      {header + "one\r\ntwo\r\nthree\r\n", {{"SHOP", "op", "19/06/2003 22:22:17", "one\r\ntwo\r\nthree\r\n"}}},
      {header, {}},
      {"smailslot\r\nop\r\nSHOP\r\ntime\r\ntext\r\n", {}},
      {"noise\r\nmore\r\n" + header + "x\r\n", {{"SHOP", "op", "19/06/2003 22:22:17", "x\r\n"}}},
      {header + "a\r\nSMAILSLOT\r\nu2\r\nc2\r\nt2\r\nb\r\n",
       {{"SHOP", "op", "19/06/2003 22:22:17", "a\r\nSMAILSLOT\r\nu2\r\nc2\r\nt2\r\nb\r\n"}, {"c2", "u2", "t2", "b\r\n"}}},
      {header + "a\r\nSMAILSLOT\r\nu2\r\nc2\r\nt2\r\n", {{"SHOP", "op", "19/06/2003 22:22:17", "a\r\nSMAILSLOT\r\nu2\r\nc2\r\nt2\r\n"}}},
      {header + "before\0after\r\n"s, {{"SHOP", "op", "19/06/2003 22:22:17", "before\r\n"}}},
      {"SMAILSLOT\nop\nSHOP\ntime\ntext", {{"SHOP", "op", "time", "text\r\n"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMailSlotMessage(c.bytes), c.events) << c.bytes;
}

TEST(MailSlotMessageTest, BuiltMessagesParseBack) {
  for (const std::string text : {"@send", "a\nb\nc", "@text1`7`Hello world", "file name 3"}) {
    const std::vector<TMailSlotEvent> events = ParseMailSlotMessage(BuildMailSlotMessage("u", "c", "t", text));
    ASSERT_EQ(events.size(), 1u) << text;
    std::string expected;
    // The parser closes each line with CR LF, so "a\nb\nc" comes back as "a\r\nb\r\nc\r\n" and not
    // as it was sent.
    for (const std::string& line : SplitMailLines(text)) expected += line + "\r\n";
    EXPECT_EQ(events[0].text, expected);
  }
}

}  // namespace
}  // namespace banvero
