// The Flash Sender window on Qt's offscreen platform with scripted dialogs,
// its entry points, and BV_Flash.so as the editor loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

#include "FlashFixture.h"
#include "ScriptedDialogs.h"
#include "flash/FlashPlugin.h"
#include "flash/FlashWnd.h"
#include "flash/QtFlashDialogs.h"
#include "flash/SimulatedModule.h"
#include "flash/sDropFiles.h"
#include "core/StrokeArray.h"
#include "shell/InstanceLock.h"
#include "shell/MessageCatalogue.h"
#include "shell/PluginLaunch.h"
#include "shell/ScriptedMessagePresenter.h"
#include "shell/sIni.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using namespace banvero;
using namespace banvero::test;

namespace {

// The function-local statics let tests share one application, whichever runs first. QApplication
// keeps references to argc and argv for its whole life, so both have to be static too. The
// platform is read when the application is constructed, so the environment variable has to be set
// before that.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "flash-ui-tests";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: at exit Qt's own statics may already be gone.
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

std::string Str(const QString& text) { return text.toStdString(); }

// Member order matters here. The window is declared last and so is destroyed first, while the
// dialogs it was given, the folder list its callback fills and the directory holding its image
// still exist. The image path is built from dir, which must therefore come before it.
struct Form {
  TempDir dir;
  std::string image = dir.File("module.img");
  ScriptedDialogs dialogs;
  std::vector<std::string> savedFolders;
  std::unique_ptr<TFlashForm> form;

  explicit Form(int language = 0, bool hosted = false, const std::string& specText = "") { Open(language, hosted, specText); }
  // Can be called again to reopen a module, but reset form first. The assignment builds the new
  // window before it destroys the old one, so both would hold the same image for a moment, and a
  // held image opens as no module.
  void Open(int language = 0, bool hosted = false, const std::string& specText = "") {
    Application();
    TFlashSetup setup;
    setup.Language = language;
    setup.Hosted = hosted;
    setup.LastFolder = dir.Path().string();
    setup.SaveLastFolder = [this](const std::string& folder) { savedFolders.push_back(folder); };
    TModuleSpec spec;
    std::string error;
    // An empty specText selects this fixture's own image with no simulated delay. "none" gives a
    // window without a module, and other texts go through the parser as they are.
    EXPECT_TRUE(ParseModuleSpec(specText.empty() ? "sim:" + image + ",busy=0" : specText, spec, error)) << error;
    form = std::make_unique<TFlashForm>(setup, spec, dialogs);
    form->show();
  }
  // Row 0 is the heading, so the first stored file is at row 1. Column 0 holds the running number,
  // column 1 the name and column 2 the size.
  std::string Cell(int row, int column) const {
    return Str(form->FilesGrid->model()->index(row, column).data().toString());
  }
  // Delivers the press directly and synchronously, without regard to focus, so its effects can be
  // checked on the next line. The text argument carries the typed character for keys of another
  // keyboard layout.
  void Key(int key, QObject* target = nullptr, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target != nullptr ? target : form.get(), &press);
  }
  // The path has to be queued before the click, because the click runs the whole command, file
  // dialog included, before it returns.
  void StoreByButton(const std::string& path) {
    dialogs.files.push_back(path);
    form->SpeedButton1->click();
  }
};

}  // namespace

TEST(FlashForm, WithoutAModuleEverythingButClearAllIsLocked) {
  // Hosted on purpose: button 6 is also disabled in a stand-alone window, so only a hosted one
  // shows that the absent module is what locks it.
  Form f(0, true, "none");
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].text, "Can`t Initialize Driver\nno flash module port");
  EXPECT_EQ(Str(f.form->NamePanel->text()), "Flash-Module Free Size: 0 Bytes.");
  EXPECT_EQ(Str(f.form->windowTitle()), "Flash Sender (LPT1 0x378)");
  EXPECT_FALSE(f.form->FilesGrid->isEnabled());
  for (QToolButton* button : {f.form->SpeedButton1, f.form->SpeedButton2, f.form->SpeedButton3, f.form->SpeedButton4,
                              f.form->SpeedButton5, f.form->SpeedButton6, f.form->SpeedButton7}) {
    EXPECT_FALSE(button->isEnabled()) << Str(button->text());
  }
  // ScriptedDialogs notes a folder whenever a file dialog opens, so the empty list shows that this
  // key did not get as far as a dialog.
  f.Key(Qt::Key_Insert);
  EXPECT_TRUE(f.dialogs.folders.empty());
  // Clear All stays reachable from the keyboard; without a module it says so.
  f.Key(Qt::Key_C);
  ASSERT_EQ(f.dialogs.messages.size(), 2u);
  EXPECT_NE(f.dialogs.messages[1].text.find("No FLASH-Module was found"), std::string::npos);
  EXPECT_TRUE(f.form->LookAgainButton->isEnabled());
}

