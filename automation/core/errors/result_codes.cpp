#include "automation/core/errors/result_codes.h"

#include "automation/core/LumivaneX.h"

namespace lumivanex {

const char* ResultCodeUtf8(LONG code) {
  // The type library's texts, spelling included: scripts compare them.
  const char* text = LUMIVANE_RESULT_CODES_Text(code);
  return text ? text : LUMIVANE_RESULT_CODES_Text(LUMIVANE_OPERATION_SUCCEEDED);
}

BSTR ResultCodeText(LONG code) { return com::AllocBstr(std::string_view(ResultCodeUtf8(code))); }

}  // namespace lumivanex
