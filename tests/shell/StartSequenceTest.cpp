/*
 * Runs RunStartSequence against fake platform functions and checks, for each way a start can end,
 * the outcome, the exit code and the side effects. A test sets the answers in a FakePlatform,
 * passes on the TStartPlatform made from it and reads the counters and recorded texts afterwards.
 * The fixture sends message boxes to a scripted presenter, so texts meant for the user can be
 * compared as well. Two tests work differently: one uses the real Linux platform with the built
 * catalogues, the other calls HandOverArgument directly.
 */
#include "shell/StartSequence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "core/Translation.h"
#include "shell/InterfaceLanguage.h"
#include "shell/MessageCatalogue.h"
#include "shell/MoCatalogue.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/StartPlatform.h"

namespace banvero {
namespace {

// Platform pieces that record what the start did.
struct FakePlatform {
  TInstanceLockResult lock = TInstanceLockResult::Acquired;
  // What the lock answers when it is asked again (after a hand-over nobody served).
  std::optional<TInstanceLockResult> lockAgain;
  // Lets the lock function tell the first request from later ones, and lets a test prove that no
  // second request was made.
  int lockAsked = 0;
  TScreenSize screen{1024, 768};
  // The only files that exist for the start; other names, such as /boards/none.$$$, count as
  // missing.
  std::set<std::string> files{"/boards/shop.$$$"};
  // Each text is recorded before sendResult is returned, so a hand-over that fails shows up here
  // too.
  std::vector<std::string> sent;
  TMailSendResult sendResult = TMailSendResult::Sent;
  // Texts passed to tell, kept apart from the message boxes that the fixture's presenter records.
  std::vector<std::string> told;
  int screenAsked = 0;
  int editorRuns = 0;
  int released = 0;
  int userLanguageUsed = 0;

  // The functions capture this, so the fake must outlive the returned platform and must not move.
  // They read the fields when called, so an answer changed after this call still counts.
  TStartPlatform Platform() {
    TStartPlatform platform;
    // The increment comes first, so every request is counted. Request 1 makes lockAsked 1 and
    // returns lock; from request 2 on lockAgain is returned if it is set, otherwise lock again.
    platform.acquireInstanceLock = [this] { return ++lockAsked > 1 && lockAgain ? *lockAgain : lock; };
    platform.releaseInstanceLock = [this] { ++released; };
    platform.sendHandOver = [this](const std::string& text) {
      sent.push_back(text);
      return sendResult;
    };
    platform.tell = [this](const std::string& text) { told.push_back(text); };
    platform.noLockReason = "no private folder\n";
    platform.screenSize = [this] {
      ++screenAsked;
      return screen;
    };
    platform.fileExists = [this](const std::string& file) { return files.count(file) > 0; };
    platform.runEditor = [this] { ++editorRuns; };
    platform.useUserLanguage = [this] {
      ++userLanguageUsed;
      // The brackets make a translated text recognisable: "Error" becomes "<Error>".
      SetTextTranslator([](std::string_view english) { return "<" + std::string(english) + ">"; });
    };
    return platform;
  }
};

class StartSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMessagePresenter(&presenter_); }
  // Presenter and translator are installed through free functions and would outlast the test.
  // Without the reset the next code to show a message could reach the destroyed presenter_, and
  // later tests would see bracketed texts.
  void TearDown() override {
    SetMessagePresenter(nullptr);
    SetTextTranslator(nullptr);
  }
  TScriptedMessagePresenter presenter_;
};

TEST_F(StartSequenceTest, FirstInstanceRunsTheEditorAndReleasesTheLock) {
  FakePlatform fake;
  const TStartResult result = RunStartSequence({"/boards/shop.$$$", "3"}, fake.Platform());
  EXPECT_EQ(result.outcome, TStartOutcome::RanEditor);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(fake.editorRuns, 1);
  // The lock acquired at the start must be given back exactly once after the editor has ended.
  EXPECT_EQ(fake.released, 1);
  EXPECT_TRUE(fake.sent.empty());
  EXPECT_TRUE(presenter_.Shown().empty());
}