// A second holder of the image file plays the part of an unplugged module. While it lives, the
// window cannot open the image; once it is reset, looking again succeeds without a new window.
TEST(FlashForm, LookAgainFindsAModulePluggedInAfterOpening) {
  TempDir dir;
  const std::string image = dir.File("late.img");
  TSimOptions options;
  options.ImagePath = image;
  std::string error;
  auto holder = TSimulatedModule::Create(options, error);  // the image is busy: no module yet
  ASSERT_NE(holder, nullptr) << error;
  Form f(0, false, "sim:" + image + ",busy=0");
  EXPECT_FALSE(f.form->SpeedButton1->isEnabled());
  EXPECT_EQ(Str(f.form->NamePanel->text()), "Flash-Module Free Size: 0 Bytes.");
  holder.reset();
  f.form->LookAgainButton->click();
  EXPECT_TRUE(f.form->SpeedButton1->isEnabled());
  EXPECT_TRUE(f.form->FilesGrid->isEnabled());
  // An empty module has 264 * 1024 = 270336 bytes, less the 9 bytes before the first table entry,
  // which leaves 270327.
  EXPECT_EQ(Str(f.form->NamePanel->text()), "Flash-Module Free Size: 270327 Bytes.");
  // And again from the keyboard, with the module there: nothing is lost.
  f.StoreByButton(f.dir.Write("kept.$$$", "kept"));
  f.Key(Qt::Key_L);
  // Two rows are the heading and one file. An empty table shows two rows as well, so the name
  // check that follows is what proves the file is still listed.
  ASSERT_EQ(f.form->FilesGrid->model()->rowCount(), 2);
  EXPECT_EQ(f.Cell(1, 1), "kept.$$$");
}

TEST(FlashForm, ClearAllQuestionAnswersNoOnEnter) {
  Application();
  TQtFlashDialogs dialogs;
  // Message blocks in its own event loop until the box is answered, so the key press has to be
  // scheduled beforehand. The timer fires inside that loop, when the box is the active modal
  // widget.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  });
  EXPECT_EQ(dialogs.Message("Erase?", "Confifmation", TFlashButtons::YesNoDefaultNo, TFlashIcon::Question),
            TFlashAnswer::No);
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  });
  // The other questions keep Yes on Enter.
  EXPECT_EQ(dialogs.Message("Delete?", "Confirmation", TFlashButtons::YesNo, TFlashIcon::Question),
            TFlashAnswer::Yes);
}

