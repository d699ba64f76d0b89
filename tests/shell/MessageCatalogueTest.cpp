/*
 * Follows the numbered messages from their text, caption and style to the presenter that shows
 * them and gives the answer. BuildNumberedMessage puts the translated pieces together, and
 * ShowNumberedMessage passes the result on unless the quiet flag is set or no presenter is
 * installed. Translator, quiet flag and presenter are shared by the whole process, so the fixture
 * sets them before each test and resets them after it. It installs a presenter that records what
 * it gets; the tests of terminal output swap in one that writes to a temporary stream.
 */
#include "shell/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/Translation.h"
#include "shell/QuietFlag.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/StderrMessagePresenter.h"

namespace banvero {
namespace {

using B = TMessageButtons;
using I = TMessageIcon;

class MessageCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared here as well as in TearDown, because a test from another suite may have left a
    // translator behind and the expected texts are English.
    SetTextTranslator(nullptr);
    SetQuietFlag(false);
    SetMessagePresenter(&presenter_);
  }
  void TearDown() override {
    // The shared pointer must be dropped before presenter_ is destroyed with the fixture, which
    // happens right after TearDown.
    SetMessagePresenter(nullptr);
    SetTextTranslator(nullptr);
    SetQuietFlag(false);
  }
  TScriptedMessagePresenter presenter_;
};

struct MessageCase {
  unsigned number;
  std::string extra;
  std::string text;
  std::string caption;
  TMessageStyle style;
};

TEST_F(MessageCatalogueTest, BuildsTextCaptionAndStyle) {
  // The texts are compared letter for letter, and their English pieces are what the translator
  // looks up, so a changed spelling has to go into the catalogues too. The extra text matters to
  // message 16 alone in this table; message 2 drops it. Numbers without an entry, up to the
  // largest 32-bit value, end as "Unknown Error.".
  const MessageCase cases[] = {
      {0, "", "COM-Port not Present or Busy.", "Communication Error", {B::Ok, I::Warning}},
      {2, "ignored", "Device not Respond.", "Communication Error", {B::Ok, I::Warning}},
      {4, "", "Incorrect File Format.", "Load Error", {B::Ok, I::Warning}},
      {5, "", "WorkFile Modified. Are You want to Save?", "Confirmation", {B::YesNoCancel, I::Question}},
      {6, "", "Error Saving File.", "Save Error", {B::Ok, I::Warning}},
      {7, "", "Thread Process Create Error.", "Error", {B::Ok, I::Error}},
      {8, "", "File Alredy Present in Project. Continue?", "Confirmation", {B::YesNo, I::Question}},
      {9, "",
       "Preview Function Need Additional Library.\r\nIt Can be Loaded from a Site of the Program or through an "
       "option \"Check for Updates\" in the Menu \"Help\".",
       "Information", {B::Ok, I::Information}},
      {10, "", "Preview Library is Damaged.\r\nTry to Reinstall the Program.", "Information", {B::Ok, I::Error}},
      {12, "", "The Library of Previewing Requires Updating.", "Load Error", {B::Ok, I::Error}},
      {13, "",
       "The Size of a file exceeds 4000 bytes. It can cause occurrence of errors on the final device.\r\nContinue?",
       "Confirmation", {B::OkCancel, I::Warning}},
      {14, "", "Program work with sceeen Size not lower 640x480.", "Error", {B::Ok, I::Error}},
      {16, "2x8 Library via RS-485", "The file is designed for library 2x8 Library via RS-485.\r\nSwitch Library?",
       "Confirmation", {B::OkCancel, I::Question}},
      {16, "", "The file is designed for library .\r\nSwitch Library?", "Confirmation", {B::OkCancel, I::Question}},
      {17, "", "SpellCheck Library is Damaged.\r\nTry to Reinstall the Program.", "Error", {B::Ok, I::Error}},
      {18, "", "The addresses of devices should be various.", "Error", {B::Ok, I::Error}},
      {19, "", "The module does not work with this library.", "Information", {B::Ok, I::Information}},
      {20, "", "Font Library is Damaged.\r\nTry to Reinstall the Library.", "Error", {B::Ok, I::Error}},
      {21, "", "The Font Library Requires Updating.", "Error", {B::Ok, I::Error}},
      {22, "", "Unknown Error.", "Error", {B::Ok, I::Error}},
      {25, "", "Unknown Error.", "Error", {B::Ok, I::Error}},
      {4294967295u, "", "Unknown Error.", "Error", {B::Ok, I::Error}},
  };
  for (const MessageCase& c : cases) {
    const TMessageText message = BuildNumberedMessage(c.number, c.extra);
    EXPECT_EQ(message.text, c.text) << "message " << c.number;
    EXPECT_EQ(message.caption, c.caption) << "message " << c.number;
    EXPECT_EQ(NumberedMessageStyle(c.number), c.style) << "message " << c.number;
  }
}

