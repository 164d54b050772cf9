#pragma once

#include <cstddef>

#include "platform/com/variant.h"

// Which VARTYPEs the runtime supports as values and array elements, and their storage size.
// Internal to platform/com.
namespace com::detail {

// The size of one value of scalar type `vt` (no VT_ARRAY or VT_BYREF bits) as a VARIANT member
// and as a SAFEARRAY element; 0 when the type is not supported. VT_VARIANT gives
// sizeof(VARIANT); VT_EMPTY and VT_NULL, which carry no value, give 0 too.
std::size_t ValueSize(VARTYPE vt);

// True for the scalar types a VARIANT may hold directly (VT_EMPTY and VT_NULL included).
bool IsValueType(VARTYPE vt);

}  // namespace com::detail
