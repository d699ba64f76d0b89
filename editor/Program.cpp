#include "editor/Program.h"

#include <QApplication>
#include <QScreen>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/Main.h"
#include "editor/QtMessagePresenter.h"
#include "shell/MessageCatalogue.h"
#include "shell/SettingsLocation.h"

namespace banvero {

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const std::string programFolder = ProgramFolder();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Banvero"));
  TQtMessagePresenter presenter;
  SetMessagePresenter(&presenter);

  TMainFormOptions options;
  options.args = args;
  options.programFolder = programFolder;
  options.settingsFile = SettingsFilePath(programFolder);
  options.systemName = QSysInfo::prettyProductName().toStdString();
  int exitCode = 0;
  {
    TMainForm form(options);
    form.OnShutdownTimer = [] { std::_Exit(0); };
    form.show();
    exitCode = app.exec();
  }
  SetMessagePresenter(nullptr);
  return exitCode == 0 ? 0 : 0;
}

}  // namespace banvero
