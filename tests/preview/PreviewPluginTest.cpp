// BV_Preview.so launched by the editor's launch frame on Qt's offscreen
// platform: the window plays the main document, names the command being
// played, pauses, and closes through StopPreview.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/StrokeArray.h"
#include "core/render/PreviewPlayback.h"
#include "core/render/RenderTiming.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginLaunch.h"
#include "shell/PluginLibrary.h"
#include "shell/ScriptedMessagePresenter.h"

namespace banvero {
namespace {

QApplication& Application() {
  // QApplication keeps references to argc and argv for its whole life, so they are static like the
  // application itself. The platform variable has to be set before the constructor runs, because
  // that is when Qt chooses its platform.
  static int argc = 1;
  static char name[] = "preview-tests";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication application(argc, argv);
  return application;
}

std::string ProgramFolder() { return std::string(BANVERO_PROGRAM_DIR) + "/"; }

// Runs `check` on the preview window once it is shown, then stops the plug-in.
struct WindowCheck {
  std::function<void(QWidget&)> check;
  // Set after check returns, even if an ASSERT inside it gave up early. It proves that the window
  // was found, not that the check passed.
  bool ran = false;
  std::optional<std::int32_t> stopResult;
};

// Arms a one-shot timer that fires inside the event loop of the running plug-in. The probe is
// captured by reference and must outlive that shot.
void WhenShown(WindowCheck& probe, int delayMs) {
  QTimer::singleShot(delayMs, [&probe] {
    QWidget* window = QApplication::activeModalWidget();
    if (window != nullptr && window->objectName() == "previewWindow") {
      probe.check(*window);
      probe.ran = true;
    }
    // The stop is sent even when the window was not found, so that the launch is not left waiting
    // for it. An empty result means there was no plug-in to stop.
    probe.stopResult = StopRunningPlugin();
  });
}

class PreviewPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    // The presenter is shared beyond this fixture, so TearDown takes the pointer back before
    // presenter_ is destroyed.
    SetMessagePresenter(&presenter_);
    document_.SetLibrary(1);  // 2x16
    // Two commands, a text and a pause, which is why the window counts "1/2" during the first.
    document_.Add(20, "PREVIEW");
    document_.Add(9, "5");
  }
  void TearDown() override { SetMessagePresenter(nullptr); }

  // The request points at document_ and its title callback captures this fixture, so it must not
  // be used after the test ends.
  TPluginLaunchRequest Request() {
    TPluginLaunchRequest request;
    request.kind = TPluginKind::Preview;
    request.programFolder = ProgramFolder();
    request.present = DetectPlugins(ProgramFolder()).preview;
    request.document = &document_;
    request.setTitle = [this](const std::string& title) { titles_.push_back(title); };
    return request;
  }

  TScriptedMessagePresenter presenter_;
  TStrokeArray document_;
  std::vector<std::string> titles_;
};

