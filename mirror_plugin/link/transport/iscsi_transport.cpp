/*
 * Holds a transport's session qualifier and traces the base's construction and destruction.
 */
#include "mirror_plugin/link/transport/iscsi_transport.h"

#include "mirror_plugin/runtime/function_tracer.h"

namespace duplane {

CISCSITransport::CISCSITransport(uint32_t session_qualifier)
    : session_qualifier_(session_qualifier) {
  FunctionTracer trace("CISCSITransport::CISCSITransport");
}

// Runs after the derived destructor, so no override can be reached from here.
CISCSITransport::~CISCSITransport() { FunctionTracer trace("CISCSITransport::~CISCSITransport"); }

}  // namespace duplane
