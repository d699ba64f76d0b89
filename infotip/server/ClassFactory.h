#pragma once
// The one class factory of the server. It lives as long as the DLL; every
// reference to it counts as a server lock so the DLL stays loaded meanwhile.
#include <windows.h>
#include <unknwn.h>

namespace banvero::infotip {

class TBanveroInfoTipFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;
};

TBanveroInfoTipFactory& InfoTipFactory();

}  // namespace banvero::infotip
