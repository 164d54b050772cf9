/*
 * Talks to a volume's disk through a device object local to each call. One function asks the
 * volume for its extent count; the other builds a vendor CDB, wraps it in a SCSI pass-through
 * request and unpacks the reply. Both return the error of the open or control call, while the
 * disk's own verdict on a vendor command travels in the answer, so a caller has to look at both.
 */
#include "platform/vss/tests/test_provider/in_band.h"

#include <cstring>

#include "platform/iscsi/common/pass_through.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/wire/vss/vss_command.h"

namespace test_provider {
namespace {

constexpr uint8_t kDirectionLeftOpen = 2;
constexpr uint32_t kTimeOutSeconds = 5;

// The request as the device-control call takes it: the pass-through header with 24 bytes of
// room for sense behind it.
struct Request {
  initiator::ScsiPassThroughRequest header = initiator::EmptyPassThroughRequest();
  uint8_t more_sense_room[6] = {};
};
static_assert(sizeof(Request) == 80);

}  // namespace

os::ErrorCode VolumeExtentCount(const std::string& volume, uint32_t* count) {
  os::Device device;
  if (const os::ErrorCode opened = device.Open(volume, os::kAccessRead, os::kShareReadWrite)) return opened;
  uint8_t answer[4096] = {};
  if (const os::ErrorCode asked =
          device.Control(os::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, answer, sizeof answer)) {
    return asked;
  }
  // The count is the first field of the answer; the extent records behind it are not read. On
  // failure *count stays as it was.
  std::memcpy(count, answer, sizeof *count);
  return os::kErrorSuccess;
}

os::ErrorCode SendVendorCommand(const std::string& volume, uint8_t sub_code, uint8_t signal_kind,
                                uint32_t snapshot_id, InBandAnswer* answer) {
  uint8_t cdb[vss_protocol::kVssCdbLength];
  vss_protocol::BuildVssCdb(cdb, sub_code);
  cdb[vss_protocol::kVssSignalKindOffset] = signal_kind;
  vss_protocol::PutVssCdbWord(cdb, vss_protocol::kVssSnapshotIdOffset, snapshot_id);
  uint8_t status[4] = {};
  const bool reads_status = sub_code == vss_protocol::kVssPrepareSnapshot;
  Request request;
  request.header.CdbLength = sizeof cdb;
  request.header.DataIn = kDirectionLeftOpen;
  // Only prepare brings data back. For other sub-codes `status` keeps its zeros, and so
  // prepare_status carries no news.
  request.header.DataTransferLength = reads_status ? sizeof status : 0;
  request.header.DataBuffer = reads_status ? status : nullptr;
  request.header.TimeOutValue = kTimeOutSeconds;
  std::memcpy(request.header.Cdb, cdb, sizeof cdb);

  os::Device device;
  if (const os::ErrorCode opened = device.Open(volume, os::kAccessReadWrite, os::kShareReadWrite)) return opened;
  if (const os::ErrorCode sent = device.Control(os::kIoctlScsiPassThroughDirect, &request, sizeof request,
                                                &request, sizeof request)) {
    return sent;
  }
  // Reached also when the disk refused the command: that shows in scsi_status, not in the returned
  // error.
  answer->scsi_status = request.header.ScsiStatus;
  answer->prepare_status = vss_protocol::VssCdbWord(status, 0);
  return os::kErrorSuccess;
}

}  // namespace test_provider
