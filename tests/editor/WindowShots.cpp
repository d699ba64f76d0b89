// Pictures of the editor's windows for the manual:
//   editor-window-shots OUTFOLDER
// tools/screenshots/take.sh runs it under a virtual display. Each window is
// filled with a small sample program and saved as a PNG file.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QMenu>
#include <cstdio>
#include <string>

#include "about/Utilities.h"
#include "core/CodePage.h"
#include "core/FontStream.h"
#include "about/About.h"
#include "editor/GlyphBitmaps.h"
#include "editor/Info.h"
#include "editor/Main.h"
#include "editor/SelectUnit.h"
#include "editor/model/LibraryInfo.h"
#include "shell/MessageCatalogue.h"
#include "shell/ScriptedMessagePresenter.h"
#include "support/SupportMail.h"

namespace {

using namespace banvero;

bool Save(QWidget& window, const QString& folder, const char* name) {
  window.show();
  window.raise();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QString file = folder + QLatin1Char('/') + QLatin1String(name);
  const bool ok = window.grab().save(file);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
  return ok;
}

// Lets the board view under the grid play on for a while, so the picture shows its text.
void PlayBoard(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void AddText(TStrokeArray& document, int code, const char* utf8) {
  document.Add(static_cast<std::uint8_t>(code), std::string());
  document.SetText(document.Count() - 1, Utf8ToWin1251(utf8));
}

void FillSample(TStrokeArray& document) {
  AddText(document, 20, "WELCOME");            // Fly to screen from right
  AddText(document, 9, "3");                   // Delay N second's
  AddText(document, 255, "Open daily 9-21 * Sale -20% on all shoes");
  AddText(document, 44, "");                   // Display Time
  AddText(document, 3, "");                    // Select Font 2 (pictograms)
  AddText(document, 255, "\x01\x02\x03");
  AddText(document, 1, "");                    // Select Font 0
  AddText(document, 255, "Добро пожаловать!");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: editor-window-shots OUTFOLDER\n");
    return 64;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  TScriptedMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  const QString settings = QDir(folder).filePath(QStringLiteral(".shots.ini"));
  QFile::remove(settings);

  TMainFormOptions options;
  options.settingsFile = settings.toStdString();
  options.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
  options.systemName = OSName();
  bool ok = true;
  {
    TMainForm form(options);
    form.resize(720, 520);
    form.SelectLibrary(1);
    FillSample(form.Document(0));
    form.Document(0).ClearModified();
    form.SetFileName("/home/shop/window.$$$");
    form.Grid(0)->MoveTo(2, 3);
    form.show();
    PlayBoard(2500);
    ok &= Save(form, folder, "main-window.png");

    // The Edit menu for the current row, as its grid's pop-up menu shows it.
    form.UpdateEditState(0, 2, 3);
    form.PopupMenu()->popup(form.mapToGlobal(QPoint(200, 120)));
    ok &= Save(*form.PopupMenu(), folder, "edit-menu.png");
    form.PopupMenu()->hide();

    form.SelectLibrary(4);
    FillSample(form.Document(1));
    form.Grid(1)->MoveTo(1, 1);
    PlayBoard(1500);
    ok &= Save(form, folder, "double-board.png");
    form.SelectLibrary(1);

    form.ChangeLanguage(1);
    ok &= Save(form, folder, "main-window-ru.png");
    form.ChangeLanguage(0);
    form.Document(0).ClearModified();
    form.Document(1).Clear();
  }

  TFontStream font;
  TGlyphBitmaps glyphs;
  glyphs.Build(font);
  TSelectForm picker(glyphs, 0, 1, QColor(0, 0, 128));
  picker.show();
  picker.SelectGrid()->SelectCell(8, 1);
  ok &= Save(picker, folder, "symbol-picker.png");

  TInfoForm info(LibraryInfoLines({1, false, "", 46}));
  ok &= Save(info, folder, "library-info.png");

  TAboutBox about(kDefaultSupportRecipient, ProgramFileVersion(), nullptr, 2024);
  about.show();
  for (int i = 0; i < 80; ++i) about.Step();
  ok &= Save(about, folder, "about.png");

  QFile::remove(settings);
  SetMessagePresenter(nullptr);
  return ok ? 0 : 1;
}
