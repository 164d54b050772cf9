// The position that a script's index names in a collection: only a 16-bit or 32-bit signed
// integer held by value counts, so a name, a by-reference value or a number of another type never
// selects an element.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/com/variant.h"

namespace lumivanex {

// The element position of `index` among `count` elements; none when the type is not VT_I2 or
// VT_I4 or the value lies outside 0 to count-1.
std::optional<std::size_t> CollectionPosition(const VARIANT& index, std::size_t count);

}  // namespace lumivanex