TEST_F(StartSequenceTest, SecondStartHandsItsArgumentsOver) {
  // Arguments and the text they must become. At most two are joined with a space and a third is
  // dropped; a start without arguments sends a single space, not an empty text. VIEWONLY is passed
  // on like other words here instead of ending this start.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, " "},
      {{"/boards/shop.$$$"}, "/boards/shop.$$$"},
      {{"/boards/shop.$$$", "3"}, "/boards/shop.$$$ 3"},
      {{"/boards/shop.$$$", "3", "dropped"}, "/boards/shop.$$$ 3"},
      {{"VIEWONLY", "/boards/shop.$$$"}, "VIEWONLY /boards/shop.$$$"},
      {{"@text1`7`Hello world"}, "@text1`7`Hello world"},
  };
  for (const auto& [arguments, text] : cases) {
    FakePlatform fake;
    fake.lock = TInstanceLockResult::HeldElsewhere;
    const TStartResult result = RunStartSequence(arguments, fake.Platform());
    EXPECT_EQ(result.outcome, TStartOutcome::HandedOver);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0], text);
    // No counter can be negative, so a sum of zero proves that each is zero: no editor, no screen
    // check, no release of a lock this start never got, and no language loaded.
    EXPECT_EQ(fake.editorRuns + fake.screenAsked + fake.released + fake.userLanguageUsed, 0);
  }
}

TEST_F(StartSequenceTest, NoLockSaysWhyAndFails) {
  FakePlatform fake;
  fake.lock = TInstanceLockResult::Failed;
  const TStartResult result = RunStartSequence({"x"}, fake.Platform());
  EXPECT_EQ(result.outcome, TStartOutcome::NoInstanceLock);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(fake.told, std::vector<std::string>{"no private folder\n"});
  // A failed lock ends the sequence before the hand-over and before the screen check; the reason
  // goes to tell, not to a message box.
  EXPECT_EQ(fake.editorRuns + fake.screenAsked + static_cast<int>(fake.sent.size()), 0);
  EXPECT_TRUE(presenter_.Shown().empty());
}

// Only a text the running instance has taken counts as handed over; every
// other result is told, naming the text, and the start fails.
TEST_F(StartSequenceTest, AHandOverNotTakenIsToldAndFails) {
  // Send result, expected outcome, exit code and a part of the told text. The NoReceiver row ends
  // unanswered only because lockAgain is empty, so a second request for the lock gets
  // HeldElsewhere again.
  const std::tuple<TMailSendResult, TStartOutcome, int, std::string> cases[] = {
      {TMailSendResult::Sent, TStartOutcome::HandedOver, 0, ""},
      {TMailSendResult::NoReceiver, TStartOutcome::HandOverUnanswered, 1, "did not take \"/boards/shop.$$$ 3\" within"},
      {TMailSendResult::TimedOut, TStartOutcome::HandOverUnanswered, 1, "did not take \"/boards/shop.$$$ 3\" within"},
      {TMailSendResult::TooLarge, TStartOutcome::HandOverUnanswered, 1, "\"/boards/shop.$$$ 3\" is too long"},
  };
  for (const auto& [send, outcome, exitCode, told] : cases) {
    FakePlatform fake;
    fake.lock = TInstanceLockResult::HeldElsewhere;
    fake.sendResult = send;
    const TStartResult result = RunStartSequence({"/boards/shop.$$$", "3"}, fake.Platform());
    EXPECT_EQ(result.outcome, outcome);
    EXPECT_EQ(result.exitCode, exitCode);
    // Success is silent and a failure is told exactly once. The size is asserted first because
    // told[0] is read below.
    ASSERT_EQ(fake.told.size(), exitCode == 0 ? 0u : 1u);
    if (exitCode != 0) {
      EXPECT_NE(fake.told[0].find(told), std::string::npos) << fake.told[0];
      EXPECT_NE(fake.told[0].find("nothing was handed over"), std::string::npos) << fake.told[0];
    }
    EXPECT_EQ(fake.editorRuns + fake.screenAsked + fake.released, 0);
  }
  // Without arguments there is no text to name.
  FakePlatform fake;
  fake.lock = TInstanceLockResult::HeldElsewhere;
  fake.sendResult = TMailSendResult::TimedOut;
  EXPECT_EQ(RunStartSequence({}, fake.Platform()).exitCode, 1);
  ASSERT_EQ(fake.told.size(), 1u);
  EXPECT_NE(fake.told[0].find("did not take this start's request within two seconds"), std::string::npos);
}

