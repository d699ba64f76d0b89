// Plug-in libraries on Windows: DLLs beside the program, loaded with their
// own folder first in the search for the DLLs they need (Qt's, mingw's).
// The file must be a regular file given by an absolute path; the folder's
// access rules are those of the install.
#include <windows.h>

#include "shell/PluginLibrary.h"
#include "shell/win32/WideText.h"

namespace banvero {

namespace {

bool IsAbsoluteWindowsPath(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  return drive || share;
}

bool IsRegularFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

TPluginFileCheck CheckPluginFile(const std::string& absolutePath) {
  TPluginFileCheck check;
  check.file = absolutePath;
  if (IsAbsoluteWindowsPath(absolutePath) && IsRegularFile(WideFromUtf8(absolutePath))) {
    check.state = TPluginFileState::Trusted;
  }
  return check;
}

std::string TPluginFileCheck::Sentence() const { return "The plug-in " + file + " was not loaded: " + why + "."; }

std::string PluginPath(const std::string& programFolder, const std::string& baseName) {
  return programFolder + baseName + ".dll";
}

TPluginLibrary::~TPluginLibrary() { Free(); }

bool TPluginLibrary::Load(const std::string& absolutePath) {
  Free();
  check_ = CheckPluginFile(absolutePath);
  if (check_.state != TPluginFileState::Trusted) return false;
  // No error boxes for a damaged library: the caller tells the user.
  const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = ::LoadLibraryExW(WideFromUtf8(absolutePath).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ::SetErrorMode(oldMode);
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

bool LibraryLoads(const std::string& absolutePath) {
  TPluginLibrary library;
  return library.Load(absolutePath);
}

bool LibraryExports(const std::string& absolutePath, const char* entry) {
  TPluginLibrary library;
  return library.Load(absolutePath) && library.Entry(entry) != nullptr;
}

bool LibraryDeclaresExport(const std::string& absolutePath, const char* entry) {
  return LibraryExports(absolutePath, entry);
}

}  // namespace banvero
