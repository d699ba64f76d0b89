#include <windows.h>

#include "shell/PeExports.h"
#include "shell/PluginLibrary.h"
#include "shell/win32/WideText.h"

namespace banvero {

std::string PluginPath(const std::string& programFolder, const std::string& baseName) {
  return programFolder + baseName + ".dll";
}

bool TPluginLibrary::Load(const std::string& absolutePath) {
  Free();
  check_ = CheckPluginFile(absolutePath);
  if (check_.state != TPluginFileState::Trusted) return false;
  // The DLLs it needs come from its own folder (the program folder) and the
  // system folder only: never the working folder or PATH. No error box.
  DWORD previousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  handle_ = ::LoadLibraryExW(WideFromUtf8(absolutePath).c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetThreadErrorMode(previousMode, nullptr);
  return handle_ != nullptr;
}

void TPluginLibrary::Free() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

void* TPluginLibrary::Entry(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool LibraryDeclaresExport(const std::string& absolutePath, const char* entry) {
  // The same trust rule as loading: a file it refuses declares nothing.
  if (CheckPluginFile(absolutePath).state != TPluginFileState::Trusted) return false;
  return PeFileExportsSymbol(absolutePath, entry) == TPeExport::Exported;
}

}  // namespace banvero
