#pragma once
// Qt's own texts (the standard buttons of message boxes, the file, colour and
// font dialogs, the edit boxes' context menus) in the interface language.
// Qt's translation that the system ships comes first; our catalogue's entries
// with a Qt context ("QPlatformTheme", "QFileDialog", ...) fill the texts Qt
// has no translation of, e.g. everything in Georgian.
#include <string>
#include <string_view>

namespace banvero {

// Installs the translators for a catalogue code ("en", "ru", "ru_RU", "ka")
// in the running Qt application, replacing those of an earlier call; the same
// code again changes nothing. The result says whether Qt's own translation of
// the language was found.
bool UseQtLanguage(std::string_view code, const std::string& programFolder);

// The folders searched for qtbase_<language>.qm: translations/ in the program
// folder first, then Qt's own translations folder.
std::string QtTranslationFile(std::string_view code, const std::string& programFolder);

// The catalogue key of a Qt text: context, the byte 4 and the source text, as
// msgfmt stores an entry with msgctxt.
std::string QtCatalogueKey(std::string_view context, std::string_view source);

}  // namespace banvero
