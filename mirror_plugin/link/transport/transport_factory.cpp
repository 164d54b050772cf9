/*
 * Picks the concrete transport class by comparing the kind, once to allocate it and once to name
 * it.
 */
#include "mirror_plugin/link/transport/transport_factory.h"

#include <new>

#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "platform/os/error.h"

namespace duplane {

uint32_t NewISCSITransport(uint32_t kind, uint32_t session_qualifier,
                           std::unique_ptr<CISCSITransport>* transport) {
  if (kind == kTransportOsInitiator) {
    transport->reset(new (std::nothrow) CMSInitiatorISCSITransport());
  } else if (kind == kTransportInitiatorLibrary) {
    transport->reset(new (std::nothrow) CNIXInitiatorISCSITransport(session_qualifier));
  } else {
    // No reset has run, so the caller's pointer keeps what it held.
    return os::kErrorUnsupportedType;
  }
  // A failed allocation shows as null here, after reset has dropped any earlier transport.
  return *transport == nullptr ? os::kErrorNotEnoughMemory : os::kErrorSuccess;
}

const char* TransportClassName(uint32_t kind) {
  // Every other kind, even one NewISCSITransport refuses, gets this second name.
  return kind == kTransportOsInitiator ? "CMSInitiatorISCSITransport"
                                       : "CNIXInitiatorISCSITransport";
}

}  // namespace duplane
