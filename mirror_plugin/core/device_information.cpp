// What a mirrored device reports of itself and of each partner: its own state, its storage's
// properties, its replication statistics, and per partner its state, channels and CHAP values.
// The CHAP values go to the control client that asked; nothing here logs them.
#include <string.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_alua_filter.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/os/error.h"
#include "platform/os/host.h"
#include "platform/os/starred_secret.h"

namespace duplane {
namespace {

constexpr char kGetDeviceInformation[] = "CHADevice::GetDeviceInformation";
// How long the description waits for its partners' answers, all of them together.
constexpr std::chrono::milliseconds kPartnerAnswerWait{400};
// The widths of the record's text fields, terminator included.
constexpr size_t kTextWidth = 260;
constexpr size_t kShortTextWidth = 32;

// Cuts a text longer than its field to the field (without breaking a UTF-8 character): the
// information is for display, so a long text is shown cut rather than refused. The log line
// names the field, never its value, which may be a secret; a text that stays long (a partner's)
// is cut at every request for the information, so the log takes a line an interval of each field.
void FitText(std::string* text, size_t width, const char* field) {
  if (text->size() < width) return;
  size_t cut = width - 1;
  while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) --cut;
  static std::mutex lock;
  static std::map<std::string, RefusalLogLimit> limits;  // a map's elements stay where they are
  RefusalLogLimit* limit = nullptr;
  {
    std::lock_guard hold(lock);
    limit = &limits[field];
  }
  LogBounded(*limit, 0, "more texts of it cut since its last line were left out of the log",
             "%s: The %s is longer than %zu characters and is shown cut.", kGetDeviceInformation,
             field, width - 1);
  text->resize(cut);
}

std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

uint64_t DecimalTime(const char* text) { return std::strtoull(text, nullptr, 10); }

void FitPartnerTexts(PartnerInformation& p) {
  FitText(&p.target_name, kTextWidth, "partner's target name");
  FitText(&p.host_name, kTextWidth, "partner's host name");
  FitText(&p.storage_device_type, kShortTextWidth, "partner's storage device type");
  FitText(&p.tracker_mount_snapshot, kTextWidth, "partner's mounted snapshot name");
  FitText(&p.tracker_snapshots_storage, kTextWidth, "partner's snapshots storage");
  FitText(&p.auth_chap_login, kTextWidth, "partner's CHAP login");
  FitText(&p.auth_chap_password, kTextWidth, "partner's CHAP secret");
  FitText(&p.auth_mutual_chap_name, kTextWidth, "partner's mutual CHAP name");
  FitText(&p.auth_mutual_chap_secret, kTextWidth, "partner's mutual CHAP secret");
  for (auto* channels : {&p.sync_channels, &p.heartbeat_channels}) {
    for (ChannelInformation& channel : *channels) {
      FitText(&channel.address, kTextWidth, "partner's channel address");
    }
  }
}

}  // namespace

