#include "automation/objects/collections/collection_index.h"

namespace lumivanex {

std::optional<std::size_t> CollectionPosition(const VARIANT& index, std::size_t count) {
  LONG value = 0;
  if (index.vt == VT_I2) {
    value = index.iVal;
  } else if (index.vt == VT_I4) {
    value = index.lVal;
  } else {
    return std::nullopt;
  }
  if (value < 0 || static_cast<std::size_t>(value) >= count) return std::nullopt;
  return static_cast<std::size_t>(value);
}

}  // namespace lumivanex
