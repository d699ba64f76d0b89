/*
 * Runs the plug-in launcher against small test libraries copied into a temporary program folder.
 * The fixture supplies the document, the settings and a scripted presenter, and Request ties them
 * into one launch request. What a plug-in was given is read back from a report file, what the user
 * would see from the presenter and the collected titles. The tests go from finding and refusing
 * libraries, through the launch and its failures, to the command frame around it and stopping a
 * plug-in from outside.
 */
#include "shell/PluginLaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginLibrary.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/SpellerChoice.h"
#include "shell/sIni.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

using test::ReadBytes;
using test::TempDir;

std::string Variant(const std::string& name) { return std::string(BANVERO_TEST_PLUGIN_DIR) + "/test-plugin-" + name + ".so"; }

class PluginLaunchTest : public ::testing::Test {
 protected:
  // The presenter is registered by pointer for code outside the fixture, so TearDown has to clear
  // it before presenter_ is destroyed.
  void SetUp() override {
    SetMessagePresenter(&presenter_);
    folder_ = program_.Path().string() + "/";
    settings_ = std::make_unique<TsIni>(program_.File("Banvero.ini"));
    // Report() reads this same path, so the settings entry and that method must name the same
    // file.
    settings_->WriteString("Test", "Report", program_.File("report.txt"));
    document_.SetLibrary(1);  // 2x16, not a double board
    document_.SetLanguage(0);
    document_.Add(255, "old");
  }
  void TearDown() override { SetMessagePresenter(nullptr); }

  // Places a test plug-in under the name the editor looks for. A library
  // once loaded may stay mapped, so a new one is a new file, never the old
  // one rewritten in place (as installers replace libraries, too).
  void Install(const std::string& variant, const std::string& baseName) {
    const std::string target = PluginPath(folder_, baseName);
    // Removing a file that isn't there is no error, so a first install works too. Without the
    // removal copy_file would throw on an existing target.
    std::filesystem::remove(target);
    std::filesystem::copy_file(Variant(variant), target);
    ::chmod(target.c_str(), 0755);
  }

  // The request points into the fixture and its title callback captures this, so it must not
  // outlive the test. By default present is true whether or not a library was installed.
  TPluginLaunchRequest Request(TPluginKind kind, bool present = true) {
    TPluginLaunchRequest request;
    request.kind = kind;
    request.programFolder = folder_;
    request.present = present;
    request.document = &document_;
    request.settings = settings_.get();
    request.setTitle = [this](const std::string& title) { titles_.push_back(title); };
    return request;
  }

  // Turns shown messages back into numbers by comparing texts built with an empty second argument.
  // A message whose text differs from that is left out, and two numbers with the same text would
  // both be listed.
  std::vector<unsigned> ShownNumbers() const {
    std::vector<unsigned> numbers;
    for (const auto& shown : presenter_.Shown()) {
      for (unsigned n = 0; n < kMessageCount; ++n) {
        if (BuildNumberedMessage(n, "").text == shown.message.text) numbers.push_back(n);
      }
    }
    return numbers;
  }

  std::string Report() const { return ReadBytes(program_.File("report.txt")); }

  // Members are destroyed in reverse order, so the folder declared first outlives settings_, whose
  // file lies in it.
  TempDir program_;
  std::string folder_;
  std::unique_ptr<TsIni> settings_;
  TStrokeArray document_;
  TScriptedMessagePresenter presenter_;
  std::vector<std::string> titles_;
};

TEST_F(PluginLaunchTest, PresenceNeedsTheLibraryAndItsStartEntry) {
  EXPECT_FALSE(DetectPlugins(folder_).preview);
  Install("preview-no-start", "BV_Preview");
  Install("spell-v2", "BV_Spell");
  Install("flash-v1", "BV_Flash");
  Install("font", "BV_Font");
  const TPluginPresence presence = DetectPlugins(folder_);
  EXPECT_FALSE(presence.preview) << "a library without its start entry is not present";
  EXPECT_TRUE(presence.spell);
  EXPECT_TRUE(presence.flash);
  EXPECT_TRUE(presence.font);
  std::filesystem::remove(PluginPath(folder_, "BV_Preview"));
  // The file name is right but the content can't be loaded, so a matching name alone doesn't count
  // as present.
  program_.Write("BV_Preview.so", "not a library");
  EXPECT_FALSE(DetectPlugins(folder_).preview);
}

TEST_F(PluginLaunchTest, OnlyAbsolutePathsAndFilesNobodyElseCanRewrite) {
  Install("preview-good", "BV_Preview");
  const std::string path = PluginPath(folder_, "BV_Preview");
  EXPECT_TRUE(LibraryLoads(path));
  EXPECT_FALSE(LibraryLoads("BV_Preview.so"));
  EXPECT_FALSE(LibraryLoads(""));
  ::chmod(path.c_str(), 0777);
  // The same file loaded a moment ago with mode 0755; only the write bit for others has changed.
  EXPECT_FALSE(LibraryLoads(path));
}

