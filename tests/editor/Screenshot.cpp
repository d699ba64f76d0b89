// Saves a picture of the main window (offscreen) for looking at it by hand:
//   editor-screenshot OUT.png [FILE [LIBRARY]]
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QFile>
#include <cstdio>

#include "editor/Main.h"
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
  fprintf(stderr, "icon exists %d grid w %d col2 %d\n", (int)QFile::exists(":/icons/new.png"), form.Grid(0)->width(), form.Grid(0)->ColumnWidth(2));
  const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]));
  banvero::SetMessagePresenter(nullptr);
  return ok ? 0 : 1;
}
