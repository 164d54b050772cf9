// The mirrored device's volatile write cache as its initiators see it: WCE of the Caching mode
// page, changed by MODE SELECT and kept in the header, and SYNCHRONIZE CACHE. The cache is the
// storage's of every node (its image's page cache): with WCE set a write is held once every
// synchronized node has it there, and a SYNCHRONIZE CACHE or a write with FUA puts it on stable
// storage on each of them before GOOD. Each command reaches every synchronized partner first
// (as a plain SCSI command of the partner's session, which then reaches its storage alone), so
// that GOOD covers every copy a client could read afterwards. A partner whose flush fails is
// counted out as one that fails a write is, with its whole storage to be copied back to it.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/mode_select.h"

namespace duplane {
namespace {

constexpr char kSynchronizeCache[] = "CHADevice::OnScsiOp_SynchronizeCache";
constexpr char kModeSelect[] = "CHADevice::OnScsiOp_ModeSelect";
// The local node's header item: 1 while the write cache is on.
constexpr char kWriteCacheItem[] = "write_cache";
constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr uint32_t kModeHeaderLength = 4;  // MODE SENSE(6), asked without block descriptors
constexpr uint8_t kAscWriteError = 0x0C;
constexpr uint8_t kAscLogicalUnitNotReady = 0x04;

}  // namespace

uint32_t CHADevice::OnScsiOp_SynchronizeCache(CSscRequestTask* task) {
  FunctionTracer trace(kSynchronizeCache);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  if (task->request_type() == kSscRequestFromClient) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    std::vector<CHAPartnerNode*> partners;
    GetPartnerNodes(&partners, SYNCH_MIRROR);
    // The whole medium: what the client's range holds on a partner is flushed with it.
    const uint8_t cdb[10] = {kSynchronizeCache10};
    for (CHAPartnerNode* partner : partners) {
      // A copy out of step is not the mirror's until it is synchronized again.
      if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) continue;
      const uint32_t failed = partner->SendWaitedScsiCommand(cdb, {}, GetIScsiCmdSendTimeout());
      if (failed == 0) continue;
      // Its copy may lack cached writes it acknowledged, which ones unknown, and it reports
      // such a loss to its link session once: asked again, it flushes GOOD. So it cannot stay
      // in step. One that answered is asked to stop, one that did not is decided about, as for
      // a failed write, with every block marked for its return; the local flush then answers.
      LogAlways("%s: The partner '%s' did not flush its cache (%u): it is counted out, to be "
                "copied whole.",
                kSynchronizeCache, partner->Name(), failed);
      if (!SettleMissedWrite(partner, failed == os::kErrorIoDevice, WholeStorageOf(*partner))) {
        SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscLogicalUnitNotReady, 0);
        return 0;
      }
    }
  }
  return ExecuteOnStorage(task, &SscRequestScsiOpSynchronizeCache_CompletedCallback);
}

void CHADevice::OnScsiOp_ModeSelect(CSscRequestTask* task) {
  FunctionTracer trace(kModeSelect);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  const std::span<const uint8_t> cdb(command->m_Cdb,
                                     command->m_Cdb[0] == ssc::kModeSelect10 ? 10 : 6);
  const uint32_t received = TransferRoom(*command);
  const std::span<const uint8_t> list(FirstDataBuffer(*command),
                                      std::min(received, ssc::ModeSelectListLength(cdb)));
  // The pages as MODE SENSE reports them: the storage's Caching and Control pages.
  ssc::CurrentModePages current;
  for (const auto& [page_control, page_code] : {std::pair{0, 0x08}, {0, 0x0A}, {1, 0x08}}) {
    uint8_t storage[255] = {};
    uint8_t status = 0;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    const uint32_t asked = m_StorageDevice.interface() == nullptr
                               ? os::kErrorNotSupported
                               : m_StorageDevice.SendModeSenseScsiCommand(
                                     1, uint8_t(page_control), uint8_t(page_code), storage,
                                     sizeof storage, &status, sense);
    if (asked != 0 || status != ssc::kScsiGood) {
      LogAlways("%s: The storage's mode page 0x%X could not be read (%u, status %u).", kModeSelect,
                page_code, asked, status);
      SscPort_BuildErrorSense(command, ssc::kSenseHardwareError, 0x44, 0);
      return;
    }
    const uint8_t* page = storage + kModeHeaderLength;
    if (page_control == 1) {
      current.write_cache_changeable = !node_cache_rule_ && (page[2] & ssc::kCachingPageWce) != 0;
    } else {
      current.pages.emplace_back(page, page + std::min<size_t>(page[1] + 2u, sizeof storage - kModeHeaderLength));
    }
  }
  const ssc::ModeSelectRequest request = ssc::ReadModeSelect(cdb, list, current);
  if (request.refusal) return ssc::RefuseModeSelect(*command, request);
  if (request.write_cache) {
    if (task->request_type() == kSscRequestFromClient) {
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
      std::vector<CHAPartnerNode*> partners;
      GetPartnerNodes(&partners, SYNCH_MIRROR);
      for (CHAPartnerNode* partner : partners) {
        const uint32_t failed = partner->SendWaitedScsiCommand(cdb, list, GetIScsiCmdSendTimeout());
        if (failed == 0) continue;
        LogAlways("%s: The partner '%s' did not take the write cache setting (%u).", kModeSelect,
                  partner->Name(), failed);
        // A copy in step must cache as this one does; one out of step keeps its own setting
        // until it is set again.
        if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
          SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, 0, 0);
          return;
        }
      }
    }
    const bool on = *request.write_cache;
    const uint32_t switched = on ? m_StorageDevice.EnableCache() : m_StorageDevice.DisableCache();
    if (switched != 0) {
      LogAlways("%s: The storage's cache could not be switched %s (%u).", kModeSelect,
                on ? "on" : "off", switched);
      SscPort_BuildErrorSense(command, ssc::kSenseMediumError, kAscWriteError, 0);
      return;
    }
    if (header_) {
      CountingCriticalSectionGuard hold(&header_->lock());
      HeaderNodeRef node = header_->GetNamedNode(kLocalNodeName, false);
      if (node.empty() || node.GetOrAddChild(kWriteCacheItem).SetCount(on ? 1 : 0) != 0) {
        LogAlways("%s: The write cache setting could not be kept in the header.", kModeSelect);
      }
    }
  }
  command->m_DataTransferLength = static_cast<uint32_t>(list.size());
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
}

uint32_t CHADevice::ApplyStoredWriteCache() {
  if (node_cache_rule_ || m_StorageDevice.interface() == nullptr) return os::kErrorSuccess;
  bool wanted = false;
  if (header_) {
    CountingCriticalSectionGuard hold(&header_->lock());
    HeaderNodeRef node = header_->GetNamedNode(kLocalNodeName, false);
    wanted = !node.empty() && node.GetChild(kWriteCacheItem).GetInt32() == 1;
  }
  // A storage without a switchable cache (another service device) runs written through.
  const bool now = m_StorageDevice.HasCache();
  if (now == wanted) return os::kErrorSuccess;
  return wanted ? m_StorageDevice.EnableCache() : m_StorageDevice.DisableCache();
}

}  // namespace duplane
