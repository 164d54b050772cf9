#pragma once

// How the model code reads the automation library's objects: texts come back as UTF-8
// std::strings of any length, and every failed call raises com::CallError.

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/call_error.h"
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

// The index variant of position `i` of an automation collection: a 16-bit integer, as the
// collections are asked, unless the position does not fit one.
inline com::Variant IndexVariant(long i) {
  return i <= 32767 ? com::Variant::Int16(static_cast<SHORT>(i)) : com::Variant::Int32(static_cast<LONG>(i));
}

}  // namespace cimple