// Walks one module through storing, deleting, packing and restoring. The steps build on each
// other: row numbers, free size and message count all depend on what the earlier steps left
// behind.
TEST(FlashForm, StoreDeleteAndPackFlows) {
  Form f;
  EXPECT_TRUE(f.form->SpeedButton1->isEnabled());
  EXPECT_FALSE(f.form->SpeedButton6->isEnabled());  // stand-alone
  EXPECT_EQ(Str(f.form->SpeedButton1->text()), "&Store File");
  EXPECT_EQ(Str(f.form->SpeedButton1->toolTip()), "Store File to Flash-Module");
  EXPECT_EQ(f.Cell(0, 1), "FileName:");
  EXPECT_TRUE(f.form->FilesGrid->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(f.form->FilesGrid->model()->index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  EXPECT_EQ(f.form->FilesGrid->columnWidth(1), 119);

  f.StoreByButton(f.dir.Write("one.$$$", std::string(100, '1')));
  f.StoreByButton(f.dir.Write("two.$$$", std::string(200, '2')));
  // Both queued paths are used up by now, so a file dialog opened by this press is cancelled and
  // stores nothing. The next press has a path waiting, and the four rows below are the heading
  // plus three files.
  f.Key(Qt::Key_S, f.form->FilesGrid);  // the key works on the grid too
  f.dialogs.files.push_back(f.dir.Write("three.$$$", std::string(30, '3')));
  f.Key(Qt::Key_S, f.form->FilesGrid);
  ASSERT_EQ(f.form->FilesGrid->model()->rowCount(), 4);
  EXPECT_EQ(f.Cell(1, 1), "one.$$$");
  EXPECT_EQ(f.Cell(2, 2), "200");
  EXPECT_EQ(f.Cell(3, 0), "3");
  EXPECT_EQ(f.form->ProgressBar1->value(), 0);
  EXPECT_TRUE(f.form->SpeedButton1->isEnabled());

  // Row 2 is two.$$$, because the heading takes row 0. The answer must be queued before the key,
  // since an empty queue would answer No and keep the file.
  f.form->SelectRow(2);
  f.dialogs.answers.push_back(TFlashAnswer::Yes);
  f.Key(0x0412, f.form->FilesGrid, QStringLiteral("в"));  // D on the Russian layout
  EXPECT_EQ(f.dialogs.messages.back().text, "Delete File \"two.$$$\" from FLASH-Module?");
  ASSERT_EQ(f.form->FilesGrid->model()->rowCount(), 3);
  EXPECT_EQ(f.Cell(2, 1), "three.$$$");
  // A stored file costs its size plus a 34-byte entry. With two.$$$ deleted, what remains is 100 +
  // 34 = 134 for one.$$$ and 30 + 34 = 64 for three.$$$, so its 234 bytes are free again at once.
  EXPECT_EQ(Str(f.form->NamePanel->text()),
            "Flash-Module Free Size: " + std::to_string(264 * 1024 - 9 - 134 - 64) + " Bytes.");

  f.Key(Qt::Key_P);  // nothing to pack, no message
  f.form->SelectRow(1);
  f.dialogs.files.push_back(f.dir.File("back.$$$"));
  f.Key(Qt::Key_U);
  // The dialog is offered the name held on the module, while the script picks another one. The
  // restored bytes must land in the picked file.
  EXPECT_EQ(f.dialogs.offeredNames.back(), "one.$$$");
  EXPECT_EQ(ReadBytes(f.dir.File("back.$$$")), std::string(100, '1'));
  EXPECT_EQ(f.dialogs.messages.size(), 1u);  // only the delete question
}

TEST(FlashForm, RussianTexts) {
  // Hosted, because button 6 is checked as enabled further down and a stand-alone window keeps it
  // disabled.
  Form f(kRussian, true);
  EXPECT_EQ(Str(f.form->SpeedButton1->text()), "Сохранить");
  EXPECT_EQ(Str(f.form->SpeedButton4->toolTip()), "Извлечение файла из Flash-модуля на диск");
  EXPECT_EQ(Str(f.form->SpeedButton6->text()), " Banvero --> Flash");
  EXPECT_EQ(Str(f.form->SpeedButton6->toolTip()), "Пересылка открытого файла из Banvero во Flash-модуль");
  EXPECT_EQ(f.Cell(0, 1), "Имя файла:");
  EXPECT_EQ(Str(f.form->NamePanel->text()), "Свободное место на Flash-Модуле: 270327 Байт.");
  EXPECT_TRUE(f.form->SpeedButton6->isEnabled());
  EXPECT_TRUE(f.form->SpeedButton7->isEnabled());
  EXPECT_EQ(Str(f.form->PopupMenu1->actions()[0]->text()), "Store File");  // the menu stays English
  f.form->SpeedButton7->click();
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].text, "Function under Construction yet. Sorry.");
}

