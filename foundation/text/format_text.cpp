#include "foundation/text/format_text.h"

#include <cstdio>

std::string FormatText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatTextV(format, arguments);
  va_end(arguments);
  return text;
}

std::string FormatTextV(const char* format, va_list arguments) {
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  va_list fill;
  va_copy(fill, arguments);
  std::vsnprintf(text.data(), text.size(), format, fill);
  va_end(fill);
  text.resize(static_cast<size_t>(length));
  return text;
}
