/*
 * Sorts the error text of a failed login into one result code by searching it for known phrases.
 * The two CHAP phrases are tried first, then the numeric login status. A text that matches none of
 * them keeps the default code of LoginFailure.
 */
#include "platform/iscsi/common/login_failure.h"

#include <charconv>

namespace initiator {
namespace {

// Login response status classes and details (class << 8 | detail).
constexpr unsigned kAuthenticationFailure = 0x0201;
constexpr unsigned kAuthorizationFailure = 0x0202;
constexpr unsigned kTargetNotFound = 0x0203;
constexpr unsigned kTargetRemoved = 0x0204;
constexpr unsigned kTargetErrorClass = 0x03;

constexpr std::string_view kWrongTargetName = "Wrong CHAP targetname received: ";
constexpr std::string_view kTargetProofRefused = "Invalid CHAP_R response from the target";
constexpr std::string_view kStatusMarker = "Status: ";

// The login status number libiscsi prints as "Status: <text>(<number>)".
std::optional<unsigned> LoginStatus(std::string_view text) {
  const size_t marker = text.find(kStatusMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  const size_t open = text.find('(', marker);
  // When no opening parenthesis was found, this search starts at npos and finds nothing either, so
  // the one test below covers both.
  const size_t close = text.find(')', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
  unsigned status = 0;
  // The decimal number must fill the parentheses: "(513)" gives 0x0201, while "()" or "(513 )"
  // gives no status.
  const auto [end, error] = std::from_chars(text.data() + open + 1, text.data() + close, status);
  if (error != std::errc() || end != text.data() + close) return std::nullopt;
  return status;
}

}  // namespace

LoginFailure InterpretLoginError(std::string_view text) {
  LoginFailure failure;
  if (const size_t at = text.find(kWrongTargetName); at != std::string_view::npos) {
    std::string_view name = text.substr(at + kWrongTargetName.size());
    // The name ends at the first space or line break; without one, the rest of the text is taken.
    name = name.substr(0, name.find_first_of(" \r\n"));
    failure.code = os::kErrorLogonFailure;
    failure.target_chap_name = std::string(name);
    return failure;
  }
  if (text.find(kTargetProofRefused) != std::string_view::npos) {
    failure.code = os::kErrorLogonFailure;
    return failure;
  }
  if (const std::optional<unsigned> status = LoginStatus(text)) {
    if (*status == kAuthenticationFailure || *status == kAuthorizationFailure) {
      failure.code = os::kErrorLogonFailure;
    } else if (*status == kTargetNotFound || *status == kTargetRemoved) {
      failure.code = os::kErrorNotFound;
    } else if ((*status >> 8) == kTargetErrorClass) {
      // The detail byte does not matter here: 769 is 0x0301, and shifting out the low byte leaves
      // class 3.
      failure.code = os::kErrorNotReady;
    }
  }
  return failure;
}

}  // namespace initiator
