/*
 * Holds the module handle and the two counters behind the unload decision. The counters change
 * through interlocked calls because COM clients may create and release objects on several threads.
 */
#include "ServerModule.h"

namespace banvero::infotip {

namespace {

// Set once the DLL is attached; with a null handle GetModuleFileName would return the path of the
// host executable instead.
HMODULE g_module = nullptr;
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;

}  // namespace

void SetServerModule(HMODULE module) { g_module = module; }
HMODULE ServerModule() { return g_module; }

std::string ServerPathAnsi() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(g_module, path, MAX_PATH);
  // A truncated path (length == MAX_PATH) would name another file: treat it as unknown.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(path, length);
}

std::wstring ServerPathWide() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(path, length);
}

void ObjectCreated() { InterlockedIncrement(&g_liveObjects); }
void ObjectDestroyed() { InterlockedDecrement(&g_liveObjects); }
void ServerLocked() { InterlockedIncrement(&g_serverLocks); }
void ServerUnlocked() { InterlockedDecrement(&g_serverLocks); }

bool ServerInUse() {
  // Exchanging 0 for 0 never changes the counter; it serves as an atomic read.
  return InterlockedCompareExchange(&g_liveObjects, 0, 0) != 0 ||
         InterlockedCompareExchange(&g_serverLocks, 0, 0) != 0;
}

}  // namespace banvero::infotip
