// The SCSI filters of a synchronous mirror: made with the device's SCSI extensions, and asked in
// a fixed order around every command (ALUA, compare-and-write, then the copy offload). Partner
// commands pass by the before-hooks, but for the copy offload's watch of the partner data write,
// and reach the after-hooks (not ALUA's).
#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/supported_opcodes.h"

namespace duplane {
namespace {

constexpr uint8_t kReportTargetPortGroups = 0x0A;  // MAINTENANCE IN's service action

}  // namespace

uint16_t CompareAndWriteSharing::EnterSection() {
  CDistributedCriticalSection* section =
      device_->locks_ ? device_->locks_->m_pDistCritSectCAW.get() : nullptr;
  return section != nullptr ? section->Enter() : 0;
}

void CompareAndWriteSharing::LeaveSection(uint16_t entry) {
  CDistributedCriticalSection* section =
      device_->locks_ ? device_->locks_->m_pDistCritSectCAW.get() : nullptr;
  if (section != nullptr) section->Leave(entry);
}

void CompareAndWriteSharing::SendNotice(uint32_t action, const LockedBlockGuid& id,
                                        uint64_t start_sector, uint32_t sector_count) {
  device_->SendCAWControlCommandToPartners(action, id, start_sector, sector_count);
}

uint32_t CHADevice::InitScsiExtensions_i() {
  static const char kName[] = "CHADevice::InitScsiExtensions_i";
  if (node_type_ != SYNCH_MIRROR) return os::kErrorSuccess;
  CCopyManager* copy_manager = CCopyManager::InBlock(GetCopyManager());
  if (copy_manager == nullptr) {
    LogAlways("%s: EXITing with failure, unable to get copy manager object!", kName);
    return os::kErrorInternalError;
  }
  m_pHASscFilterCompareAndWrite =
      std::make_unique<CHADeviceSscFilterCompareAndWrite>(this, &caw_sharing_);
  m_pExtendedCopyFilter = std::make_unique<CHADeviceSscFilterExtendedCopyODX>(
      this, &odx_sharing_, locks_ ? locks_->m_pDistCritSectODX.get() : nullptr, copy_manager);
  m_pExtendedCopyFilter->set_partner_task_limit_ms(odx_partner_task_limit_ms());
  m_pExtendedCopyFilter->SetDeviceSize(m_ullCapacityInBlocks, m_Geometry.sector_size);
  m_pExtendedCopyFilter->SetUpForDevice(m_InquiryData[0], m_Geometry.sector_size);
  m_pALUAFilter = std::make_unique<HA_ALUA_Filter>(this, &locks_);
  m_pALUAFilter->add_target_port_group(m_ulAluaGroupId, node_shutdown_type_ == NODE_SHUTDOWN_ALUA
                                                            ? kAluaUnavailable
                                                            : kAluaActiveOptimized);
  return os::kErrorSuccess;
}

void CHADevice::AddPartnerAluaGroup(uint32_t partner_priority) {
  if (m_pALUAFilter == nullptr) return;
  m_pALUAFilter->add_target_port_group(
      partner_priority + 1,
      node_shutdown_type_ == NODE_SHUTDOWN_ALUA ? kAluaUnavailable : kAluaActiveOptimized);
}

void CHADevice::RemovePartnerAluaGroup(uint32_t partner_priority) {
  if (m_pALUAFilter != nullptr) m_pALUAFilter->remove_target_port_group(partner_priority + 1);
}

uint32_t CHADevice::RunBeforeHooks(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t request_type) {
  if (request_type == kSscRequestFromPartner) {
    // The partner's data write changes this node's blocks as a client's write would: the RODs
    // it meets must go here too.
    if (m_pExtendedCopyFilter != nullptr && command->m_Cdb[0] == kOpPartnerWrite) {
      return m_pExtendedCopyFilter->onBeforeWrite(command);
    }
    return kFilterNotMine;
  }
  if (m_pALUAFilter != nullptr) {
    // REPORT TARGET PORT GROUPS answers the preferred paths as they stand now.
    if (command->m_Cdb[0] == ssc::kMaintenanceIn && (command->m_Cdb[1] & 0x1F) == kReportTargetPortGroups) {
      m_pALUAFilter->set_reported_states(ReportedAluaGroupStates());
    }
    const uint32_t answer = m_pALUAFilter->on_before_exec(command, m_ulAluaGroupId,
                                                          request_type == kSscRequestInternal);
    if (answer != kFilterNotMine) return answer;
  }
  if (m_pHASscFilterCompareAndWrite != nullptr) {
    const uint32_t answer = m_pHASscFilterCompareAndWrite->onBeforeExec(command);
    if (answer != kFilterNotMine) return answer;
  }
  if (m_pExtendedCopyFilter != nullptr) return m_pExtendedCopyFilter->onBeforeExec(command);
  return kFilterNotMine;
}

void CHADevice::RunAfterHooks(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t request_type) {
  if (m_pALUAFilter != nullptr && request_type != kSscRequestFromPartner) {
    m_pALUAFilter->on_after_exec(command, m_ulAluaGroupId, request_type == kSscRequestInternal);
  }
  if (m_pHASscFilterCompareAndWrite != nullptr) m_pHASscFilterCompareAndWrite->onAfterExec(command);
  if (m_pExtendedCopyFilter != nullptr) m_pExtendedCopyFilter->onAfterExec(command);
}

}  // namespace duplane
