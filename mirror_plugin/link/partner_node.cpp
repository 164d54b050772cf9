#include "mirror_plugin/link/partner_node.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/tick_span.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kNodeBadParameter[] = "%s: EXITing with failure(failed), invalid parameter passed!";
constexpr char kNodeNotInitialized[] =
    "%s: EXITing with failure(failed), partner node is not initialized!";
constexpr uint32_t kAsynchReplica = 2;
constexpr uint32_t kBitmapBlockBytes = 65536;

// The service event of a partner's new synchronisation status.
uint16_t SyncStatusEvent(uint32_t status) {
  switch (status) {
    case 1: return 769;
    case 2: return 770;
    case 3: return 771;
    default: return 768;
  }
}

// The CHAP record of a description's credentials; the caller wipes it.
CHAPAuthParams ChapOf(const Lv_Partner_Info& description) {
  CHAPAuthParams chap{};
  chap.ChapAuthType = description.auth_type;
  CopyField(chap.szChapLogin, description.chap_login, sizeof description.chap_login);
  CopyField(chap.szChapPassword, description.chap_password, sizeof description.chap_password);
  CopyField(chap.szMChapInitiatorName, description.mchap_name, sizeof description.mchap_name);
  CopyField(chap.szMChapInitiatorSecret, description.mchap_secret,
            sizeof description.mchap_secret);
  return chap;
}

// Adds one channel per portal of `portals`, logging a failure with the portal.
uint32_t AddPortals(CHAPartnerNode* node, uint32_t type, const std::vector<ChannelAddress>& portals,
                    ConnParams connection, const CHAPAuthParams& chap, uint32_t transport_type,
                    uint32_t sessions_count, uint32_t timeout_seconds) {
  for (const ChannelAddress& portal : portals) {
    CopyField(connection.szLocalIPAddress, portal.local_address, sizeof portal.local_address);
    CopyField(connection.szIPAddress, portal.partner_address, sizeof portal.partner_address);
    connection.usPort = portal.partner_port;
    const uint32_t added = node->AddChannel(type, transport_type, sessions_count, connection, chap,
                                            timeout_seconds, portal.priority);
    if (added != os::kErrorSuccess) {
      LogAlways(type == HA_CHANNEL_TYPE_SYNC
                    ? "%s: EXITing with failure, Unable to add sync channel(%s:%hu)!"
                    : "%s: EXITing with failure, Unable to add heartbeat channel(%s:%hu)!",
                "CHAPartnerNode::Create", Field(connection.szIPAddress).c_str(), portal.partner_port);
      return added;
    }
  }
  return os::kErrorSuccess;
}

// Raises `value` to `at_least` unless it is there already; notes from several threads at once
// leave the latest.
void RaiseTo(std::atomic<uint64_t>& value, uint64_t at_least) {
  uint64_t last = value.load();
  while (last < at_least && !value.compare_exchange_weak(last, at_least)) {
  }
}

}  // namespace

CHAPartnerNode* CHAPartnerNode::Create(HAPartnerNodeOwner* parent, uint32_t partner_id,
                                       uint32_t sector_size, uint64_t storage_sectors,
                                       uint32_t sessions_count, uint32_t timeout_seconds,
                                       uint32_t transport_type, const Lv_Partner_Info* description) {
  static const char kName[] = "CHAPartnerNode::Create";
  FunctionTracer trace(kName);
  if (parent == nullptr || partner_id == 0 || sector_size == 0 || sessions_count == 0 ||
      description == nullptr) {
    LogAlways("%s: EXITing with failure, invalid parameter(s) passed!", kName);
    os::SetThreadError(os::kErrorInvalidParameter);
    return nullptr;
  }
  CHAPartnerNode* node = new (std::nothrow) CHAPartnerNode;
  if (node == nullptr) {
    LogAlways("%s: unable to create partner node, out of memory.", kName);
    os::SetThreadError(os::kErrorOutOfMemory);
    return nullptr;
  }
  uint32_t result = node->Initialize(description->target_name.c_str(),
                                     static_cast<uint8_t>(description->lun), description->node_type,
                                     description->priority, storage_sectors, sector_size,
                                     partner_id, parent);
  if (result != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to initialize partner node!", kName);
  } else {
    node->loss_ms_ = timeout_seconds * 1000;
    ConnParams connection{};
    const std::string own = parent->TargetName();
    CopyField(connection.szInitiatorName, own.c_str(), own.size() + 1);
    CopyField(connection.szTargetName, description->target_name.c_str(),
              description->target_name.size() + 1);
    CHAPAuthParams chap = ChapOf(*description);
    result = AddPortals(node, HA_CHANNEL_TYPE_SYNC, description->sync_channels, connection, chap,
                        transport_type, sessions_count, timeout_seconds);
    if (result == os::kErrorSuccess) {
      result = AddPortals(node, HA_CHANNEL_TYPE_HEARTBEAT, description->heartbeat_channels,
                          connection, chap, transport_type, 1, timeout_seconds);
    }
    WipeSecret(&chap, sizeof chap);
  }
  if (result != os::kErrorSuccess) {
    delete node;  // stops every channel already added
    os::SetThreadError(result);
    return nullptr;
  }
  os::SetThreadError(os::kErrorSuccess);
  return node;
}

