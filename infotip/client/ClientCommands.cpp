/*
 * Obtains the tip of a file in two ways, from an object created by ProgID or from the shell folder
 * that holds the file, and lists what the registered type library says about itself. Both tip
 * routes end in an IQueryInfo that AskAndPrint queries and prints. A failing step goes through
 * Fail, which names it with its HRESULT on stderr and gives exit code 1, so stdout carries results
 * only. COM has to be initialized on the calling thread first.
 */
#include "ClientCommands.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <cstdio>

#include "BV_InfoTip_h.h"
#include "ClientOutput.h"
#include "ComPtr.h"

namespace banvero::infotip::client {

namespace {

int Fail(const char* step, HRESULT result) {
  std::fprintf(stderr, "%s failed: %s\n", step, HexResult(result).c_str());
  return 1;
}

// Asks for the tip and prints it; the text is freed with the task allocator,
// which is what the shell allocator hands out.
int AskAndPrint(IQueryInfo* info) {
  LPWSTR tip = nullptr;
  const HRESULT result = info->GetInfoTip(0, &tip);
  if (FAILED(result)) return Fail("GetInfoTip", result);
  // A null tip with a success code prints nothing and still counts as success, since PrintTipLines
  // turns null into empty text.
  PrintTipLines(tip);
  CoTaskMemFree(tip);
  return 0;
}

// A null BSTR is a valid empty string in COM. Conversion stops at the first zero character.
std::string BstrToUtf8(BSTR text) { return text == nullptr ? std::string() : ToUtf8(text); }

void PrintDocumentation(const char* kind, ITypeInfo* info) {
  BSTR name = nullptr;
  BSTR help = nullptr;
  // MEMBERID_NIL asks for the name and help of the type itself, not of a member. On failure
  // nothing is printed and the caller's exit code stays as it is.
  if (FAILED(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr))) return;
  PrintLine(std::string(kind) + " " + BstrToUtf8(name) + " | " + BstrToUtf8(help));
  SysFreeString(name);
  SysFreeString(help);
}

}  // namespace

int PrintTip(const std::wstring& file, bool holdLocked) {
  HANDLE lock = INVALID_HANDLE_VALUE;
  if (holdLocked) {
    // Share mode 0 refuses other opens for reading or writing while this handle is open, so it has
    // to stay open across Load and GetInfoTip.
    lock = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return Fail("CreateFileW (lock)", HRESULT_FROM_WIN32(GetLastError()));
  }
  CLSID classId{};
  HRESULT result = CLSIDFromProgID(L"BV_InfoTip.BanveroInfoTip", &classId);
  int status = 1;
  ComPtr<IPersistFile> persist;
  ComPtr<IQueryInfo> info;
  // Each step runs only if the one before it succeeded. The chain sets a status instead of
  // returning, so that every outcome reaches the CloseHandle below.
  if (FAILED(result)) {
    status = Fail("CLSIDFromProgID", result);
  } else if (FAILED(result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                                              persist.OutVoid()))) {
    status = Fail("CoCreateInstance", result);
  } else if (FAILED(result = persist->Load(file.c_str(), STGM_READ))) {
    status = Fail("Load", result);
  } else if (FAILED(result = persist->QueryInterface(IID_IQueryInfo, info.OutVoid()))) {
    status = Fail("QueryInterface(IQueryInfo)", result);
  } else {
    status = AskAndPrint(info.Get());
  }
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  return status;
}

int PrintShellTip(const std::wstring& file) {
  PIDLIST_ABSOLUTE item = nullptr;
  HRESULT result = SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr);
  if (FAILED(result)) return Fail("SHParseDisplayName", result);
  ComPtr<IShellFolder> folder;
  PCUITEMID_CHILD child = nullptr;
  int status = 1;
  // The child id points into the memory of `item`, so `item` is freed only after GetUIObjectOf has
  // used it.
  result = SHBindToParent(item, IID_IShellFolder, folder.OutVoid(), &child);
  if (FAILED(result)) {
    status = Fail("SHBindToParent", result);
  } else {
    ComPtr<IQueryInfo> info;
    result = folder->GetUIObjectOf(nullptr, 1, &child, IID_IQueryInfo, nullptr, info.OutVoid());
    status = FAILED(result) ? Fail("IShellFolder::GetUIObjectOf(IQueryInfo)", result) : AskAndPrint(info.Get());
  }
  CoTaskMemFree(item);
  return status;
}

int PrintTypeLibrary() {
  ComPtr<ITypeLib> library;
  HRESULT result = LoadRegTypeLib(LIBID_BV_InfoTip, 1, 0, 0, library.Out());
  if (FAILED(result)) return Fail("LoadRegTypeLib", result);
  BSTR name = nullptr;
  BSTR help = nullptr;
  // Index -1 asks for the documentation of the library itself. If GetLibAttr fails, the line is
  // still printed, with an empty version.
  if (SUCCEEDED(library->GetDocumentation(-1, &name, &help, nullptr, nullptr))) {
    TLIBATTR* attributes = nullptr;
    std::string version;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
      // The numbers are copied out before ReleaseTLibAttr, because the structure belongs to the
      // library.
      version = std::to_string(attributes->wMajorVerNum) + "." + std::to_string(attributes->wMinorVerNum);
      library->ReleaseTLibAttr(attributes);
    }
    PrintLine("library " + BstrToUtf8(name) + " " + version + " | " + BstrToUtf8(help));
    SysFreeString(name);
    SysFreeString(help);
  }
  ComPtr<ITypeInfo> interfaceInfo;
  result = library->GetTypeInfoOfGuid(IID_IBanveroInfoTip, interfaceInfo.Out());
  if (FAILED(result)) return Fail("GetTypeInfoOfGuid(IBanveroInfoTip)", result);
  PrintDocumentation("interface", interfaceInfo.Get());
  ComPtr<ITypeInfo> classInfo;
  result = library->GetTypeInfoOfGuid(CLSID_BanveroInfoTip, classInfo.Out());
  if (FAILED(result)) return Fail("GetTypeInfoOfGuid(BanveroInfoTip)", result);
  PrintDocumentation("coclass", classInfo.Get());
  BSTR path = nullptr;
  // The path is extra information: failing to get it leaves the exit code at 0.
  if (SUCCEEDED(QueryPathOfRegTypeLib(LIBID_BV_InfoTip, 1, 0, 0, &path))) {
    PrintLine("path " + BstrToUtf8(path));
    SysFreeString(path);
  }
  return 0;
}

}  // namespace banvero::infotip::client