TEST_F(MessageCatalogueTest, Message15EndsWithTheDownloadAddress) {
  const std::string text = BuildNumberedMessage(15, "").text;
  const std::string first = "Program require COMCTL32.DLL version 4.70.0.0 or higher.\r\n";
  const std::string second = "Install newest version from Microsoft Web SIte: http";
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // beginning of the text. It is asserted because the search below starts behind the first line.
  ASSERT_EQ(text.rfind(first + second, 0), 0u) << text;
  EXPECT_EQ(text.back(), '.');
  // The first line ends with its own break, so starting after it shows that the second line has
  // none.
  EXPECT_EQ(text.find("\r\n", first.size()), std::string::npos);
}

TEST_F(MessageCatalogueTest, TranslatesEachPieceOnItsOwn) {
  // Puts brackets around whatever it is asked to translate, so the results show where each piece
  // begins and ends. The library name, the full stop after it and the line breaks stay outside.
  SetTextTranslator([](std::string_view english) { return "<" + std::string(english) + ">"; });
  const TMessageText library = BuildNumberedMessage(16, "Library X");
  EXPECT_EQ(library.text, "<The file is designed for library> Library X.\r\n<Switch Library?>");
  EXPECT_EQ(library.caption, "<Confirmation>");
  const TMessageText two = BuildNumberedMessage(10, "");
  EXPECT_EQ(two.text, "<Preview Library is Damaged.>\r\n<Try to Reinstall the Program.>");
  const std::string address = BuildNumberedMessage(15, "").text;
  EXPECT_EQ(address.find("<http"), std::string::npos) << "the address is not translated";
  EXPECT_EQ(BuildNumberedMessage(99, "").text, "<Unknown Error.>");
}

TEST_F(MessageCatalogueTest, ShowsThroughThePresenterAndReturnsItsAnswer) {
  // One answer is scripted: message 5 takes it, and message 2, which has none, gets Ok.
  presenter_.Answer(kMessageNo);
  EXPECT_EQ(ShowNumberedMessage(5), kMessageNo);
  EXPECT_EQ(ShowNumberedMessage(2, "", {B::Ok, I::Error}), kMessageOk);
  ASSERT_EQ(presenter_.Shown().size(), 2u);
  EXPECT_EQ(presenter_.Shown()[0].message.caption, "Confirmation");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(presenter_.Shown()[0].style, (TMessageStyle{B::YesNoCancel, I::Question}));
  // The style given in the call replaces the Warning icon that message 2 has in the table.
  EXPECT_EQ(presenter_.Shown()[1].style, (TMessageStyle{B::Ok, I::Error}));
}

TEST_F(MessageCatalogueTest, QuietFlagSuppressesEveryMessage) {
  SetQuietFlag(true);
  // The range takes in the known numbers, the gaps between them and some beyond the last.
  // kMessageNone tells a message that was not shown from one that was answered.
  for (unsigned number = 0; number < 30; ++number) {
    EXPECT_EQ(ShowNumberedMessage(number, "extra"), kMessageNone) << number;
  }
  EXPECT_TRUE(presenter_.Shown().empty());
}