PartnerInformation CHADevice::DescribePartner(CHAPartnerNode* node,
                                              std::chrono::steady_clock::time_point deadline) {
  PartnerInformation p;
  p.type = static_cast<int32_t>(node->GetNodeType());
  char target[kTextWidth] = {};
  node->GetNodeNameTargetName(target);
  p.target_name = FieldText(target, sizeof target);
  // A partner that does not answer in time is still reported, with what this node knows of it.
  if (const std::optional<NodeInformation> asked = node->AwaitNodeInformation(deadline)) {
    const NodeInformation& answer = *asked;
    p.host_name = answer.computer_name;
    p.tracker_mount_snapshot = answer.tracker_mount_snapshot;
    p.tracker_snapshots_storage = answer.tracker_snapshots_storage;
    if (node->GetNodeType() == ASYNCH_REPLICA) {
      p.tracker_frozen = answer.tracker_frozen != 0;
      p.tracker_mount_time = answer.tracker_mount_time;
    }
  }
  p.storage_device_type = node->GetStorageDeviceType();
  p.priority = node->GetPriority();
  p.sync_status = node->GetSyncStatus();
  // A partner in step whose word is overdue may have been given up or be deciding to give this
  // node up (mirror_word.cpp): it is not reported in step until it is heard from again.
  if (p.sync_status == HA_SYNC_STATUS_SYNCHRONIZED && node->GetNodeType() == SYNCH_MIRROR &&
      !node->HeardWithinLossTime()) {
    p.sync_status = HA_SYNC_STATUS_NOT_SYNCHRONIZED;
  }
  p.sync_percent = node->GetSyncPercent();
  p.sync_type = node->GetSyncType();
  // A replica never reports itself synchronized: it is up to date while this node is and, where
  // this node replicates to it, while its tracker records the writes it is sent.
  if (node->GetNodeType() == ASYNCH_REPLICA && p.sync_status == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
    const bool replication_stopped = tracker_partner_ && change_tracker != nullptr &&
                                     change_tracker->state() != TrackerState::kTracking;
    p.sync_status = sync_status_.load() == HA_SYNC_STATUS_SYNCHRONIZING || replication_stopped
                        ? HA_SYNC_STATUS_NOT_SYNCHRONIZED
                        : HA_SYNC_STATUS_SYNCHRONIZED;
  }
  p.sync_elapsed_time = node->GetSyncElapsedTimeInSec();
  p.sync_estimated_time = node->GetSyncEstimatedTimeInSec();
  for (const auto& [type, channels, valid] :
       {std::tuple{HA_CHANNEL_TYPE_SYNC, &p.sync_channels, &p.sync_valid_connection},
        std::tuple{HA_CHANNEL_TYPE_HEARTBEAT, &p.heartbeat_channels,
                   &p.heartbeat_valid_connection}}) {
    CHAPartnerISCSIChannelManager* manager = node->GetChannelManngerByType(type);
    if (manager == nullptr) continue;
    *valid = node->IsExistValidConnection(type) ? 1 : 0;
    for (const auto& endpoint : manager->ListChannelEndpoints()) {
      channels->push_back(
          {endpoint.address, endpoint.port, endpoint.priority, endpoint.valid ? 1u : 0u});
    }
  }
  // A partner that no link reaches is gone: what it said of its host last is not reported as if
  // it were there now.
  if (p.sync_valid_connection == 0 && p.heartbeat_valid_connection == 0) p.host_name.clear();
  // The CHAP settings are the administrator's of the partner's target, as the header keeps them
  // (a partner that holds the mirror's link secret is reached with the link's own credentials,
  // which are no setting). The secrets show as stars: they leave this node only for the partner
  // that needs them, over its authenticated link, never to a control client.
  CHAPAuthParams chap = AdministeredChapFor(p.target_name);
  p.auth_chap_type = chap.ChapAuthType;
  p.auth_chap_login = FieldText(chap.szChapLogin, sizeof chap.szChapLogin);
  p.auth_chap_password = os::StarredSecret(FieldText(chap.szChapPassword, sizeof chap.szChapPassword));
  p.auth_mutual_chap_name = FieldText(chap.szMChapInitiatorName, sizeof chap.szMChapInitiatorName);
  p.auth_mutual_chap_secret =
      os::StarredSecret(FieldText(chap.szMChapInitiatorSecret, sizeof chap.szMChapInitiatorSecret));
  explicit_bzero(&chap, sizeof chap);
  FitPartnerTexts(p);
  return p;
}

