/*
 * Formats a text as UTF-8, turns it into a new BSTR and replaces an overlong one with a shorter
 * copy.
 */
#include "automation/core/errors/format_bstr.h"

#include <cstdarg>
#include <string>

#include "foundation/text/format_text.h"

namespace lumivanex {

BSTR FormatBSTR(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  BSTR wide = com::AllocBstr(std::string_view(text));
  std::u16string_view view = com::View(wide);
  if (view.size() <= kFormattedTextLimit) return wide;
  std::size_t keep = kFormattedTextLimit;
  // A pair in units 511 and 512 would be split, so keep drops to 510.
  if (view[keep - 1] >= 0xD800 && view[keep - 1] <= 0xDBFF) --keep;  // a pair's first half goes too
  BSTR cut = nullptr;
  try {
    cut = com::AllocBstr(view.substr(0, keep));
  } catch (...) {
    SysFreeString(wide);
    throw;
  }
  SysFreeString(wide);
  return cut;
}

}  // namespace lumivanex