TEST(FlashForm, DroppedFilesAreStored) {
  Form f;
  // The drag and drop events only point to this data and do not own it, so it has to outlive both
  // of them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.dir.Write("a.txt", "aaa"))),
                QUrl::fromLocalFile(QString::fromStdString(f.dir.Write("b.txt", std::string(5000, 'b'))))});
  const QPointF at(20, 40);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Qt offers a drop only to a widget that accepted the drag entering it. Sending the events by
  // hand bypasses that rule, so the acceptance is checked separately before the drop is sent.
  QApplication::sendEvent(f.form->FilesPanel, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.form->FilesPanel, &drop);
  EXPECT_EQ(f.form->sDropFiles1->FileList().size(), 2);
  EXPECT_EQ(f.form->sDropFiles1->DropPoint(), at.toPoint());
  // The heading and two files. The second dropped file is in row 2, so the files are stored in the
  // order of the dropped list.
  ASSERT_EQ(f.form->FilesGrid->model()->rowCount(), 3);
  EXPECT_EQ(f.Cell(2, 1), "b.txt");
  EXPECT_TRUE(f.dialogs.messages.empty());  // no size question for drops
}

TEST(FlashForm, CloseDuringACommandWaitsForItsEnd) {
  Form f;
  // Storing a file of this size through the button asks first. Without a queued Ok the script
  // would answer Cancel, and there would be no running store for the close request to meet.
  f.dialogs.answers.push_back(TFlashAnswer::Ok);
  f.dialogs.files.push_back(f.dir.Write("long.bin", std::string(264 * 20, 'L')));
  // Arrives while the store lets events through.
  QMetaObject::invokeMethod(f.form.get(), "reject", Qt::QueuedConnection);
  f.form->SpeedButton1->click();
  // The close request was already queued before the click, yet the file is complete in the list
  // and the window is still up. The close takes effect in the event processing that follows, with
  // the result of a rejected dialog.
  EXPECT_EQ(f.form->Controller().Files().size(), 1u);
  EXPECT_TRUE(f.form->isVisible());
  QApplication::processEvents();
  EXPECT_FALSE(f.form->isVisible());
  EXPECT_EQ(f.form->result(), QDialog::Rejected);
}

// Carries one module image from the window to the command-line program and back, so that both must
// agree on the bytes. Each side has to let go of the image before the other opens it.
TEST(FlashForm, WindowWritesTheCliReadsAndTheWindowListsAgain) {
  Form f;
  const std::string original = std::string(150, 'w') + "end";
  f.StoreByButton(f.dir.Write("Window file.$$$", original));
  f.form.reset();  // closes the module

  const std::string image = ReadBytes(f.image);
  // The explicit length 9 keeps the zero bytes, at which a plain literal would end. The layout
  // checked here is 9 bytes of header, an entry from 9 to 42 that starts with the name, and the
  // file's data from 43.
  EXPECT_EQ(image.substr(0, 9), std::string("SHCM\0\0\0\x09\0", 9));
  // "Window file" does not fit eight characters: the space is dropped, the letters become
  // capitals, and six of them are kept before ~1. With the extension that makes exactly 12 bytes.
  EXPECT_EQ(image.substr(9, 12), std::string("WINDOW~1.$$$", 12));
  EXPECT_EQ(image.substr(43, original.size()), original);

  const std::string spec = "sim:" + f.image + ",busy=0";
  ProcessResult r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", spec, "list", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto files = nlohmann::json::parse(r.out);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["name"], "WINDOW~1.$$$");
  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", spec, "restore", "WINDOW~1.$$$", f.dir.File("cli.out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(f.dir.File("cli.out")), original);
  r = RunProgram(ProgramPath("banvero-cli"), {"flash", "--module", spec, "store", f.dir.Write("cli.txt", "from cli")});
  ASSERT_EQ(r.status, 0) << r.err;

  // The command-line program has ended, so the image is free again. Its file appears after the one
  // the window stored, which makes three rows with the heading.
  f.Open();
  ASSERT_EQ(f.form->FilesGrid->model()->rowCount(), 3);
  EXPECT_EQ(f.Cell(1, 1), "WINDOW~1.$$$");
  EXPECT_EQ(f.Cell(2, 1), "cli.txt");
}

