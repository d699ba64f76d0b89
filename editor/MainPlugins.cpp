// The window's side of the plug-ins: which are present, the font plug-in for
// the window's life, the Preview File / Spell Check / Flash-Module commands
// through the common launch frame, and the speller language menu.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <cstdio>

#include "core/Translation.h"
#include "editor/Main.h"
#include "editor/sStatusBar.h"
#include "shell/SpellerChoice.h"
#include "shell/sIni.h"

namespace banvero {

void TMainForm::DetectPluginsAtCreation() {
  plugins_ = DetectPlugins(options_.programFolder);
  pluginActivity_ = kActivityNone;
  // A library that is there but may not be trusted is not loaded; say so
  // rather than let its command claim a library is missing.
  for (const TPluginFileCheck& refused : plugins_.refused) {
    std::fprintf(stderr, "Banvero: %s\n", refused.Sentence().c_str());
  }
  if (plugins_.refused.empty()) return;
  // The status bar and the interface language come later in the window's creation.
  QTimer::singleShot(0, this, [this] {
    const TPluginFileCheck& refused = plugins_.refused.front();
    ShowStatusMessage(QString::fromStdString(Tr("The plug-in %1 was not loaded: %2."))
                          .arg(QString::fromStdString(refused.file), QString::fromStdString(Tr(refused.why))),
                      false);
  });
}

void TMainForm::LoadFontPlugin() {
  if (fontPlugin_.Load(options_.programFolder, plugins_.font, fontStream_) != TFontPluginStatus::Loaded) return;
  for (TStrokeArray& document : documents_) fontPlugin_.InstallHooks(document);
}

void TMainForm::UnloadFontPlugin() {
  // The documents must not call into the library once it is gone.
  for (TStrokeArray& document : documents_) {
    document.TranslateHook = nullptr;
    document.UnTranslateHook = nullptr;
  }
  fontPlugin_.Unload();
}

// ---- speller languages and the Tools menu -----------------------------------------------

void TMainForm::BuildSpellerMenu() {
  for (QAction* item : spellerActions_) delete item;
  spellerActions_.clear();
  std::vector<TSpellerLanguage> languages;
  if (plugins_.spell) languages = SpellerLanguages(kLanguageNameLocal, options_.spellerFolder);
  // Without a dictionary there is nothing to check with.
  if (languages.empty()) plugins_.spell = false;
  std::vector<int> tags;
  for (const TSpellerLanguage& language : languages) {
    QAction* item = spellerMenu_->addAction(QString::fromStdString(language.name));
    item->setCheckable(true);
    item->setData(language.localeId);
    item->setStatusTip(QString::fromStdString(Tr("Locale ID: ") + std::to_string(language.localeId)));
    spellerGroup_->addAction(item);
    const int tag = language.localeId;
    connect(item, &QAction::triggered, this, [this, tag] { ini_->WriteInteger("Common", "SpellLang", tag); });
    spellerActions_.push_back(item);
    tags.push_back(tag);
  }
  const int checked = CheckedSpellerEntry(tags, ini_->ReadInteger("Common", "SpellLang", 0));
  if (checked >= 0) {
    spellerActions_[static_cast<std::size_t>(checked)]->setChecked(true);
    ini_->WriteInteger("Common", "SpellLang", tags[static_cast<std::size_t>(checked)]);
  }
  spellerMenu_->menuAction()->setVisible(plugins_.spell);
  spellerMenu_->menuAction()->setEnabled(!spellerActions_.empty());
}

void TMainForm::RetranslateSpellerMenu() {
  if (spellerActions_.empty()) return;
  // The names are the interface language's names of the languages.
  const std::vector<TSpellerLanguage> languages = SpellerLanguages(kLanguageNameLocal, options_.spellerFolder);
  for (QAction* item : spellerActions_) {
    const int tag = item->data().toInt();
    for (const TSpellerLanguage& language : languages) {
      if (language.localeId == tag) item->setText(QString::fromStdString(language.name));
    }
    item->setStatusTip(QString::fromStdString(Tr("Locale ID: ") + std::to_string(tag)));
  }
}

void TMainForm::UpdateToolsMenu() { toolsMenu_->menuAction()->setVisible(plugins_.spell || plugins_.preview); }

// ---- launching ---------------------------------------------------------------------------------

void TMainForm::SetApplicationTitle(const QString& title) {
  applicationTitle_ = title;
  // What a taskbar shows for the application.
  setWindowIconText(title);
}

void TMainForm::RunPlugin(TPluginKind kind) {
  if (kind == TPluginKind::Spell && !IsDoubleBoard(Library())) {
    // The text being typed is taken over before the checker reads the document.
    for (TsDrawGrid* grid : {grid1_, grid2_}) grid->HideEditor();
    QApplication::processEvents();
  }
  TPluginLaunchRequest request;
  request.kind = kind;
  request.programFolder = options_.programFolder;
  request.present = kind == TPluginKind::Preview ? plugins_.preview
                    : kind == TPluginKind::Spell ? plugins_.spell
                                                 : plugins_.flash;
  request.document = &documents_[0];
  request.settings = ini_.get();
  request.applicationWindow = this;
  request.setTitle = [this](const std::string& title) {
    SetApplicationTitle(QString::fromStdString(title));
    if (pluginActivity_ != kActivityNone && OnPluginRunning) OnPluginRunning();
  };
  TPluginFrame frame;
  frame.enter = [this](int activity, const std::string& statusWord) {
    EnterBusyLock();
    pluginActivity_ = activity;
    statusBar_->SetPanelText(1, QString::fromStdString(statusWord));
    statusBar_->update();
  };
  frame.leave = [this] { LeaveBusyLock(true); };
  // Whatever a plug-in replaces in the document is one step.
  Step(0, kind == TPluginKind::Spell ? step::kSpellCheck : step::kChange, [&] { RunPluginCommand(request, frame); });
}

void TMainForm::PreviewClick() { RunPlugin(TPluginKind::Preview); }
void TMainForm::SpellCheckClick() { RunPlugin(TPluginKind::Spell); }
void TMainForm::FlashModuleClick() { RunPlugin(TPluginKind::Flash); }

void TMainForm::SessionEnding() {
  if (pluginActivity_ != kActivityNone) StopRunningPlugin();
  if (OnCloseToolWindows) OnCloseToolWindows();
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace banvero
