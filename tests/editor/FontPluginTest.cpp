// The font plug-in at the editor's creation, with small plug-ins built by the
// tests: glyphs written into the stream, 16-row mode, the translation hooks,
// and each entry check with its message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/StrokeArray.h"
#include "editor/model/FontPlugin.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginLaunch.h"
#include "shell/ScriptedMessagePresenter.h"
#include "support/TempDir.h"

namespace banvero {
namespace {

// Loads small test plug-ins through TFontPlugin from a temporary program folder and checks the
// returned status, the font stream and the messages a scripted presenter recorded. Install puts
// the chosen variant under the name the program looks for, so it runs before Load wherever a
// working library is wanted. The presenter is registered globally, so SetUp sets it before a test
// and TearDown takes it away again. FontNameTest needs no library and calls the name conversion
// directly.
std::string Variant(const std::string& name) {
  return std::string(BANVERO_FONT_PLUGIN_DIR) + "/font-plugin-" + name + ".so";
}

class FontPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessagePresenter(&presenter_);
    folder_ = program_.Path().string() + "/";
  }
  void TearDown() override { SetMessagePresenter(nullptr); }

  // A new file each time: a library once loaded may stay mapped under its old name.
  void Install(const std::string& variant) {
    const std::string target = PluginPath(folder_, kFontPluginBaseName);
    // copy_file throws when its target exists, so this makes a second Install in one test
    // possible; removing a missing file is no error.
    std::filesystem::remove(target);
    std::filesystem::copy_file(Variant(variant), target);
    ::chmod(target.c_str(), 0755);
  }

  // Compares whole texts built with an empty insert, so a message that carries extra text does not
  // count as shown.
  bool Shown(unsigned number) const {
    for (const auto& shown : presenter_.Shown()) {
      if (shown.message.text == BuildNumberedMessage(number, "").text) return true;
    }
    return false;
  }

  test::TempDir program_;
  std::string folder_;
  TScriptedMessagePresenter presenter_;
  TFontStream stream_;
  TFontPlugin plugin_;
};

TEST_F(FontPluginTest, PresentPluginWritesGlyphsAndTranslates) {
  Install("full");
  ASSERT_TRUE(DetectPlugins(folder_).font);
  const TFontStream builtIn;
  ASSERT_EQ(plugin_.Load(folder_, true, stream_), TFontPluginStatus::Loaded);
  EXPECT_TRUE(presenter_.Shown().empty());
  EXPECT_EQ(plugin_.FontName(), "Test Font");
  EXPECT_EQ(stream_.FontName, "Test Font");
  EXPECT_FALSE(stream_.SixteenRows());
  // Character 'A' of table 0 is solid now; its neighbours keep the built-in glyphs.
  for (std::uint8_t row : stream_.Glyph(0, 'A')) EXPECT_EQ(row, 0xFF);
  EXPECT_TRUE(std::equal(stream_.Glyph(0, 'B').begin(), stream_.Glyph(0, 'B').end(), builtIn.Glyph(0, 'B').begin()));
  EXPECT_TRUE(std::equal(stream_.Glyph(0, '@').begin(), stream_.Glyph(0, '@').end(), builtIn.Glyph(0, '@').begin()));

  TStrokeArray document;
  document.SetLibrary(1);
  plugin_.InstallHooks(document);
  document.Add(255, "");
  document.SetText(0, "#A");
  // The literal is in two parts because the A would otherwise be read as another hex digit of
  // \x7F. The hook stores '#' as the byte 0x7F, and GetText below turns it back.
  EXPECT_EQ(document.GetStoredText(0), "\x7F" "A");
  EXPECT_EQ(document.GetText(0), "#A");
  // Codes the plug-in leaves alone use the built-in code pages.
  document.SetText(0, "\xC0");
  EXPECT_EQ(document.GetStoredText(0), "\x80");

  plugin_.Unload();
  EXPECT_FALSE(plugin_.Loaded());
  EXPECT_EQ(plugin_.Translate(), nullptr);
}

