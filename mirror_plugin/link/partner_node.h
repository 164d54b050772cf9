// CHAPartnerNode: this node's picture of one partner of a mirrored device: the partner's name,
// type, priority and storage geometry, its synchronisation state as this node sees it, the two
// channel managers that reach it (synchronisation: round robin; heartbeat: failover), the bitmap
// of regions still to be copied to it, and a queue and thread that turn the managers'
// notifications into decisions about the partner before passing them to the owning device.
// Every partner control command this node sends goes through one of its senders, which apply
// the command's version gate, channel order and failure pattern (partner_command_set.h) and
// read the reply by its layout (partner_payloads.h).
//
// Ownership: made by Create with a reference count of 1 that belongs to the device; reference
// and dereference let others hold it, and the last dereference destroys it. The node owns its
// managers (and through them its channels), its bitmap and its thread. The senders and
// accessors may run on any thread at once; each state bit changes alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/notification_thread.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_command_set.h"
#include "mirror_plugin/link/partner_failure_lines.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_question.h"
#include "mirror_plugin/link/partner_scsi_params.h"
#include "mirror_plugin/link/partner_version_asking.h"
#include "mirror_plugin/link/sync/sync_thread_context.h"
#include "mirror_plugin/link/sync_storage_bitmap.h"
#include "mirror_plugin/runtime/locks.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

struct Lv_Partner_Info;
struct SnapshotInformation;
class CLumivaneStorageDevice;
class HAPartnerNodeOwner;
class CReadWriteSyncTask;
template <class Task>
class CSyncTasksPool;
class CSyncTasksPoolBase;

// The state bits of a partner node.
inline constexpr uint32_t kNodeInitialized = 1u << 0;
inline constexpr uint32_t kNodeFastSyncEnabled = 1u << 1;
inline constexpr uint32_t kNodeStorageExtendSupported = 1u << 2;
inline constexpr uint32_t kNodeSyncStatusActual = 1u << 3;
inline constexpr uint32_t kNodeSyncTaskFailed = 1u << 4;
inline constexpr uint32_t kNodeSynchronizingByCurrent = 1u << 5;
inline constexpr uint32_t kNodeRetransmissionAllowed = 1u << 6;

inline constexpr uint32_t kSyncManagerId = 1;
inline constexpr uint32_t kHeartbeatManagerId = 2;

// How long a partner's asynchronous task may keep answering "pending" before the wait for it
// gives up with 1460, unless the node is told otherwise; and the pause between two polls.
inline constexpr uint32_t kDefaultAsyncTaskWaitLimitMs = 30 * 60 * 1000;
inline constexpr uint32_t kAsyncTaskPollIntervalMs = 1000;
// How often a list that grows between two answers (snapshots, interfaces) is asked for before
// the sender gives up with 13.
inline constexpr uint32_t kGrowingListAttempts = 3;

class CHAPartnerNode final : public HANotificationSink {
 public:
  // A running node for the partner that `description` describes, with its channels added: the
  // node, or null with the reason in the thread's error (87 missing arguments, 14 no memory,
  // Initialize's code, or the code of the channel that could not be added).
  static CHAPartnerNode* Create(HAPartnerNodeOwner* parent, uint32_t partner_id,
                                uint32_t sector_size, uint64_t storage_sectors,
                                uint32_t sessions_count, uint32_t timeout_seconds,
                                uint32_t transport_type, const Lv_Partner_Info* description);

  CHAPartnerNode();
  CHAPartnerNode(const CHAPartnerNode&) = delete;
  CHAPartnerNode& operator=(const CHAPartnerNode&) = delete;

  // 0; 87 for a missing name or parent; 1247 when initialised; a manager's, the event's or the
  // thread's error (the node then stays uninitialised).
  uint32_t Initialize(const char* name, uint8_t lun, uint32_t node_type, uint32_t priority,
                      uint64_t storage_sectors, uint32_t sector_size, uint32_t id,
                      HAPartnerNodeOwner* parent);
  // Stops the channels and the event thread: 0.
  uint32_t Deinitialize();

  // The reference count: the new count; the last dereference destroys the node.
  uint32_t reference();
  uint32_t dereference();

  // Identity and geometry.
  const char* Name() const { return name_; }
  void GetNodeNameTargetName(char* buffer) const;  // 260 characters
  uint32_t GetPriority() const { return priority_; }
  uint32_t GetNodeType() const { return node_type_; }
  uint32_t GetID() const { return id_; }
  uint32_t GetAluaNumber() const { return alua_number_; }
  uint8_t GetLun() const { return lun_; }
  uint64_t GetPartnerStorageSizeInSectors() const { return storage_sectors_.load(); }
  void SetPartnerStorageSizeInSectors(uint64_t sectors) { storage_sectors_ = sectors; }
  uint32_t GetPartnerStorageSectorSizeInUCHARs() const { return sector_size_.load(); }
  void SetPartnerStorageSectorSizeInUCHARs(uint32_t bytes) { sector_size_ = bytes; }

  // The partner's synchronisation status (1 synchronized, 2 synchronizing, 3 not): a change is
  // reported as service event 769, 770, 771 (768 for another value); an asynchronous replica is
  // never synchronized (1 is kept as 3, without an event).
  void SetSyncStatus(uint32_t status);
  uint32_t GetSyncStatus() const;
  // Whether this node's own run brought the partner in step and the partner, still in step, has
  // not reported its restore since, or did so at most `milliseconds` ago (monotonic): the other
  // nodes may not have heard that it is in step and send their writes to this node alone.
  bool TakesOthersWritesFromHere(uint64_t milliseconds) const;
  // The partner this node's run brought in step reports its restore. It tells this node last,
  // once every other partner has taken its notice or been decided about: from then on the
  // others send it their writes themselves, and what they sent here alone before lands within
  // the window the callers give. Nothing for a partner in step otherwise.
  void NoteRestoreNoticeAfterRunHere();

