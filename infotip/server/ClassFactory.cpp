/*
 * Hands out the info-tip COM object through one static factory that is never deleted. AddRef and
 * Release keep no count of their own but move the server lock counter in ServerModule, so a client
 * that holds the factory keeps ServerInUse true.
 */
#include "ClassFactory.h"

#include <new>

#include "BanveroInfoTip.h"
#include "ServerModule.h"

namespace banvero::infotip {

STDMETHODIMP TBanveroInfoTipFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TBanveroInfoTipFactory::AddRef() {
  ServerLocked();
  // A fixed nonzero number, not a real count; COM callers may use this result for diagnostics
  // only.
  return 2;
}

STDMETHODIMP_(ULONG) TBanveroInfoTipFactory::Release() {
  ServerUnlocked();
  return 1;
}

STDMETHODIMP TBanveroInfoTipFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The out pointer is already null here, so this refusal leaves the caller nothing to release.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* tip = new (std::nothrow) TBanveroInfoTip();
  if (tip == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = tip->QueryInterface(iid, object);
  tip->Release();  // the caller's reference, if any, keeps it alive
  return result;
}

STDMETHODIMP TBanveroInfoTipFactory::LockServer(BOOL lock) {
  if (lock)
    ServerLocked();
  else
    ServerUnlocked();
  return S_OK;
}

namespace {
TBanveroInfoTipFactory g_factory;  // stateless: its references are counted as server locks
}  // namespace

TBanveroInfoTipFactory& InfoTipFactory() { return g_factory; }

}  // namespace banvero::infotip