TEST_F(FontPluginTest, SixteenRowsWhenTheSizeIs16) {
  Install("sixteen");
  ASSERT_EQ(plugin_.Load(folder_, true, stream_), TFontPluginStatus::Loaded);
  EXPECT_TRUE(stream_.SixteenRows());
  EXPECT_EQ(stream_.GlyphHeight(2), 16);
  // This variant brings no hooks and still loads, so callers must expect null from both getters.
  EXPECT_EQ(plugin_.Translate(), nullptr);
  EXPECT_EQ(plugin_.UnTranslate(), nullptr);
}

TEST_F(FontPluginTest, WindowsNameIsShownAsUnicode) {
  Install("windows-name");
  ASSERT_EQ(plugin_.Load(folder_, true, stream_), TFontPluginStatus::Loaded);
  EXPECT_EQ(plugin_.FontName(), "Шрифт");
}

TEST_F(FontPluginTest, EntryChecksStopAtTheFirstFailureWithMessage21) {
  const TFontStream builtIn;
  for (const char* variant : {"version-0", "no-name", "no-load", "position-outside"}) {
    SCOPED_TRACE(variant);
    // The rounds share one presenter and one plug-in object; forgetting here makes the count of 1
    // below belong to this variant alone.
    presenter_.Forget();
    Install(variant);
    TFontStream stream;
    EXPECT_EQ(plugin_.Load(folder_, true, stream), TFontPluginStatus::TooOld);
    EXPECT_TRUE(Shown(21));
    EXPECT_EQ(presenter_.Shown().size(), 1u);
    // A refused plug-in leaves no trace in the stream, so the checks have to be through before the
    // first glyph is written.
    EXPECT_EQ(stream.Bytes(), builtIn.Bytes());
    EXPECT_FALSE(stream.SixteenRows());
    EXPECT_FALSE(plugin_.Loaded());
  }
}

TEST_F(FontPluginTest, LibraryThatDoesNotLoadShowsMessage20) {
  // Present at start-up, replaced by something that is no library at all.
  std::filesystem::path target = PluginPath(folder_, kFontPluginBaseName);
  // The literal name has to match the last part of target, or the chmod and the Load would miss
  // this file.
  program_.Write("BV_Font.so", "not a library");
  ::chmod(target.c_str(), 0755);
  EXPECT_EQ(plugin_.Load(folder_, true, stream_), TFontPluginStatus::LoadFailed);
  EXPECT_TRUE(Shown(20));
  EXPECT_EQ(stream_.Bytes(), TFontStream().Bytes());
}

TEST_F(FontPluginTest, NotPresentDoesNothing) {
  Install("full");
  // The false argument decides, although a loadable library lies in the folder.
  EXPECT_EQ(plugin_.Load(folder_, false, stream_), TFontPluginStatus::NotPresent);
  EXPECT_TRUE(presenter_.Shown().empty());
  EXPECT_FALSE(plugin_.Loaded());
  EXPECT_EQ(plugin_.FontName(), "");
}

TEST(FontNameTest, NamesAreBoundedAndConverted) {
  EXPECT_EQ(FontNameFromPlugin(nullptr), "");
  EXPECT_EQ(FontNameFromPlugin("Plain"), "Plain");
  EXPECT_EQ(FontNameFromPlugin("Шрифт"), "Шрифт");
  // A lone 0xD8 is not valid UTF-8, so it is read as Windows-1251, where it is this letter; the
  // UTF-8 name before it passes unchanged.
  EXPECT_EQ(FontNameFromPlugin("\xD8"), "Ш");
  const std::string longName(1000, 'x');
  EXPECT_EQ(FontNameFromPlugin(longName.c_str()).size(), kFontNameLimit);
}

}  // namespace
}  // namespace banvero
