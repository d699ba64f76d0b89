#include "flash/FlashPlugin.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "flash/FlashWnd.h"
#include "flash/QtFlashDialogs.h"
#include "shell/InstanceLock.h"
#include "shell/UserFolders.h"
#include "shell/SettingsLocation.h"
#include "shell/sIni.h"
#include "shell/qt/QtLanguage.h"

namespace banvero {

namespace {

QPointer<TFlashForm> g_form;

struct TFlashSession {
  int Language = 0;
  bool Hosted = false;
  std::string LastFolder;
  TsIni* Settings = nullptr;  // read and written while hosted; owned by the host
  const TSettingsSource* ModuleSettings = nullptr;
};

// A Qt application for the window: the host's, or one of our own for the
// duration of the start.
class TApplicationScope {
 public:
  TApplicationScope() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "bv-flash";
    static char* argv[] = {name, nullptr};
    own_ = std::make_unique<QApplication>(argc, argv);
  }
  // A host that runs a Qt application without widgets cannot show a window.
  bool Usable() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

 private:
  std::unique_ptr<QApplication> own_;
};

// The host's window, when the handle is one of this application's top-level
// widgets; any other value is not trusted as a pointer.
QWidget* HostWindow(void* handle) {
  if (handle == nullptr) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget == handle) return widget;
  }
  return nullptr;
}

// One Flash Sender at a time, across processes.
bool PassStartChecks(TInstanceLock& lock, int language, const TFlashStartOptions& options, TFlashDialogs& dialogs) {
  const std::string folder = options.RuntimeFolder.empty() ? RuntimeFolder() : options.RuntimeFolder;
  const TInstanceLockResult result = lock.Acquire(folder, kFlashInstanceLock);
  if (result == TInstanceLockResult::Acquired) return true;
  const TFlashText text =
      result == TInstanceLockResult::HeldElsewhere ? TFlashText::SecondCopy : TFlashText::NoStartFlag;
  dialogs.Message(FlashText(text, language), FlashText(TFlashText::WarningCaption, language), TFlashButtons::Ok,
                  TFlashIcon::Warning);
  return false;
}

void ShowWindow(const TFlashSession& session, QWidget* owner, const TFlashStartOptions& options) {
  TQtFlashDialogs qtDialogs;
  qtDialogs.SetLanguage(session.Language);
  TFlashDialogs& dialogs = options.Dialogs != nullptr ? *options.Dialogs : qtDialogs;
  TInstanceLock lock;
  if (!PassStartChecks(lock, session.Language, options, dialogs)) return;

  TModuleSpec spec;
  std::string problem;
  const bool specOk = options.Module.empty() ? ModuleSpecFromSettings(session.ModuleSettings, spec, problem)
                                             : ParseModuleSpec(options.Module, spec, problem);
  TFlashSetup setup;
  setup.Language = session.Language;
  setup.Hosted = session.Hosted;
  setup.LastFolder = session.LastFolder;
  if (session.Hosted && session.Settings != nullptr) {
    TsIni* settings = session.Settings;
    setup.SaveLastFolder = [settings](const std::string& folder) { settings->WriteString("Common", "LastFolder", folder); };
  }
  if (!specOk) {
    // A bad "Module" setting: no module. The window's one driver message
    // tells the user why.
    spec = TModuleSpec{};
    spec.Problem = problem;
  }

  TFlashForm form(setup, spec, dialogs, owner);
  qtDialogs.SetParent(&form);
  form.setModal(true);
  g_form = &form;
  if (options.OnShown) QTimer::singleShot(0, &form, [&form, &options] { options.OnShown(form); });
  form.exec();
  g_form = nullptr;
}

}  // namespace

void RunFlashWindow(const TFlashStartOptions& options) {
  TFlashSession session;
  // The editor's settings, found as the editor finds them.
  const std::string path = SettingsFilePath(ProgramFolder());
  std::unique_ptr<TsIni> editorSettings;
  std::error_code error;
  if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
    editorSettings = std::make_unique<TsIni>(path);
    session.Language = editorSettings->ReadInteger("Common", "Lang", 0);
    session.LastFolder = editorSettings->ReadString("Common", "LastFolder", ".");
    session.ModuleSettings = editorSettings.get();
  }
  TApplicationScope application;
  if (!application.Usable()) return;
  // Alone, the window's own buttons and dialogs follow its texts: Russian for 1.
  UseQtLanguage(session.Language == kRussian ? "ru" : "en", ProgramFolder());
  ShowWindow(session, nullptr, options);
}

std::int32_t StartFlashWindow(void* hostWindow, const TPluginRecord* record, const char* fileName,
                              const TFlashStartOptions& options) {
  (void)fileName;  // kept by the original window, never used
  if (g_form != nullptr) return 1;
  const TPluginRecord copy = record != nullptr ? *record : TPluginRecord{};
  TFlashSession session;
  session.Language = copy.Language;
  session.Hosted = true;
  session.Settings = static_cast<TsIni*>(copy.Settings);
  session.ModuleSettings = session.Settings;
  session.LastFolder = session.Settings != nullptr ? session.Settings->ReadString("Common", "LastFolder", ".") : ".";
  TApplicationScope application;
  if (!application.Usable()) return 1;
  ShowWindow(session, HostWindow(hostWindow), options);
  return 1;
}

std::int32_t StopFlashWindow() {
  if (g_form == nullptr) return 0;
  return QMetaObject::invokeMethod(g_form.data(), "reject", Qt::QueuedConnection) ? 1 : 0;
}

}  // namespace banvero
