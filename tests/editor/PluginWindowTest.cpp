// Plug-ins seen from the window: the Tools menu, the launch frame of Preview
// File, Spell Check and Flash-Module with the launch table's messages, the
// speller language menu, stopping at the session's end, and the font plug-in
// at creation.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "PluginFixture.h"
#include "core/CommandCatalogue.h"
#include "editor/Info.h"
#include "editor/sStatusBar.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// What the window shows while the plug-in's start entry runs.
struct DuringRun {
  // Stays false when the start entry is not reached, so a test can tell observed values from the
  // starting ones.
  bool seen = false;
  bool busy = false;
  // The tests below read 0 from an idle window and 2, 3 or 4 during a run, so -1 can only mean
  // that nothing was recorded.
  int activity = -1;
  QString statusWord;
  QString title;
};

// Copies the window's state from inside the callback, because it has already changed back, at
// least in part, when trigger() returns. The callback keeps references to both arguments, so `run`
// must still exist whenever a plug-in is started.
void WatchRun(TMainForm& form, DuringRun& run) {
  form.OnPluginRunning = [&form, &run] {
    run.seen = true;
    run.busy = form.Busy();
    run.activity = form.PluginActivity();
    run.statusWord = form.FormStatusBar()->PanelAt(1).text;
    run.title = form.ApplicationTitle();
  };
}

struct PaintCounter : QObject {
  int count = 0;
  // Counts paint events and returns false, so the bar still receives each event and draws as
  // usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The session ends shortly after the plug-in has started.
void EndSessionSoon(TMainForm& form) {
  // The start entry holds the test inside trigger() until the plug-in ends. The call is therefore
  // queued beforehand and delivered by the event loop that runs meanwhile; queued after trigger()
  // it would come too late. With the form as context, Qt drops the call if the form is destroyed
  // first.
  QTimer::singleShot(50, &form, [&form] { form.SessionEnding(); });
}

}  // namespace

TEST_F(PluginWindowTest, WithoutPluginsTheToolsMenuIsHiddenAndPreviewSaysSo) {
  TMainForm& form = StartWithPlugins();
  EXPECT_FALSE(form.Plugins().preview || form.Plugins().spell || form.Plugins().flash || form.Plugins().font);
  EXPECT_FALSE(form.Action("Preview")->isEnabled());  // no commands yet
  form.Document(0).Add(kRunningString, "TEXT");
  EXPECT_TRUE(form.Action("Preview")->isEnabled());
  EXPECT_FALSE(form.Action("SpellCheck")->isEnabled());
  EXPECT_FALSE(form.Action("CheckUpdates")->isEnabled());
  // The command is enabled by the document's content and not by the plug-in's presence, so the
  // missing library shows up only here, as message 9.
  form.Action("Preview")->trigger();
  EXPECT_TRUE(Shown(9));
  EXPECT_FALSE(form.Busy());
  EXPECT_EQ(form.PluginActivity(), 0);
  // Starts as true so that the check below also fails when no menu holds the Preview action.
  bool toolsVisible = true;
  for (QAction* menu : form.menuBar()->actions()) {
    if (menu->menu() && menu->menu()->actions().contains(form.Action("Preview"))) toolsVisible = menu->isVisible();
  }
  EXPECT_FALSE(toolsVisible);
}

