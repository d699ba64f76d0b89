// Editor start-up and grid paint, against a minimal Qt Widgets window measured
// in the same run. Start-up is measured from the start of a fresh process to
// its first paint (the program runs itself with --child-*), with the program
// folder the editor is built into: its plug-ins and its catalogues, and a
// returning user's settings in Russian. Grid paint is measured at the first and
// at the last page of a long program. Prints only "<name> <value> <unit>" lines
// on stdout.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PaintSignal.h"
#include "core/CommandCatalogue.h"
#include "editor/BoardPanel.h"
#include "editor/Main.h"
#include "shell/SettingsLocation.h"
#include "shell/MessageCatalogue.h"
#include "shell/ScriptedMessagePresenter.h"

using namespace banvero;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStartRuns = 11;
constexpr int kPaintRuns = 100;
constexpr int kPaintPasses = 7;
constexpr int kCommands = 300000;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The editor's start as the program makes it, up to its first painted grid.
int RunEditorChild(int argc, char** argv) {
  QApplication app(argc, argv);
  PaintSignal signal;
  TScriptedMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  {
    // A returning user's start: the settings file holds what the last run stored.
    TMainFormOptions options;
    options.settingsFile = argc > 2 ? argv[2] : "";
    options.programFolder = ProgramFolder();
    TMainForm form(options);
    form.Grid(0)->viewport()->installEventFilter(&signal);
    form.show();
    app.exec();
  }
  SetMessagePresenter(nullptr);
  return 0;
}

// Milliseconds from the fork of `program argument settings` until it reports its first paint.
double StartUpMs(const char* program, const char* argument, const char* settings) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 2);
    ::execl(program, program, argument, settings, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[16] = {};
  const ssize_t got = ::read(out[0], buffer, sizeof buffer);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return got > 0 ? ms : -1;
}

double PaintMs(QWidget& widget) {
  widget.repaint();  // warm caches (glyph pixmaps, fonts)
  const auto start = Clock::now();
  for (int i = 0; i < kPaintRuns; ++i) widget.repaint();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kPaintRuns;
}

// Paint times of the first and the last page, in passes that alternate
// between the two, so a change in the machine's speed falls on both.
struct PagePaint {
  std::vector<double> first, last;
};

PagePaint PaintFirstAndLastPage(TMainForm& form, int rows) {
  PagePaint paint;
  for (int pass = 0; pass < kPaintPasses; ++pass) {
    form.Grid(0)->MoveTo(2, 1);
    QApplication::processEvents();
    paint.first.push_back(PaintMs(*form.Grid(0)->viewport()));
    form.Grid(0)->MoveTo(2, rows);
    QApplication::processEvents();
    paint.last.push_back(PaintMs(*form.Grid(0)->viewport()));
  }
  return paint;
}

class MinimalPaint : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::darkYellow);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Minimal window"));
  }
};

double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time over wall time while the window stands still and its board view
// plays a running text: what the playing board costs the machine.
double RunBoardView(TMainForm& form) {
  constexpr int kPlayMs = 4000;
  form.resize(1000, 760);
  form.show();
  TStrokeArray& document = form.Document(0);
  document.Add(static_cast<std::uint8_t>(kRunningString), "RUNNING TEXT ON THE BOARD 0123456789");
  document.Add(static_cast<std::uint8_t>(kDelayCode), "1");
  form.Grid(0)->MoveTo(2, 1);
  // Let the window settle and the board start before measuring.
  QEventLoop settle;
  QTimer::singleShot(500, &settle, &QEventLoop::quit);
  settle.exec();
  const long long firstFrame = form.BoardView()->Play(0).FrameIndex();
  const double cpuStart = ProcessCpuSeconds();
  const auto wallStart = Clock::now();
  QEventLoop play;
  QTimer::singleShot(kPlayMs, &play, &QEventLoop::quit);
  play.exec();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  // A board that did not move measured nothing.
  const bool played = form.BoardView()->Play(0).FrameIndex() != firstFrame;
  document.ClearModified();
  form.close();
  return played ? cpu / wall : -1;
}

