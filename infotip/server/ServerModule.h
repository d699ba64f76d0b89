#pragma once
// Process-wide state of the server: its module handle and the counts of live
// objects and factory references that decide whether the DLL may be unloaded.
#include <windows.h>

#include <string>

namespace banvero::infotip {

void SetServerModule(HMODULE module);
HMODULE ServerModule();

// The full path of the DLL, in the ANSI code page and in UTF-16; empty when unknown.
std::string ServerPathAnsi();
std::wstring ServerPathWide();

void ObjectCreated();
void ObjectDestroyed();
void ServerLocked();
void ServerUnlocked();
bool ServerInUse();

}  // namespace banvero::infotip
