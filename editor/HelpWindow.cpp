#include "editor/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

#include "core/Translation.h"

namespace banvero {

namespace {

constexpr QChar kObject(0xFFFC);  // where a picture sits in the text

// The rich text engine knows no <figure>: a picture and the heading before
// it end up on one line, and the page's proportional line height then adds
// half a picture of empty space. Each picture gets a block of its own with
// plain line height, so the page reads as it does in a browser.
void GivePicturesTheirOwnLines(QTextDocument& document) {
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const int at = text.indexOf(kObject);
    if (at < 0) continue;
    // Text before the picture goes on its own line; the loop then meets the picture's block.
    if (!text.left(at).trimmed().isEmpty()) {
      cursor.setPosition(block.position() + at);
      cursor.insertBlock();
      continue;
    }
    // Text after the picture (its caption) starts a line of its own too.
    if (!text.mid(at + 1).trimmed().isEmpty()) {
      cursor.setPosition(block.position() + at + 1);
      cursor.insertBlock();
    }
    QTextBlockFormat format = block.blockFormat();
    format.setLineHeight(100, QTextBlockFormat::SingleHeight);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
  }
  cursor.endEditBlock();
}

}  // namespace

THelpWindow::THelpWindow(const QString& manualPath, std::function<void(const QUrl&)> openOutside, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      manualPath_(manualPath),
      manualFolder_(QFileInfo(manualPath).absoluteDir().canonicalPath()),
      openOutside_(std::move(openOutside)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QString::fromStdString(Tr("Manual")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("ManualText"));
  browser_->setAccessibleName(QString::fromStdString(Tr("Manual")));
  // Every link comes to Follow, which decides where it opens.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] { GivePicturesTheirOwnLines(*browser_->document()); });
  layout->addWidget(browser_);
  resize(860, 620);  // the pictures of the manual are 720 pixels wide
  browser_->setSource(QUrl::fromLocalFile(manualPath_));
  browser_->setFocus();
}

// A page of the manual's own folder, not a file elsewhere on the computer.
bool THelpWindow::InManual(const QUrl& target) const {
  if (!target.isLocalFile() || manualFolder_.isEmpty()) return false;
  const QFileInfo file(target.toLocalFile());
  const QString canonical = file.canonicalFilePath();
  return file.isFile() && !canonical.isEmpty() && canonical.startsWith(manualFolder_ + QLatin1Char('/'));
}

void THelpWindow::Follow(const QUrl& link) {
  const QUrl target = browser_->source().resolved(link);
  if (InManual(target)) {
    browser_->setSource(target);
    return;
  }
  if (openOutside_) openOutside_(target);
}

}  // namespace banvero
