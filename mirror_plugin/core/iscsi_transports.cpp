#include "mirror_plugin/core/iscsi_transports.h"

#include "platform/os/error.h"

namespace duplane {

uint32_t CMSInitiatorISCSITransport::CoreInitialization() { return os::kErrorNotSupported; }

uint32_t CMSInitiatorISCSITransport::GetCurrentInitiatorName(std::string*) {
  return loaded_ ? os::kErrorSuccess : os::kErrorNotSupported;
}

}  // namespace duplane
