#include "editor/Program.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "about/Utilities.h"
#include "editor/HandOverMailBox.h"
#include "editor/Main.h"
#include "editor/QtMessagePresenter.h"
#include "shell/DisplayCheck.h"
#include "shell/InfoRequest.h"
#include "shell/MessageCatalogue.h"
#include "shell/UserFolders.h"
#include "shell/SettingsLocation.h"
#include "shell/StartPlatform.h"
#include "shell/UnknownOption.h"
#include "shell/sIni.h"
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

constexpr int kExitUsage = 64;  // wrong usage, as the suite's other programs

constexpr const char* kHelp =
    "Usage: Banvero [FILE [LIBRARY]]\n"
    "       Banvero VIEWONLY FILE\n"
    "       Banvero @send | @clear | @addr1`N | @text1`CODE`TEXT\n"
    "Writes and sends programs for running-text display boards.\n"
    "\n"
    "Only one editor runs per user: a second start hands FILE (and the board\n"
    "LIBRARY number) or a remote command to the running one and ends. The\n"
    "running editor takes it also while busy or showing a dialog, and carries\n"
    "it out when free; if it does not take it within two seconds (starting,\n"
    "closing, not responding), the second start says so and exits with 1.\n"
    "\n"
    "  FILE             open this program file\n"
    "  LIBRARY          switch to this board library first\n"
    "  VIEWONLY FILE    end at once without a window (a running editor only\n"
    "                   comes to the front)\n"
    "  @send            send the open program to the board\n"
    "  @clear           start a new program without asking\n"
    "  @addr1`N         select entry N of the address box\n"
    "  @text1`CODE`TEXT replace the program with one command and send it\n"
    "  -h, --help       show this help and end\n"
    "      --version    show the version and end\n"
    "\n"
    "See Banvero(1) and the manual in the Help menu.\n";

// The lock and the screen check measure real pixels: a scaled desktop reports
// its size in logical pixels, which a 1280x800 screen at scale 2 makes 640x400.
TScreenSize PhysicalScreenSize(const QScreen* screen) {
  if (screen == nullptr) return {};
  const QSize size = screen->size() * screen->devicePixelRatio();
  return TScreenSize{size.width(), size.height()};
}

}  // namespace

int RunProgram(int argc, char** argv) {
  if (AnswerInfoRequest("Banvero", kHelp, argc, argv)) return 0;
  // A mistyped option would otherwise be opened as a file name.
  if (const std::string unknown = FirstUnknownOption(std::vector<std::string>(argv + 1, argv + argc));
      !unknown.empty()) {
    std::fprintf(stderr, "Banvero: unknown option \"%s\"\n\n%s", unknown.c_str(), kHelp);
    return kExitUsage;
  }
  // A display that takes the connection but never answers would hang Qt
  // while this start holds the instance lock: given up first, bounded.
  if (const std::string silent = SilentDisplayReason("Banvero", std::vector<std::string>(argv + 1, argv + argc));
      !silent.empty()) {
    std::fputs(silent.c_str(), stderr);
    return 1;
  }
  const std::vector<std::string> args = StartArguments(argc, argv);
  const std::string programFolder = ProgramFolder();
  const std::string runtimeFolder = RuntimeFolder();
  TsMailSlot mailSlot(runtimeFolder);
  mailSlot.SetMailBox(kHandOverMailBox);
  mailSlot.SetCheckInterval(900);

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
    return PhysicalScreenSize(QGuiApplication::primaryScreen());
  };
  auto runEditor = [&] {
    ensureApplication();
    TMainFormOptions options;
    options.args = args;
    options.programFolder = programFolder;
    options.settingsFile = SettingsFilePath(programFolder);
    if (const std::string problem = SettingsFileProblem(options.settingsFile); !problem.empty())
      std::fprintf(stderr, "Banvero: %s\n", problem.c_str());
    options.systemName = OSName();
    {
      // Read before and after the window is built (no event loop runs meanwhile) and from then on; the texts wait for it.
      THandOverMailBox mailBox(mailSlot);
      mailBox.Receive();
      TMainForm form(options);
      mailBox.Receive();
      form.OnShutdownTimer = [] { std::_Exit(0); };
      mailBox.Attach(&form);
      // The session is ending: a running plug-in is stopped, tool windows and
      // the window are asked to close (the save prompt still guards the
      // document); the session may end.
      QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &form,
                       [&form](QSessionManager&) { form.SessionEnding(); });
      form.show();
      QApplication::exec();
      mailBox.Attach(nullptr);
    }
  };

  // Boxes shown during the start (message 14) have no owner window.
  TQtMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  TInstanceLock lock;
#ifdef _WIN32
  TStartPlatform platform = WindowsStartPlatform(lock, screenSize, runEditor);
#else
  TStartPlatform platform = LinuxStartPlatform(lock, runtimeFolder, screenSize, runEditor);
#endif
  // The hand-over mailbox opens with the lock, long before the window: a
  // second start finds it at once, and its text waits there until read.
  const auto acquireLock = platform.acquireInstanceLock;
  platform.acquireInstanceLock = [acquireLock, &mailSlot] {
    const TInstanceLockResult result = acquireLock();
    if (result == TInstanceLockResult::Acquired) mailSlot.SetActive(true);
    return result;
  };
  const int exitCode = RunStartSequence(args, platform).exitCode;
  SetMessagePresenter(nullptr);
  return exitCode;
}

}  // namespace banvero
