// CHAPartnerISCSIDevice: one iSCSI login to a partner's target and the senders of the partner
// commands through its transport. Connect proves a login with REPORT LUNS. The senders take no
// lock of the device: client writes, synchronisation, control commands and the channel's
// polling thread send through one device at once.
#pragma once

#include <cstdint>

#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_async_request.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"

namespace duplane {

class CHAPartnerISCSIDevice : public CISCSIDevice {
 public:
  CHAPartnerISCSIDevice() = default;
  ~CHAPartnerISCSIDevice() override = default;

  // Records the transport kind, then initialises the base.
  uint32_t Initialize(uint32_t transport_kind, const ConnParams* connection,
                      const CHAPAuthParams* chap, uint8_t lun, uint32_t timeout_seconds,
                      uint8_t device_id) override;
  uint32_t Connect() override;
  uint32_t Disconnect() override;

  // A control command. `length`: in, the buffer's length; out, the bytes moved. `to_partner`
  // sends the buffer, else reads into it. The SCSI status in `status`, the sense (18 bytes) in
  // `sense` when not good. `all_sessions` is accepted and ignored.
  uint32_t SendCustomControlScsiCommand(uint8_t command, uint16_t version, uint64_t parameter,
                                        uint8_t* buffer, uint32_t* length, bool to_partner,
                                        uint8_t* status, uint8_t* sense, bool all_sessions);
  // A data write of `sectors` at `*first_sector`, waited for.
  // `stamp` orders the write among overlapping ones on the partner (0: none).
  uint32_t SendSyncCustomWriteScsiCommand(const uint64_t* first_sector, uint32_t sectors,
                                          void* buffer, uint32_t buffer_size, uint32_t write_type,
                                          uint8_t* status, uint8_t* sense, uint32_t stamp = 0);
  // Submits the request; its completion routine reports the outcome (only when this returns 0).
  uint32_t SendAsyncScsiCommand(PartnerAsyncScsiRequest* request);

  uint32_t GetiScsiTransportType() const { return transport_type_; }

 private:
  static void SendCDBAsyncCompleteCallback(void* context, uint32_t result);
  // MountedWithin, the failure logged under `name`.
  bool Mounted(CISCSITransport* transport, uint32_t seconds, const char* name);

  uint32_t transport_type_ = 0;
  // A session that is gone fails each command the moment it is sent.
  RefusalLogLimit failed_sends_;
};

}  // namespace duplane
