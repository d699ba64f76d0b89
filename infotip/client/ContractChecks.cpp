// Checks of the server's COM contract that the shell relies on: the exports,
// the unload count, the factory, the object's interfaces and its answers.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <string>

#include "BV_InfoTip_h.h"
#include "ClientCommands.h"
#include "ClientOutput.h"
#include "ComPtr.h"

namespace banvero::infotip::client {

namespace {

using GetClassObjectEntry = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowEntry = HRESULT(STDAPICALLTYPE*)();

// {5D3A7E24-...}: a class identifier the server does not serve.
const CLSID kForeignClass = {0x5d3a7e24, 0x4c1b, 0x4f6a, {0x9e, 0x2d, 0x71, 0xb8, 0xc4, 0xa0, 0xf3, 0x10}};

// GetProcAddress returns a generic function pointer; go through void(*)() to the real type.
template <typename Entry>
Entry EntryPoint(HMODULE module, const char* name) {
  // A missing export gives null, which passes through both casts, so callers test the result
  // before calling it.
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Returns the tip as an owned string and its HRESULT through `result`. A null tip becomes
// "<null>", so a check for an empty tip fails when the server returned no string at all.
std::wstring TipOf(IQueryInfo* info, HRESULT& result) {
  LPWSTR tip = nullptr;
  result = info->GetInfoTip(0, &tip);
  std::wstring text = tip == nullptr ? L"<null>" : tip;
  CoTaskMemFree(tip);
  return text;
}

// Calls the DLL's exports directly, without COM's class lookup. The unload checks depend on
// exactly which references are alive at that moment, so the order of the calls and of the Reset
// calls is part of the test.
void CheckExports(CheckList& checks, const std::wstring& dllPath) {
  HMODULE module = LoadLibraryW(dllPath.c_str());
  checks.Expect(module != nullptr, "LoadLibrary");
  if (module == nullptr) return;
  auto getClassObject = EntryPoint<GetClassObjectEntry>(module, "DllGetClassObject");
  auto canUnloadNow = EntryPoint<CanUnloadNowEntry>(module, "DllCanUnloadNow");
  // GetProcAddress matches the exact name, so an export decorated as name@bytes would not be
  // found. The two registration functions are only looked up, never called.
  checks.Expect(getClassObject != nullptr && canUnloadNow != nullptr &&
                    GetProcAddress(module, "DllRegisterServer") != nullptr &&
                    GetProcAddress(module, "DllUnregisterServer") != nullptr,
                "four undecorated exports");
  if (getClassObject == nullptr || canUnloadNow == nullptr) return;

  // This has to come before the first factory is requested, while this function holds nothing from
  // the server.
  checks.ExpectResult(canUnloadNow(), S_OK, "unloadable while nothing is alive");

  // The pointer starts as a non-null dummy, so finding null afterwards proves that the server
  // wrote it. The dummy is never dereferenced.
  void* foreign = reinterpret_cast<void*>(1);
  checks.ExpectResult(getClassObject(kForeignClass, IID_IClassFactory, &foreign), CLASS_E_CLASSNOTAVAILABLE,
                      "foreign class id refused");
  checks.Expect(foreign == nullptr, "foreign class id clears the out pointer");

  void* wrongInterface = reinterpret_cast<void*>(1);
  checks.ExpectResult(getClassObject(CLSID_BanveroInfoTip, IID_IPersistFile, &wrongInterface), E_NOINTERFACE,
                      "factory without the asked interface");
  checks.Expect(wrongInterface == nullptr, "E_NOINTERFACE clears the out pointer");

  ComPtr<IClassFactory> factory;
  checks.ExpectResult(getClassObject(CLSID_BanveroInfoTip, IID_IClassFactory, factory.OutVoid()), S_OK,
                      "factory for the class id");
  if (!factory) return;
  checks.ExpectResult(canUnloadNow(), S_FALSE, "busy while a factory reference lives");

  ComPtr<IUnknown> aggregated;
  // Any non-null outer object asks for aggregation, and the factory is simply an IUnknown at hand.
  // IID_IUnknown is the one interface aggregation allows, so a refusal can't be blamed on the
  // interface asked for.
  checks.ExpectResult(factory->CreateInstance(factory.Get(), IID_IUnknown, aggregated.OutVoid()),
                      CLASS_E_NOAGGREGATION, "no aggregation");

  ComPtr<IQueryInfo> object;
  checks.ExpectResult(factory->CreateInstance(nullptr, IID_IQueryInfo, object.OutVoid()), S_OK, "CreateInstance");
  ComPtr<IQueryInfo> second;
  checks.ExpectResult(factory->CreateInstance(nullptr, IID_IQueryInfo, second.OutVoid()), S_OK,
                      "a second object from the same factory");
  // Both objects are still alive here. Had one been released first, the other could have reused
  // its address and the comparison would prove nothing.
  checks.Expect(object && second && object.Get() != second.Get(), "each CreateInstance makes its own object");
  // With the second object and the factory gone, `object` is the only reference left to explain
  // the S_FALSE below.
  second.Reset();
  factory.Reset();
  checks.ExpectResult(canUnloadNow(), S_FALSE, "busy while an object lives");
  object.Reset();
  checks.ExpectResult(canUnloadNow(), S_OK, "unloadable after the last object is released");

  if (SUCCEEDED(getClassObject(CLSID_BanveroInfoTip, IID_IClassFactory, factory.OutVoid()))) {
    factory->LockServer(TRUE);
    // The factory is dropped before the check, so that only the lock can keep the server busy.
    factory.Reset();
    checks.ExpectResult(canUnloadNow(), S_FALSE, "busy while the server is locked");
    // The lock belongs to the server and not to one factory reference, so it is undone through a
    // newly requested factory.
    getClassObject(CLSID_BanveroInfoTip, IID_IClassFactory, factory.OutVoid());
    factory->LockServer(FALSE);
    factory.Reset();
    checks.ExpectResult(canUnloadNow(), S_OK, "unloadable after unlocking");
  }
  // The factory and both objects were reset above because ComPtr destructors run after this line,
  // when a Release could call into code that is no longer loaded.
  FreeLibrary(module);
}

// Tests the object through COM, so the class has to be registered and COM initialized. One object
// serves nearly all the checks, and the tip checks build on each other: before Load, after a good
// Load, then after a Load of a missing file and of no name.
void CheckObject(CheckList& checks, const std::wstring& tipFile) {
  CLSID classId{};
  checks.ExpectResult(CLSIDFromProgID(L"BV_InfoTip.BanveroInfoTip", &classId), S_OK, "ProgID resolves");
  checks.Expect(IsEqualCLSID(classId, CLSID_BanveroInfoTip), "ProgID names the class id");

  ComPtr<IPersistFile> persist;
  const HRESULT created =
      CoCreateInstance(CLSID_BanveroInfoTip, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, persist.OutVoid());
  checks.ExpectResult(created, S_OK, "CoCreateInstance(IPersistFile)");
  if (!persist) return;

  ComPtr<IPersist> plain;
  ComPtr<IQueryInfo> info;
  ComPtr<IUnknown> identityA;
  ComPtr<IUnknown> identityB;
  ComPtr<IDispatch> dispatch;
  ComPtr<IBanveroInfoTip> own;
  persist->QueryInterface(IID_IPersist, plain.OutVoid());
  persist->QueryInterface(IID_IQueryInfo, info.OutVoid());
  persist->QueryInterface(IID_IDispatch, dispatch.OutVoid());
  persist->QueryInterface(IID_IBanveroInfoTip, own.OutVoid());
  // IPersistFile derives from IPersist, so one pointer can serve both. The casts to void* allow
  // comparing pointers of different types.
  checks.Expect(plain && static_cast<void*>(plain.Get()) == static_cast<void*>(persist.Get()),
                "IPersist and IPersistFile share one method table");
  checks.Expect(info && dispatch && own, "IQueryInfo, IDispatch and IBanveroInfoTip are served");
  // The checks below call through both pointers, so they can't go on without them.
  if (!info || !dispatch) return;
  persist->QueryInterface(IID_IUnknown, identityA.OutVoid());
  // COM requires that asking for IUnknown gives the same pointer whichever interface is asked,
  // because clients compare these pointers to tell whether two interfaces belong to one object.
  info->QueryInterface(IID_IUnknown, identityB.OutVoid());
  checks.Expect(identityA && identityA.Get() == identityB.Get(), "one COM identity");
  ComPtr<IUnknown> unknownInterface;
  checks.ExpectResult(persist->QueryInterface(IID_IClassFactory, unknownInterface.OutVoid()), E_NOINTERFACE,
                      "other interfaces refused");

  CLSID ignored{};
  LPOLESTR current = nullptr;
  checks.ExpectResult(persist->GetClassID(&ignored), E_NOTIMPL, "GetClassID");
  checks.ExpectResult(persist->IsDirty(), E_NOTIMPL, "IsDirty");
  checks.ExpectResult(persist->Save(L"x", TRUE), E_NOTIMPL, "Save");
  checks.ExpectResult(persist->SaveCompleted(L"x"), E_NOTIMPL, "SaveCompleted");
  checks.ExpectResult(persist->GetCurFile(&current), E_NOTIMPL, "GetCurFile");
  // All bits are set beforehand, so a zero afterwards must come from the server, even though the
  // call reports E_NOTIMPL.
  DWORD flags = 0xFFFFFFFF;
  checks.ExpectResult(info->GetInfoFlags(&flags), E_NOTIMPL, "GetInfoFlags");
  checks.Expect(flags == 0, "GetInfoFlags clears the flags");

  HRESULT result = E_FAIL;
  std::wstring tip = TipOf(info.Get(), result);
  checks.Expect(result == S_OK && tip.empty(), "empty tip before Load", ToUtf8(tip.c_str()));

  checks.ExpectResult(persist->Load(tipFile.c_str(), STGM_READ), S_OK, "Load");
  tip = TipOf(info.Get(), result);
  // rfind with position 0 tests only the start of the text, as the size that follows depends on
  // the file.
  checks.Expect(result == S_OK && tip.rfind(L"Banvero string File\r\nFile Size: ", 0) == 0, "tip after Load",
                ToUtf8(tip.c_str()));
  checks.ExpectResult(info->GetInfoTip(0, nullptr), E_POINTER, "null out pointer refused");

  const std::wstring missing = tipFile + L".missing";
  // The result of Load is not looked at. The empty tip that follows shows that the name of the
  // earlier, good file is no longer in use.
  persist->Load(missing.c_str(), STGM_READ);
  tip = TipOf(info.Get(), result);
  checks.Expect(result == S_OK && tip.empty(), "a second Load replaces the name (missing file)", ToUtf8(tip.c_str()));
  persist->Load(nullptr, STGM_READ);
  tip = TipOf(info.Get(), result);
  checks.Expect(result == S_OK && tip.empty(), "Load of no name gives the empty tip", ToUtf8(tip.c_str()));

  UINT count = 0;
  checks.Expect(SUCCEEDED(dispatch->GetTypeInfoCount(&count)) && count == 1, "one type info");
  ComPtr<ITypeInfo> typeInfo;
  checks.ExpectResult(dispatch->GetTypeInfo(0, 0, typeInfo.Out()), S_OK, "GetTypeInfo from the embedded library");
  if (typeInfo) {
    BSTR name = nullptr;
    typeInfo->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    // The null test comes first because a std::wstring can't be built from null, which `name`
    // still is if GetDocumentation failed.
    checks.Expect(name != nullptr && std::wstring(name) == L"IBanveroInfoTip", "type info names IBanveroInfoTip",
                  name == nullptr ? "" : ToUtf8(name));
    SysFreeString(name);
  }
  ComPtr<ITypeInfo> noSecond;
  // Indexes start at 0 and the count is 1, so 1 is the first index out of range.
  checks.ExpectResult(dispatch->GetTypeInfo(1, 0, noSecond.Out()), DISP_E_BADINDEX, "only type info 0");
  // GetIDsOfNames takes a non-const name, hence the cast. Any name would do, since the interface
  // has no members.
  LPOLESTR unknownName = const_cast<LPOLESTR>(L"Refresh");
  DISPID id = 0;
  checks.ExpectResult(dispatch->GetIDsOfNames(IID_NULL, &unknownName, 1, 0, &id), DISP_E_UNKNOWNNAME,
                      "the interface has no members");
}

}  // namespace

// CheckExports expects a server with nothing alive, so it runs before CheckObject creates objects
// through COM. Both add to one list, and the exit code is 0 only when neither recorded a failure.
int RunContractChecks(const std::wstring& dllPath, const std::wstring& tipFile) {
  CheckList checks;
  CheckExports(checks, dllPath);
  CheckObject(checks, tipFile);
  PrintLine(std::to_string(checks.Failures()) + " failed");
  return checks.Failures() == 0 ? 0 : 1;
}

}  // namespace banvero::infotip::client