  // Whether this node has heard from the partner that it is still in the mirror within the
  // loss detection time (the partner-command time-out, after which a partner that went silent
  // counts as gone and may have been given up). A probe answered along a valid channel renews
  // the word only while the last one is at most that old, and not when the partner answers that
  // it gives none (it counts this node out, or its own link here is not fresh) while this node
  // serves; after a longer silence (either node frozen, or the link) only the
  // partner's own answer that it counts this node in step (NoteCountedInStep) renews it, so that
  // a node that was stopped and continued does not serve from data its partners have gone on
  // without. The word counts from `asked_ms`, when the question that brought it was sent
  // (monotonic): the partner counts what it gave from its answer, a moment later, so once a
  // loss time has passed there since its last answer, the word has lapsed here. Any thread.
  void NotePartnerAnswered(uint64_t asked_ms, bool no_word) override;
  void NoteCountedInStep(uint64_t asked_ms);
  bool HeardWithinLossTime() const;
  // The other side of that word: this node answers the partner in a way that renews the
  // partner's word (NoteWordGiven, before the answer is decided, so that a count-out right
  // after it finds it), and WordLapsesAt tells when the last word given has lapsed at the
  // partner, by its own clock with a margin for clocks that run at different rates (monotonic
  // milliseconds; 0 when none was given). Any thread.
  void NoteWordGiven();
  uint64_t WordLapsesAt() const;
  // Whether the partner answered this node once, along a valid channel, and then not within
  // the loss time: it, or this node, or the links between them stood still since, or did so
  // until less than a loss time ago. A node continued after a freeze hears at once the answers
  // that waited in its sockets, and only then takes the commands that waited with them.
  bool FellSilent() const;
  void SetSyncPercent(uint32_t percent) { sync_percent_ = percent; }
  uint32_t GetSyncPercent() const { return sync_percent_.load(); }
  void SetSyncType(uint32_t type) { sync_type_ = type; }
  uint32_t GetSyncType() const { return sync_type_.load(); }

  // The state bits.
  bool IsInitialized() const { return Bit(kNodeInitialized); }
  void SetIsClientWriteRetransmissionAllowed(bool allow) { SetBit(kNodeRetransmissionAllowed, allow); }
  bool GetIsClientWriteRetransmissionAllowed() const;
  void EnableFastSync() { SetBit(kNodeFastSyncEnabled, true); }
  void DisableFastSync() { SetBit(kNodeFastSyncEnabled, false); }
  bool IsFastSyncEnabled() const { return Bit(kNodeFastSyncEnabled); }
  void SetIsSynchronizingByCurrent(bool on) { SetBit(kNodeSynchronizingByCurrent, on); }
  bool GetIsSynchronizingByCurrent() const { return Bit(kNodeSynchronizingByCurrent); }
  // Whether this node sees the partner synchronizing by another node: its view rests on the
  // partner's own notices, so the partner may be in step already.
  bool SeenSynchronizingElsewhere() const {
    return GetSyncStatus() == 2 && !GetIsSynchronizingByCurrent();
  }
  void SetIsStorageExtendSupported(bool on) { SetBit(kNodeStorageExtendSupported, on); }
  bool GetIsStorageExtendSupported() const { return Bit(kNodeStorageExtendSupported); }
  void SetSyncTaskFailedFlag(bool on) { SetBit(kNodeSyncTaskFailed, on); }
  bool GetSyncTaskFailedFlag() const { return Bit(kNodeSyncTaskFailed); }
  void SetSyncStatusIsActual(bool on) { SetBit(kNodeSyncStatusActual, on); }
  bool GetSyncStatusIsActual() const { return Bit(kNodeSyncStatusActual); }

  uint32_t GetPartnerNodeVersion() const { return version_.load(); }
  void SetPartnerNodeVersion(uint32_t version) { version_ = version; }
  // Asks the partner for its version and stores the answer (0 when it gave none): the version.
  uint32_t UpdatePartnerNodeVersion();

  void SetScsiParams(const PartnerScsiParams& params);
  PartnerScsiParams GetScsiParams() const;
  std::string GetStorageDeviceType() const;
  void SetLastSynchronousSnapshotID(uint32_t id) { last_sync_snapshot_id_ = id; }
  uint32_t GetLastSynchronousSnapshotID() const { return last_sync_snapshot_id_.load(); }

