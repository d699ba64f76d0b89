#pragma once
// THelpWindow: the manual inside the editor, so no browser is needed to read
// it. Links within the manual's folder are followed in the window (with
// Alt+Left and Alt+Right back and forth); any other link is handed to the
// desktop. Escape closes it.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QTextBrowser;

namespace banvero {

class THelpWindow : public QDialog {
  Q_OBJECT
 public:
  // `openOutside` takes the links that lead out of the manual (web, mail).
  THelpWindow(const QString& manualPath, std::function<void(const QUrl&)> openOutside, QWidget* parent = nullptr);

  const QString& ManualPath() const { return manualPath_; }
  QTextBrowser* Browser() const { return browser_; }
  // Follows a link as a click on it does: in the window or outside.
  void Follow(const QUrl& link);

 private:
  bool InManual(const QUrl& target) const;

  QString manualPath_;
  QString manualFolder_;
  std::function<void(const QUrl&)> openOutside_;
  QTextBrowser* browser_ = nullptr;
};

}  // namespace banvero