TEST_F(PreviewPluginTest, IsPresentWithItsEntriesAndVersion) {
  const std::string path = PluginPath(ProgramFolder(), "BV_Preview");
  EXPECT_TRUE(LibraryExports(path, "StartPreview"));
  EXPECT_TRUE(LibraryExports(path, "StopPreview"));
  TPluginLibrary library;
  ASSERT_TRUE(library.Load(path));
  const auto version = reinterpret_cast<std::uint32_t (*)()>(library.Entry("QueryVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_GE(version(), 3u);
}

TEST_F(PreviewPluginTest, PlaysTheDocumentAndClosesOnStop) {
  WindowCheck probe;
  probe.check = [](QWidget& window) {
    auto* command = window.findChild<QLabel*>("command");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->text().contains("Fly to screen from right")) << command->text().toStdString();
    EXPECT_TRUE(command->text().startsWith("1/2")) << command->text().toStdString();
    // The board shows lit red LEDs once the text has flown in.
    QWidget* board = window.findChild<QWidget*>("board");
    ASSERT_NE(board, nullptr);
    const QImage picture = board->grab().toImage();
    // The match is on the exact colour, and both loops end at the first lit dot.
    bool red = false;
    for (int y = 0; y < picture.height() && !red; ++y)
      for (int x = 0; x < picture.width() && !red; ++x) red = picture.pixelColor(x, y) == QColor(0xFF, 0x30, 0x20);
    EXPECT_TRUE(red);
    auto* playPause = window.findChild<QPushButton*>("playPause");
    ASSERT_NE(playPause, nullptr);
    EXPECT_EQ(playPause->text(), "Pause");
    playPause->click();
    EXPECT_EQ(playPause->text(), "Play");
    EXPECT_EQ(window.findChild<QComboBox*>("speed")->count(), static_cast<int>(render::kPreviewSpeeds.size()));
  };
  // The timer must be armed first because RunPluginCommand returns only once the window has
  // closed. At 4 dots and 40 ms a frame, 128 dots take 1.28 s and the 12-frame hold lasts until
  // 1.76 s, so a shot at 1.5 s meets standing text while command 1 is still current.
  WhenShown(probe, 1500);
  EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
  EXPECT_TRUE(probe.ran);
  ASSERT_TRUE(probe.stopResult.has_value());
  EXPECT_EQ(*probe.stopResult, 1);
  EXPECT_TRUE(presenter_.Shown().empty());
  // The title is changed for the preview and put back when it closes, in that order.
  EXPECT_EQ(titles_, (std::vector<std::string>{"Banvero - Preview File", "Banvero"}));
  // Nothing runs any more: a late stop finds no plug-in.
  EXPECT_FALSE(StopRunningPlugin().has_value());
}

// The window speaks the document's language, also to a screen reader.
TEST_F(PreviewPluginTest, WindowSpeaksTheDocumentLanguage) {
  struct Case {
    int language;
    const char* pause;
    const char* board;
    const char* speed;
  };
  const Case cases[] = {{1, "Пауза", "Табло", "Скорость:"}, {2, "პაუზა", "ტაბლო", "სიჩქარე:"}};
  for (const Case& c : cases) {
    document_.SetLanguage(c.language);
    std::vector<std::string> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* window = QApplication::activeModalWidget();
      // Ticks before the window appears do nothing. Once seen is filled, later ticks are ignored
      // too, so texts are recorded once even if the window is slow to close.
      if (window == nullptr || window->objectName() != "previewWindow" || !seen.empty()) return;
      seen.push_back(window->findChild<QPushButton*>("playPause")->text().toStdString());
      // The board is asked for its accessible name, the text a screen reader would announce.
      QAccessibleInterface* board = QAccessible::queryAccessibleInterface(window->findChild<QWidget*>("board"));
      seen.push_back(board->text(QAccessible::Name).toStdString());
      QAccessibleInterface* speed = QAccessible::queryAccessibleInterface(window->findChild<QComboBox*>("speed"));
      const auto labels = speed->relations(QAccessible::Label);
      // The combo box is named through its label relation. Without one an empty string is stored,
      // so the comparison fails instead of front() being called on an empty list.
      seen.push_back(labels.isEmpty() ? "" : labels.front().first->text(QAccessible::Name).toStdString());
      StopRunningPlugin();
    });
    poll.start(50);
    EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Done);
    EXPECT_EQ(seen, (std::vector<std::string>{c.pause, c.board, c.speed})) << c.language;
  }
}

TEST_F(PreviewPluginTest, DoubleBoardLibrariesAreRefusedBeforeLoading) {
  document_.SetLibrary(7);
  // No timer is needed to close a window here, as the launch is refused and returns by itself
  // after one message.
  EXPECT_EQ(RunPluginCommand(Request(), {}), TPluginLaunchResult::Refused);
  ASSERT_EQ(presenter_.Shown().size(), 1u);
}

}  // namespace
}  // namespace banvero
