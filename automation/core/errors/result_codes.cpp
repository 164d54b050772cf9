#include "automation/core/errors/result_codes.h"

namespace lumivanex {

const char* ResultCodeUtf8(LONG code) {
  // The library's own texts, spelling included: scripts compare them.
  static const char* const kTexts[] = {
      "Unhandled error",
      "Invalid IP adress",
      "Incorrect port range",
      "Cannot connect to the server: authenfication parameters are invalid",
      "Connection has not been initialized",
      "Error: ",
      "Bad parameters",
      "MS iSCSI Initiator is not detected",
      "Plugin does not support.",
      "Connection lost",
      "Server with the following parameters has already exists",
      "You are already connected to the server",
      "Device not found",
      "Unhandled error",
      "Rule name is empty.",
      "One of the necessary rule objects (source, destination or ) has not been set.",
      "Rule name must be unique.",
      "Destanation target IQN has invalid format",
      "Interface address has invalid format",
      "Snapshot not found",
  };
  constexpr LONG kCount = static_cast<LONG>(sizeof kTexts / sizeof kTexts[0]);
  return code >= 0 && code < kCount ? kTexts[code] : kTexts[0];
}

BSTR ResultCodeText(LONG code) { return com::AllocBstr(std::string_view(ResultCodeUtf8(code))); }

}  // namespace lumivanex
