// The bare Qt Widgets window bench-editor compares the editor's start with: a
// program of its own, so it pays only for the Qt libraries it links. It prints
// "painted" on stdout at its first paint and quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

namespace {

class PaintSignal : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::puts("painted");
      std::fflush(stdout);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace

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