TEST_F(MessageCatalogueTest, QuietScopeClearsTheFlagWhenTheCommandThrows) {
  // The scope object lives inside the statement, so its destructor runs while the exception
  // unwinds, before the flag is checked again.
  EXPECT_THROW(
      {
        const TQuietScope quiet;
        EXPECT_TRUE(QuietFlag());
        EXPECT_EQ(ShowNumberedMessage(2), kMessageNone);
        throw std::runtime_error("board failed");
      },
      std::runtime_error);
  EXPECT_FALSE(QuietFlag());
  EXPECT_EQ(ShowNumberedMessage(2), kMessageOk);
  // One entry, not two: the message inside the quiet scope never got to the presenter.
  EXPECT_EQ(presenter_.Shown().size(), 1u);
}

TEST_F(MessageCatalogueTest, WithoutPresenterNothingIsShown) {
  // Takes away the presenter that SetUp installed. The result is the same as for a quiet message.
  SetMessagePresenter(nullptr);
  EXPECT_EQ(ShowNumberedMessage(0), kMessageNone);
}

TEST_F(MessageCatalogueTest, StderrPresenterWritesOneLineAndRefusesQuestions) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  TStderrMessagePresenter stderrPresenter(stream);
  SetMessagePresenter(&stderrPresenter);
  EXPECT_EQ(ShowNumberedMessage(2), kMessageOk);
  // Nobody can answer a question here, so the reply is the one that refuses: Cancel where the
  // buttons offer it, as in 5 and 13, and No for the Yes/No question 8. A message with only an Ok
  // button returns Ok.
  EXPECT_EQ(ShowNumberedMessage(5), kMessageCancel);
  EXPECT_EQ(ShowNumberedMessage(8), kMessageNo);
  EXPECT_EQ(ShowNumberedMessage(13), kMessageCancel);
  // A stream must be repositioned between writing and reading; this also goes back to the first
  // line.
  std::rewind(stream);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  EXPECT_STREQ(line, "Communication Error: Device not Respond.\n");
  // Skips the lines of messages 5 and 8. The fourth line belongs to message 13, whose text holds a
  // CR LF that has to come out as one blank.
  std::fgets(line, sizeof line, stream);
  std::fgets(line, sizeof line, stream);
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  EXPECT_STREQ(line,
               "Confirmation: The Size of a file exceeds 4000 bytes. It can cause occurrence of errors on the final "
               "device. Continue?\n");
  std::fclose(stream);
}

TEST_F(MessageCatalogueTest, AMessageWithDetailKeepsItsTextAndStyleAndCarriesTheReason) {
  const std::string reason = "COM1 (/dev/ttyUSB0) could not be opened: /dev/ttyUSB0: no such serial port";
  EXPECT_EQ(ShowNumberedMessageWithDetail(0, reason), kMessageOk);
  ASSERT_EQ(presenter_.Shown().size(), 1u);
  // The reason travels in its own field, so text and caption must equal those of the plain message
  // 0.
  EXPECT_EQ(presenter_.Shown()[0].message.text, BuildNumberedMessage(0, {}).text);
  EXPECT_EQ(presenter_.Shown()[0].message.caption, BuildNumberedMessage(0, {}).caption);
  EXPECT_EQ(presenter_.Shown()[0].message.detail, reason);
  EXPECT_EQ(presenter_.Shown()[0].style, NumberedMessageStyle(0));
  // Quiet like every numbered message.
  SetQuietFlag(true);
  EXPECT_EQ(ShowNumberedMessageWithDetail(2, reason), kMessageNone);
  SetQuietFlag(false);
  // Still the one message from the start: the quiet call recorded nothing.
  EXPECT_EQ(presenter_.Shown().size(), 1u);

  // On a terminal the reason follows the text on its line.
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  TStderrMessagePresenter stderrPresenter(stream);
  SetMessagePresenter(&stderrPresenter);
  // The break inside the reason becomes a blank, as in the message text, so that the output stays
  // on one line.
  EXPECT_EQ(ShowNumberedMessageWithDetail(0, reason + "\r\nsecond line"), kMessageOk);
  std::rewind(stream);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  EXPECT_EQ(std::string(line), "Communication Error: COM-Port not Present or Busy. (" + reason + " second line)\n");
  std::fclose(stream);
}

}  // namespace
}  // namespace banvero