CHAPartnerNode::CHAPartnerNode() = default;

CHAPartnerNode::~CHAPartnerNode() {
  Deinitialize();
  start_sync_guard_.WaitForNoReaders();
  for (auto& [target, secret] : pair_secrets_to_hand_) explicit_bzero(secret.data(), secret.size());
}

uint32_t CHAPartnerNode::Initialize(const char* name, uint8_t lun, uint32_t node_type,
                                    uint32_t priority, uint64_t storage_sectors,
                                    uint32_t sector_size, uint32_t id,
                                    HAPartnerNodeOwner* parent) {
  static const char kName[] = "CHAPartnerNode::Initialize";
  FunctionTracer trace(kName);
  LogDetail("%s ENTERed with params: p_szNodeNameTargetName = %s, p_ucLun = %u, p_ulPriority = "
            "%u, p_ullPartnerStorageSizeInSectors = 0x%llX(%llu), "
            "p_ulPartnerStorageSectorSizeInUCHARs = %u, p_ulID = %u, p_pParentDevice = 0x%p.",
            kName, name != nullptr ? name : "(null)", lun, priority,
            static_cast<unsigned long long>(storage_sectors),
            static_cast<unsigned long long>(storage_sectors), sector_size, id,
            static_cast<void*>(parent));
  if (name == nullptr || parent == nullptr) {
    LogAlways(kNodeBadParameter, kName);
    return os::kErrorInvalidParameter;
  }
  if (IsInitialized()) {
    LogAlways("%s: EXITing with failure(failed), HA partner node already initialized!", kName);
    return os::kErrorAlreadyInitialized;
  }
  lun_ = lun;
  id_ = id;
  alua_number_ = id + 1;
  node_type_ = node_type;
  parent_ = parent;
  storage_sectors_ = storage_sectors;
  sector_size_ = sector_size;
  m_SyncBitMap.Deinitialize();
  m_SyncBitMap.Initialize(storage_sectors, SyncBlockSectors(sector_size));
  SetSyncStatusIsActual(false);
  uint32_t result = sync_manager_.Initialize(HA_CHANNEL_TYPE_SYNC,
                                             HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN,
                                             kSyncManagerId, this);
  if (result == os::kErrorSuccess) {
    result = heartbeat_manager_.Initialize(HA_CHANNEL_TYPE_HEARTBEAT,
                                           HA_CHANNEL_SWITCHING_POLICY_FAILOVER,
                                           kHeartbeatManagerId, this);
  }
  CopyField(name_, name, std::strlen(name) + 1);
  priority_ = priority;
  if (result == os::kErrorSuccess) {
    result = RunWaitEventThread();
    if (result != os::kErrorSuccess) {
      LogAlways("%s: EXITing with failure, RunWaitEventThread failed with error %d!", kName,
                static_cast<int>(result));
    }
  }
  if (result != os::kErrorSuccess) {
    sync_manager_.Deinitialize();
    heartbeat_manager_.Deinitialize();
    m_SyncBitMap.Deinitialize();
    return result;
  }
  SetBit(kNodeInitialized, true);
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::Deinitialize() {
  FunctionTracer trace("CHAPartnerNode::Deinitialize");
  if (!IsInitialized()) return os::kErrorSuccess;
  CancelSynchronization(true);
  sync_manager_.Deinitialize();
  heartbeat_manager_.Deinitialize();
  // With the links gone, a question still out ends at once.
  node_information_.Join();
  replication_stats_.Join();
  StopWaitEventThread();
  SetBit(kNodeInitialized, false);
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::reference() {
  const uint32_t count = references_.fetch_add(1) + 1;
  LogDetail("%s: ref count = %u", "CHAPartnerNode::reference", count);
  return count;
}

uint32_t CHAPartnerNode::dereference() {
  const uint32_t count = references_.fetch_sub(1) - 1;
  LogDetail("%s: ref count = %u", "CHAPartnerNode::dereference", count);
  if (count == 0) delete this;
  return count;
}

void CHAPartnerNode::SetBit(uint32_t bit, bool on) {
  if (on) {
    state_.fetch_or(bit);
  } else {
    state_.fetch_and(~bit);
  }
}

void CHAPartnerNode::GetNodeNameTargetName(char* buffer) const {
  if (buffer == nullptr) {
    LogAlways(kNodeBadParameter, "CHAPartnerNode::GetNodeNameTargetName");
    return;
  }
  std::memcpy(buffer, name_, sizeof name_);
}

void CHAPartnerNode::SetSyncStatus(uint32_t status) {
  static const char kName[] = "CHAPartnerNode::SetSyncStatus";
  FunctionTracer trace(kName);
  const bool replica_in_sync = node_type_ == kAsynchReplica && status == 1;
  if (replica_in_sync) status = 3;
  const uint32_t before = sync_status_.exchange(status);
  if (before == status) return;
  ++sync_status_changes_;
  // A partner that comes in step has just been heard from, and is no longer one given up; one
  // being synchronized (here or by another node) comes in step by that run, and its word at
  // the run's end is taken.
  if (status == 1) {
    NoteCountedInStep(os::MonotonicMilliseconds());
    given_up_ = false;
    marks_lost_ = false;
  } else if (status == 2) {
    given_up_ = false;
  }
  // In step again, it is so by another's run or word: this node passes nothing on for it.
  if (status != 1) restore_noticed_ms_ = kNoRunHere;
  LogWrite(kSeverityWarning, 0,
           "%s: Event: Partner device changed sync status to %u from %u. (partner: '%s')", kName,
           status, before, name_);
  if (!replica_in_sync && parent_ != nullptr) {
    parent_->ReportEventA(SyncStatusEvent(status), {parent_->TargetName(), name_});
  }
}

uint32_t CHAPartnerNode::GetSyncStatus() const {
  const uint32_t status = sync_status_.load();
  LogDetail("%s: EXITing with success (SyncStatus = %u)", "CHAPartnerNode::GetSyncStatus", status);
  return status;
}

void CHAPartnerNode::NoteRestoreNoticeAfterRunHere() {
  uint64_t noticed = restore_noticed_ms_.load();
  while (noticed != kNoRunHere && sync_status_.load() == 1 &&
         !restore_noticed_ms_.compare_exchange_weak(
             noticed, std::max<uint64_t>(os::MonotonicMilliseconds(), 1))) {
  }
}

bool CHAPartnerNode::TakesOthersWritesFromHere(uint64_t milliseconds) const {
  const uint64_t noticed = restore_noticed_ms_.load();
  if (sync_status_.load() != 1 || noticed == kNoRunHere) return false;
  return noticed == kRestoreAwaited || os::MonotonicMilliseconds() - noticed <= milliseconds;
}

bool CHAPartnerNode::GetIsClientWriteRetransmissionAllowed() const {
  const bool allowed = Bit(kNodeRetransmissionAllowed);
  LogDetail("%s: EXITing with success (bResult = %u)",
            "CHAPartnerNode::GetIsClientWriteRetransmissionAllowed", allowed ? 1u : 0u);
  return allowed;
}

uint32_t CHAPartnerNode::UpdatePartnerNodeVersion() {
  uint32_t version = 0;
  if (SendPartnerNodeVersionRequestCommand(&version) != os::kErrorSuccess) version = 0;
  SetPartnerNodeVersion(version);
  version_asking_.Asked(version != kPartnerVersionUnknown);
  return version;
}

void CHAPartnerNode::SetScsiParams(const PartnerScsiParams& params) {
  std::lock_guard<std::mutex> hold(records_lock_);
  scsi_params_ = params;
}

PartnerScsiParams CHAPartnerNode::GetScsiParams() const {
  std::lock_guard<std::mutex> hold(records_lock_);
  return scsi_params_;
}

std::string CHAPartnerNode::GetStorageDeviceType() const {
  std::lock_guard<std::mutex> hold(records_lock_);
  return Field(device_type_);
}

CHAPartnerISCSIChannelManager* CHAPartnerNode::GetChannelManngerByType(uint32_t type) {
  if (type == HA_CHANNEL_TYPE_SYNC) return &sync_manager_;
  if (type == HA_CHANNEL_TYPE_HEARTBEAT) return &heartbeat_manager_;
  LogAlways("%s: EXITing with failure(failed), unknown or unsupported channel type (%d)!",
            "CHAPartnerNode::GetChannelManngerByType", static_cast<int>(type));
  return nullptr;
}

CHAPartnerISCSIChannelManager* CHAPartnerNode::GetChannelManngerById(uint32_t id) {
  if (id == sync_manager_.GetID()) return &sync_manager_;
  if (id == heartbeat_manager_.GetID()) return &heartbeat_manager_;
  LogAlways("%s: EXITing with failure(failed), unknown channel id (%d)!",
            "CHAPartnerNode::GetChannelManngerById", static_cast<int>(id));
  return nullptr;
}

bool CHAPartnerNode::IsExistValidConnection(uint32_t type) {
  CHAPartnerISCSIChannelManager* manager = GetChannelManngerByType(type);
  return manager != nullptr && manager->IsExistValidConnection();
}

bool CHAPartnerNode::IsConnectionKnownLost(uint32_t type) {
  CHAPartnerISCSIChannelManager* manager = GetChannelManngerByType(type);
  return manager != nullptr && manager->EveryConnectionKnownLost();
}

void CHAPartnerNode::EndRequestsOfLostLinks() {
  for (uint32_t type : {HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_TYPE_HEARTBEAT}) {
    if (CHAPartnerISCSIChannelManager* manager = GetChannelManngerByType(type)) {
      manager->EndRequestsOfLostConnections();
    }
  }
}

bool CHAPartnerNode::IsExistValidConnectionToPartner(uint32_t type, bool probe) {
  CHAPartnerISCSIChannelManager* manager = GetChannelManngerByType(type);
  return manager != nullptr && manager->IsExistValidConnectionToPartner(probe);
}

bool CHAPartnerNode::AnsweredWithin(uint32_t type, uint64_t milliseconds) {
  CHAPartnerISCSIChannelManager* manager = GetChannelManngerByType(type);
  return manager != nullptr && manager->AnsweredWithin(milliseconds);
}

uint32_t CHAPartnerNode::MarkSyncStorageRegion(uint64_t first_sector, uint32_t sectors,
                                               bool changed) {
  p_SyncRegion region;
  region.ullRegionStartSectorNumber = first_sector;
  region.ulRegionSizeInSectors = sectors;
  const uint32_t marked = m_SyncBitMap.MarkRegion(region, changed);
  if (marked != os::kErrorSuccess && changed) {
    marks_lost_ = true;
    // A run of this node's towards the partner, of any kind, can no longer bring it in step: it
    // ends (the stop is only asked here, as the thread that marks may be one the run waits for).
    if (GetIsSynchronizingByCurrent()) {
      LogAlways("%s: A write the partner '%s' missed could not be marked: its synchronisation "
                "from this node is cancelled.",
                "CHAPartnerNode::MarkSyncStorageRegion", name_);
      sync_stop_event_.Set();
    }
  }
  if (marked != os::kErrorSuccess) {
    LogAlways("%s: Unable to %s the region (0x%llx, %u) for the partner '%s', error code %u!",
              "CHAPartnerNode::MarkSyncStorageRegion", changed ? "mark" : "clear",
              static_cast<unsigned long long>(first_sector), sectors, name_, marked);
  }
  return marked;
}

uint32_t CHAPartnerNode::SyncBlockSectors(uint32_t sector_size) {
  return sector_size != 0 && sector_size <= kBitmapBlockBytes ? kBitmapBlockBytes / sector_size
                                                              : sector_size;
}

uint32_t CHAPartnerNode::DeinitializeSyncStorageBitMap() {
  if (!IsInitialized()) {
    LogAlways(kNodeNotInitialized, "CHAPartnerNode::DeinitializeSyncStorageBitMap");
    return os::kErrorAppInitFailure;
  }
  return m_SyncBitMap.Deinitialize();
}

uint32_t CHAPartnerNode::ReinitializeSyncStorageBitMap(uint64_t storage_sectors,
                                                       uint32_t block_sectors) {
  const uint32_t cleared = DeinitializeSyncStorageBitMap();
  if (cleared != os::kErrorSuccess) return cleared;
  return m_SyncBitMap.Initialize(storage_sectors, block_sectors);
}

void CHAPartnerNode::ShutdownNode(bool may_serve_on) {
  LogAlways("%s: The partner node '%s' is shut down.", "CHAPartnerNode::ShutdownNode", name_);
  // Only a partner that holds itself in step serves on this node's word; once counted out it is
  // given none (OnScsiOp_CustomControl_CheckBackwardConnection), so its word lapses once after
  // this. One seen synchronizing by another node may hold itself so whatever this node's view:
  // its run may have ended without its notice reaching this node (core/stale_partner_views.cpp).
  // One this node synchronises is told that it is in step only after this node counts it so.
  CancelSynchronization(false);
  const bool serves_on_word = may_serve_on && parent_ != nullptr &&
                              (sync_status_.load() == 1 || SeenSynchronizingElsewhere());
  // Held from before the status changes: a write that finds the partner out finds the hold.
  if (serves_on_word) parent_->BeginCountOut();
  SetSyncStatus(3);
  given_up_ = true;
  ++give_ups_;
  if (parent_ != nullptr) parent_->PartnerShutDown(this);
  if (!serves_on_word) return;
  // Read after the status changed: a word given before that change is seen here.
  const uint64_t lapses_at = WordLapsesAt();
  const uint64_t now = os::MonotonicMilliseconds();
  if (lapses_at > now) {
    LogAlways("%s: The partner node '%s' may serve on the word this node gave it for %llu ms "
              "more: client writes are acknowledged once that has lapsed.",
              "CHAPartnerNode::ShutdownNode", name_,
              static_cast<unsigned long long>(lapses_at - now));
  }
  parent_->EndCountOut(lapses_at);
}

void CHAPartnerNode::CountOutUntilSynchronized() { given_up_ = true; }

bool CHAPartnerNode::TakesOwnWordOfInStep() const {
  return !given_up_ || (parent_ != nullptr && !parent_->ServesClients());
}

uint32_t CHAPartnerNode::SetCHAPAuthParamsForAllChannels(const CHAPAuthParams* chap) {
  if (!IsInitialized()) {
    LogAlways(kNodeNotInitialized, "CHAPartnerNode::SetCHAPAuthParamsForAllChannels");
    return os::kErrorAppInitFailure;
  }
  // The heartbeat channels keep their credentials when the synchronisation channels refused
  // the new ones, so that the partner stays reachable by one kind at least.
  const uint32_t sync = sync_manager_.SetCHAPAuthParamsForAllChannels(chap);
  if (sync != os::kErrorSuccess) return sync;
  return heartbeat_manager_.SetCHAPAuthParamsForAllChannels(chap);
}

void CHAPartnerNode::NotePairSecretToHand(const std::string& target, const std::string& secret) {
  std::lock_guard hold(pair_secrets_lock_);
  for (auto& [noted, kept] : pair_secrets_to_hand_) {
    if (noted != target) continue;
    explicit_bzero(kept.data(), kept.size());
    kept = secret;
    return;
  }
  pair_secrets_to_hand_.emplace_back(target, secret);
  NotePartnerChapHandOver();
}

std::vector<std::pair<std::string, std::string>> CHAPartnerNode::TakePairSecretsToHand() {
  std::lock_guard hold(pair_secrets_lock_);
  return std::exchange(pair_secrets_to_hand_, {});
}

void CHAPartnerNode::SetLinkSecretHeld(bool held) {
  link_secret_held_since_ms_ = held ? os::MonotonicMilliseconds() : 0;
  link_secret_held_ = held;
}

bool CHAPartnerNode::TakeLinkSecretHeld() {
  if (link_secret_held_.exchange(true)) return false;
  link_secret_held_since_ms_ = os::MonotonicMilliseconds();
  return true;
}

void CHAPartnerNode::LogInAllChannelsAgain() {
  sync_manager_.LogInAllChannelsAgain();
  heartbeat_manager_.LogInAllChannelsAgain();
}

uint32_t CHAPartnerNode::ChannelManagerToChange(const char* method, uint32_t type,
                                                CHAPartnerISCSIChannelManager** manager) {
  if (!IsInitialized()) {
    LogAlways(kNodeNotInitialized, method);
    return os::kErrorAppInitFailure;
  }
  *manager = GetChannelManngerByType(type);
  if (*manager == nullptr) {
    LogAlways("%s: EXITing with failure(failed), unknown or unsupported channel type (%d)!", method,
              static_cast<int>(type));
    return os::kErrorInvalidParameter;
  }
  return os::kErrorSuccess;
}

uint32_t CHAPartnerNode::RemoveChannel(uint32_t type, CHAPartnerISCSIChannel* channel) {
  static const char kName[] = "CHAPartnerNode::RemoveChannel";
  CHAPartnerISCSIChannelManager* manager = nullptr;
  if (const uint32_t refused = ChannelManagerToChange(kName, type, &manager); refused != os::kErrorSuccess) {
    return refused;
  }
  return manager->RemoveChannel(channel);
}

uint32_t CHAPartnerNode::AddChannel(uint32_t type, uint32_t transport_type,
                                    uint32_t sessions_count, const ConnParams& connection,
                                    const CHAPAuthParams& chap, uint32_t timeout_seconds,
                                    uint32_t priority) {
  static const char kName[] = "CHAPartnerNode::AddChannel";
  CHAPartnerISCSIChannelManager* manager = nullptr;
  if (const uint32_t refused = ChannelManagerToChange(kName, type, &manager); refused != os::kErrorSuccess) {
    return refused;
  }
  CHAPartnerISCSIChannel* channel = nullptr;
  return manager->AddChannel(transport_type, sessions_count, 0, &connection, &chap, lun_,
                             timeout_seconds, priority, &channel);
}

uint32_t CHAPartnerNode::CalcSynchronizationElapsedTimeInSec() const {
  const uint32_t start = start_sync_time_.load();
  if (start == 0) return 0;
  const uint32_t seconds = TicksBetween(start, os::TickCount()) / 1000;
  LogDetail("%s: ulElapsedTimeInSec = %u.", "CHAPartnerNode::CalcSynchronizationElapsedTimeInSec",
            seconds);
  return seconds;
}

uint32_t CHAPartnerNode::CalcSynchronizationEstimatedTimeInSec() const {
  const uint32_t start = start_sync_time_.load();
  const int64_t total = total_units_.load();
  const int64_t processed = processed_units_.load();
  uint32_t seconds = 0;
  if (start != 0 && total != 0 && processed != 0 && total >= processed) {
    seconds = static_cast<uint32_t>((total - processed) *
                                    int64_t{CalcSynchronizationElapsedTimeInSec()} / processed);
  }
  LogDetail("%s: ulEstimatedtInSec = %u.",
            "CHAPartnerNode::CalcSynchronizationEstimatedTimeInSec", seconds);
  return seconds;
}

uint32_t CHAPartnerNode::GetSyncElapsedTimeInSec() const {
  return GetIsSynchronizingByCurrent() ? CalcSynchronizationElapsedTimeInSec()
                                       : elapsed_seconds_.load();
}

uint32_t CHAPartnerNode::GetSyncEstimatedTimeInSec() const {
  return GetIsSynchronizingByCurrent() ? CalcSynchronizationEstimatedTimeInSec()
                                       : estimated_seconds_.load();
}

bool CHAPartnerNode::CheckIsSyncTypeAvailable(uint32_t type, bool snapshots_supported) {
  bool available = false;
  switch (type) {
    case 1:
    case 7:
      available = true;
      break;
    case 2:
      available = m_SyncBitMap.IsInitialized() && IsFastSyncEnabled();
      break;
    case 5:
    case 6:
      available = snapshots_supported;
      break;
    default:
      break;
  }
  LogDetail("%s: Return %s.", "CHAPartnerNode::CheckIsSyncTypeAvailable",
            available ? "TRUE" : "FALSE");
  return available;
}

// ---------------------------------------------------------------------------------------------
// The event queue.

void CHAPartnerNode::NotePartnerAnswered(uint64_t asked_ms, bool no_word) {
  const uint64_t now = os::MonotonicMilliseconds();
  const uint64_t before = answered_ms_.exchange(now);
  if (before != 0 && before <= now && now - before > loss_ms_) silence_ended_ms_ = now;
  // Counted out, this node gets no word while it serves; out of the mirror itself it serves
  // nothing, and its restore comes in step with the partner first.
  if (no_word && parent_ != nullptr && parent_->ServesClients()) return;
  uint64_t last = heard_ms_.load();
  // Renewed only across a silence shorter than the loss time, and never backwards.
  while (last <= asked_ms && asked_ms - last <= loss_ms_ &&
         !heard_ms_.compare_exchange_weak(last, asked_ms)) {
  }
}

void CHAPartnerNode::NoteCountedInStep(uint64_t asked_ms) { RaiseTo(heard_ms_, asked_ms); }

// Answers on several channels note theirs at once: the latest stays.
void CHAPartnerNode::NoteWordGiven() { RaiseTo(word_given_ms_, os::MonotonicMilliseconds()); }

uint64_t CHAPartnerNode::WordLapsesAt() const {
  const uint64_t given = word_given_ms_.load();
  // Two machines' monotonic clocks part by parts per million; a fiftieth of the loss time
  // covers them many times over, and a partner's check to the millisecond.
  return given == 0 ? 0 : given + loss_ms_ + loss_ms_ / 50;
}

bool CHAPartnerNode::HeardWithinLossTime() const {
  return os::MonotonicMilliseconds() - heard_ms_.load() <= loss_ms_;
}

bool CHAPartnerNode::FellSilent() const {
  const uint64_t now = os::MonotonicMilliseconds();
  const uint64_t answered = answered_ms_.load();
  if (answered != 0 && answered <= now && now - answered > loss_ms_) return true;
  const uint64_t ended = silence_ended_ms_.load();
  return ended != 0 && ended <= now && now - ended <= loss_ms_;
}

void CHAPartnerNode::AddEventToQueue(const HANotification& notification) {
  events_.Add(notification);
}

uint32_t CHAPartnerNode::RunWaitEventThread() {
  return events_.Run("CHAPartnerNode", "partner-node", [this] { EventProc(); });
}

uint32_t CHAPartnerNode::StopWaitEventThread() {
  static const char kName[] = "CHAPartnerNode::StopWaitEventThread";
  if (!IsInitialized() && !events_.IsRunning()) {
    LogAlways(kNodeNotInitialized, kName);
    return os::kErrorAppInitFailure;
  }
  const uint32_t stopped = events_.Stop("CHAPartnerNode");
  if (stopped == os::kErrorSuccess) LogDetail("%s: EXITing with success", kName);
  return stopped;
}

void CHAPartnerNode::EventProc() {
  static const char kName[] = "CHAPartnerNode::EventProc";
  HANotification notification;
  events_.Take(&notification);
  LogDetail("%s: Params(NotifyNumber = %d, ulChannelId = %u, ulChannelManagerId = %u) ENTERed",
            kName, static_cast<int>(notification.NotifyNumber), notification.ulChannelId,
            notification.ulChannelManagerId);
  const bool from_sync = notification.ulChannelManagerId == sync_manager_.GetID();
  switch (notification.NotifyNumber) {
    case HA_NN_ALL_CHANNELS_BECOME_NOT_VALID: {
      if (from_sync) SetSyncStatusIsActual(false);
      const uint32_t other = from_sync ? HA_CHANNEL_TYPE_HEARTBEAT : HA_CHANNEL_TYPE_SYNC;
      // With no way left to the partner it may come back as another version.
      if (!IsExistValidConnection(other)) SetPartnerNodeVersion(0);
      break;
    }
    case HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED:
      // The refreshes below ask for the partner's version, which a pause after requests that
      // failed while the links were down would hold back.
      version_asking_.AskAtOnce();
      if (from_sync && !GetSyncStatusIsActual()) {
        UpdatePartnerSyncStatusOnFirstConnEstablished();
        UpdatePartnerFeaturesOnFirstConnEstablished();
      }
      // A partner whose links were all lost forgot its version here: it is asked again as soon
      // as a link is back. Until then its client writes go without their stamp, which it would
      // write outside the write order, in whatever order they arrive.
      if (GetPartnerNodeVersion() == kPartnerVersionUnknown) UpdatePartnerNodeVersion();
      break;
    case HA_NN_CHANNEL_BECOME_VALID:
      version_asking_.AskAtOnce();
      break;
    case HA_NN_CHANNEL_BECOME_NOT_VALID:
    case HA_NN_ALL_CHANNELS_BECOME_VALID:
    case HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR:
      break;
    default:
      LogAlways("%s: failed, unknown notification number!", kName);
      return;
  }
  notification.ulPartnerNodeId = id_;
  parent_->AddEventToQueue(notification);
}

void CHAPartnerNode::UpdatePartnerSyncStatusOnFirstConnEstablished() {
  static const char kName[] = "CHAPartnerNode::UpdatePartnerSyncStatusOnFirstConnEstablished";
  FunctionTracer trace(kName);
  for (;;) {
    SyncStatusRecord status;
    const uint64_t changes = sync_status_changes_.load();
    const uint32_t result = SendPartnerSynchronizationStatusAndProgressRequestCommand(&status);
    if (result == os::kErrorSuccess && sync_status_changes_.load() != changes) {
      // This node's own view changed while the question was out (a run of its own towards the
      // partner began or ended, a decision gave it up): the answer is older than that view.
      // Taken, a partner's "synchronizing" read just before this node's run brought it in step
      // had this node mark its writes for it rather than send them, as for a partner another
      // node synchronizes, while the partner served.
      LogAlways("%s: The partner '%s' reported its state before this node's view of it changed; "
                "the view is kept.",
                kName, name_);
      SetSyncStatusIsActual(true);
      return;
    }
    if (result == os::kErrorSuccess && status.status == 1 && !TakesOwnWordOfInStep()) {
      // This node gave the partner up (or added it) and went on without it: the partner, which
      // may not know (it was stopped, or cut off), comes back in step only by a synchronisation.
      LogAlways("%s: The partner '%s' reports itself synchronized, but it was given up and "
                "misses writes: it stays not synchronized until it is synchronized again.",
                kName, name_);
      SetSyncStatusIsActual(true);
      return;
    }
    if (result == os::kErrorSuccess && status.status == 1 && parent_ != nullptr &&
        parent_->CountsOutWordOfInStepPastOwnWrites(this)) {
      // Synchronised by a node the device counts out, it lacks the device's writes since: it
      // is counted out with them, and asked to leave.
      SetSyncStatusIsActual(true);
      return;
    }
    if (result == os::kErrorSuccess) {
      SetSyncStatus(status.status);
      SetSyncPercent(status.percent);
      SetSyncType(status.type);
      SetSyncElapsedTimeInSec(status.elapsed_seconds);
      SetSyncEstimatedTimeInSec(status.estimated_seconds);
      SetSyncStatusIsActual(true);
      return;
    }
    if (result == os::kErrorUnsupportedType) return;
    LogAlways("%s: EXITing with failure, SendPartnerSynchronizationStatusAndProgressRequestCommand() "
              "failed!",
              kName);
    if (!IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) || !events_.PauseUnlessStopped(1000)) return;
  }
}

void CHAPartnerNode::UpdatePartnerFeaturesOnFirstConnEstablished() {
  static const char kName[] = "CHAPartnerNode::UpdatePartnerFeaturesOnFirstConnEstablished";
  FunctionTracer trace(kName);
  for (;;) {
    NodeInformation info;
    const uint32_t result = SendGetPartnerNodeInfoCommand(&info);
    if (result == os::kErrorSuccess) {
      SetIsStorageExtendSupported(info.storage_extension != 0);
      PartnerScsiParams params;
      params.valid = 1;
      params.thin_provisioning = info.scsi_words[0];
      params.read_zeros = info.scsi_words[1];
      params.max_unmap_lba_count = info.scsi_words[2];
      params.max_unmap_descriptor_count = info.scsi_words[3];
      params.optimal_unmap_granularity = info.scsi_words[4];
      params.unmap_granularity_alignment = info.scsi_words[5];
      params.rotation_rate = info.rotation_rate;
      params.further_word = info.fuab;
      params.last_word = info.read_zeros_again;
      std::lock_guard<std::mutex> hold(records_lock_);
      scsi_params_ = params;
      if (!info.device_type.empty()) {
        CopyField(device_type_, info.device_type.c_str(), info.device_type.size() + 1);
      }
      return;
    }
    if (result == os::kErrorUnsupportedType) return;
    LogAlways("%s: EXITing with failure, SendGetPartnerNodeInfoCommand() failed!", kName);
    if (!IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) || !events_.PauseUnlessStopped(1000)) return;
  }
}

}  // namespace duplane
