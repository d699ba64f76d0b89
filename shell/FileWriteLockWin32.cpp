// The write lock of a settings file as a named mutex: Windows cannot rename a
// file over one that another process holds open, so the lock must not be on
// the file itself. The name is derived from the file's full path, in the
// session's namespace.
#include "shell/FileWriteLock.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace banvero {

namespace {

// FNV-1a of the case-folded full path: Windows paths name one file in any letter case.
std::string MutexName(const std::string& path) {
  std::error_code error;
  std::string full = std::filesystem::absolute(path, error).string();
  if (error) full = path;
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : full) {
    const char folded = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Local\\Banvero-settings-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

TFileWriteLock::TFileWriteLock(const std::string& path) {
  const HANDLE mutex = ::CreateMutexA(nullptr, FALSE, MutexName(path).c_str());
  if (mutex == nullptr) return;
  const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  // An abandoned mutex is ours now: its holder ended without releasing it.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

TFileWriteLock::~TFileWriteLock() {
  if (handle_ == -1) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

}  // namespace banvero