TEST(FlashEntries, HostedStartReadsAndWritesTheHostSettings) {
  Application();
  TempDir dir;
  TsIni settings(dir.File("Banvero.ini"));
  ASSERT_TRUE(settings.WriteString("Flash", "Module", "sim:" + dir.File("m.img") + ",busy=0"));
  ASSERT_TRUE(settings.WriteString("Common", "LastFolder", dir.Path().string()));
  const std::string subFolder = dir.File("chosen");
  std::filesystem::create_directory(subFolder);

  ScriptedDialogs dialogs;
  dialogs.files.push_back(dir.Write("chosen/file.$$$", "data"));
  TFlashStartOptions options;
  options.RuntimeFolder = dir.Path().string() + "/";
  options.Dialogs = &dialogs;
  bool shown = false;
  // StartFlashWindow returns once the window has closed, so the checks on the live window run in
  // this callback. It must also ask the window to stop, or the call below would go on waiting.
  options.OnShown = [&](TFlashForm& form) {
    shown = true;
    EXPECT_TRUE(form.SpeedButton6->isEnabled());
    EXPECT_EQ(Str(form.SpeedButton1->text()), "&Store File");  // Language 2 is English
    form.SpeedButton1->click();
    EXPECT_EQ(StopFlashWindow(), 1);
  };
  TPluginRecord record{2, 32, 1, &settings, nullptr};
  EXPECT_EQ(StartFlashWindow(nullptr, &record, nullptr, options), 1);
  EXPECT_TRUE(shown);
  // The file dialog opened in the folder from the settings, and the folder of the chosen file then
  // replaced it there. The next start would begin in that subfolder.
  EXPECT_EQ(dialogs.folders, std::vector<std::string>{dir.Path().string()});
  EXPECT_EQ(settings.ReadString("Common", "LastFolder", ""), subFolder);
  EXPECT_EQ(StopFlashWindow(), 0);  // no window any more
}

TEST(FlashEntries, BadModuleSettingGivesOneDriverMessageWithItsReason) {
  Application();
  TempDir dir;
  TsIni settings(dir.File("Banvero.ini"));
  ASSERT_TRUE(settings.WriteString("Flash", "Module", "lpt9"));
  ScriptedDialogs dialogs;
  TFlashStartOptions options;
  options.RuntimeFolder = dir.Path().string() + "/";
  options.Dialogs = &dialogs;
  bool locked = false;
  // The start still counts as done and the window does open, but locked. The flag is copied out
  // here because the form is gone when StartFlashWindow returns.
  options.OnShown = [&](TFlashForm& form) {
    locked = form.Controller().Locked();
    EXPECT_EQ(StopFlashWindow(), 1);
  };
  TPluginRecord record{0, 32, 1, &settings, nullptr};
  EXPECT_EQ(StartFlashWindow(nullptr, &record, nullptr, options), 1);
  EXPECT_TRUE(locked);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the very beginning, so this tests for a
  // prefix. The rejected setting has to be named somewhere after it.
  EXPECT_EQ(dialogs.messages[0].text.rfind("Can`t Initialize Driver\n", 0), 0u);
  EXPECT_NE(dialogs.messages[0].text.find("lpt9"), std::string::npos);
  EXPECT_EQ(dialogs.messages[0].caption, "Error");
}

TEST(FlashEntries, SecondCopyIsRefused) {
  Application();
  TempDir dir;
  const std::string runtime = dir.Path().string() + "/";
  TInstanceLock other;
  // Holds the lock for the rest of the test, standing in for a running copy. The starts below use
  // the same folder and lock name, so they meet it and stop before a window is shown.
  ASSERT_EQ(other.Acquire(runtime, kFlashInstanceLock), TInstanceLockResult::Acquired);
  struct Case {
    int language;
    std::string text;
    std::string caption;
  };
  for (const Case& c : {Case{0, "The start of the second copy of the program is impossible.", "Warning"},
                        Case{1, "Запуск второй копии программы невозможен.", "Предупреждение"}}) {
    ScriptedDialogs dialogs;
    TFlashStartOptions options;
    options.RuntimeFolder = runtime;
    options.Dialogs = &dialogs;
    bool shown = false;
    options.OnShown = [&](TFlashForm&) { shown = true; };
    TPluginRecord record{c.language, 0, 0, nullptr, nullptr};
    EXPECT_EQ(StartFlashWindow(nullptr, &record, nullptr, options), 1);
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, c.text);
    EXPECT_EQ(dialogs.messages[0].caption, c.caption);
  }
  ScriptedDialogs dialogs;
  TFlashStartOptions options;
  // A lock in a folder that does not exist cannot be created, which is a different failure from a
  // lock already held and has its own message. With no record passed, the text is English.
  options.RuntimeFolder = dir.File("no-such-folder") + "/";
  options.Dialogs = &dialogs;
  EXPECT_EQ(StartFlashWindow(nullptr, nullptr, nullptr, options), 1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "It is impossible to Create a starting flag. The start is impossible.");
}

