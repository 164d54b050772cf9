// A lookup by position in a model list (an access rule by its index and the like) made on
// behalf of a script: an index outside the list never leaves as an exception across COM but as
// the collections' E_INVALIDARG.
#pragma once

#include <stdexcept>
#include <utility>

#include "platform/com/hresult.h"

namespace lumivanex {

// Runs `lookup` (which returns an HRESULT); E_INVALIDARG when it raises std::out_of_range.
template <class Lookup>
HRESULT LookUpByIndex(Lookup&& lookup) {
  try {
    return std::forward<Lookup>(lookup)();
  } catch (const std::out_of_range&) {
    return E_INVALIDARG;
  }
}

}  // namespace lumivanex
