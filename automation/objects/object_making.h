// How the library's objects make the automation objects they hold and hand out.
#pragma once

#include "platform/com/object.h"
#include "platform/com/ptr.h"

namespace lumivanex {

// A new object of class T held by `*held`; the creation's result (the object's FinalConstruct
// failure included).
template <class T>
HRESULT MakeObject(com::Ptr<com::Instance<T>>* held) {
  com::Instance<T>* made = nullptr;
  const HRESULT hr = com::Instance<T>::Create(&made);
  if (FAILED(hr)) return hr;
  *held = com::Ptr<com::Instance<T>>(made);
  return S_OK;
}

// `*out` := null, then `object` asked for I (one reference for the caller); the query's result.
template <class I, class T>
HRESULT HandOut(const com::Ptr<T>& object, I** out) {
  *out = nullptr;
  if (!object.get()) return E_NOINTERFACE;
  return object->QueryInterface(I::kIid, reinterpret_cast<void**>(out));
}

}  // namespace lumivanex
