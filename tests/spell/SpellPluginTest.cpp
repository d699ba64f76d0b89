// BV_Spell.so launched by the editor's launch frame on Qt's offscreen
// platform, with the dialog answered by a script.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/CodePage.h"
#include "core/StrokeArray.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginLaunch.h"
#include "shell/PluginLibrary.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/sIni.h"
#include "tests/support/TempDir.h"

namespace banvero {
namespace {

// Runs the spell plug-in through the editor's own launch path and checks what it did to the
// document. Each test builds a DialogScript first and then calls RunPluginCommand, which comes
// back only when the check is over, so the windows have to be answered from the script's timer
// meanwhile. The fixture owns the document, settings and message presenter that a launch request
// points to, and SetUp creates the QApplication before a timer or window needs it. Afterwards the
// tests compare the stored texts, the modified flag and what the script noted.
QApplication& Application() {
  // QApplication keeps using argc and argv after construction, so all three have to live as long
  // as it does.
  static int argc = 1;
  static char name[] = "spell-tests";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Built on the first call, after the platform variable is set. Later tests get the same object,
  // since a process can hold only one.
  static QApplication application(argc, argv);
  return application;
}

std::string ProgramFolder() { return std::string(BANVERO_PROGRAM_DIR) + "/"; }

// Answers the plug-in's windows as they come up: each step acts on the
// spell dialog; the closing message box is accepted and noted.
class DialogScript {
 public:
  explicit DialogScript(std::deque<std::function<void(QWidget&)>> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    // The timer fires only while an event loop runs; during a launch that is the modal loop of the
    // window to be answered.
    timer_.start(20);
  }
  std::vector<std::string> words;  // what the dialog's word box showed at each step
  bool doneShown = false;
  QString doneTitle;

 private:
  // A tick with no modal window does nothing. Once the steps are used up the spell dialog is left
  // alone, so a script needs a step for each word that will be asked.
  void Poll() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) return;
    if (window->objectName() == "spellDone") {
      doneShown = true;
      doneTitle = window->windowTitle();
      static_cast<QDialog*>(window)->accept();
    } else if (window->objectName() == "spellDialog" && !steps_.empty()) {
      // Noted before the step runs, because the step may overwrite the box.
      words.push_back(window->findChild<QLineEdit*>("changeTo")->text().toStdString());
      auto step = steps_.front();
      // Taken off the queue before it runs, so the next poll that finds the dialog uses the
      // following step.
      steps_.pop_front();
      step(*window);
    }
  }
  QTimer timer_;
  std::deque<std::function<void(QWidget&)>> steps_;
};

// The button is looked up by object name, not by caption, so the same steps work in each interface
// language. The child must exist.
void Click(QWidget& window, const char* button) { window.findChild<QPushButton*>(button)->click(); }

class SpellPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    ::setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    // From here on messages land in presenter_, where a test can assert that none was shown.
    SetMessagePresenter(&presenter_);
    settings_ = std::make_unique<TsIni>(config_.File("Banvero.ini"));
    settings_->WriteInteger("Common", "SpellLang", 1033);
    document_.SetLibrary(1);  // 2x16
    // The check asks about GRAET in text 0 and Opne and evry in text 2; the number in text 1
    // raises no question. That is why full scripts have three steps.
    document_.Add(20, "GRAET SALE");
    document_.Add(9, "3");
    document_.Add(255, "Opne evry day");
  }
  // presenter_ dies with the fixture, so the registered pointer has to be cleared first.
  void TearDown() override { SetMessagePresenter(nullptr); }

  TPluginLaunchRequest Request() {
    TPluginLaunchRequest request;
    request.kind = TPluginKind::Spell;
    request.programFolder = ProgramFolder();
    // Taken from real detection instead of being set to true, so a plug-in that is not recognised
    // fails the launch tests too.
    request.present = DetectPlugins(ProgramFolder()).spell;
    request.document = &document_;
    request.settings = settings_.get();
    return request;
  }

  // Declared first and so destroyed last: the folder outlives settings_, whose ini file is in it.
  test::TempDir config_;
  TScriptedMessagePresenter presenter_;
  std::unique_ptr<TsIni> settings_;
  TStrokeArray document_;
};