  // The channel managers: by type (1, 2) or id (1, 2); null for another.
  CHAPartnerISCSIChannelManager* GetChannelManngerByType(uint32_t type);
  CHAPartnerISCSIChannelManager* GetChannelManngerById(uint32_t id);
  // Whether a channel of `type` is valid both ways.
  bool IsExistValidConnection(uint32_t type);
  // Whether every channel of `type` is known to have lost its connection: the initiator logs its
  // sessions in again, and a command sent now would wait for that login.
  bool IsConnectionKnownLost(uint32_t type);
  // The requests that wait for a login again on a channel whose connection is known lost end at
  // once (a closing device's, which must not wait for a partner that is gone).
  void EndRequestsOfLostLinks();
  // The CHAP credentials towards the partner, given to every channel of both managers (each
  // logs in with them from its next login on): 0; 575 before Initialize; or the first refusal:
  // the heartbeat channels are given them only once the synchronisation channels took them.
  uint32_t SetCHAPAuthParamsForAllChannels(const CHAPAuthParams* chap);
  // Every channel of both managers logs in again with its CHAP settings, one probe at a time.
  void LogInAllChannelsAgain();
  // Adds a channel of `type` through its manager with this node's LUN: 0 or its error.
  uint32_t AddChannel(uint32_t type, uint32_t transport_type, uint32_t sessions_count,
                      const ConnParams& connection, const CHAPAuthParams& chap,
                      uint32_t timeout_seconds, uint32_t priority);
  // Stops and destroys `channel` of the manager of `type`: 0, 575 before Initialize, 87 for
  // another type, or the manager's result.
  uint32_t RemoveChannel(uint32_t type, CHAPartnerISCSIChannel* channel);
  // Whether a channel of `type` reaches the partner: asked now with `probe`, else as last seen.
  bool IsExistValidConnectionToPartner(uint32_t type, bool probe);
  // Whether a channel of `type` had its probe answered ready within `milliseconds`.
  bool AnsweredWithin(uint32_t type, uint64_t milliseconds);
  CSyncStorageBitMap& SyncBitMap() { return m_SyncBitMap; }
  // How often this node gave the partner up (ShutdownNode): a failure seen before a give-up
  // that the partner came back in step from was decided about with it.
  uint64_t GiveUps() const { return give_ups_.load(); }
  // Marks (or with `changed` false clears) the blocks of `sectors` sectors at `first_sector` as
  // to be copied to the partner by its next synchronisation: 0, or the bitmap's error (logged).
  uint32_t MarkSyncStorageRegion(uint64_t first_sector, uint32_t sectors, bool changed = true);
  // Whether a mark for the partner could not be kept since it was last in step (a write past
  // this node's device, which a resize grew on the partners only): the bitmap does not hold
  // all it missed, so only a whole-range copy from here brings it in step.
  bool MarksLost() const { return marks_lost_.load(); }
  // 575 before Initialize, else the bitmap's result: from then on only a whole-range type can
  // synchronise the partner, until a new bitmap is built.
  uint32_t DeinitializeSyncStorageBitMap();
  // A new, empty bitmap for `storage_sectors` in blocks of `block_sectors` (every mark of the
  // old one gone): 575 before Initialize, else the bitmap's result.
  uint32_t ReinitializeSyncStorageBitMap(uint64_t storage_sectors, uint32_t block_sectors);
  bool IsSyncStorageBitMapInitialized() { return m_SyncBitMap.IsInitialized(); }
  // Grows the bitmap to a resized device of `storage_sectors`, the marks kept: the bitmap's
  // result (31 without a bitmap, 87 for a size not larger or another block size).
  uint32_t ExtendSyncStorageBitMap(uint64_t storage_sectors, uint32_t block_sectors) {
    return m_SyncBitMap.Extend(storage_sectors, block_sectors);
  }
  // The sectors of one bitmap block (64 KiB) for `sector_size`; a larger sector is the block.
  static uint32_t SyncBlockSectors(uint32_t sector_size);

  // Starts this node's synchronisation of the partner, of `type` (1 full, 2 fast, 5 fast
  // snapshot, 6 full snapshot, 7 full hash), reading `storage` from sector `*start_sector` to
  // `*end_sector` (inclusive) in requests of `block_sectors`, the copies ordered against client
  // writes by `barrier`; with `continue_sync` a run continues the last one, keeping its resume
  // point, request size and queue length. 0 once the thread runs; 87 missing arguments; 21 when
  // the partner's status is not known to be current; 183 while the partner or a thread
  // synchronizes; 775 when no type can run; 1606 an unknown type; the system's error when no
  // thread can be made. A fast snapshot run turns the forwarding of client writes to the
  // partner off before it starts.
  uint32_t Synchronize(uint32_t type, uint32_t snapshot_id, CLumivaneStorageDevice* storage,
                       CBlocksBarrier* barrier, const uint64_t* start_sector,
                       const uint64_t* end_sector, uint32_t block_sectors, uint32_t sector_size,
                       uint32_t continue_sync);
  // Stops the synchronisation thread, waiting for its end with `wait`: 0, or 1168 when none
  // runs (a synchronizing-by-current mark left without a thread then goes, and the partner is
  // not synchronized). The thread sees the stop between two requests and ends with 1223.
  uint32_t CancelSynchronization(bool wait);
  // Whether a stop of the current run was asked for; the request stays seen by every step of
  // the run until the next run starts.
  bool SyncStopRequested();
  // Whether the caller runs on this node's synchronisation thread (a step of its run).
  bool IsOnSynchronizationThread() const;
  // Whether this node's synchronisation thread of the partner runs (its run sets the partner's
  // status at its end, before the thread ends).
  bool IsSynchronizationRunning() const;
  // The exit code of the last synchronisation thread: 259 while it runs; 0 before any.
  uint32_t LastSynchronizationResult() const;
  // A copy of the synchronisation context as the last run left it.
  SyncThreadContext GetSyncThreadContext();
  // A synchronisation task of this node's run for the region at `first_sector` has ended: a
  // failure sets the task-failed flag and moves the resume point back to the region; a success
  // while no task failed moves it forward to the region. One lock keeps the rule consistent
  // across the completions of a run.
  void RecordSyncTaskOutcome(uint64_t first_sector, bool failed);