TEST_F(PluginWindowTest, PreviewRunsInsideTheFrameAndStopsWhenTheSessionEnds) {
  InstallEditorPlugin("launch-plugin-preview", "BV_Preview");
  TMainForm& form = StartWithPlugins();
  ASSERT_TRUE(form.Plugins().preview);
  form.Document(0).Add(kRunningString, "TEXT");
  // Add marked the document as changed. Clearing that keeps a question about unsaved changes out
  // of the closing that follows the session's end.
  form.Document(0).ClearModified();
  DuringRun run;
  WatchRun(form, run);
  EndSessionSoon(form);
  form.Action("Preview")->trigger();
  EXPECT_TRUE(run.seen);
  EXPECT_TRUE(run.busy);
  EXPECT_EQ(run.activity, 2);
  EXPECT_EQ(run.statusWord, QStringLiteral("Preview"));
  EXPECT_EQ(run.title, QStringLiteral("Banvero - Preview File"));
  // The last line, "stopped", shows that the plug-in ended because it was told to stop.
  EXPECT_EQ(Report(), "start language 0 symbols 12 lines 1 commands set\nname255 Running string\nstopped\n");
  // After a preview the title is the program's again, the lock is left and the window was asked to close.
  EXPECT_EQ(form.ApplicationTitle(), QStringLiteral("Banvero"));
  EXPECT_EQ(form.PluginActivity(), 0);
  // The request to close is still waiting in the event queue when trigger() returns, so the events
  // are run before visibility is checked.
  QApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(PluginWindowTest, SpellCheckUsesTheChosenLanguageAndKeepsItsTitle) {
  InstallEditorPlugin("launch-plugin-spell", "BV_Spell");
  // The Russian dictionary is written first, yet the menu lists English at index 0 and Russian at
  // index 1. The checks below rely on that order.
  AddDictionary("ru_RU");
  AddDictionary("en_US");
  TMainForm& form = StartWithPlugins();
  ASSERT_TRUE(form.Plugins().spell);
  ASSERT_EQ(form.SpellerActions().size(), 2u);
  EXPECT_EQ(form.SpellerActions()[0]->text(), QStringLiteral("English (United States)"));
  EXPECT_EQ(form.SpellerActions()[0]->statusTip(), QStringLiteral("Locale ID: 1033"));
  // No stored choice matches: the last entry is checked and stored.
  EXPECT_TRUE(form.SpellerActions()[1]->isChecked());
  // 1049 is the Windows locale ID of Russian, the last entry. The default of 0 makes the check
  // fail if nothing was stored.
  EXPECT_EQ(Ini().ReadInteger("Common", "SpellLang", 0), 1049);
  // Picks the entry that is not checked. The new ID must reach the settings at once and later the
  // plug-in, whose report says "speller 1033".
  form.SpellerActions()[0]->trigger();
  EXPECT_EQ(Ini().ReadInteger("Common", "SpellLang", 0), 1033);

  form.Document(0).Add(kRunningString, "TEXTT");
  ASSERT_TRUE(form.Action("SpellCheck")->isEnabled());
  DuringRun run;
  WatchRun(form, run);
  // Stops only the plug-in and not the session, so the window stays open for the checks after the
  // run.
  QTimer::singleShot(50, &form, [] { StopRunningPlugin(); });
  form.Action("SpellCheck")->trigger();
  EXPECT_EQ(run.activity, 3);
  EXPECT_EQ(run.statusWord, QStringLiteral("Spelling"));
  EXPECT_EQ(Report(), "start language 0 symbols 12 lines 1 commands set\nspeller 1033\nstopped\n");
  // The plug-in's replacement for "TEXTT" has arrived in the window's own document.
  EXPECT_EQ(form.Document(0).GetStoredText(0), "CHECKED");
  EXPECT_EQ(form.ApplicationTitle(), QStringLiteral("Banvero - Spell Check"));
  EXPECT_FALSE(form.Busy());
}

TEST_F(PluginWindowTest, WithoutDictionariesTheSpellCheckerIsAbsent) {
  // The library itself is installed, so the missing dictionaries alone account for the absent
  // spell checker.
  InstallEditorPlugin("launch-plugin-spell", "BV_Spell");
  TMainForm& form = StartWithPlugins();
  EXPECT_FALSE(form.Plugins().spell);
  EXPECT_TRUE(form.SpellerActions().empty());
  form.Document(0).Add(kRunningString, "TEXT");
  EXPECT_FALSE(form.Action("SpellCheck")->isEnabled());
}

TEST_F(PluginWindowTest, LaunchTableMessagesFromTheWindow) {
  struct Case {
    const char* variant;
    const char* baseName;
    const char* action;
    int library;
    int message;  // -1: nothing shown
  };
  // Each row gives the library file, the name it is installed under, the command, the board
  // library and the expected message. For example, "preview-good" is accepted as a plug-in but
  // gives message 19 under library 4. The file "flash-v0" appears twice: library 0 leads to
  // message 12, while library 7 disables the command before any message can come.
  const std::vector<Case> cases{
      {"preview-old", "BV_Preview", "Preview", 1, 12},
      {"preview-no-version", "BV_Preview", "Preview", 1, 12},
      {"preview-no-start", "BV_Preview", "Preview", 1, 9},  // not present at all
      {"flash-v0", "BV_Flash", "FlashModule", 0, 12},
      {"preview-good", "BV_Preview", "Preview", 4, 19},  // double boards refuse every plug-in
      {"flash-v0", "BV_Flash", "FlashModule", 7, -1},    // and Flash-Module is disabled there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant + std::string(" library ") + std::to_string(c.library));
    // The program folder is examined when the window is created, so the library has to be in place
    // before StartWithPlugins.
    InstallShellPlugin(c.variant, c.baseName);
    TMainForm& form = StartWithPlugins();
    form.SelectLibrary(c.library);
    form.Document(0).Add(kRunningString, "TEXT");
    // Drops whatever was shown during the start, so that the counts below cover this one command.
    presenter_.Forget();
    form.Action(c.action)->trigger();
    if (c.message < 0) {
      // A disabled QAction ignores trigger(), which is why no message is expected here.
      EXPECT_FALSE(form.Action(c.action)->isEnabled());
      EXPECT_EQ(ShownCount(), 0);
    } else {
      EXPECT_TRUE(Shown(static_cast<unsigned>(c.message)));
      EXPECT_EQ(ShownCount(), 1);
    }
    EXPECT_FALSE(form.Busy());
    EXPECT_EQ(form.ApplicationTitle(), QStringLiteral("Banvero"));
    form.Document(0).ClearModified();
    // The window goes before its plug-in file does, and the next turn starts with a new window and
    // a folder without this plug-in.
    form_.reset();
    Remove(c.baseName);
  }
}

TEST_F(PluginWindowTest, SpellCheckerRemovedAfterTheStartEndsSilently) {
  InstallEditorPlugin("launch-plugin-spell", "BV_Spell");
  AddDictionary("en_US");
  TMainForm& form = StartWithPlugins();
  form.Document(0).Add(kRunningString, "TEXT");
  // The start has already recorded the plug-in as present, so the command stays available and only
  // the launch finds the file gone.
  Remove("BV_Spell");
  form.Action("SpellCheck")->trigger();
  EXPECT_EQ(ShownCount(), 0);
  EXPECT_EQ(Report(), "");
  EXPECT_FALSE(form.Busy());
}

TEST_F(PluginWindowTest, FlashModuleNeedsAFlashLibraryAndRunsForAnEmptyDocument) {
  InstallEditorPlugin("launch-plugin-flash", "BV_Flash");
  TMainForm& form = StartWithPlugins();
  ASSERT_TRUE(form.Plugins().flash);
  // Goes through libraries 0 to 12 with an empty document. Unlike Preview, this command depends on
  // the library and needs no commands in the document.
  for (int library = 0; library < 13; ++library) {
    form.SelectLibrary(library);
    const bool flashLibrary = library == 0 || library == 3 || library == 8 || library == 9;
    EXPECT_EQ(form.Action("FlashModule")->isEnabled(), flashLibrary) << library;
  }
  // The loop ended on library 12, where the command is disabled, so a flash library is chosen
  // again before the run.
  form.SelectLibrary(9);
  DuringRun run;
  WatchRun(form, run);
  // Panel 0 shows the plug-in's icon while it runs: the bar must be painted again once it ends.
  PaintCounter paints;
  // The bar outlives `paints`; Qt removes the filter by itself when the counter is destroyed at
  // the end of the test.
  form.FormStatusBar()->installEventFilter(&paints);
  int paintsWhileRunning = -1;
  QTimer::singleShot(50, &form, [&] {
    // The count is taken before the stop, so that any higher count afterwards comes from a repaint
    // at or after the plug-in's end.
    paintsWhileRunning = paints.count;
    StopRunningPlugin();
  });
  form.Action("FlashModule")->trigger();
  // Qt delivers requested repaints through the event loop, so they are let through before
  // counting.
  QApplication::processEvents();
  EXPECT_GT(paints.count, paintsWhileRunning);
  EXPECT_EQ(form.PluginActivity(), 0);
  EXPECT_EQ(run.activity, 4);
  EXPECT_EQ(run.statusWord, QStringLiteral("Flash"));
  EXPECT_EQ(run.title, QStringLiteral("Banvero - Flash-Module"));
  EXPECT_EQ(Report(), "start language 0 symbols 16 lines 1 commands set\nfile null\nstopped\n");
}

TEST_F(PluginWindowTest, RealPreviewOpensItsWindowAndTheSessionEndClosesIt) {
  const std::string built = std::string(BANVERO_PROGRAM_DIR) + "/BV_Preview.so";
  // Checked first, so that a library that was not built fails here with its reason and not later
  // as an absent plug-in.
  ASSERT_TRUE(std::filesystem::exists(built)) << "BV_Preview.so is built with the tests";
  Install(built, "BV_Preview");
  TMainForm& form = StartWithPlugins();
  ASSERT_TRUE(form.Plugins().preview);
  form.Document(0).Add(kRunningString, "HELLO");
  form.Document(0).ClearModified();
  bool previewShown = false;
  QTimer::singleShot(200, &form, [&] {
    QWidget* preview = QApplication::activeModalWidget();
    previewShown = preview != nullptr && preview != &form && preview->isVisible();
    // Called whether or not the preview was found, since trigger() below returns only once the
    // preview has closed.
    form.SessionEnding();
  });
  form.Action("Preview")->trigger();
  EXPECT_TRUE(previewShown);
  EXPECT_EQ(form.ApplicationTitle(), QStringLiteral("Banvero"));
  EXPECT_EQ(form.PluginActivity(), 0);
}

// ---- font plug-in -------------------------------------------------------------------------

TEST_F(PluginWindowTest, FontPluginGivesGlyphsNameAndTranslationToBothDocuments) {
  InstallEditorPlugin("font-plugin-full", "BV_Font");
  TMainForm& form = StartWithPlugins();
  ASSERT_TRUE(form.Plugins().font);
  EXPECT_EQ(ShownCount(), 0);
  EXPECT_TRUE(form.FontPlugin().Loaded());
  // 0xFF sets all eight pixels of a row, so the plug-in's 'A' is a solid block.
  for (std::uint8_t row : form.FontStream().Glyph(0, 'A')) EXPECT_EQ(row, 0xFF);
  // The grid draws from the same glyphs: the whole glyph of 'A' is lit.
  EXPECT_EQ(form.Glyphs().Table(0).pixelIndex('A' * 8 + 3, 4), 1);
  for (int index : {0, 1}) {
    TStrokeArray& document = form.Document(index);
    document.Add(kRunningString, "");
    // The text is set on its own after an empty row was added, so SetText has to run the plug-in's
    // translation from '#' to 0x7F.
    document.SetText(0, "#");
    EXPECT_EQ(document.GetStoredText(0), "\x7F") << index;
  }
  QStringList lines;
  // The information window is modal and holds trigger(), so its lines are copied and Escape is
  // sent from inside its event loop.
  QTimer::singleShot(0, [&lines] {
    auto* info = qobject_cast<TInfoForm*>(QApplication::activeModalWidget());
    ASSERT_NE(info, nullptr);
    lines = info->Lines();
    QTest::keyClick(info, Qt::Key_Escape);
  });
  form.Action("LibraryInfo")->trigger();
  // A failed assertion in the lambda leaves only the lambda, so the size is checked again before
  // lines are indexed.
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[1], QStringLiteral("Module \"Test Font\" Loaded."));
  EXPECT_EQ(lines[2], QString());

  form.Document(0).ClearModified();
  form.Document(1).ClearModified();
  ASSERT_TRUE(form.close());
  EXPECT_FALSE(form.FontPlugin().Loaded());
  // The fixture still owns the closed form, so it can be read here. The hook must be gone along
  // with the plug-in, because it pointed into that library's code.
  EXPECT_EQ(form.Document(0).TranslateHook, nullptr);
}

TEST_F(PluginWindowTest, FontPluginOfSixteenRowsWidensTableTwo) {
  InstallEditorPlugin("font-plugin-sixteen", "BV_Font");
  TMainForm& form = StartWithPlugins();
  EXPECT_TRUE(form.FontStream().SixteenRows());
  EXPECT_EQ(form.Glyphs().GlyphHeight(2), 16);
}

TEST_F(PluginWindowTest, FontPluginThatIsTooOldLeavesTheBuiltInGlyphs) {
  InstallEditorPlugin("font-plugin-version-0", "BV_Font");
  TMainForm& form = StartWithPlugins();
  EXPECT_TRUE(Shown(21));
  EXPECT_FALSE(form.FontPlugin().Loaded());
  // Compared with a freshly made font stream, which holds the built-in glyphs, so a partial change
  // by the refused plug-in would show.
  EXPECT_EQ(form.FontStream().Bytes(), TFontStream().Bytes());
  EXPECT_EQ(form.Document(0).TranslateHook, nullptr);
}