TEST(FlashEntries, StandAloneStartIsNotHosted) {
  Application();
  TempDir dir;
  ScriptedDialogs dialogs;
  TFlashStartOptions options;
  options.RuntimeFolder = dir.Path().string() + "/";
  options.Dialogs = &dialogs;
  options.Module = "none";  // never the machine's real port
  bool shown = false;
  options.OnShown = [&](TFlashForm& form) {
    shown = true;
    EXPECT_FALSE(form.Controller().Setup().Hosted);
    EXPECT_FALSE(form.SpeedButton6->isEnabled());
    // Closes the window from inside, because RunFlashWindow does not return while it is open.
    form.reject();
  };
  RunFlashWindow(options);
  EXPECT_TRUE(shown);
  // The lock is given back when the window closes.
  TInstanceLock after;
  EXPECT_EQ(after.Acquire(options.RuntimeFolder, kFlashInstanceLock), TInstanceLockResult::Acquired);
}

TEST(FlashEntries, SharedLibraryExportsTheFourEntries) {
  // RTLD_NOW resolves the library's symbols while loading, so a missing dependency fails here with
  // a readable error and not later inside a call. RTLD_LOCAL keeps its symbols out of lookups by
  // other libraries.
  void* library = ::dlopen(ProgramPath("BV_Flash.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  for (const char* entry : {"Run", "StartFlash", "StopFlash", "QueryVersion"}) {
    EXPECT_NE(::dlsym(library, entry), nullptr) << entry;
  }
  EXPECT_EQ(::dlsym(library, "StartFlashWindow"), nullptr);  // nothing else leaves the library
  using TQueryVersion = std::uint32_t (*)();
  using TStopFlash = std::int32_t (*)();
  EXPECT_EQ(reinterpret_cast<TQueryVersion>(::dlsym(library, "QueryVersion"))(), 1u);
  EXPECT_EQ(reinterpret_cast<TStopFlash>(::dlsym(library, "StopFlash"))(), 0);  // no window to close
  ::dlclose(library);
}

// Takes the editor's own path: detect the library, launch it, and stop it through
// StopRunningPlugin. LaunchPlugin blocks while the window is open, so the stop request comes from
// a timer started beforehand.
TEST(FlashEntries, EditorLaunchesTheFlashSenderAndStopsIt) {
  Application();
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);  // this test's own lock folder
  TScriptedMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  TsIni settings(dir.File("Banvero.ini"));
  ASSERT_TRUE(settings.WriteString("Flash", "Module", "sim:" + dir.File("m.img") + ",busy=0"));
  TStrokeArray document;
  document.SetLibrary(0);

  const std::string programFolder = std::string(BANVERO_PROGRAM_DIR) + "/";
  TPluginLaunchRequest request;
  request.kind = TPluginKind::Flash;
  request.programFolder = programFolder;
  request.present = DetectPlugins(programFolder).flash;
  request.document = &document;
  request.settings = &settings;
  std::vector<std::string> titles;
  request.setTitle = [&](const std::string& title) { titles.push_back(title); };
  EXPECT_TRUE(request.present);

  // Asks until the window is there to take the request, as the session's end would.
  std::string shownTitle;
  // Empty means there was no running plugin to ask, which differs from a plugin that answered 0.
  // The last check relies on this: after the window closes, the result is empty again.
  std::optional<std::int32_t> stopped;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = QApplication::activeModalWidget();
    // The timer keeps firing after a successful stop while the window is closing. Returning here
    // keeps the recorded 1 from being overwritten by a later answer.
    if (window == nullptr || stopped == 1) return;
    shownTitle = Str(window->windowTitle());
    stopped = StopRunningPlugin();
  });
  poll.start(20);
  EXPECT_EQ(LaunchPlugin(request), TPluginLaunchResult::Done);
  // The presenter is a local object, so it has to be unregistered before it goes out of scope.
  SetMessagePresenter(nullptr);
  EXPECT_EQ(shownTitle, "Flash Sender (LPT1 0x378)");
  EXPECT_EQ(stopped, std::optional<std::int32_t>(1));
  EXPECT_EQ(titles, std::vector<std::string>{"Banvero - Flash-Module"});
  EXPECT_FALSE(StopRunningPlugin().has_value());
}

