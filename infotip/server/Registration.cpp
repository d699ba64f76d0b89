/*
 * Makes the DLL known to COM by registering its type library and writing the class and ProgID
 * keys, and takes both away again. Registration chains its steps and ends at the first failure,
 * while removal runs them all and remembers whether one failed. The path of the DLL comes from
 * ServerModule, and an empty path counts as failure.
 */
#include "Registration.h"

#include <oleauto.h>

#include <cstdio>
#include <string>

#include "BV_InfoTip_h.h"
#include "ServerIdentity.h"
#include "ServerModule.h"

namespace banvero::infotip {

namespace {

const std::string kClassKey = std::string("CLSID\\") + kClassIdText;

// Creates (or opens) HKCR\key and sets one string value; an empty name is the default value.
bool SetClassesValue(const std::string& key, const char* name, const std::string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return false;
  // REG_SZ data includes the terminating zero, hence the added one: "1.0" is written as 4 bytes.
  const LONG written = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return written == ERROR_SUCCESS;
}

bool DeleteClassesKey(const std::string& key) { return RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str()) == ERROR_SUCCESS; }

// The path written as InprocServer32: its short form when it contains a blank.
bool InprocServerPath(std::string& path) {
  path = ServerPathAnsi();
  if (path.empty()) return false;
  if (path.find(' ') == std::string::npos) return true;
  char shortPath[MAX_PATH + 1] = {};
  const DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
  // On success the call returns the length without the terminating zero; for a buffer that is too
  // small it returns the size needed, which this test also rejects.
  if (length == 0 || length >= MAX_PATH) return false;
  path.assign(shortPath, length);
  return true;
}

bool RegisterTypeLibrary() {
  const std::wstring path = ServerPathWide();
  if (path.empty()) return false;
  // The help folder is the DLL's own folder: C:\Tips\a.dll gives C:\Tips. A path without a
  // separator gives an empty string, passed on as null.
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  std::wstring helpFolder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  ITypeLib* library = nullptr;
  // REGKIND_NONE only loads the library, so the explicit call below is what registers it, together
  // with the help folder.
  if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library))) return false;
  const HRESULT result = RegisterTypeLib(library, const_cast<LPOLESTR>(path.c_str()),
                                         helpFolder.empty() ? nullptr : helpFolder.data());
  library->Release();
  return SUCCEEDED(result);
}

std::string VersionText() {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%d.%d", kTypeLibraryMajor, kTypeLibraryMinor);
  return text;
}

}  // namespace

HRESULT RegisterServer() {
  try {
    std::string serverPath;
    // InprocServerPath has to come before the step that writes serverPath, because it fills that
    // string.
    const bool done = RegisterTypeLibrary() &&
                      SetClassesValue(kClassKey, nullptr, kClassDescription) &&
                      InprocServerPath(serverPath) &&
                      SetClassesValue(kClassKey + "\\InprocServer32", nullptr, serverPath) &&
                      SetClassesValue(kClassKey + "\\InprocServer32", "ThreadingModel", kThreadingModel) &&
                      SetClassesValue(kProgId, nullptr, kClassDescription) &&
                      SetClassesValue(std::string(kProgId) + "\\Clsid", nullptr, kClassIdText) &&
                      SetClassesValue(kClassKey + "\\ProgID", nullptr, kProgId) &&
                      SetClassesValue(kClassKey + "\\Version", nullptr, VersionText()) &&
                      SetClassesValue(kClassKey + "\\TypeLib", nullptr, kTypeLibraryIdText);
    return done ? S_OK : E_FAIL;
  } catch (...) {
    // Building the key strings can throw, and an exception must not cross the COM entry point, so
    // it becomes a failure code.
    return E_FAIL;
  }
}

HRESULT UnregisterServer() {
  try {
    bool done = SUCCEEDED(UnRegisterTypeLib(LIBID_BV_InfoTip, kTypeLibraryMajor, kTypeLibraryMinor, LOCALE_NEUTRAL,
                                            SYS_WIN64));
    // Subkeys come before their parents because RegDeleteKey refuses a key that still has subkeys.
    const std::string keys[] = {
        kClassKey + "\\TypeLib",
        kClassKey + "\\Version",
        kClassKey + "\\ProgID",
        std::string(kProgId) + "\\Clsid",
        kProgId,
        kClassKey + "\\InprocServer32",
        kClassKey,
    };
    // The call stands left of && so that it runs even when done is already false. A key that is
    // already gone counts as a failure, so a second unregistration returns E_FAIL.
    for (const std::string& key : keys) done = DeleteClassesKey(key) && done;
    return done ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace banvero::infotip
