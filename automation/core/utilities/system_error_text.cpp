#include "automation/core/utilities/system_error_text.h"

#include "platform/os/error.h"

namespace lumivanex {

std::string GetSystemErrorText(uint32_t code) { return os::SystemErrorDescription(code); }

}  // namespace lumivanex
