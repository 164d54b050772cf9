#include "foundation/system/system_error_text.h"

#include "platform/os/error.h"

std::string GetSystemErrorText(uint32_t code) {
  if (!os::HasErrorText(code)) return os::ErrorText(code);
  return os::ErrorText(code) + " (code: " + std::to_string(code) + ")";
}

bool Win32ErrorFromHResult(uint32_t result, uint32_t& code) {
  if (result != 0 && (result >> 16) != 0x8007) return false;
  code = result & 0xFFFF;
  return true;
}
