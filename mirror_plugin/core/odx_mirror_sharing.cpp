/*
 * Gives the copy-offload filter one handle per phase through which it checks, commands and polls
 * the synchronous mirror partners by index. The handle takes the device's partner list lock on
 * creation and keeps it until destroyed, so an index means the same partner throughout. An abort
 * does not use that handle: it goes through the copy manager.
 */
#include "mirror_plugin/core/odx_mirror_sharing.h"

#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_copy_operation_abort.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

// The device's partners with its partner list lock held as a reader.
class DevicePartners final : public PopulatePartners {
 public:
  explicit DevicePartners(CHADevice* device) : device_(device), reading_(&device->partner_lock) {
    // Asynchronous replicas are not requested, so Count can be lower than the device's number of
    // partners, and 0 leaves no valid index.
    device->GetPartnerNodes(&partners_, SYNCH_MIRROR);
  }
  size_t Count() override { return partners_.size(); }
  std::string Name(size_t i) override {
    return partners_[i] != nullptr ? partners_[i]->Name() : "";
  }
  bool Qualifies(size_t i) override {
    CHAPartnerNode* partner = partners_[i];
    if (partner == nullptr) {
      LogAssertFailed("HADevice", __LINE__, "*itrPartner");
      return false;
    }
    // Both must hold: a partner with a valid sync connection that is still synchronizing does not
    // qualify.
    return partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false) &&
           partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED;
  }
  uint64_t NewTaskId() override { return device_->GetUniqueAsyncTaskID(); }
  uint32_t SendInit(size_t i, uint64_t task_id, const std::vector<uint8_t>& request) override {
    return partners_[i]->SendAsyncPopulateTokenInitCommand(task_id, request);
  }
  uint32_t SendExec(size_t i, uint64_t task_id, uint32_t list_id) override {
    return partners_[i]->SendAsyncPopulateTokenExecCommand(task_id, list_id);
  }
  uint32_t Poll(size_t i, uint64_t task_id, uint32_t* status, uint32_t* error,
                uint8_t* result) override {
    // Passed in as the size of result, so the caller's buffer must have room for
    // kPartnerTaskResultLength bytes.
    uint32_t length = kPartnerTaskResultLength;
    uint32_t value = 0;
    TaskStatusOutputs outputs;
    outputs.result_value = &value;
    outputs.status = status;
    outputs.error = error;
    outputs.result = result;
    outputs.result_length = &length;
    return partners_[i]->SendGetAsyncTaskStatusCommand(task_id, outputs);
  }
  uint32_t SendAbort(size_t i, uint32_t list_id) override {
    // The reply's contents are dropped; the caller sees only the send's return code.
    AbortReply reply;
    return partners_[i]->SendCopyOperationAbortCommand(list_id, &reply);
  }
  bool Resolve(size_t i) override {
    // Stays false unless the device's failure handling sets it.
    bool shut_down = false;
    device_->SolvePartnerCmdSendFailure(partners_[i], &shut_down);
    return shut_down;
  }

 private:
  CHADevice* const device_;
  // Declared before partners_, so the lock is held before the list is filled and released only
  // after the list is destroyed.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading_;
  std::vector<CHAPartnerNode*> partners_;
};

}  // namespace

std::unique_ptr<PopulatePartners> OdxMirrorSharing::TakePartners() {
  return std::make_unique<DevicePartners>(device_);
}

void OdxMirrorSharing::AbortEverywhere(ssc::LUMIVANE_SCSI_COMMAND* command, CCopyManager* manager) {
  CHACopyOperationAbort abort(command, device_, manager);
  manager->CopyOperationAbort(&abort);
}

}  // namespace duplane