// A library that is there but may not be trusted is reported, not taken for missing.
TEST_F(PluginLaunchTest, RefusedLibrariesAreReportedWithTheirReason) {
  Install("preview-good", "BV_Preview");
  Install("flash-v1", "BV_Flash");
  const std::string flash = PluginPath(folder_, "BV_Flash");
  ::chmod(flash.c_str(), 0757);
  const TPluginPresence presence = DetectPlugins(folder_);
  EXPECT_TRUE(presence.preview);
  EXPECT_FALSE(presence.flash);
  ASSERT_EQ(presence.refused.size(), 1u);
  // Mode 0757 lets others write but not the group, which is why the sentence speaks of any user.
  EXPECT_EQ(presence.refused[0].Sentence(), "The plug-in " + flash + " was not loaded: it may be changed by any user.");
  ::chmod(program_.Path().c_str(), 0777);
  // The preview file itself is still 0755 and is refused for its folder alone, which brings the
  // count from one to two.
  EXPECT_EQ(DetectPlugins(folder_).refused.size(), 2u) << "an open folder refuses every library in it";
  ::chmod(program_.Path().c_str(), 0700);
}

TEST_F(PluginLaunchTest, PreviewGetsTheRecordAndTheHostLookup) {
  Install("preview-good", "BV_Preview");
  ASSERT_EQ(LaunchPlugin(Request(TPluginKind::Preview)), TPluginLaunchResult::Done);
  // The 16 symbols and 2 lines follow from library 1, set in SetUp.
  EXPECT_EQ(Report(), "language 0\nsymbols 16\nlines 2\ncommands set\nname255 Running string\nlookup2 null\n");
  ASSERT_EQ(titles_.size(), 1u);
  EXPECT_EQ(titles_[0], "Banvero - Preview File");
  EXPECT_TRUE(presenter_.Shown().empty());
}

TEST_F(PluginLaunchTest, LaunchStepsShowTheirMessages) {
  struct Case {
    TPluginKind kind;
    const char* variant;  // nullptr: nothing installed
    bool present;
    TPluginLaunchResult result;
    std::vector<unsigned> messages;
  };
  // With present false the launch ends before any loading. With present true and nothing installed
  // it gets as far as the load and fails there. A library that loads can still fail on its version
  // or on a missing start or stop entry. Spell stays silent when it is absent or won't load, but
  // reports a missing entry with its own message, 17 instead of 10.
  const Case cases[] = {
      {TPluginKind::Preview, nullptr, false, TPluginLaunchResult::NotPresent, {9}},
      {TPluginKind::Flash, nullptr, false, TPluginLaunchResult::NotPresent, {9}},
      {TPluginKind::Spell, nullptr, false, TPluginLaunchResult::NotPresent, {}},
      {TPluginKind::Preview, nullptr, true, TPluginLaunchResult::LoadFailed, {10}},
      {TPluginKind::Flash, nullptr, true, TPluginLaunchResult::LoadFailed, {10}},
      {TPluginKind::Spell, nullptr, true, TPluginLaunchResult::LoadFailed, {}},
      {TPluginKind::Preview, "preview-old", true, TPluginLaunchResult::TooOld, {12}},
      {TPluginKind::Preview, "preview-no-version", true, TPluginLaunchResult::TooOld, {12}},
      {TPluginKind::Flash, "flash-v0", true, TPluginLaunchResult::TooOld, {12}},
      {TPluginKind::Preview, "preview-no-start", true, TPluginLaunchResult::EntryMissing, {10}},
      {TPluginKind::Preview, "preview-no-stop", true, TPluginLaunchResult::EntryMissing, {10}},
      {TPluginKind::Spell, "spell-no-stop", true, TPluginLaunchResult::EntryMissing, {17}},
      {TPluginKind::Spell, "spell-v2", true, TPluginLaunchResult::Done, {}},
      {TPluginKind::Flash, "flash-v1", true, TPluginLaunchResult::Done, {}},
  };
  for (const Case& c : cases) {
    presenter_.Forget();
    // Clears what an earlier row installed, so a row without a variant really meets an empty
    // place.
    std::filesystem::remove(PluginPath(folder_, PluginDescriptor(c.kind).baseName));
    if (c.variant != nullptr) Install(c.variant, PluginDescriptor(c.kind).baseName);
    EXPECT_EQ(LaunchPlugin(Request(c.kind, c.present)), c.result) << (c.variant ? c.variant : "none");
    EXPECT_EQ(ShownNumbers(), c.messages) << (c.variant ? c.variant : "none");
  }
  presenter_.Forget();
  std::filesystem::remove(PluginPath(folder_, "BV_Preview"));
  LaunchPlugin(Request(TPluginKind::Preview, false));
  ASSERT_EQ(presenter_.Shown().size(), 1u);
  EXPECT_EQ(presenter_.Shown()[0].style.icon, TMessageIcon::Information);
}

