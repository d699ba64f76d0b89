/*
 * Implements the COM object that remembers one file name and answers with a tip about it. Load
 * stores the name in ANSI form, and each GetInfoTip call builds the text from it anew and hands it
 * over in memory the caller frees. The IDispatch methods share a type info that LoadTypeInfo
 * fetches on first use and the destructor releases. Errors while loading a name or building a tip
 * end as empty or null text, not as a failure code.
 */
#include "BanveroInfoTip.h"

#include <new>

#include "AnsiText.h"
#include "ServerModule.h"
#include "core/InfoTip.h"

namespace banvero::infotip {

TBanveroInfoTip::TBanveroInfoTip() {
  // Without a shell allocator the pointer stays null, and AnsiToAllocatedWide then uses
  // CoTaskMemAlloc.
  if (FAILED(SHGetMalloc(&shellAllocator_))) shellAllocator_ = nullptr;
  ObjectCreated();
}

TBanveroInfoTip::~TBanveroInfoTip() {
  if (typeInfo_ != nullptr) typeInfo_->Release();
  if (shellAllocator_ != nullptr) shellAllocator_->Release();
  // Pairs with ObjectCreated in the constructor and comes last, so that the releases above happen
  // while the object still counts as alive.
  ObjectDestroyed();
}

STDMETHODIMP TBanveroInfoTip::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Each of the three bases brings its own IUnknown, so IUnknown requests are always answered with
  // the IPersistFile one. Answering with different bases would break COM identity.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistFile)) {
    *object = static_cast<IPersistFile*>(this);
  } else if (IsEqualIID(iid, IID_IQueryInfo)) {
    *object = static_cast<IQueryInfo*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IBanveroInfoTip)) {
    *object = static_cast<IBanveroInfoTip*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TBanveroInfoTip::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

STDMETHODIMP_(ULONG) TBanveroInfoTip::Release() {
  // The decremented value is kept in a local because `references_` is gone after the delete, and
  // another thread may change it before that. A new object starts at 1, the reference its creator
  // holds.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP TBanveroInfoTip::GetClassID(CLSID*) { return E_NOTIMPL; }
STDMETHODIMP TBanveroInfoTip::IsDirty() { return E_NOTIMPL; }

// Only stores the name: the file is not opened here and the mode is ignored. Exceptions are caught
// because they must not cross a COM call.
STDMETHODIMP TBanveroInfoTip::Load(LPCOLESTR fileName, DWORD) {
  // A name without an exact ANSI form is stored empty: the tip is then empty
  // rather than about whatever file the substituted name happens to reach.
  try {
    std::string ansi;
    if (!WideToAnsiExactly(fileName, ansi)) ansi.clear();
    fileName_ = std::move(ansi);
  } catch (...) {
    // Clearing needs no memory, and it keeps a later tip from describing the file of an earlier
    // Load.
    fileName_.clear();
  }
  return S_OK;
}

STDMETHODIMP TBanveroInfoTip::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
STDMETHODIMP TBanveroInfoTip::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }
STDMETHODIMP TBanveroInfoTip::GetCurFile(LPOLESTR*) { return E_NOTIMPL; }

STDMETHODIMP TBanveroInfoTip::GetInfoTip(DWORD, LPWSTR* tip) {
  if (tip == nullptr) return E_POINTER;
  *tip = nullptr;
  // Whatever goes wrong (no memory, an unreadable file), the shell gets S_OK
  // and at worst no text.
  try {
    // If the conversion returns null, the caller gets S_OK with a null tip.
    const std::string text = BuildInfoTip(fileName_);
    *tip = AnsiToAllocatedWide(text, shellAllocator_);
  } catch (...) {
    *tip = nullptr;
  }
  return S_OK;
}

STDMETHODIMP TBanveroInfoTip::GetInfoFlags(DWORD* flags) {
  if (flags != nullptr) *flags = 0;
  return E_NOTIMPL;
}

// Fills `typeInfo_` once from the library inside the server's own file. A failure is not
// remembered, so the next call tries again.
HRESULT TBanveroInfoTip::LoadTypeInfo() {
  if (typeInfo_ != nullptr) return S_OK;
  const std::wstring path = ServerPathWide();
  if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library without writing anything to the registry.
  HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(result)) return result;
  result = library->GetTypeInfoOfGuid(IID_IBanveroInfoTip, &typeInfo_);
  // The type info keeps its library alive, so this reference is no longer needed.
  library->Release();
  if (FAILED(result)) typeInfo_ = nullptr;
  return result;
}

STDMETHODIMP TBanveroInfoTip::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP TBanveroInfoTip::GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  const HRESULT result = LoadTypeInfo();
  if (FAILED(result)) return result;
  // The caller gets a reference of its own to release, while the object keeps the cached one until
  // it is destroyed.
  typeInfo_->AddRef();
  *typeInfo = typeInfo_;
  return S_OK;
}

STDMETHODIMP TBanveroInfoTip::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // The interface id is a reserved parameter of IDispatch and has to be IID_NULL. Invoke applies
  // the same rule.
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT result = LoadTypeInfo();
  if (FAILED(result)) return result;
  return DispGetIDsOfNames(typeInfo_, names, count, ids);
}

STDMETHODIMP TBanveroInfoTip::Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT loaded = LoadTypeInfo();
  if (FAILED(loaded)) return loaded;
  // The cast matters: DispInvoke calls through the method table that `typeInfo_` describes, and a
  // pointer to another base would lead to a different table.
  return DispInvoke(static_cast<IBanveroInfoTip*>(this), typeInfo_, member, flags, parameters, result, exception,
                    argumentError);
}

}  // namespace banvero::infotip
