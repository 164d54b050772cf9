// What the entry points need of the mirrored device core: the module-wide initialisation with
// the service's logger, callback and transport choice, and the device object's operations. The
// core that opens devices comes later; until then no device object is made, the module-wide
// part keeps the service's objects and the transport kind, and every device operation refuses.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace ssc {
class LoggerObject;
}

namespace duplane {

struct DeviceDescriptor;

// iSCSI transports of the partner channels.
inline constexpr uint32_t kTransportSystemInitiator = 2;
inline constexpr uint32_t kTransportInternalInitiator = 3;

// Node shutdown types.
inline constexpr uint32_t kShutdownCloseClientConnections = 0;
inline constexpr uint32_t kShutdownAluaUnavailableState = 1;

class CHADevice {
 public:
  // Keeps the service's logger, callback and context, the shutdown type and (when not 0) the
  // replication threshold, and prepares the transport: 0, 87 when the logger, callback or
  // context is missing, 1630 for an unknown transport kind. Called from SscPort_InitEx.
  static uint32_t initialize_module(ssc::LoggerObject* logger, ssc::ServiceCallback callback,
                                    void* context, uint32_t transport_kind,
                                    uint32_t replication_threshold, uint32_t shutdown_type);
  static uint32_t DeinitializeModule();
  static uint32_t get_transport_type();
  static uint32_t replication_threshold();
  static uint32_t shutdown_type();

  CHADevice(const CHADevice&) = delete;
  CHADevice& operator=(const CHADevice&) = delete;
  ~CHADevice() = default;

  // 0 when closed; non-zero when the device refuses and stays usable.
  uint32_t CloseDevice(DeviceDescriptor* descriptor, uint32_t flags);
  uint32_t RegisterSession(ssc::SessionInfo* session);
  uint32_t UnregisterSession(ssc::SessionInfo* session);
  uint32_t SscDispatch(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                       void* context);
  static uint32_t SscPrepare(ssc::LUMIVANE_SCSI_COMMAND* command);
  static uint32_t SscCommandCompleted(ssc::LUMIVANE_SCSI_COMMAND* command);

 private:
  CHADevice() = default;
};

}  // namespace duplane