TEST_F(PluginLaunchTest, SpellGetsItsLanguageAndReplacesTexts) {
  Install("spell-v2", "BV_Spell");
  settings_->WriteInteger("Common", "SpellLang", 1049);
  // Adding the text in SetUp may count as a change; clearing the mark here ties the Modified check
  // below to the spell check.
  document_.ClearModified();
  ASSERT_EQ(LaunchPlugin(Request(TPluginKind::Spell)), TPluginLaunchResult::Done);
  EXPECT_NE(Report().find("speller 1049\n"), std::string::npos) << Report();
  EXPECT_EQ(document_.Count(), 1);
  // The document holds its texts in code page 866, so the UTF-8 literal is converted before
  // comparing.
  EXPECT_EQ(document_.GetStoredText(0), Utf8ToIbm866("Исправлено"));
  EXPECT_TRUE(document_.Modified());
}

TEST_F(PluginLaunchTest, FlashGetsNoFileName) {
  Install("flash-v1", "BV_Flash");
  // Differs from the 0 set in SetUp, so the report shows that the document's language is passed
  // on.
  document_.SetLanguage(1);
  ASSERT_EQ(LaunchPlugin(Request(TPluginKind::Flash)), TPluginLaunchResult::Done);
  EXPECT_EQ(Report(), "language 1\nsymbols 16\nlines 2\ncommands set\nfile null\n");
  EXPECT_EQ(titles_.back(), "Banvero - Flash-Module");
}

TEST_F(PluginLaunchTest, CommandFrameIsLeftInEveryCase) {
  Install("preview-throws", "BV_Preview");
  std::vector<std::string> frame;
  TPluginFrame hooks;
  hooks.enter = [&](int activity, const std::string& word) { frame.push_back(std::to_string(activity) + " " + word); };
  hooks.leave = [&] { frame.push_back("leave"); };
  // The failing start must still be followed by leave, or the editor would stay in the plug-in's
  // activity.
  EXPECT_EQ(RunPluginCommand(Request(TPluginKind::Preview), hooks), TPluginLaunchResult::StartFailed);
  EXPECT_EQ(frame, (std::vector<std::string>{"2 Preview", "leave"}));
  EXPECT_EQ(titles_.back(), "Banvero") << "after a preview the title is restored";

  frame.clear();
  Install("spell-v2", "BV_Spell");
  EXPECT_EQ(RunPluginCommand(Request(TPluginKind::Spell), hooks), TPluginLaunchResult::Done);
  EXPECT_EQ(frame, (std::vector<std::string>{"3 Spelling", "leave"}));
  EXPECT_EQ(titles_.back(), "Banvero - Spell Check") << "a spell check leaves its title";
}

TEST_F(PluginLaunchTest, DoubleBoardLibrariesAreRefused) {
  Install("preview-good", "BV_Preview");
  // Only the preview is installed, yet all three kinds answer Refused rather than a load failure:
  // the board is checked before the library and before the frame is entered. Each kind shows
  // message 19 once, hence three per library.
  for (int library : {4, 5, 7}) {
    presenter_.Forget();
    document_.SetLibrary(library);
    bool entered = false;
    TPluginFrame hooks;
    hooks.enter = [&](int, const std::string&) { entered = true; };
    for (TPluginKind kind : {TPluginKind::Preview, TPluginKind::Spell, TPluginKind::Flash}) {
      EXPECT_EQ(RunPluginCommand(Request(kind), hooks), TPluginLaunchResult::Refused);
    }
    EXPECT_FALSE(entered);
    EXPECT_EQ(ShownNumbers(), (std::vector<unsigned>{19, 19, 19}));
  }
  // The installed preview would have written a report had it been started.
  EXPECT_FALSE(std::filesystem::exists(program_.File("report.txt")));
}

TEST_F(PluginLaunchTest, StopReachesTheRunningPluginOnly) {
  Install("preview-good", "BV_Preview");
  EXPECT_EQ(StopRunningPlugin(), std::nullopt);
  TPluginLaunchRequest request = Request(TPluginKind::Preview);
  // Stays empty if the title callback is never called, so the check for 42 also proves that the
  // stop was made during the launch.
  std::optional<std::int32_t> stopped;
  // The title is set while the plug-in is about to run, as a session end could arrive.
  request.setTitle = [&](const std::string&) { stopped = StopRunningPlugin(); };
  ASSERT_EQ(LaunchPlugin(request), TPluginLaunchResult::Done);
  EXPECT_EQ(stopped, 42) << "the test plug-in's StopPreview answers 42";
  // Once the launch has returned there is nothing left to stop, just as before it.
  EXPECT_EQ(StopRunningPlugin(), std::nullopt);
}

// The result is an index into the list: 1049 stands at 1, while 0 isn't listed and gives the last
// entry, 2. An empty list has no entry to check and gives -1.
TEST(SpellerChoiceTest, ChecksTheStoredLanguageOrTheLast) {
  EXPECT_EQ(CheckedSpellerEntry({1033, 1049, 1031}, 1049), 1);
  EXPECT_EQ(CheckedSpellerEntry({1033, 1049, 1031}, 0), 2);
  EXPECT_EQ(CheckedSpellerEntry({}, 0), -1);
}

}  // namespace
}  // namespace banvero
