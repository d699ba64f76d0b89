#pragma once
// TBanveroInfoTip: the object the shell creates for one string file. It takes
// the file name through IPersistFile::Load and answers IQueryInfo::GetInfoTip
// with the text of the core's tip builder. Its own dual interface has no
// members; IDispatch is served from the embedded type library.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

#include "BV_InfoTip_h.h"

namespace banvero::infotip {

class TBanveroInfoTip final : public IPersistFile, public IQueryInfo, public IBanveroInfoTip {
 public:
  TBanveroInfoTip();
  TBanveroInfoTip(const TBanveroInfoTip&) = delete;
  TBanveroInfoTip& operator=(const TBanveroInfoTip&) = delete;

  // IUnknown (one identity for all interfaces)
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IPersist / IPersistFile (one method table)
  STDMETHODIMP GetClassID(CLSID* classId) override;
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(LPCOLESTR fileName, DWORD mode) override;
  STDMETHODIMP Save(LPCOLESTR fileName, BOOL remember) override;
  STDMETHODIMP SaveCompleted(LPCOLESTR fileName) override;
  STDMETHODIMP GetCurFile(LPOLESTR* fileName) override;

  // IQueryInfo
  STDMETHODIMP GetInfoTip(DWORD flags, LPWSTR* tip) override;
  STDMETHODIMP GetInfoFlags(DWORD* flags) override;

  // IDispatch of IBanveroInfoTip
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

 private:
  ~TBanveroInfoTip();
  HRESULT LoadTypeInfo();

  volatile LONG references_ = 1;
  IMalloc* shellAllocator_ = nullptr;  // null when the shell would not give one
  ITypeInfo* typeInfo_ = nullptr;      // loaded on the first IDispatch call
  std::string fileName_;               // ANSI; empty until Load
};

}  // namespace banvero::infotip
