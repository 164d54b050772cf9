// What a refused or failed libiscsi login means to the initiators' callers. libiscsi reports
// the reason only as text; this is the one place that reads it. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace initiator {

struct LoginFailure {
  // kErrorLogonFailure (1326) when authentication or authorisation was refused, in either
  // direction; kErrorNotFound when the target does not exist (any more); kErrorNotReady when
  // the target is busy or short of resources; kErrorFunctionFailed for anything else.
  os::ErrorCode code = os::kErrorFunctionFailed;
  // The CHAP name the target answered with, when the only fault was that it differed from the
  // name expected of it.
  std::optional<std::string> target_chap_name;
};

LoginFailure InterpretLoginError(std::string_view libiscsi_error);

}  // namespace initiator
