#include "mirror_plugin/core/task_objects.h"

#include <cstring>

#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kRead16 = 0x88;

void PutBigEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

uint32_t CLumivaneStorageDevice::SendTestUnitReadyCommand(uint8_t* scsi_status, uint8_t* sense) {
  *scsi_status = ssc::kScsiGood;
  std::memset(sense, 0, ssc::kFixedSenseLength);
  return os::kErrorSuccess;
}

ReadRequest* CLumivaneStorageDevice::BuildReadRequest(ReadRequest* request,
                                                      CLumivaneStorageDevice* storage,
                                                      ReadCompletion completion, void* context,
                                                      uint64_t lba, uint32_t blocks, void* data,
                                                      uint32_t length) {
  ssc::LUMIVANE_SCSI_COMMAND& r = request->record;
  std::memset(&r, 0, sizeof r);
  r.m_Length = ssc::kScsiCommandLength;
  r.m_OwnRecord = 1;
  r.m_RequestStatus = ssc::kRequestSuccess;
  r.m_ScsiStatus = ssc::kScsiGood;
  r.CdbLength = 16;
  r.m_SenseInfoBufferLength = ssc::kFixedSenseLength;
  r.m_DataTransferLength = length;
  r.m_DataBuffers.Count = 1;
  r.m_DataBuffers.Buffers = &r.m_InlineBuffer;
  std::memset(request->sense, 0, sizeof request->sense);
  r.m_SenseInfoBuffer = request->sense;
  r.m_SessionInfo = storage != nullptr ? storage->lun_object : nullptr;
  r.m_Cdb[0] = kRead16;
  PutBigEndian(r.m_Cdb + 2, lba, 8);
  PutBigEndian(r.m_Cdb + 10, blocks, 4);
  r.m_InlineBuffer = {length, 0, data};  // the caller's data, not the request's
  request->completion = completion;
  request->context = context;
  request->owner = storage;
  return request;
}

uint32_t CHAStorageDevice::CreateSnapshot(uint8_t, uint32_t, const std::string&,
                                          const std::string&, uint32_t, uint32_t, uint32_t,
                                          uint32_t*, uint64_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t) {
  return os::kErrorNotSupported;
}
uint32_t CHAStorageDevice::DeleteSnapshotBySyncId(uint32_t) { return os::kErrorNotFound; }
uint32_t CHAStorageDevice::DeleteSnapshots(uint32_t, const std::vector<uint32_t>&) {
  return os::kErrorSuccess;
}
uint32_t CHAStorageDevice::InitializeSnapshotsMetaData() { return os::kErrorSuccess; }

uint32_t CChangedBlockTracker::CreateSnapshot(const uint8_t*, uint32_t, uint64_t,
                                              const std::string&, const std::string&) {
  return os::kErrorNotSupported;
}
uint32_t CChangedBlockTracker::DeleteSnapshots(uint32_t, const std::vector<uint32_t>&) {
  return 6643;  // tracking is not active
}

uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenInitFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
  return 1;
}
uint8_t CHADeviceSscFilterExtendedCopyODX::onPopulateTokenExecFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
  return 1;
}
void CHADeviceSscFilterExtendedCopyODX::onReceiveRODTokenInfoFromPartner(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  ssc::CompleteWithSense(*command, ssc::kSenseInvalidOpcode);
}

uint32_t CHAPartnerNode::SendAsyncKestrinMountCommand(uint64_t) {
  return os::kErrorConnectionInvalid;
}
uint32_t CHAPartnerNode::SendGetAsyncTaskStatusCommand(uint64_t, uint32_t*, uint32_t*) {
  return os::kErrorConnectionInvalid;
}

}  // namespace duplane
