#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace xml {

// Result codes that XML errors carry; the numbers are the platform's, so a logged code reads the
// same as on the system the console comes from.
inline constexpr uint32_t kResultOk = 0x00000000;
inline constexpr uint32_t kResultFail = 0x80004005;            // a platform call failed
inline constexpr uint32_t kResultInvalidPointer = 0x80004003;  // the handle is empty
inline constexpr uint32_t kResultOutOfMemory = 0x8007000E;

// The exception by which the XML layer reports a failed operation: a 32-bit result code and a
// description naming what failed and with which value. Loading and parsing never raise it; they
// answer false instead.
class XmlError : public std::runtime_error {
 public:
  XmlError(uint32_t resultCode, const std::string& description)
      : std::runtime_error(description), resultCode_(resultCode) {}

  uint32_t ResultCode() const { return resultCode_; }
  std::string Description() const { return what(); }

 private:
  uint32_t resultCode_;
};

// Raises the error of an operation on an empty handle; `operation` names it ("XmlElement::GetName").
[[noreturn]] void RaiseEmptyHandle(const char* operation);

}  // namespace xml
