#pragma once
// TsDropFiles: lets a widget take files dropped on it from the desktop. While
// Active, a drop of local files fills FileList (full paths, in the order the
// desktop gives them) and DropPoint, and raises OnDropFiles.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace banvero {

class TsDropFiles : public QObject {
  Q_OBJECT

 public:
  explicit TsDropFiles(QWidget* owner);

  bool Active() const { return active_; }
  void SetActive(bool active);
  // The widget that accepts drops; the owner when none is set.
  QWidget* DropWindow() const { return dropWindow_ ? dropWindow_.data() : owner_.data(); }
  void SetDropWindow(QWidget* window);

  const QStringList& FileList() const { return fileList_; }
  QPoint DropPoint() const { return dropPoint_; }

 signals:
  void OnDropFiles();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Register(QWidget* window);
  void Unregister(QWidget* window);

  QPointer<QWidget> owner_;
  QPointer<QWidget> dropWindow_;
  bool active_ = false;
  QStringList fileList_;
  QPoint dropPoint_;
};

}  // namespace banvero
