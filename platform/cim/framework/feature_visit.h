#pragma once

// Typed access to the field of a property feature: calls `f` with a reference to the field's
// Property<T> (or Property<Array<T>>) for the feature's type. Used by the generic instance
// operations and the value conversions; not meant for provider code.

#include <cstdint>

#include "platform/cim/framework/instance.h"

namespace cimple {

template <class F>
decltype(auto) visit_scalar_type(Type type, F&& f) {
  switch (type) {
    case Type::BOOLEAN: return f(static_cast<bool*>(nullptr));
    case Type::UINT8: return f(static_cast<uint8_t*>(nullptr));
    case Type::SINT8: return f(static_cast<int8_t*>(nullptr));
    case Type::UINT16: return f(static_cast<uint16_t*>(nullptr));
    case Type::SINT16: return f(static_cast<int16_t*>(nullptr));
    case Type::UINT32: return f(static_cast<uint32_t*>(nullptr));
    case Type::SINT32: return f(static_cast<int32_t*>(nullptr));
    case Type::UINT64: return f(static_cast<uint64_t*>(nullptr));
    case Type::SINT64: return f(static_cast<int64_t*>(nullptr));
    case Type::REAL32: return f(static_cast<float*>(nullptr));
    case Type::REAL64: return f(static_cast<double*>(nullptr));
    case Type::CHAR16: return f(static_cast<char16_t*>(nullptr));
    case Type::STRING: return f(static_cast<String*>(nullptr));
    case Type::DATETIME: break;
  }
  return f(static_cast<Datetime*>(nullptr));
}

// Calls f(Property<T>&) for a scalar property field, f(Property<Array<T>>&) for an array one.
template <class F>
decltype(auto) visit_property(const Meta_Feature* feature, void* field, F&& f) {
  return visit_scalar_type(feature->type, [&](auto* tag) -> decltype(auto) {
    using T = std::remove_pointer_t<decltype(tag)>;
    if (feature->array) return f(*static_cast<Property<Array<T>>*>(field));
    return f(*static_cast<Property<T>*>(field));
  });
}

}  // namespace cimple
