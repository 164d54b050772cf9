#include "foundation/system/system_error_text.h"

#include "platform/os/error.h"

std::string GetSystemErrorText(uint32_t code) {
  const std::string message = os::ErrorText(code);
  const std::string unknown = "An unknown system error occurred (code: " + std::to_string(code) + ").";
  if (message.empty() || message == unknown) return unknown;
  return message + " (code: " + std::to_string(code) + ")";
}

bool Win32ErrorFromHResult(uint32_t result, uint32_t& code) {
  if (result != 0 && (result >> 16) != 0x8007) return false;
  code = result & 0xFFFF;
  return true;
}
