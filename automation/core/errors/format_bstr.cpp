#include "automation/core/errors/format_bstr.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace lumivanex {

BSTR FormatBSTR(const char* format, ...) {
  std::va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0u, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  BSTR wide = com::AllocBstr(std::string_view(text));
  std::u16string_view view = com::View(wide);
  if (view.size() <= kFormattedTextLimit) return wide;
  std::size_t keep = kFormattedTextLimit;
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