// One changed header byte: the window describes the damage and writes
// nothing until the user chooses; Format needs a second yes.
TEST(FlashForm, DamagedHeaderIsRepairedOrFormattedOnlyWhenChosen) {
  struct Case {
    const char* what;
    // Used in order, one for each question. With none queued, the repair question is answered
    // Cancel, which closes the window just as refusing the format confirmation does.
    std::vector<TFlashAnswer> answers;
    bool untouched;
    int files;  // listed afterwards; -1 when the window closed
  };
  const Case cases[] = {
      {"no answer", {}, true, -1},
      {"repair", {TFlashAnswer::Repair}, false, 18},
      {"format, not confirmed", {TFlashAnswer::Format, TFlashAnswer::No}, true, -1},
      {"format, confirmed", {TFlashAnswer::Format, TFlashAnswer::Yes}, false, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string image = dir.File("damaged.img");
    {
      // The block ends before the image is altered, so the module has let go of the file by then.
      // The table borrows the module and, declared after it, is destroyed first.
      auto module = MakeModule(0x90, image);
      auto fat = MakeFat(*module);
      for (int i = 0; i < 18; ++i) {
        ASSERT_EQ(fat->StoreNamed(Pattern(100 + i, static_cast<std::uint8_t>(i)), "F" + std::to_string(i) + ".BIN",
                                  1.0 + i),
                  kFatDone);
      }
    }
    ChangeImageByte(image, 1, 'X');  // "SHCM" -> "SXCM"
    const std::string before = ReadBytes(image);

    Form f(0, false, "none");  // the answers must be there before the damaged module opens
    f.form.reset();
    // Opening without a module left its driver message behind. It is cleared so that messages[0]
    // below is the question about the damage.
    f.dialogs.messages.clear();
    f.dialogs.answers.assign(c.answers.begin(), c.answers.end());
    f.Open(0, false, "sim:" + image + ",busy=0");
    ASSERT_FALSE(f.dialogs.messages.empty()) << c.what;
    const ShownMessage& question = f.dialogs.messages[0];
    EXPECT_EQ(question.buttons, TFlashButtons::RepairFormatClose) << c.what;
    EXPECT_NE(question.text.find("its header does not read as a formatted table"), std::string::npos) << question.text;
    if (c.answers.size() == 2) {
      ASSERT_GE(f.dialogs.messages.size(), 2u) << c.what;
      // The 18 files can still be counted although the header is unreadable, so the confirmation
      // says what formatting would cost.
      EXPECT_NE(f.dialogs.messages[1].text.find("loses 18 files"), std::string::npos) << f.dialogs.messages[1].text;
      EXPECT_EQ(f.dialogs.messages[1].buttons, TFlashButtons::YesNoDefaultNo) << c.what;
    }
    QApplication::processEvents();  // a close the controller asked for
    if (c.files < 0) {
      EXPECT_FALSE(f.form->isVisible()) << c.what;
    } else {
      EXPECT_TRUE(f.form->isVisible()) << c.what;
      // The grid does not shrink below two rows: 18 files give 19 with the heading, while a
      // freshly formatted module gives 2, the second one blank.
      EXPECT_EQ(f.form->FilesGrid->model()->rowCount(), std::max(2, c.files + 1)) << c.what;
      if (c.files > 0) EXPECT_EQ(f.Cell(18, 1), "F17.BIN") << c.what;
      EXPECT_TRUE(f.form->SpeedButton1->isEnabled()) << c.what;
    }
    // Closing the window releases the module, so the bytes read next are the final ones.
    f.form.reset();
    const std::string after = ReadBytes(image);
    if (c.untouched) {
      EXPECT_EQ(after, before) << c.what;
    } else {
      EXPECT_EQ(after.substr(0, 5), std::string("SHCM\0", 5)) << c.what;
    }
  }
}