  // The synchronisation threads (the thread's exit code): 0; 87 for an incomplete context; 31
  // a task or the partner's notification failed; 1223 cancelled; the failing call's result.
  static uint32_t FullSynchronizationThread(SyncThreadContext* context);
  static uint32_t FullHashSynchronizationThread(SyncThreadContext* context);
  static uint32_t FastSynchronizationThread(SyncThreadContext* context);
  // The snapshot runs (snapshot_sync.cpp): the fast snapshot run copies the differences along
  // this node's snapshots from the one the partner holds (sync id `SnapshotID`, 0xFFFFFFFF for
  // the first listed) and commits the user and synchronous ones on the partner; the full
  // snapshot run seeds the partner from the snapshot of sync id `SnapshotID` (a new synchronous
  // one on a synchronous node that does not continue) and commits it there. Besides the codes
  // above: 1168 the sync id is not listed; a storage or partner call's error.
  static uint32_t FastSnapshotSynchronizationThread(SyncThreadContext* context);
  static uint32_t FullSnapshotSynchronizationThread(SyncThreadContext* context);
  // Records locally that the partner is shut down: its synchronisation is cancelled, it is not
  // synchronized and it gives back this node's node-majority vote. No command is sent. A
  // partner in step, or seen synchronizing by another node (SeenSynchronizingElsewhere), counted
  // out while it `may_serve_on` (it did not answer that it stops) serves its clients until the
  // word it last had from this node lapses: the device holds the GOOD of its client writes
  // until then (HAPartnerNodeOwner::BeginCountOut, EndCountOut).
  void ShutdownNode(bool may_serve_on);
  // The partner joined the mirror while it ran: nothing it missed before was marked here, so,
  // as one given up, it counts in step again only by a synchronisation, never by its own word
  // (a node removed while it was stopped and added back still holds its old "in step").
  void CountOutUntilSynchronized();
  // Whether the partner's own word that it is in step (at its first link, in a notice of its
  // restore or of its status) is taken: not while this node serves and the partner is one it
  // gave up or added that nobody has been seen synchronizing since. A node out of the mirror
  // itself takes the word: that partner holds the writes it went on with.
  bool TakesOwnWordOfInStep() const;
  // A partner counted out on another partner's notice may serve on, sure of its own place: it
  // may have given this node up by a decision of its own meanwhile. Until it is known to have
  // left, or the priorities have decided between the two, this node serves no client
  // (CHADevice::SettleAwaitedLeave): two nodes that each counted the other out both took
  // writes, and the one that left lost its acknowledged writes to the other's copy.
  void AwaitLeave() { leave_awaited_ = true; }
  void SettleLeave() { leave_awaited_ = false; }
  bool AwaitsLeave() const { return leave_awaited_.load(); }
  MRSW_Lock& GetStartSynchronizationGuard() { return start_sync_guard_; }

  // Synchronisation times.
  void SetStartSyncTime(uint32_t tick) { start_sync_time_ = tick; }
  void SetSyncUnits(int64_t total, int64_t processed) {
    total_units_ = total;
    processed_units_ = processed;
  }
  uint32_t CalcSynchronizationElapsedTimeInSec() const;
  uint32_t CalcSynchronizationEstimatedTimeInSec() const;
  void SetSyncElapsedTimeInSec(uint32_t seconds) { elapsed_seconds_ = seconds; }
  void SetSyncEstimatedTimeInSec(uint32_t seconds) { estimated_seconds_ = seconds; }
  uint32_t GetSyncElapsedTimeInSec() const;
  uint32_t GetSyncEstimatedTimeInSec() const;

  // Whether synchronisation type `type` can run towards the partner; `snapshots_supported`
  // says whether the local storage supports snapshots.
  bool CheckIsSyncTypeAvailable(uint32_t type, bool snapshots_supported);

  // Whether the partner holds a secret of its links with this node: its links prove it when
  // they log in to this node, and this node's links to it prove it and have it proved back (mutual CHAP), so
  // that a session of its name that proved nothing is no longer taken for it.
  bool LinkSecretHeld() const { return link_secret_held_.load(); }
  void SetLinkSecretHeld(bool held);
  // Marks it held: true for the one caller that found it not held yet.
  bool TakeLinkSecretHeld();
  // The monotonic milliseconds (os::MonotonicMilliseconds) at which it came to hold the secret,
  // as far as this node knows; 0 while it does not.
  uint64_t LinkSecretHeldSince() const { return link_secret_held_since_ms_.load(); }
  // Whether the partner must prove a secret: it was given one with this node (at the mirror's
  // creation or by the administrator's pairing), or it joined a running mirror. While it holds
  // none (this node lost it), a session of its name that proves nothing is refused.
  bool MustProveLink() const { return must_prove_link_.load(); }
  void SetMustProveLink(bool must) { must_prove_link_ = must; }
  // The partner came to hold a link secret with this node and has not taken the CHAP settings
  // of this node's other partners' targets yet (CHADevice::HandOverPartnerChap): they go at the
  // next link to it until it takes them. Take: true once per note.
  void NotePartnerChapHandOver() { partner_chap_hand_over_ = true; }
  bool TakePartnerChapHandOver() { return partner_chap_hand_over_.exchange(false); }
  // A first secret of the links between the partner and this node's other partner `target`,
  // which this node hands the partner with the CHAP settings (CHADevice::IntroducePartners);
  // Take: the ones noted, forgotten here (noted again when their hand-over fails). Secrets: never
  // logged, wiped when forgotten.
  void NotePairSecretToHand(const std::string& target, const std::string& secret);
  std::vector<std::pair<std::string, std::string>> TakePairSecretsToHand();

