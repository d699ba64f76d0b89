// The board list: a good list with every kind of port, and mistakes reported
// with the line and the field, before anything is sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "device/fleet/BoardList.h"
#include "device/fleet/FleetTransfer.h"
#include "support/TempDir.h"

namespace banvero::fleet {
namespace {

TEST(BoardList, AGoodListKeepsEveryField) {
  const std::string text = R"({"boards": [
  {"name": "Platform 1", "port": "rfc2217://192.0.2.7:2001", "library": 3, "address": 5, "groups": ["north"]},
  {"name": "Double", "port": "COM2", "library": 7, "address": 5, "address2": 6, "groups": ["north", "south"]},
  {"name": "Shop", "port": "/dev/ttyUSB0", "library": 0, "address": 0},
  {"name": "Raw", "port": "tcp://192.0.2.8:4001", "library": 12, "address": 255, "groups": [], "answer_ms": 400}
]})";
  const TBoardListResult list = ParseBoardList(text, "boards.json");
  ASSERT_TRUE(list.ok) << list.error;
  ASSERT_EQ(list.boards.size(), 4u);
  const TFleetBoard& first = list.boards[0];
  EXPECT_EQ(first.name, "Platform 1");
  EXPECT_EQ(first.port, "rfc2217://192.0.2.7:2001");
  EXPECT_EQ(first.library, 3);
  EXPECT_EQ(first.address, 5);
  EXPECT_FALSE(first.hasAddress2);
  EXPECT_EQ(first.groups, std::vector<std::string>{"north"});
  EXPECT_EQ(first.line, 2);
  EXPECT_TRUE(list.boards[1].hasAddress2);
  EXPECT_EQ(list.boards[1].address2, 6);
  EXPECT_EQ(list.boards[3].line, 5);
  EXPECT_EQ(first.answerMs, 0) << "no answer_ms leaves the line's and the common delay in force";
  EXPECT_EQ(list.boards[3].answerMs, 400);
}

