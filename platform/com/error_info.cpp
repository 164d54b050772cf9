/*
 * Keeps one error information object per thread and builds such objects. ReportError creates an
 * ErrorInfo, fills it through ICreateErrorInfo and puts it in the thread's slot through
 * IErrorInfo, the reading side of the same object. GetErrorInfo later moves it out of the slot, so
 * one report is read at most once.
 */
#include "platform/com/error_info.h"

#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace {

class ErrorInfo : public com::ObjectRoot, public IErrorInfo, public ICreateErrorInfo {
 public:
  using Interfaces = com::InterfaceList<IErrorInfo, ICreateErrorInfo>;
  static constexpr bool kAggregatable = false;

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* text) override { return Give(source_, text); }
  HRESULT GetDescription(BSTR* text) override { return Give(description_, text); }
  HRESULT GetHelpFile(BSTR* text) override { return Give(help_file_, text); }
  HRESULT GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = help_context_;
    return S_OK;
  }
  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR text) override { return Take(text, &source_); }
  HRESULT SetDescription(LPOLESTR text) override { return Take(text, &description_); }
  HRESULT SetHelpFile(LPOLESTR text) override { return Take(text, &help_file_); }
  HRESULT SetHelpContext(DWORD context) override {
    help_context_ = context;
    return S_OK;
  }

 private:
  // Gives the caller a copy to free with SysFreeString. A text that was never set comes back as
  // null with S_OK, so null alone is no failure. Copying by length keeps embedded NULs.
  static HRESULT Give(const com::Bstr& from, BSTR* to) {
    if (!to) return E_INVALIDARG;
    *to = from.get() ? SysAllocStringLen(from.get(), from.Length()) : nullptr;
    return from.get() && !*to ? E_OUTOFMEMORY : S_OK;
  }
  // Copies before it replaces, so running out of memory leaves the old text in place. A null
  // `text` clears the field.
  static HRESULT Take(LPOLESTR text, com::Bstr* to) {
    BSTR copy = text ? SysAllocString(text) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    *to = com::Bstr::Adopt(copy);
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  com::Bstr source_, description_, help_file_;
  DWORD help_context_ = 0;
};

// Being thread-local, the slot needs no lock, and a thread never sees another's error.
thread_local com::Ptr<IErrorInfo> t_error_info;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  com::Instance<ErrorInfo>* object = nullptr;
  const HRESULT hr = com::Instance<ErrorInfo>::Create(&object);
  if (FAILED(hr)) return hr;
  return object->QueryInterface(IID_ICreateErrorInfo, reinterpret_cast<void**>(info));
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  t_error_info = com::Ptr<IErrorInfo>(info);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *info = t_error_info.Detach();
  // Detach passed the slot's reference to the caller, who must release it; a second call in a row
  // finds the slot empty and gives S_FALSE.
  return *info ? S_OK : S_FALSE;
}

namespace com {

// Returns `hr` on every path: failing to build the report must not hide the original error. When
// memory runs out before the SetErrorInfo call, the slot keeps whatever it held.
HRESULT ReportError(HRESULT hr, std::string_view description, REFIID iid, std::u16string_view source) {
  Ptr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Out()))) return hr;
  try {
    Bstr text(description);
    Bstr origin(source);
    create->SetGUID(iid);
    create->SetDescription(text.get());
    // Skipped for an empty source so that GetSource gives null.
    if (!source.empty()) create->SetSource(origin.get());
  } catch (const std::bad_alloc&) {
    return hr;
  }
  SetErrorInfo(0, create.As<IErrorInfo>().get());
  return hr;
}

}  // namespace com