  // How long the waits for a partner's asynchronous task may last.
  void SetAsyncTaskWaitLimit(uint32_t milliseconds) { task_wait_limit_ms_ = milliseconds; }

  // The notification queue (HANotificationSink): called by the managers' event threads.
  void AddEventToQueue(const HANotification& notification) override;
  // 0; 31 while the thread runs; the system's error.
  uint32_t RunWaitEventThread();
  // 0; 575 when not initialised; 31 when the thread could not be waited for.
  uint32_t StopWaitEventThread();

  // The refreshes of the partner's state when its first connection is made (event thread).
  void UpdatePartnerSyncStatusOnFirstConnEstablished();
  void UpdatePartnerFeaturesOnFirstConnEstablished();

  // ------------------------------------------------------------------------------------------
  // Senders. Each returns 0 or an error code (platform/os); 575 before Initialize.
  uint32_t SendCustomControlScsiCommand(uint32_t channel_type, uint8_t code, uint16_t version,
                                        uint64_t parameter, uint8_t* buffer, uint32_t* length,
                                        bool to_partner, uint8_t* status, uint8_t* sense);
  uint32_t SendAsyncScsiCommand(PartnerAsyncScsiRequest* request);
  // One plain SCSI command to the partner's target, waited for, with `data_out` to send or
  // room for what comes in: 0 when it ended GOOD, else the transport's error or 1117
  // (kErrorIoDevice).
  uint32_t SendWaitedScsiCommand(std::span<const uint8_t> cdb, std::span<const uint8_t> data_out,
                                 uint32_t timeout_seconds);
  uint32_t ReceiveWaitedScsiCommand(std::span<const uint8_t> cdb, std::span<uint8_t> data_in,
                                    uint32_t timeout_seconds);
  // The size of the partner's device as its target answers READ CAPACITY(16): its blocks and
  // their size. 0, or the error of SendWaitedScsiCommand.
  uint32_t ReadDeviceCapacity(uint64_t* blocks, uint32_t* block_size, uint32_t timeout_seconds);
  // `stamp` orders the write among overlapping ones on the partner (0: none).
  uint32_t SendSyncCustomWriteScsiCommand(const uint64_t* first_sector, uint32_t sectors,
                                          void* buffer, uint32_t buffer_size, uint32_t write_type,
                                          uint8_t* status, uint8_t* sense, uint32_t stamp = 0);

