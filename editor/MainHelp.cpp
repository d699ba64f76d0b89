// Library Info, the about box, the bug report mail and the manual window.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QUrl>

#include "about/Utilities.h"
#include "core/Translation.h"
#include "about/About.h"
#include "editor/HelpWindow.h"
#include "editor/Info.h"
#include "editor/Main.h"
#include "editor/UrlOpener.h"
#include "editor/model/LibraryInfo.h"
#include "editor/model/TransferReport.h"
#include "shell/MessageCatalogue.h"
#include "shell/sIni.h"
#include "support/SupportMail.h"

namespace banvero {

// The dialogs stored in this pointer are locals of the click handlers below, so a caller must not
// keep the result past their exec().
QDialog* TMainForm::ToolWindow() const { return toolWindow_.data(); }

THelpWindow* TMainForm::HelpWindow() const { return help_.data(); }

// The form lives on the stack and exec() blocks until it closes; toolWindow_ points to it only for
// that time and is cleared before the form is destroyed.
void TMainForm::LibraryInfoClick() {
  TLibraryInfoInput input;
  input.library = Library();
  input.fontPluginPresent = plugins_.font;
  input.fontName = fontPlugin_.FontName();
  input.offeredCommands = commandBox_->count();
  TInfoForm info(LibraryInfoLines(input), this);
  toolWindow_ = &info;
  info.exec();
  toolWindow_ = nullptr;
}

void TMainForm::AboutClick() {
  TAboutBox about(SupportRecipient(*ini_), ProgramFileVersion(), this);
  toolWindow_ = &about;
  about.exec();
  toolWindow_ = nullptr;
}

void TMainForm::BugReportClick() {
  // TolerantMode lets QUrl encode characters such as spaces in the composed address instead of
  // rejecting it.
  const std::string address = BugReportMailAddress(SupportRecipient(*ini_), ProgramFileVersion());
  OpenLink(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}

// The path itself goes through the translation, so each language can name its own manual. The
// folder is joined as it stands and must therefore end in a separator.
std::string TMainForm::ManualPath() const { return options_.programFolder + Tr("manual/index.html"); }

// One window, kept while it is closed; a change of language brings the manual of the new one.
void TMainForm::HelpClick() {
  const QString manual = QString::fromStdString(ManualPath());
  // The next line relies on the guarded pointer reading null once its window has been deleted.
  if (help_ != nullptr && help_->ManualPath() != manual) delete help_.data();
  if (help_ == nullptr) help_ = new THelpWindow(manual, [this](const QUrl& link) { OpenLink(link); }, this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

// Success is silent. On failure the warning needs a presenter; where there is none, nothing is
// shown.
void TMainForm::OpenLink(const QUrl& url) {
  const TUrlOpenResult result = OpenExternalUrl(url);
  if (result.opened) return;
  // Named in full, so it can be opened by hand.
  const std::string link = url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
  std::string text = FillPlaceholders(Tr("%1 could not be opened: no program on this computer took it. "
                                         "Open it by hand."),
                                      {link});
  if (!result.reason.empty()) text += "\r\n" + result.reason;
  if (TMessagePresenter* presenter = MessagePresenter())
    presenter->Present({text, Tr("Warning")}, {TMessageButtons::Ok, TMessageIcon::Warning});
}

}  // namespace banvero
