// The instance lock on Windows: a named mutex in the user's session. Windows
// closes the handle when the process ends, however it ends.
#include "shell/InstanceLock.h"

#include <windows.h>

#include "shell/win32/WideText.h"

namespace banvero {

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLockResult TInstanceLock::Acquire(const std::string& /*folder*/, const std::string& name) {
  Release();
  if (name.empty() || name.find('\\') != std::string::npos) return TInstanceLockResult::Failed;
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, WideFromUtf8(name).c_str());
  if (mutex == nullptr) {
    // Another user's object of that name refuses us access: someone holds it.
    return ::GetLastError() == ERROR_ACCESS_DENIED ? TInstanceLockResult::HeldElsewhere
                                                   : TInstanceLockResult::Failed;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return TInstanceLockResult::HeldElsewhere;
  }
  mutex_ = mutex;
  return TInstanceLockResult::Acquired;
}

void TInstanceLock::Release() {
  if (mutex_ == nullptr) return;
  ::ReleaseMutex(static_cast<HANDLE>(mutex_));
  ::CloseHandle(static_cast<HANDLE>(mutex_));
  mutex_ = nullptr;
}

}  // namespace banvero