  uint32_t SendResRegUnregSessionCommand(bool register_session, const std::string& target_name,
                                         uint16_t session_id, const std::string& initiator_isid);
  uint32_t SendReservationRequestCommand(const char* target_name, uint32_t session_id,
                                         const char* initiator_isid,
                                         const ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t SendHeartbeatPingCommand(uint32_t responder_priority, uint32_t retransmission_bitmap,
                                    PingReply* reply);
  // Asks the partner to leave the mirror: 0 once it has, kLeaveRefused when it answered but
  // stays (it serves on), kLeaveRefusedCountedOut when it stays because it counts this node
  // out, another error when the request reached it along no path.
  static constexpr uint32_t kLeaveRefused = 5;
  static constexpr uint32_t kLeaveRefusedCountedOut = 6;
  uint32_t SendHeartbeatPingShutdownCommand(uint8_t shutdown_reason, bool make_not_restorable);
  uint32_t SendShutdownNotifyCommand();
  uint32_t SendRestoreNotifyCommand();
  uint32_t SendSynchronizationRequestCommand(uint8_t sync_type, uint32_t snapshot_id,
                                             bool continue_flag);
  uint32_t SendSynchronizationStatusAndProgressRequestCommand(SyncStatusRecord* status);
  uint32_t SendPreStartSynchronizationNotifyCommand(int32_t continue_flag);
  uint32_t SendClearCommand(uint64_t first_sector, uint32_t sectors);
  uint32_t SendSynchronizationStatusAndProgressNotifyCommand(const SyncStatusRecord& status);
  uint32_t SendPartnerSynchronizationStatusAndProgressRequestCommand(SyncStatusRecord* status);
  uint32_t SendSynchronizationDelayChangedNotifyCommand(uint32_t delay);
  uint32_t SendPartnerSynchronizationStatusesRequest(SyncStatusesReply* reply);
  uint32_t SendAbandonedNotifyCommand();
  void AbandonPartner();
  uint32_t SendDistributedCriticalSectionEnterLeaveCommand(uint16_t command_id,
                                                           uint16_t section_id, uint16_t entry_id,
                                                           uint32_t* answer);
  // The partner's version in `*version`.
  uint32_t SendPartnerNodeVersionRequestCommand(uint32_t* version);
  uint32_t Reserve(uint64_t capacity);
  uint32_t GetDiskInfo(uint8_t* record, uint32_t length);  // 1049 bytes
  uint32_t Resize(uint64_t size);
  uint32_t SendPartnerNetInterfacesRequestCommand(uint16_t version, uint8_t* buffer,
                                                  uint32_t* length);
  uint32_t SendAsyncKestrinMountCommand(uint64_t task_id);
  uint32_t SendPartnerRemoteWriteFailedNotifyCommand(const std::string& failed_partner,
                                                     uint64_t first_sector, uint32_t sectors);
  // Has the partner clear (or, with `mark`, mark) the region in its bitmap of this node.
  uint32_t SendPartnerSyncBitmapUpdateCommand(uint64_t first_sector, uint32_t sectors,
                                              bool mark = false);
  uint32_t SendAddPartner(const Lv_Partner_Info* description);
  uint32_t SendPartnerRestoreCommand();
  uint32_t SendCheckSyncTypeAvailableCommand(uint8_t sync_type, uint32_t* available);
  // The partner's one-time credentials into two 260-byte buffers; never logged.
  uint32_t SendOneTimeAuthRequestCommand(char* login, char* password);
  // Hands the partner the CHAP settings of this node's other partners' targets, sealed under
  // the two nodes' link secret (partner_chap_settings.h): 0 when the partner took them.
  uint32_t SendPartnerChapSettings(const std::string& sealed);
  uint32_t SendRemovePartner(const std::string& names);
  uint32_t SendGetPartnerNodeInfoCommand(NodeInformation* info);
  uint32_t SendCAWControlCommand(uint32_t command_id, const LockedBlockGuid& block,
                                 uint64_t first_sector, uint32_t sectors);
  uint32_t SendRetransmissionClientTrafficOnOffForPartnerCommand(uint8_t partner_priority,
                                                                 bool enable);
  uint32_t SendControlClientTrafficCommand(bool block);
  // `request.task_id` is taken from the device. Asynchronous: the id goes to `*task_id`;
  // otherwise the partner's task is waited for (1460 after the wait limit).
  uint32_t SendCreateSnapshotCommand(PartnerSnapshotRequest request, bool asynchronous,
                                     uint64_t* task_id);
  uint32_t SendLastSynchronousSnapshotIdNotifyCommand(uint32_t snapshot_id);
  // Deletes the partner's snapshots of `type` but those of `kept_ids`, as its task `task_id`.
  uint32_t SendAsyncDeleteSnapshotsWithExceptionsCommand(std::vector<uint32_t> kept_ids,
                                                         uint64_t task_id, uint32_t type);
  // The partner's snapshots appended to the emptied `*list`: 0; 1287 for an empty list; 13
  // for a damaged reply or a list that keeps growing.
  uint32_t SendGetSnapshotsListCommand(std::vector<SnapshotInformation>* list);
  uint32_t SendDistributedSingleWriterLocalMultiReaderEnterLeaveCommand(uint16_t lock_id,
                                                                        uint16_t command_id,
                                                                        uint32_t* answer);
  uint32_t SendDeleteTargetAndDevicesCommand(uint32_t target, uint32_t devices,
                                             uint32_t stored_data, uint32_t service_data);
  uint32_t ReplicatePage(const uint8_t* page, uint32_t length, uint32_t count);
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset, bool last);
  uint32_t Pages(uint64_t* count);
  uint32_t SendAsyncDeleteSyncSnapshotCommand(uint64_t task_id, uint32_t sync_id);
  uint32_t SendGetAsyncTaskStatusCommand(uint64_t task_id, uint32_t* status, uint32_t* error);
  uint32_t SendGetAsyncTaskStatusCommand(uint64_t task_id, const TaskStatusOutputs& outputs);
  // Polls the partner's task until it ends: 0; its error code when it failed; the poll's
  // error; 1460 when it was still pending after the wait limit.
  uint32_t WaitAsyncTask(uint64_t task_id);
  // Polls the partner's task once a second until its status is no longer 997: 0 with its status
  // and error, the failed request's result, or 1460 once the wait limit has run out (logged
  // under `name`).
  uint32_t PollAsyncTask(const char* name, uint64_t task_id, uint32_t* status, uint32_t* error);
  uint32_t SendGetBoolFlagValueCommand(uint32_t* value);
  uint32_t SendTrackerMount(uint64_t time);
  uint32_t SendPartnerNotificationCommand();
  uint32_t SendGetVssInfoCommand(uint32_t* first, uint32_t* second);
  uint32_t SendAsyncPopulateTokenInitCommand(uint64_t task_id, const std::vector<uint8_t>& request);
  uint32_t SendAsyncPopulateTokenExecCommand(uint64_t task_id, uint32_t operation_id);
  uint32_t SendCopyOperationAbortCommand(uint32_t list_id, AbortReply* reply);
  uint32_t SendGetNodeMajorityOwnershipCommand(uint32_t* ownership);
  uint32_t SendSetFailoverConfTypeCommand(uint8_t type);
  uint32_t SendPrepareBeforeSnapshotCommand(uint8_t flag, uint32_t* result);
  // The forwarded command's status and sense go to `*status` and `sense` (18 bytes). An UNMAP
  // carries its write-order stamp in the parameter field (0: none), which nodes of older
  // versions pass over, and one passed on the node it entered by (UnmapParameter).
  uint32_t SendForwardClientDataOutCommand(const ssc::LUMIVANE_SCSI_COMMAND* command,
                                           uint8_t* status, uint8_t* sense, uint64_t parameter = 0);
  uint32_t SendPartnerNetControlInterfacesRequestCommand(uint8_t* buffer, uint32_t* length);
  uint32_t SendGetReplicationStats(ReplicationStats* stats);
  // The same two asked on a thread of their own (partner_question.h): Ask starts the question
  // unless one is out, Await gives its answer once it came before `deadline`, else the last
  // answer the partner gave. The device's description asks every partner at once and waits a
  // bounded time for them all, so a silent partner never holds it for the send time-out.
  void AskNodeInformation();
  std::optional<NodeInformation> AwaitNodeInformation(PartnerQuestion<NodeInformation>::Deadline deadline);
  void AskReplicationStats();
  std::optional<ReplicationStats> AwaitReplicationStats(PartnerQuestion<ReplicationStats>::Deadline deadline);
  uint32_t SendChangeSnapshotMetadata(uint32_t sync_id);
  uint32_t SendSynchronizationTafficShareChangedNotifyCommand(uint32_t percent);

