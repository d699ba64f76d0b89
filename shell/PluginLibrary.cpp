/*
 * Opens a shared library with dlopen once CheckPluginFile has accepted it, hands out its exports
 * and closes it on Free; whether a file exports a name is answered without loading it where its
 * symbol table tells.
 */
#include "shell/PluginLibrary.h"

#include "shell/ElfExports.h"

#include <dlfcn.h>

namespace banvero {

std::string PluginPath(const std::string& programFolder, const std::string& baseName) {
  return programFolder + baseName + ".so";
}

bool TPluginLibrary::Load(const std::string& absolutePath) {
  Free();
  check_ = CheckPluginFile(absolutePath);
  if (check_.state != TPluginFileState::Trusted) return false;
  // RTLD_NOW makes unresolved functions fail here rather than at a later call into the library.
  handle_ = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void TPluginLibrary::Free() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void* TPluginLibrary::Entry(const char* name) const {
  // On Linux a null handle equals RTLD_DEFAULT, with which dlsym would search the whole program.
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

bool LibraryDeclaresExport(const std::string& absolutePath, const char* entry) {
  // The same trust rule as loading: a file it refuses declares nothing.
  if (CheckPluginFile(absolutePath).state != TPluginFileState::Trusted) return false;
  switch (ElfExportsSymbol(absolutePath, entry)) {
    case TElfExport::Exported: return true;
    case TElfExport::Missing: return false;
    case TElfExport::Unknown: break;
  }
  return LibraryExports(absolutePath, entry);
}

}  // namespace banvero
