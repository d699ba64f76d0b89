#include "editor/Program.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "about/Utilities.h"
#include "editor/Main.h"
#include "editor/QtMessagePresenter.h"
#include "shell/DisplayCheck.h"
#include "shell/MessageCatalogue.h"
#include "shell/RuntimeFolder.h"
#include "shell/SettingsLocation.h"
#include "shell/StartPlatform.h"
#include "shell/sMailSlot.h"

namespace banvero {

namespace {

// Unhandled errors in any event handler are dropped without a message, so a
// fault in one command never ends the program (and never loses the document).
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      return false;
    }
  }
};

// The hand-over mailbox of the running instance, received through the event
// loop: active outside the busy lock only.
class TMessenger {
 public:
  TMessenger(TMainForm& form, const std::string& folder) : form_(form), slot_(folder) {
    slot_.SetMailBox(kHandOverMailBox);
    slot_.SetCheckInterval(900);
    slot_.OnNewMessage = [this](TsMailSlot&, const std::string& computer, const std::string&, const std::string&,
                                const std::string& text) { form_.MailSlotNewMessage(computer, text); };
    form_.SetLocalComputer(slot_.ComputerName());
  }

  void SetActive(bool active) {
    if (active == slot_.Active()) return;
    notifier_.reset();
    slot_.SetActive(active);
    if (active && slot_.FileDescriptor() >= 0) {
      notifier_ = std::make_unique<QSocketNotifier>(slot_.FileDescriptor(), QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { slot_.DispatchPending(); });
    }
  }

 private:
  TMainForm& form_;
  TsMailSlot slot_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

int RunProgram(int argc, char** argv) {
  const std::vector<std::string> args = StartArguments(argc, argv);
  const std::string programFolder = ProgramFolder();
  const std::string runtimeFolder = RuntimeFolder();

  // The application is made only by a first instance: a second start hands
  // over its arguments and ends without touching the display.
  std::unique_ptr<TApplication> app;
  auto ensureApplication = [&] {
    if (!app) {
      const std::string noDisplay = MissingDisplayReason("Banvero", std::vector<std::string>(argv + 1, argv + argc));
      if (!noDisplay.empty()) {
        std::fputs(noDisplay.c_str(), stderr);
        std::exit(1);
      }
      app = std::make_unique<TApplication>(argc, argv);
      QApplication::setApplicationName(QStringLiteral("Banvero"));
    }
  };
  auto screenSize = [&] {
    ensureApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize();
    return TScreenSize{size.width(), size.height()};
  };
  auto runEditor = [&] {
    ensureApplication();
    TMainFormOptions options;
    options.args = args;
    options.programFolder = programFolder;
    options.settingsFile = SettingsFilePath(programFolder);
    options.systemName = OSName();
    {
      TMainForm form(options);
      TMessenger messenger(form, runtimeFolder);
      form.MessengerActivation = [&messenger](bool active) { messenger.SetActive(active); };
      form.OnShutdownTimer = [] { std::_Exit(0); };
      messenger.SetActive(!form.Busy());
      // The session is ending: a running plug-in is stopped, tool windows and
      // the window are asked to close (the save prompt still guards the
      // document); the session may end.
      QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &form,
                       [&form](QSessionManager&) { form.SessionEnding(); });
      form.show();
      QApplication::exec();
      form.MessengerActivation = nullptr;
    }
  };

  // Boxes shown during the start (message 14) have no owner window.
  TQtMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  TInstanceLock lock;
  const TStartPlatform platform = LinuxStartPlatform(lock, runtimeFolder, screenSize, runEditor);
  const int exitCode = RunStartSequence(args, platform).exitCode;
  SetMessagePresenter(nullptr);
  return exitCode;
}

}  // namespace banvero
