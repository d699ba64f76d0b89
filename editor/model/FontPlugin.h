#pragma once
// The font plug-in at the editor's creation: loaded once when present,
// checked entry by entry, allowed to overwrite the glyph bytes of the font
// stream, and kept loaded for its translation functions until the window
// closes.
#include <string>

#include "core/FontStream.h"
#include "core/StrokeArray.h"
#include "editor/model/FontPluginEntries.h"
#include "shell/PluginLibrary.h"

namespace banvero {

enum class TFontPluginStatus {
  NotPresent,   // the presence test did not find it: nothing happens
  LoadFailed,   // message 20
  TooOld,       // an entry is missing or wrong: message 21
  Loaded,
};

inline constexpr const char* kFontPluginBaseName = "BV_Font";
inline constexpr std::size_t kFontNameLimit = 255;

class TFontPlugin {
 public:
  TFontPlugin() = default;
  TFontPlugin(const TFontPlugin&) = delete;
  TFontPlugin& operator=(const TFontPlugin&) = delete;
  ~TFontPlugin() { Unload(); }

  // Loads BV_Font.so from the program folder when `present`, checks its
  // entries in order and lets it write into the stream. A failure shows its
  // message and leaves the stream's glyphs as they are.
  TFontPluginStatus Load(const std::string& programFolder, bool present, TFontStream& stream);
  // Hooks the plug-in's translation into a document (either may be missing).
  void InstallHooks(TStrokeArray& document) const;
  // Forgets the functions and frees the library; documents must be unhooked first.
  void Unload();

  bool Loaded() const { return library_.Loaded(); }
  // In UTF-8; empty unless the plug-in gave one.
  const std::string& FontName() const { return fontName_; }
  TTranslateFunc Translate() const { return translate_; }
  TTranslateFunc UnTranslate() const { return unTranslate_; }

 private:
  TFontPluginStatus Fail(TFontPluginStatus status, unsigned message);

  TPluginLibrary library_;
  std::string fontName_;
  TTranslateFunc translate_ = nullptr;
  TTranslateFunc unTranslate_ = nullptr;
};

// A plug-in's name as UTF-8: kept when it is UTF-8 already, else read as
// Windows-1251; at most kFontNameLimit bytes are read.
std::string FontNameFromPlugin(const char* name);

}  // namespace banvero