TEST(BoardList, MistakesNameTheirLineAndField) {
  struct Case {
    const char* name;
    // The texts are broken into lines on purpose, mostly inside an entry, so that the line of the
    // field differs from the line where its board begins.
    std::string text;
    // Only a part of the message: it is searched for in the full error, so a case may leave out
    // the file and line in front.
    std::string error;
  };
  const Case cases[] = {
      {"not JSON", "{\"boards\": [\n\n  {\"name\": \"x\" \"port\": 1}]}", "b.json:3: not valid JSON"},
      {"no list", "[]", "b.json: the board list must be an object with a list \"boards\""},
      {"entry not an object", "{\"boards\": [\n 5]}", "b.json: board 1: each board must be an object"},
      {"missing name", "{\"boards\": [\n{\"port\": \"COM1\", \"library\": 0, \"address\": 1}]}",
       "b.json:2: board 1: \"name\" is missing"},
      {"empty port", "{\"boards\": [{\"name\": \"a\",\n \"port\": \"\", \"library\": 0, \"address\": 1}]}",
       "b.json:2: board \"a\": \"port\" must be a text that is not empty"},
      {"library out of range", "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\",\n\"library\": 13, \"address\": 1}]}",
       "b.json:2: board \"a\": \"library\" must be a whole number 0..12"},
      {"address as text", "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0,\n\"address\": \"5\"}]}",
       "b.json:2: board \"a\": \"address\" must be a whole number 0..255"},
      {"fractional address", "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1.5}]}",
       "b.json:1: board \"a\": \"address\" must be a whole number 0..255"},
      {"port twice", "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0,\n \"port\": \"COM2\", \"address\": 1}]}",
       "b.json:2: \"port\" is given twice in one object"},
      {"boards twice", "{\"boards\": [],\n\n \"boards\": []}", "b.json:3: \"boards\" is given twice in one object"},
      {"server port out of range", "{\"boards\": [{\"name\": \"a\",\n \"port\": \"tcp://192.0.2.7:99999\", \"library\": 0, \"address\": 1}]}",
       "b.json:2: board \"a\": \"port\" must be tcp://host:port with a port 1..65535"},
      {"server without a host", "{\"boards\": [{\"name\": \"a\", \"port\": \"rfc2217://:2001\", \"library\": 0, \"address\": 1}]}",
       "b.json:1: board \"a\": \"port\" must be rfc2217://host:port with a port 1..65535"},
      {"unknown scheme", "{\"boards\": [{\"name\": \"a\",\n\n \"port\": \"ssh://gate:22\", \"library\": 0, \"address\": 1}]}",
       "b.json:3: board \"a\": \"port\" must be COMn, a device path, tcp://host:port or rfc2217://host:port"},
      {"misspelt field",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n \"adress2\": 2}]}",
       "b.json:2: board \"a\": unknown field \"adress2\""},
      {"double board without address2", "{\"boards\": [\n{\"name\": \"d\", \"port\": \"COM1\", \"library\": 7, \"address\": 1}]}",
       "b.json:2: board \"d\": library 7 is a double board: give the second board's \"address2\""},
      {"address2 on a single board",
       "{\"boards\": [{\"name\": \"s\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n\n \"address2\": 2}]}",
       "b.json:3: board \"s\": \"address2\" is only for double boards"},
      {"groups not a list", "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1, \"groups\": \"n\"}]}",
       "\"groups\" must be a list of names"},
      {"control character in a name", "{\"boards\": [{\"name\": \"a\\u0007\", \"port\": \"COM1\", \"library\": 0, \"address\": 1}]}",
       "\"name\" holds a control character"},
      {"answer_ms too short",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n \"answer_ms\": 39}]}",
       "b.json:2: board \"a\": \"answer_ms\" must be a whole number 40..5000"},
      {"answer_ms too long",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n\n \"answer_ms\": 5001}]}",
       "b.json:3: board \"a\": \"answer_ms\" must be a whole number 40..5000"},
      {"answer_ms as text",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n \"answer_ms\": \"300\"}]}",
       "b.json:2: board \"a\": \"answer_ms\" must be a whole number 40..5000"},
      {"answer_ms fractional",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n \"answer_ms\": 300.5}]}",
       "b.json:2: board \"a\": \"answer_ms\" must be a whole number 40..5000"},
      {"answer_ms huge",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1,\n \"answer_ms\": 1e30}]}",
       "b.json:2: board \"a\": \"answer_ms\" must be a whole number 40..5000"},
      {"same name twice",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1},\n"
       "{\"name\": \"a\", \"port\": \"COM2\", \"library\": 0, \"address\": 1}]}",
       "b.json:2: the name \"a\" is used twice (also line 1)"},
      {"same address on one line",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 3},\n"
       "{\"name\": \"b\", \"port\": \"COM1\", \"library\": 7, \"address\": 4, \"address2\": 3}]}",
       "b.json:2: board \"b\" has address 3 on COM1 as board \"a\" does"},
      {"a fault after a good entry",
       "{\"boards\": [{\"name\": \"a\", \"port\": \"COM1\", \"library\": 0, \"address\": 1},\n"
       "{\"name\": \"b\", \"port\": \"COM1\", \"libary\": 0, \"address\": 2}]}",
       "b.json:2: board \"b\": \"library\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBoardListResult list = ParseBoardList(c.text, "b.json");
    EXPECT_FALSE(list.ok);
    // One mistake empties the whole list, even when boards before it were good, as in the last
    // case. A caller can therefore not start transfers with half a list.
    EXPECT_TRUE(list.boards.empty());
    EXPECT_NE(list.error.find(c.error), std::string::npos) << list.error;
  }
}

TEST(BoardList, AFileThatCannotBeReadOrIsHugeIsRefused) {
  test::TempDir dir;
  // The file is never created, so this is the case of a path that cannot be opened.
  EXPECT_NE(LoadBoardList(dir.File("none.json")).error.find("cannot read the board list"), std::string::npos);
  // Blanks alone are no valid JSON either, so the "larger than" message also shows that the size
  // is judged before the text is parsed. The 10 extra bytes put the file just over the limit.
  const std::string huge = dir.Write("huge.json", std::string(kMaxBoardListBytes + 10, ' '));
  EXPECT_NE(LoadBoardList(huge).error.find("larger than"), std::string::npos);
  const std::string good = dir.Write("good.json", R"({"boards": []})");
  // A list without boards is valid; having nothing to choose from is not a mistake of the file.
  EXPECT_TRUE(LoadBoardList(good).ok);
}

