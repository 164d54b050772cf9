// The vendor command that the shadow-copy provider sends down a volume's disk, the pass-through
// request that carries it, and the reading of a refused command's sense data. The command block
// is the one of platform/wire/vss/vss_command.h (operation 0xF1 and its signature);
// what the provider puts in it is here. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/iscsi/common/pass_through.h"
#include "platform/os/device.h"
#include "platform/os/error.h"

namespace snapwright {

// The version the probe announces in bytes 8 to 11.
inline constexpr uint32_t kProbedProviderVersion = 800;
// The prepare command's 4-byte answers.
inline constexpr uint32_t kPrepareDone = 0;
inline constexpr uint32_t kPrepareBusy = 997;
inline constexpr uint32_t kPrepareFailed = 1627;

// The request as the device-control call takes it: the 56-byte header with 24 bytes of room for
// sense behind it (18 of them announced).
struct ScsiRequest {
  initiator::ScsiPassThroughRequest header;
  uint8_t spare_sense_room[6];
};
static_assert(sizeof(ScsiRequest) == 80);

// Requests of the three sub-codes: signal (kind in byte 6, snapshot id in bytes 8 to 11),
// prepare (kind in byte 6, the 4-byte `status` as data buffer) and probe (version 800).
ScsiRequest SignalRequest(uint32_t signal_kind, uint32_t snapshot_id);
ScsiRequest PrepareRequest(uint32_t signal_kind, uint32_t* status);
ScsiRequest ProbeRequest();

// Sends `request` with the direct pass-through control code on `device`, an open handle.
os::ErrorCode SendRequest(os::Device& device, ScsiRequest* request);

// The Windows error that fixed-format `sense` stands for, logging the sense key, additional
// sense code and qualifier a line each: 22 bad command, 1235 aborted, 31 general failure, 21
// not ready, 170 busy (the last field that matched decides).
os::ErrorCode ScsiSenseToStatus(const uint8_t* sense);

// Opens `device_path`, sends `request` on it and closes it, logging each step. The open, send or
// close error; else ScsiSenseToStatus of the sense when the SCSI status is not GOOD; else 0.
os::ErrorCode SendScsiCommand(const std::string& device_path, ScsiRequest* request);

// Sends the probe to the physical drive `drive_path`; `supported` is true exactly when it
// answered GOOD. Returns SendScsiCommand's error.
os::ErrorCode ProbeScsiDevice(const std::string& drive_path, bool* supported);

}  // namespace snapwright
