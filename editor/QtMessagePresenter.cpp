#include "editor/QtMessagePresenter.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

// Room the title bar takes besides the title: its icon, the close box and the frame.
constexpr int kTitleBarExtra = 120;

// A message box sizes itself to its text only, so a short text under a long
// title ("Communication Error") would cut the title; a spacer across the
// box's grid keeps it at least as wide as the title needs.
void FitTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  const QMargins margins = grid->contentsMargins();
  const int width = titleWidth - margins.left() - margins.right();
  if (width <= 0) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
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
  FitTitle(box);
  return ResultOf(box.exec());
}

}  // namespace banvero
