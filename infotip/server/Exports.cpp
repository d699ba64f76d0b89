// The four entry points of the in-process server (exported undecorated through
// BV_InfoTip.def) and the DLL entry that remembers the module handle.
#include <windows.h>
#include <objbase.h>

#include "ClassFactory.h"
#include "Registration.h"
#include "ServerModule.h"
#include "BV_InfoTip_h.h"

using namespace banvero::infotip;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetServerModule(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(classId, CLSID_BanveroInfoTip)) return CLASS_E_CLASSNOTAVAILABLE;
  return InfoTipFactory().QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ServerInUse() ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return RegisterServer(); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return UnregisterServer(); }
