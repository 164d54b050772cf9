#include "automation/core/utilities/system_error_text.h"

#include "platform/os/error.h"

namespace lumivanex {

std::string GetSystemErrorText(uint32_t code) {
  const std::string number = std::to_string(static_cast<int32_t>(code));
  if (!os::HasErrorText(code)) return "An unknown system error occurred (code: " + number + ").";
  return os::ErrorText(code) + " (code: " + number + ")";
}

}  // namespace lumivanex