  // The partner's interface lists as its data (version in `*version`): 0 or the failure.
  uint32_t GetNetInterfacesList(std::vector<uint8_t>* data, uint16_t* version);
  uint32_t GetNetControlInterfacesList(std::vector<uint8_t>* data);
  uint32_t RemovePartner(const std::string& names);
  uint32_t AddPartner(const Lv_Partner_Info* description);

 private:
  // The plain command of SendWaitedScsiCommand and ReceiveWaitedScsiCommand: `length` bytes at
  // `buffer` in `direction` (initiator::kDataOut, kDataIn or kNoData).
  uint32_t SendWaited(std::span<const uint8_t> cdb, void* buffer, uint32_t length, uint8_t direction,
                      uint32_t timeout_seconds);
  // The manager of the channels of `type`, for a change of them: 0, or the refusal (logged under
  // `method`) when the node is not initialised or knows no such channel type.
  uint32_t ChannelManagerToChange(const char* method, uint32_t type, CHAPartnerISCSIChannelManager** manager);
  ~CHAPartnerNode() override;

  // One exchange of a command by its channel order: the transport's result with status and
  // sense of the last attempt.
  struct Exchange {
    uint32_t transport = 0;
    uint8_t status = 0;
    uint8_t sense[18] = {};
    uint32_t moved = 0;
    uint32_t type = 0;  // the kind of channel of the last attempt
    // Sent and answered GOOD.
    bool Delivered() const { return transport == 0 && status == kScsiStatusGood; }
  };
  // `name`: the sender, for the lines its order logs (none without).
  Exchange Send(PartnerChannelOrder order, uint8_t code, uint16_t version, uint64_t parameter,
                uint8_t* buffer, uint32_t length, bool to_partner, const char* name = nullptr);
  Exchange SendOn(uint32_t type, uint8_t code, uint16_t version, uint64_t parameter,
                  uint8_t* buffer, uint32_t length, bool to_partner);
  // `result` of `name`'s command `code` sent as `exchange`, its failure logged within the bound
  // of its command's failure lines.
  uint32_t Outcome(const char* name, uint8_t code, const Exchange& exchange, uint32_t result);
  // 575 before Initialize, else the version gate's result.
  uint32_t Admit(const char* name, uint8_t code, uint32_t* partner_version);
  // The status request of `code`, read by the version the partner was sent.
  uint32_t RequestSyncStatus(const char* name, uint8_t code, SyncStatusRecord* status);
  // The version gate: 0 with the partner's version, or 1630 (logged under `name`).
  uint32_t PassVersionGate(const char* name, uint8_t code, uint32_t* partner_version);
  // A whole command: gate, version, exchange by the code's order, result by its pattern.
  uint32_t Command(const char* name, uint8_t code, uint64_t parameter, uint8_t* buffer,
                   uint32_t length, bool to_partner, uint32_t* moved = nullptr);
  // The interfaces request with its fallback and growth, by `code`.
  uint32_t FetchInterfaceList(uint8_t code, bool fall_back, std::vector<uint8_t>* data,
                              uint16_t* version);
  // The start of a run of `type`: synchronizing, percent 0, the counters and start time, and
  // notification 6 with the type.
  void StartRun(uint32_t type, int64_t total_units);
  // The partner's pre-start notification (not continuing) and the task-failed flag cleared: 0,
  // or 31 when the partner could not be told (logged under `name`).
  uint32_t NotifyPreStart(const char* name);
  // The frame of the full and full-snapshot runs (`type`): its start (status, counters,
  // notification 6, pool, the partner's pre-start notification) and its end (EndRun with
  // adaptation).
  uint32_t BeforeSynchronization(CSyncTasksPoolBase* pool, uint32_t type, uint32_t queue_length,
                                 int64_t total_units, uint32_t continue_sync);
  void AfterSynchronization(uint32_t result, uint32_t type, CSyncTasksPoolBase* pool);
  // The end of a run of `type`: after a failure the tasks are drained first (and with `adapt`
  // the next continued run gets smaller requests and percent 0 is shown); then the status,
  // fast synchronisation after a success, notification 7, 8 or 9, and the counters cleared.
  void EndRun(uint32_t result, uint32_t type, CSyncTasksPoolBase* pool, bool adapt);
  // What a run that came back with `result` ends with: a stop asked while its last copies
  // drained ends it cancelled, since the one who asked (this node leaving the mirror, the
  // partner given up) must not find the partner counted in step behind it.
  uint32_t OutcomeOfRun(uint32_t result);
  // Whether the partner, its copies drained, has no block marked: then it counts as in step at
  // once, under its start-of-synchronisation guard, so that a write that looks at its status
  // from then on goes to it rather than to a bitmap no run reads any more. Never once a stop of
  // the run was asked for.
  bool CountInStepIfNothingMarked();
  // The change tracker's part in a whole-range run towards an asynchronous replica
  // (replica_sync_steps.cpp): before the copy its reset and start, and for a run that does not
  // continue an earlier one a synchronous snapshot matching the replica's newest; after the
  // copy the seeding snapshot of a storage without snapshots (event 810 when it fails, never
  // the run's failure). Each is 0 where the partner is no replica.
  uint32_t StartReplicaTracking(const char* method, uint32_t continue_sync, bool seed);
  void TakeSeedingSnapshot(CLumivaneStorageDevice* storage);
  // The device's notification `number` about this partner, with `argument`.
  void PostSyncNotification(uint32_t number, uint32_t argument);
  // Copies `sectors` at `first` with `task` of `pool`, for the run of `context`.
  void IssueSyncTask(SyncThreadContext* context, CReadWriteSyncTask* task,
                     CSyncTasksPool<CReadWriteSyncTask>* pool, uint64_t first, uint32_t sectors);
  // Under the progress lock: the resume point; halves the request size or the queue length.
  uint64_t SyncResumePoint();
  void ReduceSyncRequests();
  // The type a requested type settles to on `storage`: 0 with the type, or the refusal.
  uint32_t SettleSyncType(uint32_t requested, CLumivaneStorageDevice* storage, uint32_t* settled);
  bool Bit(uint32_t bit) const { return (state_.load() & bit) != 0; }
  void SetBit(uint32_t bit, bool on);
  void EventProc();

