#pragma once
// The interface-language hook of the core. English source texts pass through
// Tr() every time they are shown; the shell installs the catalogue lookup.
#include <string>
#include <string_view>

namespace banvero {

using TextTranslator = std::string (*)(std::string_view english);

// Installs the translator used by Tr(); nullptr restores plain English.
void SetTextTranslator(TextTranslator translator);

// The translation of an English text in the current interface language (UTF-8).
std::string Tr(std::string_view english);

// Marks an English text kept in a table, so that the extraction of the
// catalogue template finds it; the text is translated where it is shown.
constexpr const char* N_(const char* english) { return english; }

}  // namespace banvero