TEST_F(SpellPluginTest, IsPresentWithVersionTwoOrMore) {
  const std::string path = PluginPath(ProgramFolder(), "BV_Spell");
  EXPECT_TRUE(LibraryExports(path, "StartSpell"));
  EXPECT_TRUE(LibraryExports(path, "StopSpell"));
  TPluginLibrary library;
  ASSERT_TRUE(library.Load(path));
  // The entry comes back untyped, so the cast must match the exported signature. The pointer is
  // good only while the library stays loaded.
  const auto version = reinterpret_cast<std::uint32_t (*)()>(library.Entry("QueryVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_GE(version(), 2u);
}

TEST_F(SpellPluginTest, ReplacesThroughTheHostAndEndsWithTheCompletionMessage) {
  DialogScript script({
      [](QWidget& dialog) {
        dialog.findChild<QLineEdit*>("changeTo")->setText("GREAT");
        Click(dialog, "replace");
      },
      [](QWidget& dialog) { Click(dialog, "ignore"); },     // Opne
      [](QWidget& dialog) { Click(dialog, "ignoreAll"); },  // evry
  });
  EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
  EXPECT_EQ(script.words.size(), 3u);
  EXPECT_TRUE(script.doneShown);
  EXPECT_EQ(document_.GetStoredText(0), "GREAT SALE");
  EXPECT_EQ(document_.GetStoredText(2), "Opne evry day");
  EXPECT_TRUE(document_.Modified());
  EXPECT_TRUE(presenter_.Shown().empty());
}

// The dialog and the closing box speak the document's language, the box's
// title too; the dialog's boxes are named by their labels for a screen reader.
TEST_F(SpellPluginTest, DialogAndBoxesAreInTheInterfaceLanguage) {
  struct Case {
    int language;
    const char* title;
    const char* changeTo;
    const char* suggestions;
  };
  const Case cases[] = {{1, "Проверка орфографии", "Заменить на:", "Варианты:"},
                        {2, "მართლწერის შემოწმება", "ჩანაცვლება:", "ვარიანტები:"}};
  for (const Case& c : cases) {
    document_.SetLanguage(c.language);
    std::vector<std::string> names;
    auto ignoreAll = [](QWidget& dialog) { Click(dialog, "ignoreAll"); };
    // Only the first step collects names: the window title, then the accessible names of the two
    // boxes. All three steps ignore their word, so the second language meets the same
    // misspellings.
    DialogScript script({[&names](QWidget& dialog) {
                           names.push_back(dialog.windowTitle().toStdString());
                           for (const char* box : {"changeTo", "suggestions"}) {
                             // A missing interface gives an empty name, which fails the comparison
                             // below instead of crashing the test.
                             QAccessibleInterface* iface =
                                 QAccessible::queryAccessibleInterface(dialog.findChild<QWidget*>(box));
                             names.push_back(iface ? iface->text(QAccessible::Name).toStdString() : "");
                           }
                           Click(dialog, "ignoreAll");
                         },
                         ignoreAll, ignoreAll});
    EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
    ASSERT_TRUE(script.doneShown);
    EXPECT_EQ(script.doneTitle.toStdString(), c.title);
    EXPECT_EQ(names, (std::vector<std::string>{c.title, c.changeTo, c.suggestions}));
  }
}

TEST_F(SpellPluginTest, StopSpellEndsTheCheckWithoutChanges) {
  std::optional<std::int32_t> stopped;
  // Stops the plug-in from inside its own dialog, while RunPluginCommand is still running. The
  // optional stays empty if the step was never reached.
  DialogScript script({[&stopped](QWidget&) { stopped = StopRunningPlugin(); }});
  // Cleared so that a flag found set at the end can only come from the launch.
  document_.ClearModified();
  EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, 1);
  EXPECT_FALSE(script.doneShown);
  EXPECT_EQ(document_.GetStoredText(0), "GRAET SALE");
  EXPECT_FALSE(document_.Modified());
}

TEST_F(SpellPluginTest, RussianTextsAreCheckedInTheBoardCodePage) {
  settings_->WriteInteger("Common", "SpellLang", 1049);
  document_.Clear();
  document_.Add(20, "");
  // The text goes in as Windows-1251 but is read back below as code page 866, so the comparison
  // covers the conversions on the way as well as the replacement.
  document_.SetText(0, Utf8ToWin1251("Малако"));
  DialogScript script({[](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("changeTo")->setText(QString::fromUtf8("Молоко"));
    Click(dialog, "replace");
  }});
  EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
  ASSERT_EQ(script.words.size(), 1u);
  EXPECT_EQ(Ibm866ToUtf8(document_.GetStoredText(0)), "Молоко");
  EXPECT_TRUE(script.doneShown);
}

}  // namespace
}  // namespace banvero