// A list another user could have written would choose the ports our
// transfers go to; a FIFO would hang the command.
TEST(BoardList, AListOthersCouldHaveWrittenOrThatIsNoFileIsRefused) {
  test::TempDir dir;
  // The write bits for group and others are set by the chmod that follows, because chmod is not
  // cut down by the umask of whoever runs the tests.
  const std::string open = dir.Write("open.json", R"({"boards": []})");
  ::chmod(open.c_str(), 0666);
  const std::string fifo = dir.File("fifo.json");
  // Mode 0600 gives no rights to others, so the file type is the only reason left for refusing the
  // FIFO. No writer ever opens it, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string file;
    const char* says;
  };
  for (const Case& c : {Case{open, "chmod go-w"}, Case{fifo, "FIFO"}, Case{dir.Path().string(), "a folder"}}) {
    const TBoardListResult list = LoadBoardList(c.file);
    EXPECT_FALSE(list.ok);
    // The path must be in the message along with the reason, so that the user knows which file to
    // repair.
    EXPECT_NE(list.error.find(c.file), std::string::npos) << list.error;
    EXPECT_NE(list.error.find(c.says), std::string::npos) << list.error;
  }
  ::chmod(open.c_str(), 0644);
  // The same file with the same text loads once it is back to 0644, which proves that the write
  // bits alone were the reason for the refusal.
  EXPECT_TRUE(LoadBoardList(open).ok);
}

TEST(BoardList, ChoosingBoardsByNameGroupOrAll) {
  const TBoardListResult list = ParseBoardList(R"({"boards": [
    {"name": "n1", "port": "COM1", "library": 0, "address": 1, "groups": ["north"]},
    {"name": "s1", "port": "COM1", "library": 0, "address": 2, "groups": ["south"]},
    {"name": "n2", "port": "COM2", "library": 0, "address": 1, "groups": ["north", "night"]}]})", "b");
  ASSERT_TRUE(list.ok) << list.error;
  struct Case {
    // The three parts of a choice are the names, the group and the switch for all boards.
    TBoardChoice choice;
    bool ok;
    std::vector<std::string> names;
  };
  // The result follows the order of the board list, not of the request: asking for n2 and s1 gives
  // s1, n2. Names and a group add up, so s1 with the group "night" gives s1 and n2. A name or
  // group that no board has fails the whole choice instead of giving an empty one.
  const Case cases[] = {
      {{{}, "north", false}, true, {"n1", "n2"}},
      {{{"n2", "s1"}, "", false}, true, {"s1", "n2"}},
      {{{}, "", true}, true, {"n1", "s1", "n2"}},
      {{{"s1"}, "night", false}, true, {"s1", "n2"}},
      {{{"x"}, "", false}, false, {}},
      {{{}, "east", false}, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<TFleetBoard> chosen;
    std::string error;
    EXPECT_EQ(ChooseBoards(list.boards, c.choice, chosen, error), c.ok) << error;
    std::vector<std::string> names;
    for (const TFleetBoard& board : chosen) names.push_back(board.name);
    // Names are compared only after a successful choice; after a failed one only the presence of
    // an error text counts.
    if (c.ok) {
      EXPECT_EQ(names, c.names);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(BoardList, ReadFileNamesStayInsideTheFolder) {
  EXPECT_EQ(ReadFileName("Platform 1"), "Platform 1.$$$");
  // Every slash becomes an underscore, so a board name taken from a list cannot lead into another
  // folder.
  EXPECT_EQ(ReadFileName("../etc/passwd"), "_._etc_passwd.$$$");
  EXPECT_EQ(ReadFileName(".."), "_...$$$");
  // The backslash and the colon are replaced as well, since Windows reads them as a folder
  // separator and a drive mark.
  EXPECT_EQ(ReadFileName("a\\b:c"), "a_b_c.$$$");
}

}  // namespace
}  // namespace banvero::fleet
