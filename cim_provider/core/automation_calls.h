#pragma once

// How the model code reads the automation library's objects: texts come back as UTF-8
// std::strings of any length, and every failed call raises com::CallError.

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/call_error.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace cimple {

// The text property that `getter` reads from `object`; throws com::CallError (also for a null
// object).
template <class I>
std::string TextOf(I* object, HRESULT (I::*getter)(BSTR*)) {
  BSTR text = nullptr;
  com::Call(object, getter, &text);
  return com::Bstr::Adopt(text).Utf8();
}

// The value of the device property `name` (empty when the device has none); throws
// com::CallError (also for a null device).
template <class D>
std::string DevicePropertyOf(D* device, const char* name) {
  const com::Bstr wanted(name);
  BSTR text = nullptr;
  com::Call(device, &D::GetPropertyValue, wanted.get(), &text);
  return com::Bstr::Adopt(text).Utf8();
}

// The index variant of position `i` of an automation collection: a 16-bit integer, as the
// collections are asked, unless the position does not fit one.
inline com::Variant IndexVariant(long i) {
  return i <= 32767 ? com::Variant::Int16(static_cast<SHORT>(i)) : com::Variant::Int32(static_cast<LONG>(i));
}

// The number of elements of an automation collection, read afresh; throws com::CallError (also
// for a null collection, which the server gives when it has no list to give).
template <class C>
long CountOf(C* collection) {
  LONG count = 0;
  com::Call(collection, &C::get_Count, &count);
  return count;
}

// The element of `collection` at `position` as the interface `iid` names; throws
// com::CallError (also for an element that is no such object).
template <class I, class C>
com::Ptr<I> ItemOf(C* collection, long position, const IID& iid) {
  com::Variant item;
  com::Call(collection, &C::Item, IndexVariant(position).get()[0], item.Out());
  com::Ptr<I> element;
  if (item->vt == VT_DISPATCH && item->pdispVal != nullptr) item->pdispVal->QueryInterface(iid, element.OutVoid());
  if (!element) throw com::CallError(E_NOINTERFACE, "an element of a LumivaneX collection is not of the expected kind");
  return element;
}

}  // namespace cimple
