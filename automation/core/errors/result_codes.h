// The library's result codes (LUMIVANE_RESULT_CODES of its type library) as HRESULTs and texts.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace lumivanex {

// 0x80040000 OR the code: severity error, FACILITY_ITF, the code in the low 16 bits.
constexpr HRESULT ResultFromCode(LONG code) {
  return static_cast<HRESULT>(0x80040000u | (static_cast<unsigned>(code) & 0xFFFFu));
}

// The code's text; "Unhandled error" for 0, for 13 (which has no text of its own) and for any
// code outside the table. Never empty.
const char* ResultCodeUtf8(LONG code);
// The same as a new BSTR that the caller owns; std::bad_alloc when memory runs out.
BSTR ResultCodeText(LONG code);

}  // namespace lumivanex
