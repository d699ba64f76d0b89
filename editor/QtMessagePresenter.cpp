#include "editor/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

#include "editor/Main.h"
#include "shell/InterfaceLanguage.h"
#include "shell/SettingsLocation.h"
#include "shell/qt/QtLanguage.h"

namespace banvero {

namespace {
QMessageBox::StandardButtons ButtonsOf(TMessageButtons buttons) {
  switch (buttons) {
    case TMessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TMessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TMessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMessageButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information: return QMessageBox::Information;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Error: return QMessageBox::Critical;
    case TMessageIcon::Question: return QMessageBox::Question;
    case TMessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

int ResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok: return kMessageOk;
    case QMessageBox::Cancel: return kMessageCancel;
    case QMessageBox::Yes: return kMessageYes;
    case QMessageBox::No: return kMessageNo;
    default: return kMessageCancel;  // closed with Escape or the close box
  }
}
}  // namespace

int TQtMessagePresenter::Present(const TMessageText& message, TMessageStyle style) {
  // The buttons speak the language of the texts, also in a box shown before the window.
  UseQtLanguage(CurrentLanguageCode(), ProgramFolder());
  QString text = QString::fromStdString(message.text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(style.icon), QString::fromStdString(message.caption), text, ButtonsOf(style.buttons),
                  MainForm());
  if (!message.detail.empty()) {
    QString detail = QString::fromStdString(message.detail);
    detail.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setInformativeText(detail);
  }
  return ResultOf(box.exec());
}

}  // namespace banvero
