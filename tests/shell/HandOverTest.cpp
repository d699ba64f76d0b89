/*
 * Feeds raw command texts to DecideHandOver and checks the decision that comes back. State
 * supplies the other half of the input: a busy flag and a file lookup that answers from a fixed
 * set, so the results don't hang on what is on the disk. The large table covers an idle program;
 * the smaller tests cover a busy one, the quiet commands and the conversion of text for the board.
 */
#include "shell/HandOver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/CodePage.h"
#include "core/StrokeArray.h"

namespace banvero {
namespace {

using A = THandOverAction;

// Fields left out of a row keep their defaults and are still compared: {"@send", A::Send} also
// demands address 0, code 0, an empty detail and library -1.
struct HandOverCase {
  std::string text;
  A action;
  int address = 0;
  int code = 0;
  std::string detail{};  // the text of ReplaceAndSend or the file of the open actions
  int library = -1;
};

THandOverState State(bool busy = false) {
  THandOverState state;
  state.busy = busy;
  // Static, so the lambda can use the set without a capture after State has returned. "@addr1" is
  // listed as a file to show that the same word selects an address when a backtick follows and
  // opens a file when none does.
  static const std::set<std::string> files = {"/boards/shop.$$$", "/boards/@addr1", "@addr1"};
  state.fileExists = [](const std::string& file) { return files.count(file) > 0; };
  return state;
}

TEST(HandOverTest, DecidesEveryCaseOfTheHandOver) {
  // A code keeps its low byte: 263 is 0x107 and gives 7, -2 gives 254, yet -1 is refused like a
  // word that is no number. An address is not cut down, so 300 stays 300. A run of backticks
  // separates like a single one, and the text to send ends at the next backtick or line break.
  const HandOverCase cases[] = {
      {"@send\r\n", A::Send},
      {" @send\r\n", A::Send},
      {"@send", A::Send},
      {"", A::Nothing},
      {" \r\n", A::Nothing},
      {"@clear\r\n", A::Clear},
      {"\t@clear \r\n", A::Clear},
      {"@Send\r\n", A::Nothing},
      {"@addr1`3\r\n", A::SelectAddress, 3},
      {"@addr1`0\r\n", A::SelectAddress, 0},
      {"@addr1`300\r\n", A::SelectAddress, 300},
      {"@addr1`$10\r\n", A::SelectAddress, 16},
      {"@addr1`0x1F\r\n", A::SelectAddress, 31},
      {"@addr1``` 12 \r\n", A::SelectAddress, 12},
      {"@addr1`-2\r\n", A::Nothing},
      {"@addr1`abc\r\n", A::Nothing},
      {"@addr1`\r\n", A::Nothing},
      // Word 1 is compared untrimmed: a leading blank makes it a (missing) file name.
      {" @addr1`3\r\n", A::Nothing},
      // Without a backtick word 1 ends with the CR LF, so the text is a file name.
      {"@addr1\r\n", A::OpenFile, 0, 0, "@addr1"},
      {"@text1`7`Hello world\r\n", A::ReplaceAndSend, 0, 7, "Hello world"},
      {"@text1`263`Hi\r\nsecond line\r\n", A::ReplaceAndSend, 0, 7, "Hi"},
      {"@text1`-2`x\r\n", A::ReplaceAndSend, 0, 254, "x"},
      {"@text1`$0B`tick`tock\r\n", A::ReplaceAndSend, 0, 11, "tick"},
      {"@text1``7``spaced  out\r\n", A::ReplaceAndSend, 0, 7, "spaced  out"},
      {"@text1`7`\r\n", A::ReplaceAndSend, 0, 7, ""},
      {"@text1`-1`x\r\n", A::Nothing},
      {"@text1`x`y\r\n", A::Nothing},
      {"@text1`7\r\n", A::Nothing},
      {"@text1`7`Hello world 3\r\n", A::ReplaceAndSend, 0, 7, "Hello world 3"},
      {"/boards/shop.$$$\r\n", A::OpenFile, 0, 0, "/boards/shop.$$$"},
      {"  /boards/shop.$$$  \r\n", A::OpenFile, 0, 0, "/boards/shop.$$$"},
      {"/boards/none.$$$\r\n", A::Nothing},
      {"/boards/shop.$$$ 3\r\n", A::OpenFileWithPrompt, 0, 0, "/boards/shop.$$$", 3},
      {"/boards/shop.$$$ x\r\n", A::OpenFileWithPrompt, 0, 0, "/boards/shop.$$$", -1},
      {"/boards/shop.$$$   12   extra\r\n", A::OpenFileWithPrompt, 0, 0, "/boards/shop.$$$", 12},
      {"/boards/none.$$$ 3\r\n", A::BringToFront},
      // A path with a blank is two words whose first is no file: only brought to front.
      {"/my boards/a.$$$\r\n", A::BringToFront},
      {"VIEWONLY /boards/shop.$$$\r\n", A::BringToFront},
  };
  for (const HandOverCase& c : cases) {
    const THandOverDecision decision = DecideHandOver(c.text, State());
    EXPECT_EQ(decision.action, c.action) << "text \"" << c.text << "\"";
    EXPECT_EQ(decision.address, c.address) << c.text;
    EXPECT_EQ(decision.code, c.code) << c.text;
    // The expected action picks the field to compare. For actions that carry neither text nor
    // file, this checks that the file stays empty.
    const std::string& detail = c.action == A::ReplaceAndSend ? decision.text : decision.file;
    EXPECT_EQ(detail, c.detail) << c.text;
    EXPECT_EQ(decision.library, c.library) << c.text;
  }
}

TEST(HandOverTest, BusyOnlyBringsToFront) {
  // The empty text gives Nothing in an idle program and BringToFront here, so the busy flag
  // outranks the text.
  for (const char* text : {"@send\r\n", "@clear\r\n", "/boards/shop.$$$\r\n", ""}) {
    const THandOverDecision decision = DecideHandOver(text, State(true));
    EXPECT_EQ(decision.action, A::BringToFront) << text;
    EXPECT_TRUE(decision.CloseToolWindows());
  }
}

TEST(HandOverTest, OnlyRemoteCommandsRunQuietly) {
  const std::pair<const char*, bool> cases[] = {
      {"@send\r\n", true},          {"@clear\r\n", true}, {"@addr1`5\r\n", true}, {"@text1`7`x\r\n", true},
      {"/boards/shop.$$$\r\n", false}, {"/boards/shop.$$$ 1\r\n", false}, {"", false}};
  for (const auto& [text, quiet] : cases) EXPECT_EQ(DecideHandOver(text, State()).Quiet(), quiet) << text;
}

TEST(HandOverTest, RemoteTextGoesToTheBoardsCodePage) {
  TStrokeArray document;
  document.SetLibrary(0);
  EXPECT_EQ(HandOverTextForBoard(document, "Hello"), "Hello");
  // Only the Cyrillic text can prove the conversion: its 12 UTF-8 bytes become 6, while "Hello"
  // has the same bytes in both encodings.
  EXPECT_EQ(HandOverTextForBoard(document, "Привет"), Utf8ToIbm866("Привет"));
}

}  // namespace
}  // namespace banvero
