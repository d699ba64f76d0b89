/*
 * Loads the font plug-in library, looks up its entries one at a time and lets it write glyph bytes
 * straight into the caller's font stream. A failed step leaves through one exit that shows a
 * message and unloads, and all the checks come before the stream is first touched. The two
 * translation functions are kept as bare pointers into the library, so they and any hooks made
 * from them are good only until Unload, which a new Load and the destructor also call.
 */
#include "editor/model/FontPlugin.h"

#include <cstring>

#include "core/CodePage.h"
#include "shell/MessageCatalogue.h"

namespace banvero {

namespace {

constexpr unsigned kFontDamagedMessage = 20;
constexpr unsigned kFontTooOldMessage = 21;

// Takes the number of continuation bytes from each lead byte and checks them. The bytes D0 9F
// pass: D0 asks for one more and 9F has the top bits 10. The bytes CF F0 fail, since F0 is no
// continuation byte, so such a name is read as Windows-1251.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t follow = 0;
    if (lead < 0x80) {
      follow = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
    } else {
      return false;
    }
    // Must come before the loop: it keeps text[i + k] inside the string when a sequence is cut off
    // at the end.
    if (text.size() - i - 1 < follow) return false;
    for (std::size_t k = 1; k <= follow; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

}  // namespace

std::string FontNameFromPlugin(const char* name) {
  if (name == nullptr) return {};
  const std::string raw(name, ::strnlen(name, kFontNameLimit));
  return IsUtf8(raw) ? raw : Win1251ToUtf8(raw);
}

// The name is not cleared here, so FontName() still gives it when a check after QueryName fails.
TFontPluginStatus TFontPlugin::Fail(TFontPluginStatus status, unsigned message) {
  ShowNumberedMessage(message, {}, {TMessageButtons::Ok, TMessageIcon::Error});
  Unload();
  return status;
}

TFontPluginStatus TFontPlugin::Load(const std::string& programFolder, bool present, TFontStream& stream) {
  Unload();
  fontName_.clear();
  if (!present) return TFontPluginStatus::NotPresent;
  if (!library_.Load(PluginPath(programFolder, kFontPluginBaseName))) {
    return Fail(TFontPluginStatus::LoadFailed, kFontDamagedMessage);
  }
  const auto queryVersion = reinterpret_cast<TFontQueryVersion>(library_.Entry("QueryVersion"));
  if (queryVersion == nullptr || queryVersion() == 0) return Fail(TFontPluginStatus::TooOld, kFontTooOldMessage);
  const auto queryName = reinterpret_cast<TFontQueryName>(library_.Entry("QueryName"));
  if (queryName == nullptr) return Fail(TFontPluginStatus::TooOld, kFontTooOldMessage);
  fontName_ = FontNameFromPlugin(queryName());
  const auto queryPosition = reinterpret_cast<TFontQueryPosition>(library_.Entry("QueryPosition"));
  if (queryPosition == nullptr) return Fail(TFontPluginStatus::TooOld, kFontTooOldMessage);
  const auto querySize = reinterpret_cast<TFontQuerySize>(library_.Entry("QuerySize"));
  const bool sixteenRows = querySize != nullptr && querySize() == 16;
  const auto loadFont = reinterpret_cast<TFontLoadFont>(library_.Entry("LoadFont"));
  if (loadFont == nullptr) return Fail(TFontPluginStatus::TooOld, kFontTooOldMessage);
  const std::uint32_t position = queryPosition();
  // A start outside the stream would have the plug-in write outside the glyph tables.
  if (position >= kFontStreamSize) return Fail(TFontPluginStatus::TooOld, kFontTooOldMessage);

  stream.SetSixteenRows(sixteenRows);
  // The plug-in is told the stream's size and writes the glyph tables in place.
  TFontStreamRef ref{stream.Bytes().data(), static_cast<std::uint32_t>(stream.Bytes().size()), position};
  loadFont(&ref);
  stream.FontName = fontName_;

  translate_ = reinterpret_cast<TTranslateFunc>(library_.Entry("QueryTranslate"));
  unTranslate_ = reinterpret_cast<TTranslateFunc>(library_.Entry("QueryUnTranslate"));
  return TFontPluginStatus::Loaded;
}

// A translation entry the plug-in lacks is installed as null and replaces a hook the document had
// before.
void TFontPlugin::InstallHooks(TStrokeArray& document) const {
  document.TranslateHook = translate_;
  document.UnTranslateHook = unTranslate_;
}

void TFontPlugin::Unload() {
  translate_ = nullptr;
  unTranslate_ = nullptr;
  library_.Free();
}

}  // namespace banvero
