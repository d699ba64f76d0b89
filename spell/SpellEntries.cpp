// The exports of BV_Spell.so: QueryVersion, StartSpell and StopSpell, called
// by the editor with C linkage. No exception leaves them.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "PersonalWords.h"
#include "SpellDialog.h"
#include "SpellDictionary.h"
#include "about/SpellerLanguages.h"
#include "core/PluginRecord.h"
#include "core/StrokeArray.h"

namespace {

using namespace banvero;
using namespace banvero::spell;

// The host reads this through QueryVersion, so it has to stay in step with the signatures of the
// exports.
constexpr std::uint32_t kSpellVersion = 2;

using TTextReplaceFunc = void (*)(std::int32_t commandNumber, const char* text);

// Set only while RunSpell has its dialog on the stack, so it serves both as the guard against a
// second check and as StopSpell's way to the running one. A QPointer goes null by itself when the
// dialog is destroyed.
QPointer<TSpellDialog> g_dialog;

// The handle is compared by address with the top-level widgets and not dereferenced, so a null or
// foreign handle just falls back to the active window, which may itself be null.
QWidget* HostWindow(void* handle) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget == handle) return widget;
  return QApplication::activeWindow();
}

void Tell(QWidget* parent, const QString& text, QMessageBox::Icon icon, const char* name, int language) {
  QMessageBox box(icon, SpellText("Spell Check", "Проверка орфографии", "მართლწერის შემოწმება", language), text, QMessageBox::Ok, parent);
  box.setObjectName(name);
  box.exec();
}

int RunSpell(void* handle, const TPluginRecord& record, TTextReplaceFunc replace, int localeId) {
  const auto* document = static_cast<const TStrokeArray*>(record.Commands);
  if (document == nullptr || replace == nullptr || g_dialog != nullptr) return 0;
  // Declared before the dialog, so it is destroyed after it: widgets need a living QApplication.
  // It stays empty when the host already has one.
  std::unique_ptr<QApplication> ownApplication;
  if (QApplication::instance() == nullptr) {
    // QApplication keeps references to argc and argv for as long as it lives, hence the statics.
    static int argc = 1;
    static char name[] = "BV_Spell";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  QWidget* parent = HostWindow(handle);
  const int language = record.Language;
  std::unique_ptr<TSpellDictionary> dictionary = TSpellDictionary::Open(localeId, kHunspellFolder);
  if (dictionary == nullptr) {
    Tell(parent,
         SpellText("No spelling dictionary is installed.", "Словари для проверки орфографии не установлены.",
                   "მართლწერის ლექსიკონი დაყენებული არ არის.", language),
         QMessageBox::Warning, "spellNoDictionary", language);
    return 0;
  }
  TPersonalWords personal(dictionary->Code());
  TSpellSession session(*dictionary, &personal,
                        [replace](int command, const std::string& text) { replace(command, text.c_str()); }, language);
  TSpellDialog dialog(language, parent);
  g_dialog = &dialog;
  const TSpellResult result = session.Run(SpellTexts(*document), dialog);
  // Cleared before the closing message, so StopSpell returns 0 while that box is open.
  g_dialog = nullptr;
  if (!result.stopped)
    Tell(parent, SpellText("The spelling check is complete.", "Проверка орфографии завершена.",
                           "მართლწერის შემოწმება დასრულდა.", language),
         QMessageBox::Information, "spellDone", language);
  return 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t QueryVersion() { return kSpellVersion; }

// Returns 1 once a check has run, even if the user stopped it; 0 stands for a null record,
// document or callback, a check already running, no dictionary, or an exception.
__attribute__((visibility("default"))) std::int32_t StartSpell(void* window, TPluginRecord* record,
                                                               TTextReplaceFunc replace, std::int32_t language) {
  if (record == nullptr) return 0;
  try {
    const TPluginRecord copy = *record;
    return RunSpell(window, copy, replace, language);
  } catch (...) {
    g_dialog = nullptr;
    return 0;
  }
}

// Ends a running check; 1 when one was running.
__attribute__((visibility("default"))) std::int32_t StopSpell() {
  if (g_dialog == nullptr) return 0;
  g_dialog->StopAsking();
  return 1;
}
}
