// Library Info, the about box, the bug report mail and the manual.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QUrl>

#include "about/Utilities.h"
#include "core/Translation.h"
#include "about/About.h"
#include "editor/Info.h"
#include "editor/Main.h"
#include "editor/UrlOpener.h"
#include "editor/model/LibraryInfo.h"
#include "editor/model/TransferReport.h"
#include "shell/MessageCatalogue.h"
#include "shell/sIni.h"
#include "support/SupportMail.h"

namespace banvero {

QDialog* TMainForm::ToolWindow() const { return toolWindow_.data(); }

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
  const std::string address = BugReportMailAddress(SupportRecipient(*ini_), ProgramFileVersion());
  OpenLink(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
}

std::string TMainForm::ManualPath() const { return options_.programFolder + Tr("manual/index.html"); }

void TMainForm::HelpClick() { OpenLink(QUrl::fromLocalFile(QString::fromStdString(ManualPath()))); }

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
