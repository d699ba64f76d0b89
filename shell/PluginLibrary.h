#pragma once
// A plug-in library loaded by absolute path from the program folder only:
// never from the working folder or a search path, and never a file that
// other users may rewrite (see PluginTrust.h).
#include <string>

#include "shell/PluginTrust.h"

namespace banvero {

// "<programFolder><baseName>.so", e.g. BV_Flash.so; BV_Flash.dll on Windows.
std::string PluginPath(const std::string& programFolder, const std::string& baseName);

class TPluginLibrary {
 public:
  TPluginLibrary() = default;
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  // False for a relative path, a file that is not regular, one refused by
  // CheckPluginFile, and a library that does not load.
  bool Load(const std::string& absolutePath);
  // The trust check of the last Load (state Refused when it refused the file).
  const TPluginFileCheck& Check() const { return check_; }
  void Free();
  bool Loaded() const { return handle_ != nullptr; }
  // The exported entry, or nullptr.
  void* Entry(const char* name) const;

 private:
  void* handle_ = nullptr;
  TPluginFileCheck check_;
};

// Loads and frees at once.
bool LibraryLoads(const std::string& absolutePath);
// True only if the library loads and exports the entry.
bool LibraryExports(const std::string& absolutePath, const char* entry);
// The same answer without loading the library where its symbol table (on
// Windows its export directory) tells:
// a file the loader would refuse, or that lacks the entry, is not present.
// A library that declares the entry but fails to load is found when it is launched.
bool LibraryDeclaresExport(const std::string& absolutePath, const char* entry);

}  // namespace banvero
