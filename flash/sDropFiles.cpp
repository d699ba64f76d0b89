/*
 * Makes a widget a target for desktop files by filtering its events, so the widget needs no
 * subclass of its own. The accept-drops flag and the filter are set and removed together as the
 * object is switched or its window changes. A drop stores its point and local paths before the
 * signal is raised, so receivers can read them from the object.
 */
#include "flash/sDropFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace banvero {

namespace {
bool HasLocalFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}
}  // namespace

TsDropFiles::TsDropFiles(QWidget* owner) : QObject(owner), owner_(owner) {}

void TsDropFiles::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active) {
    Register(DropWindow());
  } else {
    Unregister(DropWindow());
  }
}

void TsDropFiles::SetDropWindow(QWidget* window) {
  // The old window is released before dropWindow_ changes, because DropWindow() would then name
  // the new one.
  if (active_) Unregister(DropWindow());
  dropWindow_ = window;
  if (active_) Register(DropWindow());
}

void TsDropFiles::Register(QWidget* window) {
  if (window == nullptr) return;
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

void TsDropFiles::Unregister(QWidget* window) {
  // Null once the widget has been destroyed, as the QPointer members clear themselves.
  if (window == nullptr) return;
  window->setAcceptDrops(false);
  window->removeEventFilter(this);
}

// Installed only while active (Register/Unregister follow SetActive).
bool TsDropFiles::eventFilter(QObject* watched, QEvent* event) {
  if (watched != DropWindow()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (HasLocalFiles(drag->mimeData())) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      dropPoint_ = drop->position().toPoint();
      // Paths from an earlier drop must not mix with these.
      fileList_.clear();
      for (const QUrl& url : drop->mimeData()->urls()) {
        if (url.isLocalFile()) fileList_.append(url.toLocalFile());
      }
      drop->acceptProposedAction();
      emit OnDropFiles();
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace banvero