  uint32_t node_type_ = 0;
  char name_[260] = {};
  uint8_t lun_ = 0;
  uint32_t priority_ = 0;
  uint32_t id_ = 0;
  uint32_t alua_number_ = 0;
  std::atomic<uint32_t> version_{0};
  PartnerVersionAsking version_asking_;
  PartnerFailureLines failure_lines_;
  std::atomic<uint32_t> state_{kNodeRetransmissionAllowed};
  std::atomic<uint32_t> sector_size_{0};
  std::atomic<uint64_t> storage_sectors_{0};
  std::atomic<uint32_t> start_sync_time_{0};
  std::atomic<int64_t> total_units_{0};
  std::atomic<int64_t> processed_units_{0};
  std::atomic<uint32_t> elapsed_seconds_{0};
  std::atomic<uint32_t> estimated_seconds_{0};
  CHAPartnerISCSIChannelManager sync_manager_;
  CHAPartnerISCSIChannelManager heartbeat_manager_;
  CSyncStorageBitMap m_SyncBitMap;
  std::atomic<uint32_t> sync_status_{3};
  // How often sync_status_ changed: a partner's report asked before a change is older than it.
  std::atomic<uint64_t> sync_status_changes_{0};
  // Whether this node gave the partner up (ShutdownNode) or added it to the running mirror, and
  // nobody has synchronized it since (it came in step, or was seen synchronizing).
  std::atomic<bool> given_up_{false};
  std::atomic<uint64_t> give_ups_{0};  // how often ShutdownNode gave the partner up
  std::atomic<bool> leave_awaited_{false};  // AwaitsLeave
  std::atomic<bool> marks_lost_{false};  // MarksLost
  // When the partner reported its restore after this node's run brought it in step (monotonic
  // ms, at least 1): kNoRunHere while no run of this node did since it was last in step
  // otherwise, kRestoreAwaited from the run's end to the notice.
  static constexpr uint64_t kNoRunHere = 0, kRestoreAwaited = std::numeric_limits<uint64_t>::max();
  std::atomic<uint64_t> restore_noticed_ms_{kNoRunHere};
  std::atomic<uint64_t> answered_ms_{0};  // monotonic, of the partner's last answer; 0: none yet
  std::atomic<uint64_t> silence_ended_ms_{0};  // monotonic, the end of its last silence past loss_ms_
  std::atomic<uint64_t> heard_ms_{0};  // monotonic, of the last word that this node is in step
  std::atomic<uint64_t> word_given_ms_{0};  // monotonic, NoteWordGiven; 0: none yet
  uint32_t loss_ms_ = 15000;           // the partner-command time-out
  std::atomic<uint32_t> sync_percent_{0};
  std::atomic<uint32_t> sync_type_{0};
  std::atomic<uint32_t> last_sync_snapshot_id_{0};
  std::atomic<uint32_t> task_wait_limit_ms_{kDefaultAsyncTaskWaitLimitMs};

  NotificationThread events_;

  HAPartnerNodeOwner* parent_ = nullptr;
  MRSW_Lock start_sync_guard_;
  // The synchronisation thread: SyncThreadLock serialises its start and cancel; the context is
  // the thread's and its tasks', the progress rule of the tasks under sync_progress_lock_.
  CountingCriticalSection sync_thread_lock_;
  os::Thread sync_thread_;
  os::Event sync_stop_event_{os::EventReset::kManual, false};
  SyncThreadContext sync_context_;
  std::mutex sync_progress_lock_;
  mutable std::mutex records_lock_;  // around scsi_params_, device_type_
  PartnerScsiParams scsi_params_;
  char device_type_[32] = {};
  std::atomic<bool> link_secret_held_{false};
  std::atomic<uint64_t> link_secret_held_since_ms_{0};
  std::atomic<bool> must_prove_link_{false};
  std::atomic<bool> partner_chap_hand_over_{false};
  std::mutex pair_secrets_lock_;
  std::vector<std::pair<std::string, std::string>> pair_secrets_to_hand_;  // target, secret; guarded by pair_secrets_lock_
  std::atomic<uint32_t> references_{1};
  // Last: their threads send through everything above, and are joined before it goes.
  PartnerQuestion<NodeInformation> node_information_;
  PartnerQuestion<ReplicationStats> replication_stats_;
};

}  // namespace duplane