double BoardViewCpuRatio() {
  char folder[] = "/tmp/bench-editor-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return -1;
  TMainFormOptions options;
  options.settingsFile = std::string(folder) + "/Banvero.ini";
  double ratio = -1;
  {
    TMainForm form(options);
    ratio = RunBoardView(form);
  }
  std::remove(options.settingsFile.c_str());
  ::rmdir(folder);
  return ratio;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 1 && std::strcmp(argv[1], "--child-editor") == 0) return RunEditorChild(argc, argv);
  const std::string minimalWindow = ProgramFolder() + "bench-minimal-window";

  char startFolder[] = "/tmp/bench-editor-XXXXXX";
  if (::mkdtemp(startFolder) == nullptr) return 1;
  const std::string startSettings = std::string(startFolder) + "/Banvero.ini";
  {
    // A returning user who reads the editor in Russian: the catalogue is loaded at start.
    FILE* settings = std::fopen(startSettings.c_str(), "w");
    if (settings == nullptr) return 1;
    std::fputs("[Common]\nLang=1\n", settings);
    std::fclose(settings);
  }
  std::vector<double> editor, minimal, ratio;
  StartUpMs(argv[0], "--child-editor", startSettings.c_str());  // warms the file cache
  StartUpMs(minimalWindow.c_str(), "--child-minimal", startSettings.c_str());
  for (int i = 0; i < kStartRuns; ++i) {
    minimal.push_back(StartUpMs(minimalWindow.c_str(), "--child-minimal", startSettings.c_str()));
    editor.push_back(StartUpMs(argv[0], "--child-editor", startSettings.c_str()));
    ratio.push_back(editor.back() / minimal.back());
  }
  std::remove(startSettings.c_str());
  ::rmdir(startFolder);
  std::printf("editor_startup_ms %.1f ms\n", Median(editor));
  std::printf("minimal_window_startup_ms %.1f ms\n", Median(minimal));
  std::printf("editor_startup_ratio %.2f x\n", Median(ratio));

  QApplication app(argc, argv);
  TScriptedMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  char folder[] = "/tmp/bench-editor-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  TMainFormOptions options;
  options.settingsFile = std::string(folder) + "/Banvero.ini";
  double gridMs = 0, gridEndMs = 0, gridEndRatio = 0;
  QSize gridSize;
  {
    TMainForm form(options);
    form.resize(1000, 760);
    form.show();
    TStrokeArray& document = form.Document(0);
    document.BeginUpdate();
    // One font command at the top: every later row takes its font from there.
    document.Add(2, {});
    for (int i = 1; i < kCommands; ++i) {
      const int code = i % 3 == 0 ? kDelayCode : (i % 3 == 1 ? kRunningString : 13);
      document.Add(static_cast<std::uint8_t>(code), code == kDelayCode ? "5" : "HELLO WORLD 0123456789");
    }
    document.EndUpdate();
    QApplication::processEvents();
    gridSize = form.Grid(0)->viewport()->size();
    const PagePaint paint = PaintFirstAndLastPage(form, kCommands);
    gridMs = Median(paint.first);
    gridEndMs = Median(paint.last);
    std::vector<double> endRatio;
    for (std::size_t i = 0; i < paint.first.size(); ++i) endRatio.push_back(paint.last[i] / paint.first[i]);
    gridEndRatio = Median(endRatio);
    form.Document(0).ClearModified();
    form.close();
  }
  std::remove(options.settingsFile.c_str());
  ::rmdir(folder);
  MinimalPaint minimalWidget;
  minimalWidget.resize(gridSize);
  minimalWidget.show();
  QApplication::processEvents();
  const double minimalMs = PaintMs(minimalWidget);
  std::printf("grid_paint_first_page_ms %.3f ms\n", gridMs);
  std::printf("grid_paint_last_page_ms %.3f ms\n", gridEndMs);
  std::printf("grid_paint_end_ratio %.2f x\n", gridEndRatio);
  std::printf("minimal_window_paint_ms %.3f ms\n", minimalMs);
  std::printf("grid_paint_ratio %.2f x\n", gridMs / minimalMs);
  std::printf("board_view_cpu_ratio %.3f ratio\n", BoardViewCpuRatio());
  SetMessagePresenter(nullptr);
  return 0;
}