// Nobody served the mailbox while the lock was held: when the lock is free
// afterwards, the running instance has ended and this start runs the editor.
TEST_F(StartSequenceTest, AnInstanceThatEndedMeanwhileLeavesTheStartToThisOne) {
  FakePlatform fake;
  fake.lock = TInstanceLockResult::HeldElsewhere;
  fake.lockAgain = TInstanceLockResult::Acquired;
  fake.sendResult = TMailSendResult::NoReceiver;
  const TStartResult result = RunStartSequence({"/boards/shop.$$$"}, fake.Platform());
  EXPECT_EQ(result.outcome, TStartOutcome::RanEditor);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(fake.sent.size(), 1u);
  EXPECT_EQ(fake.editorRuns, 1);
  EXPECT_EQ(fake.released, 1);
  // The hand-over failed, but the start succeeded after all, so there is nothing to tell.
  EXPECT_TRUE(fake.told.empty());
  // A receiver that timed out still holds its mailbox: the lock is not tried again.
  FakePlatform stuck;
  stuck.lock = TInstanceLockResult::HeldElsewhere;
  // A second request would succeed and run the editor, so lockAsked staying at 1 and editorRuns at
  // 0 show that it is not made.
  stuck.lockAgain = TInstanceLockResult::Acquired;
  stuck.sendResult = TMailSendResult::TimedOut;
  EXPECT_EQ(RunStartSequence({"/boards/shop.$$$"}, stuck.Platform()).outcome, TStartOutcome::HandOverUnanswered);
  EXPECT_EQ(stuck.lockAsked, 1);
  EXPECT_EQ(stuck.editorRuns, 0);
}

TEST_F(StartSequenceTest, ScreenMustBeAtLeast600By440) {
  // The limits are inclusive: 600 by 440 passes, while 599 in width or 439 in height fails however
  // large the other side is.
  const std::pair<TScreenSize, bool> cases[] = {
      {{620, 460}, true}, {{600, 440}, true}, {{599, 768}, false}, {{1024, 439}, false}, {{0, 0}, false}};
  for (const auto& [screen, passes] : cases) {
    // The presenter belongs to the fixture and lives through all rows, unlike the fake, so the
    // message of an earlier row would spoil the count below.
    presenter_.Forget();
    FakePlatform fake;
    fake.screen = screen;
    const TStartResult result = RunStartSequence({}, fake.Platform());
    EXPECT_EQ(result.outcome, passes ? TStartOutcome::RanEditor : TStartOutcome::ScreenTooSmall);
    EXPECT_EQ(result.exitCode, 0);
    // The lock is already held when the screen is checked, so it must be released on the refused
    // path as well; that path also ends with exit code 0.
    EXPECT_EQ(fake.released, 1);
    if (!passes) {
      ASSERT_EQ(presenter_.Shown().size(), 1u);
      // In the user's language (the fake one marks translated texts).
      EXPECT_EQ(presenter_.Shown()[0].message.text, "<Program work with sceeen Size not lower 640x480.>");
      EXPECT_EQ(presenter_.Shown()[0].message.caption, "<Error>");
      EXPECT_EQ(presenter_.Shown()[0].style.icon, TMessageIcon::Error);
    } else {
      EXPECT_TRUE(presenter_.Shown().empty());
    }
  }
}

TEST_F(StartSequenceTest, FirstInstanceTakesTheUserLanguageBeforeTheEditorRuns) {
  FakePlatform fake;
  TStartPlatform platform = fake.Platform();
  bool translatedInEditor = false;
  // Translating inside the editor run checks the order: a look at Tr after the sequence would also
  // pass if the language were loaded too late. This replaces the fake's own function, so
  // editorRuns stays 0 here.
  platform.runEditor = [&] { translatedInEditor = Tr("Address") == "<Address>"; };
  EXPECT_EQ(RunStartSequence({}, platform).outcome, TStartOutcome::RanEditor);
  EXPECT_EQ(fake.userLanguageUsed, 1);
  EXPECT_TRUE(translatedInEditor);
}

