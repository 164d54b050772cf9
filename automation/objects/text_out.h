// How the library's objects hand a text to a script.
#pragma once

#include <string_view>

#include "platform/com/bstr.h"

namespace lumivanex {

// A new BSTR of `text` in `*out` (the empty text gives an empty, non-null BSTR); E_POINTER for
// a null `out`. Running out of memory throws std::bad_alloc, which the member's guard reports.
inline HRESULT TextOut(std::string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = com::AllocBstr(text);
  return S_OK;
}

}  // namespace lumivanex