uint32_t CHADevice::GetDeviceInformation(DeviceInformation* out) {
  *out = DeviceInformation{};
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  // Every partner is asked at once, and the answers waited for together, a bounded time: the
  // description is the node's own state, which a silent partner must not hold up for its send
  // time-out (15 s each).
  const auto deadline = std::chrono::steady_clock::now() + kPartnerAnswerWait;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    node->AskNodeInformation();
    if (node_type_ == ASYNCH_REPLICA && node->GetPriority() == replica_replicator_) node->AskReplicationStats();
  }
  std::vector<SnapshotInformation> snapshots;
  const bool listed =
      node_type_ == ASYNCH_REPLICA && GetSnapshots_i(&snapshots, true, false) == os::kErrorSuccess;
  if (node_type_ == ASYNCH_REPLICA) {
    out->tracker_frozen = change_tracker != nullptr && change_tracker->IsFrozen();
    // The mounted point is the one the tracker's state presents.
    const uint32_t mounted =
        out->tracker_frozen ? kSnapshotFlagMountedFrozen : kSnapshotFlagMountedUnfrozen;
    if (listed) {
      for (const SnapshotInformation& snapshot : snapshots) {
        if ((snapshot.flags & mounted) == 0) continue;
        out->tracker_mount_time = DecimalTime(snapshot.creation_time);
        out->tracker_mount_snapshot = FieldText(snapshot.name, sizeof snapshot.name);
        break;
      }
    }
    if (sync_status_.load() == HA_SYNC_STATUS_SYNCHRONIZED) {
      out->sync_status = HA_SYNC_STATUS_SYNCHRONIZED;
    }
  }
  // A node without storage of its own (a heartbeat or witness node) has nothing to ask it.
  const bool storage = m_StorageDevice.interface() != nullptr;
  uint32_t cache_mode = 0, cache_size = 0, cache_expiry = 0;
  if (storage) {
    m_StorageDevice.GetCacheSettings(kCacheLevelFirst, &cache_mode, &cache_size, &cache_expiry,
                                     nullptr);
  }
  out->cache_mode = cache_mode;
  out->cache_size_mb = static_cast<int32_t>(cache_size);
  out->cache_block_expiry_ms = static_cast<int32_t>(cache_expiry);

  // The size the device serves now: a resize changes it before the header's storage record.
  out->image_size = image_size_;
  out->serial_id = serial_id_;
  out->autosync_enabled = auto_sync_;
  if (header_ != nullptr) {
    HeaderNodeRef storage = header_->GetStorageByLun(m_uLun, true);
    if (!storage.empty()) {
      const DiskGeometry geometry = storage.GetGeometry();
      if (geometry.sector_size != 0) out->sector_size = geometry.sector_size;
      if (geometry.physical_sector_size != 0) {
        out->physical_sector_size = geometry.physical_sector_size;
      }
      out->serial_id = FieldText(storage.GetInquiry().serial, kShortTextWidth - 1);
    }
    HeaderNodeRef automatic = header_->GetNamedNode(kLocalNodeName, true).GetChild("auto_sync");
    if (!automatic.empty()) out->autosync_enabled = automatic.GetFlag();
    // A partner's abandon notice clears the header's membership flag.
    CountingCriticalSectionGuard hold(&header_->lock());
    out->node_removed_from_partners = !header_->IsActive();
  }
  out->wait_on_autosync = CSyncScheduler::Instance().IsRequestInQueue(this) ? 1 : 0;
  out->auto_sync_priority = GetAutoSyncPriority();
  out->sync_delay = sync_delay_.load();
  out->sync_traffic_share = sync_traffic_share_.load();
  out->sync_elapsed_time = GetSyncElapsedTimeInSec();
  out->sync_estimated_time = GetSyncEstimatedTimeInSec();
  // Without its ALUA filter (a replica, a heartbeat node) the port group's state is undetermined;
  // with it, the state REPORT TARGET PORT GROUPS gives for this node's group.
  out->alua_group_node_state = 255;
  if (m_pALUAFilter != nullptr) {
    const std::map<uint32_t, int32_t> reported = ReportedAluaGroupStates();
    const auto own = reported.find(m_ulAluaGroupId);
    out->alua_group_node_state = static_cast<uint8_t>(
        own != reported.end() ? own->second : m_pALUAFilter->get_target_port_group_state(m_ulAluaGroupId));
  }

  const StorageFeatures features = m_StorageDevice.GetFeaturesInfo();
  out->storage_extend_supported = features.bIsExtendSupported != 0;
  out->storage_snapshot_supported = features.bIsSnapshotSupported != 0;
  uint8_t status = 0xFF;
  uint8_t sense[18] = {};
  out->storage_device_ready =
      storage && m_StorageDevice.SendTestUnitReadyCommand(&status, sense) == 0 && status == 0;
  out->storage_device_readonly = storage && m_StorageDevice.IsReadOnly();
  if (out->sync_status == 0) out->sync_status = get_sync_status();
  // Nor is this node while it serves no client for want of that word.
  if (out->sync_status == HA_SYNC_STATUS_SYNCHRONIZED && get_is_node_active() &&
      IsMirrorWordOverdue()) {
    out->sync_status = HA_SYNC_STATUS_NOT_SYNCHRONIZED;
  }
  for (CHAPartnerNode* node : m_PartnerNodes) {
    out->storage_extend_supported =
        out->storage_extend_supported && node->GetIsStorageExtendSupported();
  }

  const uint32_t own_status = sync_status_.load();
  if (own_status == HA_SYNC_STATUS_SYNCHRONIZED || own_status == HA_SYNC_STATUS_SYNCHRONIZING) {
    out->tracker = true;
    CollectReplicationStatistics(deadline, snapshots, out);
  }

  out->host_name = os::HostName();
  out->target_name = own_target_name_;
  out->smis_hidden = (flags_.load() & kFlagSmisHidden) != 0;
  out->priority = priority_;
  out->node_type = static_cast<int32_t>(node_type_);
  out->failover_config_type = failover_type_.load();
  out->sync_percent = GetSyncPercent();
  out->sync_type = GetSyncType();
  for (CHAPartnerNode* node : m_PartnerNodes) out->partners.push_back(DescribePartner(node, deadline));
  FitText(&out->target_name, kTextWidth, "target name");
  FitText(&out->host_name, kTextWidth, "host name");
  FitText(&out->serial_id, kShortTextWidth, "serial id");
  FitText(&out->tracker_mount_snapshot, kTextWidth, "mounted snapshot name");
  FitText(&out->tracker_snapshots_storage, kTextWidth, "snapshots storage");
  return os::kErrorSuccess;
}

