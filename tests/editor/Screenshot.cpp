// Saves a picture of the main window (offscreen) for looking at it by hand:
//   editor-screenshot OUT.png [FILE [LIBRARY]]
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <cstdio>

#include "editor/Main.h"
#include "about/sProgressStatusBar.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/MessageCatalogue.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 64;
  banvero::TScriptedMessagePresenter presenter;
  banvero::SetMessagePresenter(&presenter);
  banvero::TMainFormOptions options;
  for (int i = 2; i < argc; ++i) options.args.emplace_back(argv[i]);
  options.settingsFile = std::string(argv[1]) + ".ini";
  options.systemName = "Linux";
  banvero::TMainForm form(options);
  form.show();
  if (form.Document(0).Count() > 1) form.Grid(0)->MoveTo(2, 2);
  QApplication::processEvents();
  // With a status text in the environment the picture also shows a failure message and a transfer at 42 %.
  if (const char* status = std::getenv("SHOT_STATUS")) {
    form.ShowStatusMessage(QString::fromUtf8(status), false);
    form.ProgressStart();
    form.ProgressBar()->SetProgress(42);
  }
  QApplication::processEvents();
  const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]));
  banvero::SetMessagePresenter(nullptr);
  return ok ? 0 : 1;
}
