#include "editor/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>

#include "core/Translation.h"

namespace banvero {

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
