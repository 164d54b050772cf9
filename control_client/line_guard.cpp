#include "control_client/line_guard.h"

std::optional<std::string> LineValueRefusal(std::string_view name, std::string_view value,
                                            bool insideQuotes) {
  const std::string subject = "the value of the parameter '" + std::string(name) + "'";
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return subject + " holds a line break (CR or LF)";
  }
  if (value.find('\0') != std::string_view::npos) return subject + " holds a NUL character";
  if (insideQuotes && value.find('"') != std::string_view::npos) {
    return subject + " holds a double quote inside a quoted part";
  }
  return std::nullopt;
}