void CHADevice::CollectReplicationStatistics(std::chrono::steady_clock::time_point deadline,
                                             const std::vector<SnapshotInformation>& snapshots,
                                             DeviceInformation* out) {
  if (node_type_ == SYNCH_MIRROR) {
    ReplicationState replication;
    if (change_tracker != nullptr &&
        change_tracker->GetReplicationState(&replication) == os::kErrorSuccess) {
      out->tracker_status = replication.status;
      out->tracker_pending = replication.pending;
      out->tracker_replicated = replication.last_replicated;
      out->tracker_replicating = replication.replicating;
      out->tracker_scheduled = replication.next_scheduled;
    }
    return;
  }
  CHAPartnerNode* replicator = nullptr;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetPriority() == replica_replicator_) {
      replicator = node;
      break;
    }
  }
  const std::optional<ReplicationStats> asked =
      replicator != nullptr ? replicator->AwaitReplicationStats(deadline) : std::nullopt;
  if (asked) {
    const ReplicationStats& stats = *asked;
    out->tracker_status = static_cast<int32_t>(stats.state);
    out->tracker_pending = stats.pending;
    out->tracker_replicated = stats.replicated;
    out->tracker_replicating = stats.replicating;
    out->tracker_scheduled = stats.next_time;
    return;
  }
  out->tracker_status = replicator == nullptr ? 4 : -1;
  // The newest finished snapshot of the replication's kinds tells when it last replicated.
  for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
    if ((it->type == 1 || it->type == 16) && it->status == 0) {
      out->tracker_replicated = DecimalTime(it->creation_time);
      break;
    }
  }
}

}  // namespace duplane
