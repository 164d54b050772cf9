/*
 * Readiness is only a flag set here; the name lookup and the session removal answer "not
 * supported" whether or not it is set.
 */
#include "mirror_plugin/core/iscsi_transports.h"

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

uint32_t CMSInitiatorISCSITransport::CoreInitialization() {
  loaded_ = true;
  return os::kErrorSuccess;
}

// The string is left untouched, so a caller must look at the result before using the name.
uint32_t CMSInitiatorISCSITransport::GetCurrentInitiatorName(std::string*) {
  return os::kErrorNotSupported;  // the system initiator's node name is the partner link's
}

uint32_t CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset() {
  LogAlways("%s: no partner sessions are made yet, so none is left to remove.",
            "CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset");
  return os::kErrorNotSupported;
}

}  // namespace duplane
