// The bare Qt Widgets window bench-editor compares the editor's start with: a
// program of its own, so it pays only for the Qt libraries it links. It prints
// "painted" on stdout at its first paint and quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

#include "PaintSignal.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PaintSignal signal;
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("Minimal window"), &window));
  window.resize(570, 400);
  window.centralWidget()->installEventFilter(&signal);
  window.show();
  return app.exec();
}