// The real platform piece: the catalogue of the user's locale below the
// program folder (the test's own folder holds the built catalogues).
TEST_F(StartSequenceTest, LinuxPlatformUsesTheCatalogueOfTheUsersLocale) {
  const char* saved = std::getenv("LC_ALL");
  // Copied into a string because a later setenv may invalidate the pointer from getenv. The
  // optional keeps an unset variable apart from an empty one.
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  TInstanceLock lock;
  const TStartPlatform platform = LinuxStartPlatform(lock, "", [] { return TScreenSize{}; }, [] {});
  ASSERT_TRUE(platform.useUserLanguage);

  TMoCatalogue russian;
  ASSERT_TRUE(russian.LoadFile(CataloguePath(std::string(BANVERO_PROGRAM_DIR) + "/", "ru")));
  // The expected word comes from the built catalogue, so a changed translation does not break the
  // test.
  const std::string* error = russian.Find("Error");
  ASSERT_NE(error, nullptr);
  ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
  platform.useUserLanguage();
  EXPECT_EQ(Tr("Error"), *error);
  ::setenv("LC_ALL", "C", 1);
  // Going from Russian to the C locale must drop the catalogue loaded before, so that Tr returns
  // the English text again.
  platform.useUserLanguage();
  EXPECT_EQ(Tr("Error"), "Error");

  // The ASSERT checks all stand before the first setenv, so an early return cannot leave LC_ALL
  // changed. A variable that was unset is removed again, not set to an empty text.
  if (previous) {
    ::setenv("LC_ALL", previous->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  UseLanguage(std::string(BANVERO_PROGRAM_DIR) + "/", "en");
}

TEST_F(StartSequenceTest, ViewOnlyStartEndsWithoutAWindow) {
  // A start is view-only with exactly two arguments: the word, whatever its letter case, and a
  // file that exists. A missing file, a third argument or the word alone leads to the normal
  // editor run.
  const std::pair<std::vector<std::string>, TStartOutcome> cases[] = {
      {{"VIEWONLY", "/boards/shop.$$$"}, TStartOutcome::ViewOnly},
      {{"viewOnly", "/boards/shop.$$$"}, TStartOutcome::ViewOnly},
      {{"VIEWONLY", "/boards/none.$$$"}, TStartOutcome::RanEditor},
      {{"VIEWONLY", "/boards/shop.$$$", "extra"}, TStartOutcome::RanEditor},
      {{"VIEWONLY"}, TStartOutcome::RanEditor},
  };
  for (const auto& [arguments, outcome] : cases) {
    FakePlatform fake;
    EXPECT_EQ(RunStartSequence(arguments, fake.Platform()).outcome, outcome) << arguments.size();
    EXPECT_EQ(fake.editorRuns, outcome == TStartOutcome::RanEditor ? 1 : 0);
  }
}

TEST_F(StartSequenceTest, RelativeFileNamesAreMadeAbsoluteForTheRunningInstance) {
  // /home/op/@send exists on purpose: the argument @send stays as it is because of its first
  // character, not because no such file was found.
  const std::set<std::string> files{"/home/op/shop.$$$", "/home/op/@send"};
  const auto exists = [&](const std::string& file) { return files.count(file) > 0; };
  EXPECT_EQ(HandOverArgument("shop.$$$", "/home/op", exists), "/home/op/shop.$$$");
  // A folder that already ends in a slash must not get a second one.
  EXPECT_EQ(HandOverArgument("shop.$$$", "/home/op/", exists), "/home/op/shop.$$$");
  // The joined name /home/op/other.$$$ does not exist, so the argument is passed on unchanged.
  EXPECT_EQ(HandOverArgument("other.$$$", "/home/op", exists), "other.$$$");
  EXPECT_EQ(HandOverArgument("@send", "/home/op", exists), "@send") << "remote commands stay";
  EXPECT_EQ(HandOverArgument("/abs/shop.$$$", "/home/op", exists), "/abs/shop.$$$");
  EXPECT_EQ(HandOverArgument("", "/home/op", exists), "");
}

}  // namespace
}  // namespace banvero
