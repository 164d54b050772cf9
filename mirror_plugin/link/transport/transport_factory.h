// The transport of a partner device by the kind chosen at plug-in initialisation.
#pragma once

#include <cstdint>
#include <memory>

#include "mirror_plugin/link/transport/iscsi_transport.h"

namespace duplane {

// 0 with the new transport in `transport`; 8 when it could not be allocated; 1630 for a kind
// that has no transport here.
uint32_t NewISCSITransport(uint32_t kind, uint32_t session_qualifier,
                           std::unique_ptr<CISCSITransport>* transport);
// The class name of a kind's transport, for the log.
const char* TransportClassName(uint32_t kind);

}  // namespace duplane
