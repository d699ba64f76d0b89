// A small Qt Widgets program for the Windows build check: a window titled from
// its command line, holding a table of board programs. It writes what it runs
// on (platform plug-in, style, table size) to a report file once its window
// is shown, so the test can tell that the deployed plug-ins were loaded.
//
//   qt-window-check TITLE REPORT_FILE [SECONDS]
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 3) return 2;
  const QString title = args.at(1);
  const QString reportFile = args.at(2);
  const int seconds = args.size() > 3 ? args.at(3).toInt() : 120;

  QWidget window;
  window.setWindowTitle(title);
  auto* table = new QTableWidget(3, 2, &window);
  table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Text")});
  const QStringList texts = {QStringLiteral("Opening hours 9-18"), QStringLiteral("Платформа 2"),
                             QStringLiteral("ტაბლო")};
  for (int row = 0; row < texts.size(); ++row) {
    table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    table->setItem(row, 1, new QTableWidgetItem(texts.at(row)));
  }
  table->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(table);
  window.resize(420, 200);
  window.show();

  QTimer::singleShot(0, &window, [&] {
    QFile report(reportFile);
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate)) QApplication::exit(3);
    const QString text = QStringLiteral("platform %1\nstyle %2\nrows %3\ncell %4\nvisible %5\n")
                             .arg(QGuiApplication::platformName(), app.style()->name())
                             .arg(table->rowCount())
                             .arg(table->item(1, 1)->text())
                             .arg(window.isVisible() ? 1 : 0);
    report.write(text.toUtf8());
  });
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}
