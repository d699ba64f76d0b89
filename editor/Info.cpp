/*
 * Shows a list of text lines in a fixed-size dialog: the constructor joins them into a read-only
 * memo above an OK button, Lines() splits the memo's text again, and each show centres the window
 * and gives the button the focus.
 */
#include "editor/Info.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "core/Translation.h"

namespace banvero {

namespace {
constexpr int kClientWidth = 342;
constexpr int kClientHeight = 210;
constexpr int kMemoHeight = 177;
}  // namespace

TInfoForm::TInfoForm(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("InfoForm"));
  setWindowTitle(QString::fromStdString(Tr("Library Info")));
  setFixedSize(kClientWidth, kClientHeight);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("InfoMemo"));
  memo_->setReadOnly(true);
  memo_->setAccessibleName(QString::fromStdString(Tr("Library Info")));
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont bold = memo_->font();
  bold.setBold(true);
  memo_->setFont(bold);
  memo_->setGeometry(0, 0, kClientWidth, kMemoHeight);
  QStringList text;
  for (const std::string& line : lines) text.push_back(QString::fromStdString(line));
  memo_->setPlainText(text.join(QLatin1Char('\n')));

  // Escape anywhere in the window rejects the dialog, as the button closes it.
  ok_ = new QPushButton(QString::fromStdString(Tr("OK")), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  // 210 - 177 - 8 leaves a button 25 pixels high with 4 pixels free above and below; across, (342
  // - 76) / 2 puts it at x = 133.
  const int buttonHeight = kClientHeight - kMemoHeight - 8;
  const int buttonWidth = 76;
  ok_->setGeometry((kClientWidth - buttonWidth) / 2, kMemoHeight + 4, buttonWidth, buttonHeight);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the memo, not the list passed in: a line that held a line break comes back as two, and an
// empty list as one empty string, because split() keeps empty parts.
QStringList TInfoForm::Lines() const { return memo_->toPlainText().split(QLatin1Char('\n')); }

void TInfoForm::showEvent(QShowEvent* event) {
  // Centred on the screen.
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
  // The memo comes first in the tab order, so the button is given the focus explicitly.
  ok_->setFocus();
}

}  // namespace banvero
