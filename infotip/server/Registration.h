#pragma once
// Writing and removing the server's registry keys under HKEY_CLASSES_ROOT and
// the registration of its type library.
#include <windows.h>

namespace banvero::infotip {

// S_OK, or E_FAIL at the first step that fails.
HRESULT RegisterServer();

// Runs every step even after a failure, so as much as possible is removed;
// S_OK when all steps succeeded, E_FAIL otherwise.
HRESULT UnregisterServer();

}  // namespace banvero::infotip
