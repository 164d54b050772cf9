#include "platform/com/call_error.h"

#include <cstdio>

#include "platform/com/ptr.h"

namespace com {
namespace {

std::string StatusText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The object's error information for `iid`, taken from the thread; null when the object does
// not report any for that interface.
Ptr<IErrorInfo> ReportedErrorInfo(IUnknown* object, REFIID iid) {
  Ptr<IErrorInfo> info;
  Ptr<ISupportErrorInfo> support;
  if (!object || FAILED(object->QueryInterface(IID_ISupportErrorInfo, support.OutVoid())) || !support ||
      support->InterfaceSupportsErrorInfo(iid) != S_OK) {
    return info;
  }
  GetErrorInfo(0, info.Out());
  return info;
}

}  // namespace

HRESULT CheckResult(HRESULT hr, IUnknown* object, REFIID iid) {
  if (SUCCEEDED(hr)) return hr;
  std::string description, source;
  if (Ptr<IErrorInfo> info = ReportedErrorInfo(object, iid)) {
    Bstr text, origin;
    if (SUCCEEDED(info->GetDescription(text.Out()))) description = text.Utf8();
    if (SUCCEEDED(info->GetSource(origin.Out()))) source = origin.Utf8();
  }
  if (description.empty()) description = "failed with " + StatusText(hr) + " and no error information";
  throw CallError(hr, description, std::move(source));
}

void ThrowNullObject(REFIID iid) {
  throw CallError(E_POINTER, "no object to call through interface " + GuidText(iid));
}

}  // namespace com
