/*
 * Resolves a member's name to its id and passes the call to InvokeId, which builds the argument
 * block and records a failure. `failure_` is shared by these steps: InvokeId resets it at its
 * start, and the named calls return its result when the name lookup fails. ForEach gets the
 * enumerator through the same path and then walks it directly.
 */
#include "platform/com/testing/late_bound_caller.h"

#include "platform/com/enum_variant.h"

namespace com::testing {

HRESULT LateBoundCaller::Fail(HRESULT hr) {
  failure_.hr = hr;
  return hr;
}

DISPID LateBoundCaller::IdOf(const std::string& name) {
  std::u16string wide;
  const Bstr text(name);
  // GetIDsOfNames takes pointers to non-const characters, so the name is given in a writable copy.
  wide = text.view();
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, kLocaleEnglishUs, &id);
  if (FAILED(hr)) {
    failure_ = CallFailure{};
    Fail(hr);
    return DISPID_UNKNOWN;
  }
  return id;
}

HRESULT LateBoundCaller::InvokeId(DISPID id, WORD flags, const std::vector<Variant>& args, Variant* result) {
  failure_ = CallFailure{};
  std::vector<VARIANT> reversed;
  // Invoke expects the last argument first: (1, 2, 3) is passed as 3, 2, 1. These are shallow
  // copies whose contents `args` still owns, so they must not be cleared here.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->get());
  DISPID put = DISPID_PROPERTYPUT;
  const bool putting = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // A put names one argument, and named arguments come first in the block. That is the last entry
  // of `args`, the new value, so any index arguments go before it.
  DISPPARAMS params{reversed.data(), putting ? &put : nullptr, static_cast<UINT>(reversed.size()), putting ? 1u : 0u};
  EXCEPINFO exception{};
  Variant ignored;
  const HRESULT hr = object_->Invoke(id, IID_NULL, kLocaleEnglishUs, flags, &params,
                                     result ? result->Out() : ignored.Out(), &exception, &failure_.arg_error);
  if (hr == DISP_E_EXCEPTION) {
    failure_.scode = exception.scode;
    failure_.source = ToUtf8(exception.bstrSource);
    failure_.description = ToUtf8(exception.bstrDescription);
  }
  // The strings belong to the caller of Invoke and are freed once their text is copied. Those left
  // unset are null, which SysFreeString accepts.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return FAILED(hr) ? Fail(hr) : hr;
}

HRESULT LateBoundCaller::Method(const std::string& name, const std::vector<Variant>& args, Variant* result) {
  const DISPID id = IdOf(name);
  if (id == DISPID_UNKNOWN) return failure_.hr;
  return InvokeId(id, DISPATCH_METHOD, args, result);
}

HRESULT LateBoundCaller::Get(const std::string& name, Variant* result, const std::vector<Variant>& args) {
  const DISPID id = IdOf(name);
  if (id == DISPID_UNKNOWN) return failure_.hr;
  return InvokeId(id, DISPATCH_PROPERTYGET, args, result);
}

HRESULT LateBoundCaller::Put(const std::string& name, const Variant& value) {
  const DISPID id = IdOf(name);
  if (id == DISPID_UNKNOWN) return failure_.hr;
  return InvokeId(id, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

HRESULT LateBoundCaller::Default(const std::vector<Variant>& args, Variant* result) {
  return InvokeId(DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, result);
}

HRESULT LateBoundCaller::ForEach(const std::function<void(const VARIANT&)>& visit) {
  Variant enumerator;
  HRESULT hr = InvokeId(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &enumerator);
  if (FAILED(hr)) return hr;
  // Either type holds a pointer that can be read as IUnknown, since IDispatch derives from it.
  if (enumerator->vt != VT_UNKNOWN && enumerator->vt != VT_DISPATCH) return Fail(DISP_E_TYPEMISMATCH);
  Ptr<IEnumVARIANT> walk = Ptr<IUnknown>(enumerator->punkVal).As<IEnumVARIANT>();
  if (!walk) return Fail(E_NOINTERFACE);
  for (;;) {
    // A new Variant for each round, so the reference given to `visit` is valid only during that
    // call.
    Variant item;
    ULONG fetched = 0;
    hr = walk->Next(1, item.Out(), &fetched);
    if (FAILED(hr)) return Fail(hr);
    // The end is told by the count, because Next reports it with S_FALSE, which is not a failure.
    if (fetched == 0) return S_OK;
    visit(*item.get());
  }
}

}  // namespace com::testing
