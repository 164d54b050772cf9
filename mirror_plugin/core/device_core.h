// CHADevice, the mirrored device object, as far as the plug-in's entry points and control
// requests reach it: the module-wide initialisation with the service's logger, callback and
// transport choice, and one device's operations. It opens from its header: the node's role
// decides whether it keeps storage (the image-file device or another service device), which it
// brings in line with the header, and every partner the header names gets a partner node with
// the sharers of the device's distributed locks. It forwards the service's commands and
// sessions to the storage, writes the settings it changes into the header, and answers every
// operation it cannot carry out yet (synchronisation, anything that must reach a partner's
// receivers) with a failure. Operations are virtual so that the whole core can take
// their place.
//
// Made by SscPort_Create, destroyed by the plug-in after a successful close or a failed
// creation. The operations may be called from any thread at once; the settings are atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mirror_plugin/core/client_write_blocker.h"
#include "mirror_plugin/core/compare_and_write_sharing.h"
#include "mirror_plugin/core/device_records.h"
#include "mirror_plugin/core/disk_info_record.h"
#include "mirror_plugin/core/device_worker.h"
#include "mirror_plugin/core/ha_alua_filter.h"
#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/handed_routines.h"
#include "mirror_plugin/core/leave_requests_under_way.h"
#include "mirror_plugin/core/link_change_wake.h"
#include "mirror_plugin/core/odx_mirror_sharing.h"
#include "mirror_plugin/core/partner_ends.h"
#include "mirror_plugin/core/recent_removals.h"
#include "mirror_plugin/core/removals_under_way.h"
#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/core/word_lapse_hold.h"
#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/filters/blocks_barrier.h"
#include "mirror_plugin/filters/write_order.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/link/notification_thread.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/partner_scsi_params.h"
#include "mirror_plugin/link/traffic_balancer.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "mirror_plugin/link/transport/request_senders.h"
#include "mirror_plugin/reservations/session_task_fence.h"
#include "mirror_plugin/runtime/available_actions.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/tasks/task_pool.h"
#include "mirror_plugin/tasks/worker_thread.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tracker_times.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "mirror_plugin/tracker/vss_tracker.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/storage_interface.h"

namespace ssc {
class LoggerObject;
}

namespace duplane {

struct DeviceDescriptor;
struct DeviceLocks;
struct Lv_Partner_Info;
class CAsyncTaskCustom;
class CInternalScsiCommand;
class CSscRequestTask;
class HeaderDocument;
struct HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST;
struct PingReply;
struct SyncStatusRecord;
class HeaderNodeRef;
class ResLunReservationEx;
struct LockedBlockGuid;
class CHAPartnerISCSIChannel;

// Who a session is, by the sender rule: a partner is a session whose initiator name is exactly
// a partner's node name and, where that partner's links use CHAP, that logged in as their CHAP
// user; a session with a partner's name that did not is an impostor; every other is a client.
enum class SessionKind { kClient, kPartner, kImpostor };

// The device's flags (SetFlag, GetFlag): bit 0 hides the device from the SMI-S provider.
inline constexpr uint64_t kFlagSmisHidden = 1;

// What CreateDevice is given.
struct DeviceCreation {
  std::string own_target_name;
  std::string image_path;   // the resolved Windows path of the image or of the header file
  std::string header_path;  // the header: the image's path (its header beside it) or the file
  std::string storage_name;
  ssc::StorageDeviceInterface* storage = nullptr;  // a service device used as storage
  uint32_t sectors_per_track = 0;
  uint32_t tracks_per_cylinder = 0;
  std::string serial_id;
  ssc::DeviceHandle inner_device = nullptr;  // the image-file device opened for it
  const ssc::StorageDeviceInterface* entry_points = nullptr;  // its nine bound entry points
  std::string alua_states;
  // The module's INQUIRY identification (its vendorid and productid keys), empty when unset.
  std::string module_vendor_id;
  std::string module_product_id;
  // "buffering" "yes": the storage's write-back cache is on only while a synchronous partner is
  // in step, by the node's own rule, and not the initiator's to change. Otherwise the device's
  // write cache (WCE, kept in the header) switches it.
  bool node_cache_rule = false;
};

// The name of the access record that admits the partners' initiators to `target`.
std::string PartnerAccessRecordName(const std::string& target);

class CHADevice : public SscScsiCommandExecutorEx, public HAPartnerNodeOwner {
  friend class CompareAndWriteSharing;

 public:
  // Keeps the service's logger, callback and context, the shutdown type and (when not 0) the
  // replication threshold, and prepares the transport: 0, 87 when the logger, callback or
  // context is missing, 1630 for an unknown transport kind. Called from SscPort_InitEx.
  static uint32_t initialize_module(ssc::LoggerObject* logger, ssc::ServiceCallback callback,
                                    void* context, uint32_t transport_kind,
                                    uint32_t replication_threshold, uint32_t shutdown_type);
  static uint32_t DeinitializeModule();
  static uint32_t get_transport_type();
  static uint32_t replication_threshold();
  static uint32_t shutdown_type();
  // How long a partner's share of a POPULATE TOKEN may run before the partner is taken as
  // failed (the module's setting; 0 sets the default).
  static uint32_t odx_partner_task_limit_ms();
  static void set_odx_partner_task_limit_ms(uint32_t limit);
  // The pace of every device's changed-block tracker started from now on (the module's
  // settings).
  static TrackerTimes tracker_times();
  static void set_tracker_times(const TrackerTimes& times);
  // The service callback and its context kept by initialize_module.
  static ssc::ServiceCallback service_callback();
  static void* service_context();

  // The interface of service device `name` (callback request 5): 0, or 87 when the name is
  // missing, the callback fails or its answer is malformed.
  static uint32_t get_storage_device_interface_by_name(const std::string& name,
                                                       ssc::StorageDeviceInterface** out);
  // Gives it back (request 6) and clears the pointer on success.
  static uint32_t release_storage_device_interface(ssc::StorageDeviceInterface** interface);

  // The local node's data and control interfaces (callback requests 8 and 37).
  static uint32_t GetNetInterfacesList(NodeInterfaces* out);
  static uint32_t GetNetControlInterfacesList(NodeInterfaces* out);
  // The priority among the nodes' automatic synchronisations: logged and kept nowhere; every
  // device reports priority 1.
  static void SetAutoSyncPriority(uint32_t priority);
  static uint32_t GetAutoSyncPriority() { return 1; }

  // Allocates and frees a command's data buffer of m_DataTransferLength bytes.
  static uint32_t SscPrepare(ssc::LUMIVANE_SCSI_COMMAND* command);
  static uint32_t SscCommandCompleted(ssc::LUMIVANE_SCSI_COMMAND* command);

  CHADevice();
  ~CHADevice() override;
  CHADevice(const CHADevice&) = delete;
  CHADevice& operator=(const CHADevice&) = delete;

 protected:
  // What the destructor does first, once: waits for the work handed out, stops the device's
  // threads and lets go of its partners, whose threads end with them. A subclass whose
  // overrides those threads call runs it from its own destructor, so that none of them calls
  // into the subclass while its part is destroyed (the call raced with the change of the
  // object's type that destruction makes).
  void StopThreadsAndPartners();

 public:
  // The whole storage of `partner` as ranges for SettleMissedWrite: for a partner that may have
  // lost writes of any blocks.
  static std::vector<WriteOrder::Range> WholeStorageOf(const CHAPartnerNode& partner);

  // The command executor of the copy offload: commands on this device through SscDispatch
  // (waiting for their completion), on other LUNs through the service (requests 33 to 35).
  bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // The completion routine of execScsiCommand: sets the event it waits for.
  static void execScsiCommandCompleted(void* event);
  bool onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  LunObject openDeviceLun(const uint8_t* descriptor) override;
  using SscScsiCommandExecutorEx::execScsiCommandEx;
  bool execScsiCommandEx(LunObject lun, ssc::LUMIVANE_SCSI_COMMAND* command) override;
  void closeDeviceLun(LunObject lun) override;
  bool getDeviceCSCDDescriptor(uint8_t designator_type, uint8_t* descriptor) override;

  // The service's setup options (request 21): the command warning limit, the automatic
  // synchronisation period after a performance degradation and the partner command time-out;
  // kept as they were when the service refuses.
  void UpdateServerSetupOptions();
  // The service's copy manager (request 36), or null.
  void* GetCopyManager();
  // The access record "allow for partner(s) of <target>" admits the names of both lists
  // (request 42) or no longer admits the names of one (request 43): 0 or the service's error.
  uint32_t AddUpdateIqnsAclForPartners(const std::vector<CHAPartnerNode*>& first,
                                       const std::vector<CHAPartnerNode*>& second);
  uint32_t RemoveIqnsForPartnersAcl(const std::vector<CHAPartnerNode*>& partners);
  // Has the service close the device's client sessions in step with it (request 4), again once
  // a second while it is busy; not while the device or the service is stopping or closing.
  void disconnect_client_connections();
  // The routine the service runs for it, with the device: closes the sessions of the target
  // whose initiators are not partners (request 2).
  static uint32_t DisconnectClientsSessionsCallbackDispatch(void* device);
  uint32_t DisconnectClientsSessionsCallback();

  // The service's notices that it is about to stop, close or detach the device, and the
  // device's own flag while it closes. Only the pre-detach flag is ever cleared (by the attach
  // notice); none is kept beyond the device object.
  bool GetPreStopServiceFlag() const { return pre_stop_service_.load(); }
  bool GetPreCloseDeviceFlag() const { return pre_close_device_.load(); }
  bool GetPreDetachDeviceFlag() const { return pre_detach_device_.load(); }
  bool GetDeviceClosingFlag() const { return device_closing_.load(); }
  void SetPreDetachDeviceFlag(bool value);
  void SetPreCloseDeviceFlag();
  void SetPreStopServiceFlag();
  void SetDeviceClosingFlag();

  // The device's worker threads that the notices stop and the attach starts again. The
  // scheduler (worker_scheduler.cpp) registers the device with the service's scheduler
  // (callback 38) before its start returns, then runs a cycle every minute on a synchronous
  // mirror or a replica. 0 (also when a failed registration leaves no thread), 6 while it runs,
  // or the system's error.
  virtual uint32_t RunThreadScheduler();
  virtual void StopThreadScheduler();
  // The write order's upkeep (worker_write_order.cpp), started and stopped with the scheduler:
  // every 5 s the write order drops the entries past its keeping time, also while no write
  // comes that would drop them. 0, 6 while it runs, or the system's error.
  uint32_t RunWriteOrderUpkeep();
  void StopWriteOrderUpkeep();
  // The automatic synchronisation (worker_auto_sync.cpp): every 5 s, while this node is not
  // synchronized and its storage is fit, a permit of the synchronisation scheduler is asked for
  // and a synchronized partner asked to synchronize it (fast, or snapshot on storage with
  // snapshots; full when the fast type is not available on both sides); a node that may hold
  // the only copy restores itself. 0, 6 while it runs, or the system's error.
  virtual uint32_t RunThreadAutoSync();
  virtual void StopThreadAutoSync();
  // The cache control (worker_cache_control.cpp): every 5 s the storage's write-back cache is
  // switched on while this node and some synchronous partner are synchronized, and off
  // otherwise; a failed switch is tried again the next cycle. 0 also for storage without a
  // write-back cache (no thread then), 6 while it runs, or the error of the cache query.
  uint32_t RunThreadControlCache();
  void StopThreadControlCache();
  bool IsControlCacheRunning() const { return cache_worker_.IsRunning(); }
  bool IsAutoSyncRunning() const { return auto_sync_worker_.IsRunning(); }
  // The initial synchronisation of a new device (initial_synchronization.cpp): the
  // sync-after-creation thread waits up to 30 one-second checks in all for the storage partners'
  // links, for its own storage (while it reports becoming ready) and for the partners' storages,
  // then starts the method of `type`: a copy from `synchronizer` (this node itself: it restores),
  // the clearing (3) or the as-is declaration (4). InitialSynchronization starts the thread once
  // and answers its command state (1 completed, 2 running, 3 failed) with the reason in
  // `*detail`; a heartbeat or witness node answers 3 with reason 7.
  uint32_t RunThreadSyncAfterCreation(uint32_t type, const std::string& synchronizer);
  void StopThreadSyncAfterCreation();
  bool IsSyncAfterCreationRunning() const { return sac_worker_.IsRunning(); }
  // The following of a synchronisation that `synchronizer` runs towards this node
  // (sync_progress_polling.cpp): every second its status, percent, type and times are asked
  // for, kept as this node's own and passed on to the other partners. Synchronized, the node is
  // restored from it (events 787, 788; 793 and a shutdown when the restore fails); any other end
  // (a status other than synchronizing, no answer, the synchronizer removed, a stop) reports 789,
  // records NOT_SYNC and shuts the node down, where a replica asks its synchronizer again every
  // 5 s. Start: 0, 6 while it runs, or the system's error. The result: 0 restored, 1223 stopped,
  // 1237 lost, 31, 1168 or the restore's refusal.
  uint32_t RunThreadSyncProgressPolling(CHAPartnerNode* synchronizer);
  void StopThreadSyncProgressPolling();
  uint32_t SyncProgressPollingResult() const;
  uint32_t GetSyncAfterCreationCmdState(uint32_t* reason);
  void SetSyncAfterCreationCmdState(uint32_t state, uint32_t reason);
  static constexpr uint32_t kSacCompleted = 1, kSacRunning = 2, kSacFailed = 3;
  // The clearing (clear_synchronization.cpp): zeros over the whole device in 1 MiB steps (the
  // last one shortened) here and on every data partner, progress told when its whole percent
  // grows; the node restored at the end, or shut down on a failure (31 a partner command, 1117
  // the local write, 1223 stopped after the step in progress, 8 no buffer). Start: 0, 6 while it
  // runs. The as-is declaration marks every node synchronized without a write: 0 or 1229.
  uint32_t RunThreadClearSync();
  void StopThreadClearSync();
  bool IsClearSyncRunning() const { return clear_worker_.IsRunning(); }
  uint32_t ClearSyncResult() const { return clear_worker_.ExitCode(); }
  uint32_t SynchronizeAsIs();
  // One cycle of each, as the threads run them (tests drive them alone too).
  void AutoSyncCycle();
  void ControlCacheCycle(bool* applied);
  // The scheduler's minute at UTC second `now`: the finished tasks purged, the update service
  // switched, the scheduled snapshot taken when due. 0, or the failed snapshot read that ends
  // the scheduler.
  uint32_t SchedulerCycle(uint64_t now);
  // Whether the system's update service is held off by this device's scheduler.
  bool UpdateServiceHeldOff() const { return wu_service_disabled_; }
  // The module's automatic synchronisations that have reached the permit barrier and that run;
  // the permits open once every running one has, with the service running.
  static uint32_t AutoSyncThreadsWaiting();
  static uint32_t AutoSyncThreadsRunning();

  // Opens the device from its header: the node's role and settings, for a node that keeps data
  // the storage brought in line with the header and the INQUIRY data, the distributed locks and
  // the partner nodes the header names. 0 when the device is open and serving; otherwise the
  // failing step's code (87 without a target name, serial id or header path, 1627 for a header
  // that cannot be opened or written, 316 for an asynchronous replica on storage without
  // snapshots, ...), after which the caller closes and destroys the object. A storage handed in
  // and not taken is given back. Holds the partner list's writer lock throughout.
  virtual uint32_t CreateDevice(DeviceDescriptor* descriptor, const DeviceCreation& creation);
  // 0 when closed, and at once when the device is closing already; non-zero when the device
  // refuses and stays usable (the service's scheduler would not let it go, or the storage would
  // not close). Flags: bit 0 the device was removed, bit 1 its header is deleted, bit 2 the
  // storage would be deleted (not supported: kept, and logged).
  virtual uint32_t CloseDevice(DeviceDescriptor* descriptor, uint32_t flags);
  // A session that logs in to the device's target: 0 accepted (a partner's always), 5 refused
  // (an impostor of a partner, a heartbeat or witness node, an unknown node type), 8 when its
  // reservation record cannot be had, 21 while the node is not active (unless the node's
  // shutdown keeps client sessions), 170 on an asynchronous replica not fixed at a point in
  // time. A client session of a synchronous mirror is registered at every synchronous partner.
  virtual uint32_t RegisterSession(ssc::SessionInfo* session);
  // The session has ended; a client's end is told to the synchronous partners and the
  // reservation engine. 0.
  virtual uint32_t UnregisterSession(ssc::SessionInfo* session);
  // Takes a command of the service: 0 (it is completed through `routine` exactly once, now or
  // later), 14 when no request task can be had (it is not completed then), 87 for a command
  // without routine or sense buffer.
  virtual uint32_t SscDispatch(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                               void* context);
  // The sender rule for `session` (null: no session, a client), an entry at the head of its
  // session list as the service builds it. A session of a partner's initiator name is that
  // partner's when its login proved the partner's link credentials (partner_link_secret.cpp),
  // when the partner holds no link secret and need not prove one (a mirror made before link
  // secrets, until the administrator pairs its nodes; logged once), or when it logged in by that
  // name before the partner came to hold the secret, within the grace. Any other is an impostor:
  // a partner that must prove a secret it does not hold (its node lost it) is refused until the
  // administrator pairs the two again.
  SessionKind ClassifySession(const ssc::SessionInfo* session);

  // The administrator's pairing of this node with `partner` (a control request, sent to both
  // nodes of the pair through the administrator's sessions): `secret` (a link secret, 64
  // hexadecimal digits) becomes the pair's, sealed in the header, and the links log in again
  // proving it. A header key that exists but cannot be read is set aside and made anew first:
  // nothing sealed under it opens any more. 0; 1168 for no such partner; 1627 when the header
  // cannot keep it. The secret is never logged.
  uint32_t PairWithPartner(const std::string& partner, const std::string& secret);

  // The client-write blocker (client_write_blocker.h). Block returns when no counted write is
  // in flight; the blocker is passed by every command that SscDispatch takes.
  void block_client_internal_writes() { write_blocker_.Block(); }
  void unblock_client_internal_writes() { write_blocker_.Unblock(); }
  void go_through_client_internal_writes_blocker(CSscRequestTask* task);
  const ClientWriteBlocker& write_blocker() const { return write_blocker_; }

  // The decision about a partner that did not take a command: which node goes on, by the
  // device's failover configuration (heartbeat or node majority). The caller holds partner_lock
  // as a reader. `*current_node_shutdown` (when given) is true on return when this node stopped
  // serving: it shut itself down, or it was not active. Resolutions run one at a time on a
  // node, and their strategy one at a time across the reachable nodes.
  virtual void SolvePartnerCmdSendFailure(CHAPartnerNode* partner,
                                          bool* current_node_shutdown = nullptr);

  // The mirrored part of a client WRITE of `blocks` blocks at `first_block` over the command's
  // first data buffer, once the caller has checked the range (and waited for the traffic
  // balancer): enters the blocks barrier, sends the data as a partner data write to every
  // synchronous partner that is synchronized (write type 1) or synchronizing with client-write
  // retransmission (type 3), marks the range in the bitmap of every other, and writes the local
  // storage. 997: the command is finished exactly once, after its last part has come back
  // (SscRequestScsiOpWrite_Complete). 0: nothing was sent and the command's status is set
  // (HARDWARE ERROR when no partner write record could be had; the node is then shut down).
  // Takes partner_lock as a reader itself. On a connection's reader the local storage write
  // follows the partner writes that the reader's batch holds (WriteLocalPartOnReader).
  uint32_t SendMirroredWrite(CSscRequestTask* task, uint64_t first_block, uint32_t blocks);
  // The local storage write of a mirrored write, its request built, once every earlier
  // overlapping write is written here (the write order).
  void WriteLocalPart(CSscRequestTask* task);
  // WriteLocalPart on the connection's reader that took the write, after its batch's sends.
  static void WriteLocalPartOnReader(void* task);
  // Writes a partner's data write that the write order left `pieces` of, one piece after the
  // other from the command's buffer; false with the storage's sense in the command when one
  // fails.
  bool WritePartnerPieces(ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t first_block,
                          const std::vector<WriteOrder::Range>& pieces);
  // Runs a partner's forwarded client command on the storage (synchronously); an UNMAP that
  // carries a write-order stamp in its `parameter` (UnmapParameter) takes its place among
  // overlapping writes first and leaves alone the blocks later writes took. False when the
  // storage could not be asked.
  bool ForwardInWriteOrder(const std::string& sender, uint64_t parameter,
                           CInternalScsiCommand* forwarded);
  // The identity in the write order of a partner's write or UNMAP that `sender` sent: the
  // sender's own, or for one it passed on, the node the carried `origin` names (PassedOnOrigin;
  // 0: none), so that a tie of two nodes' clocks is broken here as where the write entered.
  uint64_t OriginOfPartnerWrite(const std::string& sender, uint8_t origin);
  // A partner's forwarded UNMAP that this node carried out, passed on to the partner this node
  // synchronizes (its client's node leaves that partner out) and for two send time-outs after
  // the run, and marked for the partners out of step; called under the UNMAP's block-barrier
  // entry. False when this node was shut down on the way.
  bool PassOnForwardedUnmap(const std::string& sender, const ssc::LUMIVANE_SCSI_COMMAND& unmap,
                            uint32_t stamp, const std::vector<WriteOrder::Range>& ranges);
  // The completion routines of the storage request (context: the request task) and of a partner
  // write record (context: the record) of a mirrored write; they hand the judging of a part
  // that failed to the device's SCSI completion thread. A part that went well is counted off
  // on the thread that reports it (a partner's GOOD answer on the link's own thread), and so is
  // the command's end when every part went well: nothing there blocks or sends.
  static void SscRequestScsiOpWrite_StorageWriteTaskCompletedCallback(void* task);
  static void SscRequestScsiOpWrite_PartnerWriteTaskCompletedCallback(void* record);
  // The completion routine of a READ's storage request (context: the request task): a local
  // MEDIUM ERROR while a partner is synchronized shuts this node down and answers ABORTED
  // COMMAND / LOGICAL UNIT NOT READY with no data; any other outcome is the storage's.
  static void SscRequestScsiOpRead_CompleteCallback(void* task);
  // The completion routine of any other command passed to the storage (context: the task).
  static void SscRequestScsiOpGeneric_CompletedCallback(void* task);
  // The completion routine of a client's SYNCHRONIZE CACHE at the storage (context: the task):
  // its GOOD waits for the word-lapse hold as a write's does (HandsGoodToWordLapseHold).
  static void SscRequestScsiOpSynchronizeCache_CompletedCallback(void* task);

  // Partner reachability. The partner whose id is `id`, or null (taken under partner_lock as a
  // reader; a caller that keeps using it holds that lock).
  CHAPartnerNode* GetPartnerNodeByID(uint32_t id);
  // How many partners selected by `sync_mask` answer on a synchronisation channel and how many
  // selected by `heartbeat_mask` on a heartbeat channel; `probe` asks each channel now, else
  // its last known state. A mask of 0 counts 0.
  virtual void GetCountOfAvailablePartners(uint32_t sync_mask, uint32_t* sync_count,
                                           uint32_t heartbeat_mask, uint32_t* heartbeat_count,
                                           bool probe);
  // The heartbeat ping of `responder` for its state, relayed through the other partners whose
  // priority bit is set in `input_bitmap` when the direct ping fails. `reply->responded` tells
  // whether the state was obtained; `*output_bitmap` (when given) collects the nodes that took
  // part. The caller holds partner_lock as a reader.
  void SendHeartbeatPingCmdWithRetransmission(CHAPartnerNode* responder, PingReply* reply,
                                              uint32_t input_bitmap, uint32_t* output_bitmap);
  // Records the synchronisation status `partner` reports by a relayed ping; a partner that
  // answers along no path keeps the record it had. Its callers are nodes out of the mirror,
  // which took no write without the partner: counted out there, a partner only stopped a while
  // heard on its return that it is counted out and left too. The caller holds partner_lock as
  // a reader.
  void UpdatePartnerSyncStatusWithRetransmission(CHAPartnerNode* partner);
  // The bitmap of the priorities of the partners of `mask` (a priority of 32 or more has no bit
  // and is logged).
  uint32_t PartnerPriorityBitmap(uint32_t mask);

  // Broadcasts to the partners, one after the other in list order under the partner list's
  // reader lock; a failed send goes to SolvePartnerCmdSendFailure (the deletion's is only
  // logged). The synchronous mirrors out of step without a valid synchronisation connection
  // are passed over (their restore takes the state over), and so is the partner of `priority`
  // for the retransmission switch; a partner in step gets the command or is decided about.
  void SendReservationRequestToPartners(const char* p_pszTargetName, uint32_t p_dwSessionId,
                                        const char* p_pszInitiatorNameIsid,
                                        const ssc::LUMIVANE_SCSI_COMMAND* p_pSsc);
  void SendCAWControlCommandToPartners(uint32_t command_id, const LockedBlockGuid& block,
                                       uint64_t start_sector, uint32_t sectors);
  void SendRetransmissionClientTrafficOnOffForPartnerToPartners(uint8_t priority,
                                                                bool enable) override;
  // Has the service remove the device's target (and what the flags say) on a thread of its own:
  // 0 when the thread was started, else the system's error.
  uint32_t RemoveTargetAndDevices(uint32_t target, uint32_t devices, uint32_t stored_data,
                                  uint32_t service_data);

  // The opcode dispatch of a request task: 997 when asynchronous parts will finish the command
  // through the task's reference count, 0 when the command's status is set now.
  virtual uint32_t SscRequestTaskExecute(CSscRequestTask* task);
  // Turns the command's SCSI status into the service's completion status and calls the
  // service's routine with its context: exactly once per command.
  virtual void CompleteSscCommandRequest(ssc::LUMIVANE_SCSI_COMMAND* command,
                                         ssc::CompletionRoutine routine, void* context);

  // Partner commands. A control command (0xF3) from a partner is handed to its receiver and its
  // result turned into status and sense; the command is complete on return.
  void OnScsiOp_CustomControl(ssc::LUMIVANE_SCSI_COMMAND* p_pSsc);
  // A partner data write (0xF2): 997 when handed to the storage (completed by
  // SscRequestScsiOpCustomWrite_Complete), 0 when complete now (refused or ignored).
  uint32_t OnScsiOp_CustomWrite(CSscRequestTask* p_pSscRequestTask);
  static void SscRequestScsiOpCustomWrite_CompleteCallback(void* task);
  // The end of a partner data write once its storage write is in; `passed_on`: what a type-1
  // write needs passed on or marked was done already (FinishesPassOnHere).
  void SscRequestScsiOpCustomWrite_Complete(CSscRequestTask* task, bool passed_on);
  // The receiver of a partner control command that has a row in the command table: its result
  // (partner_wire.h); a code whose receiver this node does not have yet fails.
  virtual uint32_t RunPartnerReceiver(uint8_t code, ssc::LUMIVANE_SCSI_COMMAND* command);
  // The partner whose name is exactly `name`, or null; the caller holds partner_lock.
  CHAPartnerNode* PartnerNamed(const std::string& name);
  // The partner whose name is exactly `name`, under the partner list's reader lock: whether one
  // is, whether it holds the mirror's link secret and since when (LinkSecretHeldSince), and
  // whether it must prove one (MustProveLink).
  bool FindPartnerNodeByTargetName(std::string_view name, bool* holds_link_secret,
                                   uint64_t* held_since_ms, bool* must_prove);

  // Client commands (commands/client_*.cpp). The data path: READ, WRITE and SYNCHRONIZE CACHE
  // return 997 when asynchronous parts will finish the command and 0 when its status is set
  // now; UNMAP and the reset (command-record functions 2 and 3) finish it on return.
  uint32_t OnScsiOp_Read(CSscRequestTask* task);
  uint32_t OnScsiOp_Write(CSscRequestTask* task);
  // SYNCHRONIZE CACHE(10) and (16) of a client: every synchronized partner's storage flushed
  // (waited for), then the local one; a partner's reaches the local storage alone. A partner
  // whose flush fails is counted out with its whole storage marked, as one that fails a write.
  uint32_t OnScsiOp_SynchronizeCache(CSscRequestTask* task);
  // MODE SELECT(6) and (10), finished on return: the device's write cache (WCE of the Caching
  // page, the one changeable parameter) switched on every synchronized partner, then here, and
  // kept in the header; a partner's switches this node alone.
  void OnScsiOp_ModeSelect(CSscRequestTask* task);
  // Switches the storage's cache to the write cache the header keeps (off when it keeps none),
  // unless the node keeps its own cache rule; 0 or the storage's error.
  uint32_t ApplyStoredWriteCache();
  // UNMAP: carried out on every node that unmaps (UnmapOnEveryNode), and its GOOD given, as a
  // write's, only once a partner counted out meanwhile serves no more: 997 when the word-lapse
  // hold finishes it then (HandsGoodToWordLapseHold), on its own thread, so that no pool thread
  // waits out a partner's word; 0 when it is finished on return.
  uint32_t OnScsiOp_Unmap(CSscRequestTask* task);
  void UnmapOnEveryNode(ssc::LUMIVANE_SCSI_COMMAND* command);
  // WRITE SAME(10) and (16), finished on return: the block over the range as the device's own
  // WRITEs of the client's session, one after the other.
  void OnScsiOp_WriteSame(ssc::LUMIVANE_SCSI_COMMAND* command);
  // ORWRITE(16), finished on return: the range read, ORed with the data and written as the
  // device's own mirrored WRITEs of the client's session.
  void OnScsiOp_OrWrite(ssc::LUMIVANE_SCSI_COMMAND* command);
  // MAINTENANCE IN, finished on return: REPORT SUPPORTED OPERATION CODES from the commands
  // this device carries out; any other service action is refused.
  void OnScsiOp_MaintenanceIn(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiFunc_ResetDevice(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Has the service abort the tasks of every session of `target` and the LUN but those of the
  // `excepted` initiators (a null-terminated list): the service's result, 50 without one.
  uint32_t AbortTasksOfOtherSessions(const char* target, uint64_t lun_address, uint8_t lun,
                                     const char* const* excepted);
  // The reset's part of the reservations: the unit's reservations of the session's target
  // cleared and every session of that target, the resetting one too, told of the reset by a
  // unit attention (nothing without a reservation object or a session).
  void ResetLunReservations(const ssc::SessionInfo* session);
  // The information commands, each finished on return; the merges over the synchronous
  // partners read the partner list under its reader lock.
  void OnScsiOp_TestUnitReady(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_RequestSense(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_Inquiry(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_Verify6(ssc::LUMIVANE_SCSI_COMMAND* command);
  // VERIFY(10), (12) and (16).
  void OnScsiOp_Verify(ssc::LUMIVANE_SCSI_COMMAND* command);
  // PRE-FETCH(10) and (16).
  void OnScsiOp_PreFetch(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_ModeSense(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_StartStopUnit(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_ReadCapacity(ssc::LUMIVANE_SCSI_COMMAND* command);
  // SERVICE ACTION IN(16): READ CAPACITY(16) here, GET LBA STATUS by the storage (result 997
  // or 0 as ExecuteOnStorage), anything else refused.
  uint32_t OnScsiOp_ServiceActionIn16(CSscRequestTask* task);
  void OnScsiOp_ReadCapacity16(ssc::LUMIVANE_SCSI_COMMAND* command);
  void OnScsiOp_ReportLuns(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The provisioning and block limits of the device's own storage, as the information commands
  // merge them with the partners': read from the storage at creation (UpdateScsiParams).
  const PartnerScsiParams& scsi_params() const { return scsi_params_; }
  // Asks the storage its READ CAPACITY(16) and block limits and characteristics pages; values
  // it does not answer stay 0 (the record is valid once READ CAPACITY(16) answered).
  void UpdateScsiParams();
  // Shares the device's I/O between its clients and the synchronisation it runs.
  HA_Traffic_Balancer traffic_balancer;
  // Whether the synchronisation-progress polling thread runs.
  virtual bool IsSyncProgressPollingActive();
  // Takes this node out of service (node_restore.cpp): the own header status NOT_SYNC while a
  // partner is synchronized, not synchronized and inactive, the storage's cache flushed when
  // asked, the clients turned away by the node shutdown type (their sessions closed when asked,
  // or the ALUA state unavailable), the synchronisations towards the data partners cancelled
  // and every partner but witnesses and `excluded` told (a failed notice is only logged).
  // Repeating it on a shut node is harmless.
  virtual void ShutdownCurrentNode(bool close_client_connections, bool notify_partners,
                                   CHAPartnerNode* excluded, bool synchronize_cache);
  // The storage's logical block size (asked once; 512 when it does not say).
  uint32_t StorageBlockSize();

  // The device's information and each partner's, in the order of the partner list, collected
  // under partner_lock as a reader (partners are asked for their node information while it is
  // held); a partner that does not answer is reported without its host name. Always 0.
  virtual uint32_t GetDeviceInformation(DeviceInformation* out);
  // The information as the "response" document: 0 with the document and its terminator in
  // `text` and its length without the terminator in `*size`; 122 with the size needed
  // (terminator included) when `text` is null or `*size` too small; 31 when it cannot be made.
  virtual uint32_t GetDeviceInformationXML(char* text, uint32_t* size);
  // This node's interface list (from the service, under the device's target name) and one list
  // per partner whose node type has a bit in `mask` (every partner for the control interfaces),
  // in list order, each asked of the partner and named after it; a partner that does not
  // answer keeps an empty list. Always 0.
  virtual uint32_t GetCurrentAndPartnerNodesNetInterfaces(InterfaceInformation* out, uint32_t mask);
  virtual uint32_t GetCurrentAndPartnerNodesNetControlInterfaces(InterfaceInformation* out);
  virtual void SetFlag(uint64_t flag, uint32_t value);
  int ReportEventA(uint16_t code, const std::vector<std::string>& texts) override;
  std::string TargetName() const override;
  // The device's notifications (device_events.cpp): queued by the partner nodes and the
  // synchronisation from any thread, handled in order on the device's event thread, which
  // updates the partner's header status, reports the event and, for a lost synchronisation
  // link or a failed storage I/O, starts the failover. Start: 0, 31 while it runs, or the
  // system's error; stop: 0 or 31. Notifications still queued at a stop are handled after the
  // next start.
  uint32_t RunWaitEventThread();
  uint32_t StopWaitEventThread();
  void AddEventToQueue(const HANotification& notification) override;
  // Drops the queued notifications of partner `partner_id` (-1: all of them).
  void RemovePartnerEventsFromQueue(int32_t partner_id);
  // Handles the oldest queued notification (a record of zeros when none is queued).
  void EventProc();

  // Synchronisation.
  // A clearing (type 3) of a mirror whose node has served clients (the header's served mark,
  // kept across restarts) is refused with reason kReasonServedData unless `remove_data` asks
  // for the removal of its data; with it a clearing runs again even after an earlier one.
  virtual uint32_t InitialSynchronization(uint32_t type, uint32_t auto_mount,
                                          const std::string& synchronizer, uint32_t* detail,
                                          bool remove_data = false);
  // The reason a clearing is refused on a mirror that has served (InitialSynchronization).
  static constexpr uint32_t kReasonServedData = 8;
  // Whether this node has ever been brought into service in step: the header's served mark,
  // set at the first restore (node_restore.cpp) and kept across restarts; a header without it
  // (older ones too) has not.
  bool HasServed();
  void MarkServed();
  // The initial synchronisation asked at this node and not yet brought to service: its type and
  // synchronizer are kept in the header when it starts, so that it starts again (when its
  // device opens and at each cycle of the automatic synchronisation) after this node or a
  // partner was killed or stopped before its end (initial_synchronization.cpp).
  void ResumeInitialSynchronization();
  // The name of a synchronous partner this node sees in step; empty when there is none.
  std::string InStepDataPartner();
  // The initial synchronisation asked at this node is over, `partner` being in step: the
  // header no longer asks for it to start again.
  void EndInitialSynchronizationAtAPartnerInStep(const std::string& partner);
  // The start of this node's synchronisation from the synchronizer of target `synchronizer`
  // (empty, or a name of no partner: the first synchronized synchronous partner reached, on a
  // replica its replicator): 0 once the synchronizer reports this node synchronizing, else the
  // refusal (5, 19, 21, 170, 183, 1168, 1201, 1229, 1242, 1247, 1352, 1630, 4320, 5023). Every
  // check that changes nothing runs first; a request that then fails leaves the node shut down.
  virtual uint32_t SynchronizeCurrentNode(const std::string& synchronizer, uint32_t type,
                                          uint32_t snapshot_id);
  // The same with the synchronizer given (null: chosen as above) and, with `ignore_own_state`,
  // also from a node that is synchronized already.
  uint32_t SynchronizeCurrentNode(CHAPartnerNode* synchronizer, const std::string& target,
                                  uint32_t type, uint32_t snapshot_id, bool ignore_own_state);
  // Whether this node can be synchronized with `type`: the whole-range types only without
  // storage snapshots, the snapshot type only with them, the fast type without them unless an
  // unclean shutdown left a write-back cache or the storage reported I/O errors.
  bool CheckSyncTypeAvailableLocaly(uint32_t type);
  // Whether `partner` is the synchronous mirror that replicates to this replica.
  bool IsReplicator(CHAPartnerNode* partner);
  virtual bool IsInitSyncStartInProgress();
  // The settings, told first (with `notify_partners`) to every storage partner: 1229 when one
  // has no valid synchronisation link (nothing changed) or a failed notice shut this node down;
  // 87 for a share above 100. Then the value is applied and written into the header: 0, or the
  // header's error when it could not be saved (the value stays applied, as on the partners).
  virtual uint32_t SetSynchronizationDelay(uint32_t milliseconds, bool notify_partners);
  virtual uint32_t SetSynchronizationTrafficShare(uint32_t percent, bool notify_partners);
  // The CHAP credentials towards `partner`, given to its channels and written into its header
  // entry; the partners are not told. 87 for no such partner, the channels' refusal, or 1627
  // when the header could not keep them. The credentials are never logged.
  virtual uint32_t SetCHAPAuthParamsForPartner(const std::string& partner, const ChapRecord& chap);
  // Tells every partner but witnesses the failover type (0 heartbeat, 1 node majority), then
  // takes it: 0, 1630 for another type (nothing sent), 1627 when a partner refuses (the
  // partners already told are set back to the old type; this node keeps it).
  virtual uint32_t SetFailoverConfigType(uint32_t type);
  // The type a partner told this node (COMMAND_HA_SET_FAILOVER_CONF_TYPE): 0, or 1630 for
  // another type. Nothing is sent.
  uint32_t SetFailoverConfigTypeLocal(uint32_t type);
  // The primary mirror: the lowest priority among the header's synchronous nodes, this node's
  // own entry included; 0xFFFFFFFF when the header has none (or the device no header).
  uint32_t PrimaryMirror();
  // The node-majority vote of this node: `partner` gets it when nobody holds it or already
  // holds it (true); while another partner holds it, false.
  bool SetNodeMajorityOwnership(CHAPartnerNode* partner);
  // Frees the vote when `partner` holds it, or whoever holds it for null.
  void ResetNodeMajorityOwnership(CHAPartnerNode* partner);
  void PartnerShutDown(CHAPartnerNode* partner) override;
  // The storage service's state (0 starting, 1 running, 2 stopping) by its callback 17: 0, or
  // the callback's error with `*state` untouched.
  uint32_t GetServerState(uint32_t* state);
  // Asks the service to switch the system's update service (1 enable, any other disable): the
  // callback's result, logged.
  uint32_t SendWUSControlRequest(uint32_t action);
  // Switches the change tracker while it tracks (state 1 running, 2 stopped): stops it unless
  // `enable`, resets a stopped one with `reset` (6643 for a running one), starts it with
  // `enable`, reporting events 804, 805 and 803; 0 without a tracking tracker, else the first
  // failing step's error.
  uint32_t EnableTracking(bool enable, bool reset) override;
  // The replicator's tracker stopped recording for `replica`, which now misses writes: its
  // whole copy starts, as the replica's own request would start it, once this node is
  // synchronized and reaches it. Without effect while the replica is being synchronized.
  void StartReplicaFullCopy(CHAPartnerNode* replica);
  void MarkReplicaFullCopy(bool due) override;
  // The synchronisation's timing figures, kept as plain seconds.
  uint32_t GetSyncElapsedTimeInSec() const { return sync_elapsed_s_.load(); }
  uint32_t GetSyncEstimatedTimeInSec() const { return sync_estimated_s_.load(); }
  void SetSynchronizationElapsedTimeInSec(uint32_t seconds) { sync_elapsed_s_ = seconds; }
  void SetSynchronizationEstimatedTimeInSec(uint32_t seconds) { sync_estimated_s_ = seconds; }
  // The clearing pass of the synchronisation: its start (millisecond ticks, 0 when none runs)
  // and its units to clear and already processed; the seconds it has taken and still needs.
  void SetClearSyncProgress(uint32_t start_ticks, uint64_t units_to_clear,
                            uint64_t units_processed);
  uint32_t CalcClearSyncElapsedTimeInSec() const;
  uint32_t CalcClearSyncEstimatedTimeInSec() const;
  // A new synchronous snapshot id, never 0 or 0xFFFFFFFF nor one in use; 0 on failure.
  uint32_t GetNextSyncSnapshotId();
  // Every snapshot of the device, each with this node's bit in its node mask and, on a
  // synchronous node, flag 1 when it must stay (the exclusion list, its partners' part left out
  // with `local`); `internal` asks the storage for its internal snapshots too. 0 with the list,
  // or the failing list's error. Over a storage without snapshots the list is the tracker's
  // (its current data first), or without a tracker the replicator's: 1606 when the header has
  // no asynchronous replica, 6643 when no partner is its replicator.
  virtual uint32_t GetSnapshots_i(std::vector<SnapshotInformation>* out, bool local,
                                  bool internal);

  // Partners and channels.
  // A new node described for this node (first) and for each partner in list order: every
  // partner adds it, then this node; a refusal takes it back from the partners that added it.
  // 87 for a count that is not the partners' plus one, 775 with three partners, 13 for a
  // description that fails its checks, else the first refusal.
  virtual uint32_t AddPartner(const std::vector<Lv_Partner_Info>& descriptions);
  // The partners named in `partner` (separated by ";") are shut down, removed by every other
  // partner and then by this node: 87 for no name or one that is not a partner (nothing
  // changed), a remaining partner's refusal (not taken back), or RemovePartner_i's result.
  // Both send to the partners out of the partner lock, so that the same request taken at two
  // nodes at once is done at each, not held up until both time out.
  virtual uint32_t RemovePartner(const std::string& partner);
  // The local step of an addition (also a partner's request): the header's entry, the partner
  // node and its sharers, event 815 and the access record. 183 (nothing done) for a node that
  // is a partner already with the same priority and type, 87, 1247 for a second asynchronous
  // replica, 1395 with three partners, 50 for a replica (no replication here), or the header's
  // or the partner node's failure.
  uint32_t AddPartner_i(const Lv_Partner_Info* description);
  // The local step of a removal (also a partner's request): the header's entries, then the
  // partner nodes with their sharers and access names, event 816. Names that are no partner
  // are passed over (none left: 0, nothing done); else the header's failure.
  uint32_t RemovePartner_i(const std::vector<std::string>& names);
  // Whether a removal's notice from `sender` (its abandon notice, its not-restorable shutdown)
  // is to be obeyed: not when it reaches this node after a silence past the loss time (of a
  // partner it had heard from before). Such a
  // notice is one its sender gave up on long before (this node frozen meanwhile, the notice
  // waiting in its socket), and the administrator may have added this node back since: obeyed,
  // it stopped the node's event thread and took its target away, and the node never rejoined.
  // Passed over, the node serves nothing until its partners count it in step. `name` is the
  // receiver's, for the log line.
  bool RemovalNoticeStands(const std::string& sender, const char* name);
  virtual uint32_t AddPartnerInterface(const std::string& partner, uint32_t channel_type,
                                       const std::string& address, uint16_t port,
                                       uint32_t priority);
  virtual uint32_t RemovePartnerInterface(const std::string& partner, uint32_t channel_type,
                                          const std::string& address, uint16_t port);
  // Every partner of any node type is asked to delete the target and its devices: 0 (a failed
  // partner is logged).
  virtual uint32_t SendDeleteTargetDevicesToPartners(uint32_t target, uint32_t devices,
                                                     uint32_t stored_data, uint32_t service_data);
  virtual uint32_t SendOneTimeAuthRequestToPartner(const std::string& partner, std::string* login,
                                                   std::string* password);
  virtual bool IsExistSynchronizedPartner();
  // Brings this node back into service (node_restore.cpp); `synchronizer` is the synchronous
  // partner its data came from, or null for a restore that keeps the local data. 0 restored;
  // 1627 refused (the synchronizer's reservations could not be imported, its snapshot list not
  // matched, the synchronizer no longer counts this node in step, a partner without a
  // synchronisation link still reports itself active, or the device closes meanwhile); 50 on a
  // heartbeat or witness node and on an asynchronous replica (its tracking comes with the
  // replication), 1605 on any other node type. A refused restore changes nothing.
  virtual uint32_t RestoreCurrentNode(CHAPartnerNode* synchronizer);
  // The restore's part under its sections and the shutdown lock; the partners that did not take
  // the restore notice go to `not_told`, to be decided about once the locks are left. The
  // synchronizer is told last, and there only once every other partner took the notice: until
  // then it passes on what they send it alone (CHAPartnerNode::TakesOthersWritesFromHere);
  // `synchronizer_held_back` says that it was not. A writer of the partner list that comes while the
  // restore waits for its section goes first (the caller holding the list, or a synchronizer
  // given, it waits behind the restore).
  uint32_t RestoreUnderSections(CHAPartnerNode* synchronizer, std::vector<CHAPartnerNode*>* not_told,
                                bool* synchronizer_held_back);
  // Its part once the restore section is held (and the partner list with it).
  uint32_t RestoreInSection(CHAPartnerNode* synchronizer, std::vector<CHAPartnerNode*>* not_told,
                            bool* synchronizer_held_back);
  // The synchronizer's restore notice held back while others were decided about: sent now, under
  // the shutdown lock, unless this node left the mirror meanwhile; a failed one is decided about.
  void TellSynchronizerOfRestoreAfterDecisions(CHAPartnerNode* synchronizer);
  // Waits, before the restore takes its sections, for each synchronous partner whose
  // synchronisation link reaches it while the partner's answer back is still to come (a link
  // still being logged in, as right after a node's creation or start): until the link is valid
  // both ways or a grace of the partner's login pause and two probes is over. It looks again
  // as the links change, and holds the partner list only to look, or, where the caller holds
  // the list (or a synchronizer is given), ends once a writer of the list waits. False, at
  // once, when the device closes.
  bool AwaitSyncLinksBeingLoggedIn(CHAPartnerNode* synchronizer);
  // The restore's steps from the synchronizer's state to this node serving, under the
  // reservation section when there is a synchronizer: 0, or the failing step's code.
  uint32_t TakeOverAndActivate(CHAPartnerNode* synchronizer);
  // The synchronizer asked once more, after the restore's waits: false when it does not answer
  // that it counts this node synchronized, or that it is in step itself.
  bool SynchronizerStillCountsThisNodeInStep(CHAPartnerNode* synchronizer);
  // The mount of every node's snapshots a restore waits for, once every synchronous partner is in
  // step.
  void MountSnapshotsOnceAllInStep();
  // The restore's restart (or, after an unclean stop of a never active node, purge) of change
  // tracking, and the tracker snapshot of the data `synchronizer` gave: 0, 1287 without a sync
  // id, or the snapshot's failure.
  uint32_t RestartTrackingAfterRestore(CHAPartnerNode* synchronizer);
  // The synchronizer's persistent-reservation state taken over: true when imported. The caller
  // holds the reservation section.
  bool ImportPerRes(CHAPartnerNode* partner);
  // The synchronizer's COMPARE AND WRITE block locks: 0, 1630 for a partner version without
  // them (nothing is sent), 1627 when the request cannot be sent, 4320 when the partner refuses
  // it, 31 when the state cannot be taken, 8 without memory.
  uint32_t ImportVaaiCAW(CHAPartnerNode* partner);
  // The local synchronous snapshots brought in line with the synchronizer's list: 0 or the
  // failing step's code.
  uint32_t SynchronizeSnapshotList(CHAPartnerNode* partner);
  // Every synchronous partner's fast synchronisation off.
  virtual void DisableFastSyncForPartners();
  // Asks the partner of target `partner` to restore itself: 0, 87 without a name, 1168 for no
  // such partner, 1229 without a valid synchronisation link, or the partner's answer.
  virtual uint32_t RestorePartnerNode(const std::string& partner);
  // The decision after a restart whether this node holds the copy the others must take, from
  // its and its partners' header statuses (auto_restore.h); restores this node when it does.
  // The caller holds partner_lock as a reader.
  void AutoRestore_i();

  // Storage and notifications.
  // Growing the device (device_capacity.cpp), all under partner_lock as a reader. Resize
  // enlarges it on every storage partner, then here (Resize_i): 50 on a node without storage
  // or of another kind, 5023 while a synchronous partner is not synchronized or while this
  // node is not and no synchronous partner serves, 87 for a size not above the device's, 112
  // beyond what the storage holds, a partner's status. A failure before any node grew leaves
  // every size as it was; after one grew, the request goes on to every node and each node that
  // did not grow is taken out of the mirror (this one too), so that no two nodes in step serve
  // different sizes. A node out of the mirror asks its partners for the size, which the nodes
  // already at it accept, and grows itself; its synchronisation then brings it back.
  // Reserve makes every synchronous node's storage hold `size` bytes (Reserve_i here): 50 on a
  // node that is no synchronous mirror or with an asynchronous partner, 5023 as for Resize or
  // for a partner without a valid connection, 87 for a size not above the device's or not in
  // whole sectors, the storage's extension error. Nothing is undone on partners; a node out of
  // a mirror that serves without it grows its own storage alone.
  virtual uint32_t Resize(uint64_t size);
  virtual uint32_t Reserve(uint64_t size);
  // `out_of_mirror`: asked by this node's own Resize while it is out of the mirror, which a
  // partner's request never is.
  uint32_t Resize_i(uint64_t size, bool out_of_mirror = false);
  uint32_t Reserve_i(uint64_t size);
  // This node's host name, device size and image volume space: 0, 50 on a node without
  // storage, or the failing step's error.
  uint32_t GetDiskInfo(DiskInformation* out);
  // The "DisksInfo" pairs of this node and each storage partner (a partner that does not answer
  // with an empty host name and zero sizes): 0, this node's GetDiskInfo error, 1287 when the
  // answer does not fit.
  virtual uint32_t GetDisksInfo(void* answer, uint32_t length);
  // The journal storage of an asynchronous replica ("Path", "FilesCanGrow"), an empty list on
  // other nodes: 0; 0xC0000023 with 330 in `*length` for a smaller buffer; 1627 when the
  // header's storages cannot be listed.
  virtual uint32_t TrackStorages(void* answer, uint32_t* length);
  // Each warning sets its flag, stops the automatic synchronisation and the scheduler and shuts
  // the node down (closing the client connections); the attach after a detach alone clears the
  // pre-detach flag and starts them again. All run under the partner list's reader lock.
  virtual void PreCloseDeviceNofify();
  virtual void PreStopServiceNofify();
  virtual void PreDetachDeviceNofify();
  virtual void AttachDeviceNofify();

  // The user snapshots (user_snapshots.cpp). Creation and deletion on all nodes run as tasks
  // whose id goes to `*command_id`: 0 when the task has already finished, 997 while it runs,
  // 1627 with the reason in `*detail` (170 another snapshot task is listed, 1359 the task could
  // not be set up). Any thread.
  virtual uint32_t CreateUserSnapshot(uint8_t vlun, uint32_t type, const std::string& name,
                                      const std::string& description, uint64_t* command_id,
                                      uint32_t* detail);
  // The device's snapshots of types 1 and 16 (every type with `include_all_types`), followed
  // with `include_running` by those that running creation tasks are making (state 1): 0, or the
  // list's error with the list empty. `internal` asks the storage for its internal snapshots,
  // `local` leaves the partners' out.
  uint32_t GetUserSnapshotsList(std::vector<SnapshotInformation>* out, bool include_all_types,
                                bool include_running, bool internal, bool local);
  // The list as the control requests answer it: every type with `include_mirror`, running
  // creations included.
  virtual uint32_t GetUserSnapshotsList(std::vector<SnapshotRecord>* out, bool include_mirror,
                                        bool local_only);
  virtual uint32_t DeleteUserSnapshot(uint32_t id, uint64_t* command_id, uint32_t* detail);
  // The user snapshot of sync id `id` turned into a marked one (type 4) here and on the
  // synchronized synchronous partners: 0; 5023 a partner synchronizes; 170 a snapshot task is
  // listed; 1168 no such snapshot, or not a user one; 20 inactive or shut down; 1127 the local change failed; 1229 a partner
  // did not take it and was shut down (the nodes already changed stay marked).
  virtual uint32_t MarkSnapshotForDeletion(uint32_t id);
  // The user snapshot of sync id `id` mounted under `target` (empty: the device's own target
  // name): 0; 170 a snapshot task is listed; 1359 no list; 1168 no such snapshot; 1627 the
  // mount failed.
  virtual uint32_t MountUserSnapshot(uint32_t id, const std::string& target);
  // Starts the mount on this node and every synchronous partner (CAsyncTaskGlobalKestrinMount)
  // with its id in `*command_id`: the task's status with its error; 1627 with 21 while a
  // synchronous partner is not synchronized (no task then), with 1359 when the task could not
  // be made or started.
  virtual uint32_t KestrinMountAll(uint64_t* command_id, uint32_t* detail);
  // 0 finished (the task is dropped), 997 running, 1627 failed with `*detail`; an id not in the
  // list is 1627 with 1168.
  virtual uint32_t GetAsyncTaskStatus(uint64_t task_id, uint32_t* detail);
  // The 18 actions this node may offer now, each available or refused with its reason
  // (device_available_actions.cpp), under partner_lock as a reader. Always 0.
  virtual uint32_t GetAvailbaleActions(std::vector<ActionRecord>* out);
  // The service's view of the device (callback 41): active, attached, its target's name and
  // the reply's second text. 0; 1168 when the device has no handle of the service; the
  // callback's error (then active and attached are false).
  uint32_t GetCoreDeviceInfo(bool* active, bool* attached, std::string* target,
                             std::string* second);

  // What the asynchronous tasks ask of the device.
  // The partners whose node type has a bit in `mask`, in list order, without references: valid
  // only while the caller holds partner_lock as a reader. 0.
  virtual uint32_t GetPartnerNodes(std::vector<CHAPartnerNode*>* out, uint32_t mask);
  // The Kestrin mount (kestrin_mount.cpp): this node's target through the local initiator,
  // on the loopback address or on the one address the service listens on, and a partner's
  // through its valid heartbeat channel of the highest index; each logs in and makes the login
  // persistent only where that is missing: 0 or 31.
  virtual uint32_t KestrinMountLocalTarget();
  virtual uint32_t KestrinMountPartnerTarget(CHAPartnerNode* partner);
  // The address the own target is mounted on.
  std::string KestrinMountAddress();
  // Undoes what the Kestrin mount leaves in the local initiator for a device that is removed:
  // the persistent logins to its own target and to its synchronous partners' targets, and the
  // node's sessions to them. Failures are logged; the removal goes on.
  void RemoveKestrinMounts();
  // The snapshot on this node and on every synchronized synchronous partner, under sections
  // 0xCCC2 and 0xCCC6 with client writes held on all of them: 0 (also when a type other than 1
  // and 16 is not taken on this device); 50 not a synchronous node; 5023 a partner is
  // synchronizing; 170 another snapshot task runs; 20 inactive or shut down; 1359 preparation
  // failed or no sync id; 1229 a partner did not take a command and was shut down; 1460 the
  // client writes stayed held too long or a partner's task stayed pending past its wait limit;
  // 4351 a partner failed its copy and was told to shut down; 1127 the local copy failed. A
  // failure removes the copies already made. `*sync_id` 0 draws a new id.
  virtual uint32_t CreateSynchronousSnapshot(uint8_t lun, const std::string& name,
                                             const std::string& description, uint32_t type,
                                             uint32_t vss_implicit, uint32_t creation_time,
                                             uint32_t* sync_id, uint32_t vss_snapshot_id,
                                             uint32_t vss_commit, uint32_t force_traffic_block,
                                             uint32_t ignore_vss) override;
  // The storage of this node and of `partners` prepared for a snapshot, asked again every
  // second until all are done: 0; 997 while one still prepares with `return_when_pending`;
  // 1627 a node failed (a partner that was not reached goes to the failure decision); 1460
  // after the preparation wait limit.
  uint32_t PrepearStorageBeforeSnapshot(const std::vector<CHAPartnerNode*>& partners,
                                        bool return_when_pending, bool vss);
  void SetSnapshotPreparationWaitLimit(uint32_t milliseconds) {
    prepare_wait_limit_ms_ = milliseconds;
  }
  // The snapshots that must stay: the newest synchronous one, on a synchronous node the flagged
  // user and synchronous ones of this node and (unless `local_only`) of each synchronous
  // partner, and the newest synchronous one after each partner's last synchronous snapshot. 0
  // (an empty list on storage without snapshots), or the error of the local list.
  virtual uint32_t GetSynchronousHASnapshotListExcludedForDeletion(
      std::vector<SnapshotInformation>* out, uint32_t local_only);
  // The synchronous and marked snapshots outside the exclusion list deleted here and, from a
  // synchronous node, on every synchronized synchronous partner: 0 (a partner's failure is only
  // logged); 5023 a partner is synchronizing; the exclusion list's or the local deletion's
  // error; 6643 when a tracker keeps the snapshots on storage without snapshots.
  virtual uint32_t DeleteUnnecessarySnapshots();
  virtual uint32_t DeleteSynchronousSnapshot(uint32_t sync_id);
  // Keeps the id that snapshot creation or restore last stored, written first into the header's
  // own `last_sync_snap_id` with `save` (a failed save keeps the header as it was, unreported).
  virtual void SetLastSyncSnapshotId(uint32_t sync_id, bool save);
  uint32_t GetLastSyncSnapshotId() const { return last_sync_snapshot_id_.load(); }
  virtual void SendLastSynchronousSnapshotIdNotifyToPartners(uint32_t sync_id);

  // The device's state as its Parts read and set it. A new device: node type SYNCH_MIRROR, not
  // synchronized (3), percent and type 0, delay 50 ms, partner commands time out after 15 s, no
  // command-time warning, the module's node shutdown type.
  uint32_t GetSyncStatus() const { return sync_status_.load(); }
  // The own synchronisation status: an asynchronous replica never reports itself synchronized
  // (1 becomes 3); a change reports its event (773 to 775, 772 for another value; none for a
  // replica's 3), and leaving 2 gives back the device's synchronisation permit.
  void set_sync_status(uint32_t p_SyncStatus);
  uint32_t get_sync_status() const;
  void SetSyncPercent(uint32_t p_ulPercent);
  void SetSyncType(uint32_t p_SyncType);
  // Whether the node serves clients; the first activity is remembered for good.
  void set_is_node_active(bool active);
  void set_is_node_was_active();
  bool get_is_node_active() const { return node_active_.load(); }
  bool get_is_node_was_active() const { return node_was_active_.load(); }
  // Whether a synchronous partner that this node counts in step has not said within the loss
  // detection time that it counts this node in step too (mirror_word.cpp): the node may have
  // been given up meanwhile, so it serves no client until the partners have answered; their
  // answers are asked for on a worker of their own, started here. Also while this node awaits
  // the leave of a partner it counted out on another's notice (CHAPartnerNode::AwaitsLeave).
  bool IsMirrorWordOverdue();
  // True for the first caller since the node last became active: writes failing on the storage
  // at once all find the node serving, and its failure is reported once.
  bool ClaimStorageFailureReport() { return !storage_failure_reported_.exchange(true); }
  // The node was shut down cleanly before this run (read from the header at creation).
  void set_is_node_correct_shutdown(bool value);
  // This node stopped uncleanly and has not been synchronised since (own_writes_unmarked_).
  void set_own_writes_unmarked(bool value) { own_writes_unmarked_ = value; }
  // Writes a node's synchronisation verdict (1 SYNC, 0 NOT_SYNC) into its header entry: the
  // partner's, or this node's own for null. A node that is not synchronized itself records only
  // SYNC unless forced; a replica's entry is never written; with `deferred` the caller saves.
  void UpdateHdrStatus(CHAPartnerNode* partner, uint32_t status, bool force, bool deferred);
  // Writes every node's verdict as held in memory, own first, and saves the header once.
  void UpdateHdrStatuses();
  // The devices that synchronise automatically, module-wide; a device leaves the count when it
  // closes.
  static uint32_t AutoSyncDeviceCount();
  // The standard INQUIRY data (104 bytes), built at creation for a node that keeps data.
  const uint8_t* InquiryData() const { return m_InquiryData; }
  uint32_t GetSyncPercent() const { return sync_percent_.load(); }
  uint32_t GetSyncType() const { return sync_type_.load(); }
  uint32_t GetSyncDelay() const { return sync_delay_.load(); }
  uint32_t GetIScsiCmdSendTimeout() const { return iscsi_send_timeout_s_; }
  uint32_t GetCmdExecTimeWarningLimit() const { return command_warning_limit_s_; }
  uint32_t GetAutoSyncPeriodForPerfDeg() const { return auto_sync_period_min_; }
  uint32_t GetNodeShutdownType() const { return node_shutdown_type_; }
  bool GetFlag(uint64_t flag) const { return (flags_.load() & flag) != 0; }

  // The change tracker with its state (1 and 2: tracking), the section shared by all nodes (may
  // be null), the partner list's lock and the time of the last snapshot (seconds since 1970).
  CChangedBlockTracker* change_tracker = nullptr;  // the device's own, or a test's
  std::atomic<uint32_t> tracker_state{0};
  CDistributedCriticalSection* distributed_section = nullptr;  // the auxiliary section 0xCCC8
  // The copy offload's filter of a synchronous mirror (null on other nodes and before the SCSI
  // extensions): the partners' shares of a client's copy offload run on it.
  CHADeviceSscFilterExtendedCopyODX* CopyOffloadFilter() const { return m_pExtendedCopyFilter.get(); }
  // The ranges of the writes in flight, against which the synchronisation serialises.
  CBlocksBarrier m_BlocksBarrier;
  // The order of overlapping client writes, alike on every node; its entries are kept for
  // twice the send time-out, so that a partner's write still on its way (sent once more at
  // most) is ordered against them.
  WriteOrder m_WriteOrder{2'000ull * 15};
  // The client writes whose GOOD waits until a partner counted out has stopped serving on its
  // word from this node (word_lapse_hold.h).
  WordLapseHold word_lapse_hold_;
  // This node's identity in the stamps of the write order.
  uint64_t WriteOrigin() const { return WriteOrder::OriginOf(own_target_name_.c_str()); }
  // Taken before the header document's lock wherever both are held (lock_order.h).
  MRSW_Lock_Recursive_Reader_Entrance partner_lock{21, LockRank::kPartnerList};
  std::atomic<int64_t> last_snapshot_time{0};

  // The type of the first snapshot task of `mask` in the task list (only one still running
  // with `pending_only`), 0 when there is none.
  uint32_t FindSnapshotTask(uint32_t mask, bool pending_only);
  // Whether a task that creates or deletes snapshots is still running, of which one runs at a
  // time: every such task of the list counts, not only the first, since a finished one stays
  // listed until its status is read or the list is purged.
  bool IsSnapshotTaskPending();
  // A new task id: the node's priority in the high half (so that the nodes of one device never
  // hand out the same id), a per-device counter in the low half.
  uint64_t GetUniqueAsyncTaskID() override;
  HA_Traffic_Balancer* TrafficBalancer() override { return &traffic_balancer; }
  uint32_t ScsiCommandTimeoutSeconds() const override { return GetIScsiCmdSendTimeout(); }
  // Takes a started task into the device's list.
  void AddAsyncTask(CAsyncTaskCustom* task);
  // Stops and destroys every task of the list, finished or not (the device closes or goes);
  // the list is not held while a task's thread is waited for.
  void DeleteAsyncTasks();

  // The resolved Windows path of the image the device was created on.
  const std::string& image_path() const { return image_path_; }
  // The Windows paths of the files the device uses: its image, its header with the header's
  // save in progress, and the journal storages its header names.
  std::vector<std::string> UsedFiles();
  uint32_t node_number() const { return node_number_; }
  // This node's bit in a snapshot's node mask (which nodes hold it): its priority's.
  uint32_t OwnNodeBit() const { return priority_ < 32 ? 1u << priority_ : 0; }
  uint32_t node_type() const override { return node_type_; }
  CChangedBlockTracker* SyncReadTracker() override;
  bool ServesClients() const override { return get_is_node_active(); }
  void BeginCountOut() override { word_lapse_hold_.BeginCountOut(); }
  void EndCountOut(uint64_t word_lapses_at_ms) override {
    word_lapse_hold_.EndCountOut(word_lapses_at_ms);
  }
  // The fence PREEMPT AND ABORT puts around the client sessions it preempts here: each client
  // task is stamped at its arrival and counted while it runs past its reservation check.
  SessionTaskFence& task_fence() { return task_fence_; }
  // The reservations that persist through power loss (a REGISTER's APTPL), beside the header:
  // written after each change while asked for (removed once not), read when the device opens
  // (device_reservations.cpp).
  std::string KeptReservationsPath() const;
  void KeepReservations();
  void ReadKeptReservations();
  uint16_t lun() const { return m_uLun; }
  uint64_t capacity_in_blocks() const { return m_ullCapacityInBlocks; }
  const DiskGeometry& geometry() const { return m_Geometry; }

 protected:
  void SetCmdExecTimeWarningLimit(uint32_t seconds) { command_warning_limit_s_ = seconds; }
  // Records a client write (a WRITE(16) to the storage) that completed in the change tracker
  // (none over a storage that keeps snapshots); a failure other than 6643 reports event 806 and
  // stops and resets the tracker. Called before the write leaves the write order, so that
  // overlapping writes reach the journal in the order they reached the storage, from the
  // storage's completion, which must not wait for the tracker (AwaitJournalRoom_i holds the
  // writes instead, before they go to the storage).
  void TrackWrite_i(const ssc::LUMIVANE_SCSI_COMMAND& write);
  // The same for `blocks` at `first_block` written from `data` (`length` bytes), on a thread
  // that may wait for the tracker (`may_wait`) or not.
  void TrackWrite_i(uint64_t first_block, uint32_t blocks, const void* data, uint32_t length,
                    bool may_wait);
  // Waits while the tracker's journal pages overflow its slots (a tracker held up by its
  // replica or its disk): the gate of a write that will be recorded at its storage
  // completion, passed before it enters the barrier and the write order.
  void AwaitJournalRoom_i();
  // Records `blocks` at `first_block` that the storage unmapped as zeros, which is what they
  // read as from then on, so that the replica, which gets no UNMAP, reads the same. Called
  // before the UNMAP leaves the write order, as a write's recording is.
  void TrackUnmap_i(uint64_t first_block, uint32_t blocks);
  void set_device_handle(void* handle) { device_handle_ = handle; }
  void set_node(uint32_t number, uint32_t type) {
    node_number_ = number;
    node_type_ = type;
  }
  void set_scsi_params(const PartnerScsiParams& params) { scsi_params_ = params; }
  void set_capacity(uint64_t blocks, const DiskGeometry& geometry) {
    m_ullCapacityInBlocks = blocks;
    m_Geometry = geometry;
  }
  void set_priority(uint32_t priority) { priority_ = priority; }
  void set_failover_type(uint32_t type) { failover_type_ = type; }
  // Makes the distributed locks of this node's type and priority, in place of any it had; the
  // partners' sharers are then added one by one (DeviceLocks::AddPartner). Null without memory.
  DeviceLocks* MakeDistributedLocks();
  // Returns once no disconnection routine that the service started for this device still
  // runs (the destructor's first step; a subclass whose overrides the routine calls waits in
  // its own destructor).
  void WaitForClientDisconnections();

  // The partners, each holding the device's reference: added and removed only with
  // partner_lock held as the writer, released by the destructor.
  std::vector<CHAPartnerNode*> m_PartnerNodes;
  // Guards the storage's geometry: readers are the reads and writes, the writer the resize.
  MRSW_Lock m_StorageLock;
  // The underlying storage, bound by the creation of a node that keeps data.
  CHAStorageDevice m_StorageDevice;
  // A synchronous mirror's reservations, made with its partners: every client session has its
  // record there, and every client command is checked against it.
  // Before the engine, which holds it: PREEMPT AND ABORT's fence around the sessions it preempts.
  SessionTaskFence task_fence_;
  std::unique_ptr<ResLunReservationEx> reservation_engine_;
  // The SCSI filters of a synchronous mirror, made with its SCSI extensions and asked around
  // every command in a fixed order (device_filters.cpp); a missing one is skipped. The
  // compare-and-write filter holds its block lock through the device's section and notices.
  CompareAndWriteSharing caw_sharing_{this};
  std::unique_ptr<HA_ALUA_Filter> m_pALUAFilter;
  std::unique_ptr<CHADeviceSscFilterCompareAndWrite> m_pHASscFilterCompareAndWrite;
  // EXTENDED COPY, the token copy offload over every node, RECEIVE COPY OPERATING PARAMETERS
  // and the third-party copy page, with what the mirror gives it.
  OdxMirrorSharing odx_sharing_{this};
  std::unique_ptr<CHADeviceSscFilterExtendedCopyODX> m_pExtendedCopyFilter;
  // A partner's target port group (its priority + 1) in the ALUA filter: added in the state
  // this node's shutdown type gives a node that is not yet known to serve, removed with it.
  void AddPartnerAluaGroup(uint32_t partner_priority);
  // The states REPORT TARGET PORT GROUPS gives now, by group: the chosen ones, as they follow
  // which nodes serve (device_alua_states.cpp). Takes partner_lock as a reader.
  std::map<uint32_t, int32_t> ReportedAluaGroupStates();
  void RemovePartnerAluaGroup(uint32_t partner_priority);

 private:
  // The mirrored write's parts (write_completion.cpp). The hand-off of a completion routine to
  // the SCSI completion thread (run on the calling thread when no task object can be had), the
  // routines run there, the judging of one part and the join that finishes the client's command
  // when its last part is in.
  static void RunOnCompletionThread(CHADevice* device, void (*routine)(void*), void* context);
  static void SscRequestScsiOpWrite_StorageWriteTaskComplete(void* task);
  static void SscRequestScsiOpWrite_PartnerWriteTaskComplete(void* record);
  uint32_t HandleCompletionWriteToStorage(CSscRequestTask* task);
  uint32_t HandleCompletionCustomWriteSendRequest(HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record);
  void SscRequestScsiOpWrite_Complete(CSscRequestTask* task);
  // A part of the write that went well is in: the command ends here once its last part is in,
  // when no part left anything to settle; else the end runs on the completion thread.
  void CountOffGoodPart(CSscRequestTask* task);
  static void SscRequestScsiOpWrite_FinishOnCompletionThread(void* task);
  // The end of the command once its last part is in.
  void SscRequestScsiOpWrite_Finish(CSscRequestTask* task);
  void SscRequestScsiOpRead_Complete(CSscRequestTask* task);
  void SscRequestScsiOpGeneric_Completed(CSscRequestTask* task);
  // Whether the GOOD of `task`, a client write's, UNMAP's or SYNCHRONIZE CACHE's, was handed to
  // the word-lapse hold (word_lapse_hold.h), whose thread finishes the task once no partner
  // counted out serves on its word from this node any more (answered not ready when the device
  // closes first); the calling thread waits for none of it. False when nothing is held: the caller finishes it.
  bool HandsGoodToWordLapseHold(CSscRequestTask* task);
  // A partner missed the write of `blocks` at `first_block`: marks its bitmap and tells every
  // other synchronous partner but `skipped` that is not out of synchronisation. False when a
  // notice failed and its resolution shut this node down.
  bool RecordMissedWrite(CHAPartnerNode* failed, CHAPartnerNode* skipped, uint64_t first_block,
                         uint32_t blocks);
  // Tells every synchronous partner but `failed` and `skipped` that is not out of
  // synchronisation that `failed` missed the write of `blocks` at `first_block` (the failed-write
  // notice). With `decide`, a partner that cannot be told is decided about, and false means that
  // decision shut this node down; without, one is only logged (this node is out already).
  bool TellPartnersOfMissedWrite(CHAPartnerNode* failed, CHAPartnerNode* skipped,
                                 uint64_t first_block, uint32_t blocks, bool decide);
  // A partner in step missed a client write (or UNMAP) of `ranges` that this node made: one that
  // answered refusing it is told to stop, one that could not be reached is marked for the
  // ranges first and then decided about; either way the partners in step hear of the ranges.
  // False when the command may not be answered GOOD (this node left, or a partner in step could
  // not be told).
  bool SettleMissedWrite(CHAPartnerNode* partner, bool refused,
                         const std::vector<WriteOrder::Range>& ranges);
  // A client write (or UNMAP) of the blocks that `sender`, this node's synchroniser, passed here
  // while it synchronises this node: marked for every other partner, to be handed over to the
  // next one.
  void MarkSynchronizersWrite(CHAPartnerNode* sender, uint64_t first_block, uint32_t blocks);
  // A client write or UNMAP of `ranges` that `sender`, of `status` here, made while this node
  // counts it out of step or synchronises it (one it sent before it left the mirror): written
  // here, the ranges are marked for the sender, so that they are copied to it from here.
  void MarkForOutOfStepSender(CHAPartnerNode* sender, uint32_t status,
                              const std::vector<WriteOrder::Range>& ranges);
  // A received type-1 write passed on to the partners this node synchronizes, and marked for the
  // unsynchronized ones: false when this node was shut down on the way.
  bool PassOnReceivedWrite(CHAPartnerNode* sender, const ssc::LUMIVANE_SCSI_COMMAND& command,
                           uint64_t first_block, uint32_t blocks);

  // The commands run on the connections' readers (reader_dispatch.cpp). Whether a command the
  // service dispatched on a reader runs there: a client's WRITE, and a partner's data write of
  // a client write while no replicator's journal may make it wait; neither while this node
  // synchronises a partner, nor with FUA while the storage writes back.
  bool RunsOnReader(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t request_type);
  // A partner data write taken on a reader that would wait there: the device's own threads run
  // it from its start (RunPartnerWriteOffReader), as the service's pool would have.
  void PartnerWriteOffReader(CSscRequestTask* task);
  static void RunPartnerWriteOffReader(void* task, uint32_t);
  // A partner data write's storage write ended on the reader, or on a thread of the storage
  // (DispatchingStorageWrite): the write ends there when it went well, is a client write's and
  // has nothing to pass on, else on the device's own threads.
  void CompletePartnerWriteWithoutWaiting(CSscRequestTask* task);
  static void RunPartnerWriteCompletionOffReader(void* task, uint32_t);
  // With every partner's start-of-synchronisation guard taken without a wait: whether the
  // received type-1 write needs nothing passed on (every other partner in step, none of them
  // brought in step here just now); then the marks of an out-of-step sender are made.
  bool FinishesPassOnHere(const ssc::LUMIVANE_SCSI_COMMAND& command, uint64_t first_block,
                          uint32_t blocks);

  // The partner failure resolution's strategies and parts (failure_resolution.cpp).
  void SolvePartnerCmdSendFailureUsingHeartbeat(CHAPartnerNode* partner, bool* shutdown);
  void SolvePartnerCmdSendFailureUsingNodeMajority(CHAPartnerNode* partner, bool* shutdown);
  // Whether a synchronous partner in step whose priority bit is in `reached` (it answered a
  // relayed ping without reaching `responder`) has a higher priority than the responder.
  bool ReachedPartnerOutranks(CHAPartnerNode* responder, uint32_t reached);
  // Decides, for `partner`, which this node counted out on another partner's notice and whose
  // leave it awaits (CHAPartnerNode::AwaitsLeave), whether this node stays in the mirror, from
  // the partner's ping `reply` and, when it was asked to leave, its answer `asked`: it stays
  // once the partner has left (or came back by a synchronisation) or serves nothing; it leaves
  // when no path reached the partner, whose portals do not all refuse, and the partner outranks
  // it (the partner, cut off alike, keeps the device by the same priorities), unless a partner
  // in step of a better priority still answered a relay of the ping in `reached`
  // (ReachedPartnerOutranks). It leaves, too, when `cut_short` (the settle's budget ran out,
  // PartnerCommandBudget::RunOut, so an answer that came later is unknown) and neither an
  // answer nor refusing portals showed the partner out of service. A node whose
  // request to leave a partner refused (it counts this node out too and serves on) leaves,
  // awaited or not. The leave is no longer awaited afterwards. Returns whether this node is in
  // the mirror.
  bool SettleAwaitedLeave(CHAPartnerNode* partner, const PingReply& reply,
                          std::optional<uint32_t> asked, uint32_t reached, bool cut_short);
  // A storage command in flight longer than the partner command time-out less a tenth.
  bool IsExistStorageTaskTimeout();
  void LogNodeInformation(uint32_t sync_count, uint32_t heartbeat_count, bool storage_timeout);
  void NotePerformanceDegradation(bool storage_timeout);
  // Marks `partner` shut down and not synchronized in the header, a synchronous one once every
  // other synchronous partner in step has been told that it is out: with the ranges of the
  // missed write this thread's decision is about (missed_write_notice_), else with none. A
  // partner that `may_serve_on` (it did not answer a request to stop) has the GOOD of this
  // node's client writes wait until its word from this node has lapsed (ShutdownNode).
  void ShutdownPartner(CHAPartnerNode* partner, bool may_serve_on);
  // The ranges of the missed write that a decision on this thread is about (SettleMissedWrite):
  // a partner that the decision gives up is announced to the others with them, never first
  // with none, so that no partner counts it out, and synchronises it, before the ranges are
  // marked there. `told`: every other partner in step heard them so.
  struct MissedWriteNotice {
    const CHAPartnerNode* partner = nullptr;
    const std::vector<WriteOrder::Range>* ranges = nullptr;
    bool told = false;
  };
  static thread_local MissedWriteNotice* missed_write_notice_;
  // The resolution's end for this node: event 798 or 791, the shutdown and the flag.
  void ShutdownAfterLostPartner(CHAPartnerNode* partner, bool storage_timeout, bool* shutdown);
  // Whether the partner refused the resolution's request to leave (`asked`, the request's
  // result) because it serves and counts this node out: this node then leaves instead, if
  // still active.
  bool LeftOnRefusal(CHAPartnerNode* partner, uint32_t asked, bool storage_timeout,
                     bool* shutdown);

  // Opens the header at `path` and reads the local node's role and settings and the partners'
  // descriptions: 0, or 1627 (logged) when it cannot be opened or the failover type is refused
  // (its code then).
  uint32_t OpenHeader(const std::string& path);
  // The steps of a node that keeps data: storage, features, snapshots, the header brought in
  // line with the storage, the INQUIRY data and the SCSI extensions. `*storage_taken` tells
  // whether the storage handed in now belongs to the device.
  uint32_t InitStorage_i(const DeviceCreation& creation, bool* storage_taken);
  // The opcode dispatch's parts: the client's admission on an inactive node, the reservation
  // check of a client command, and the table of handlers. Each is true (or 0) when the command
  // is finished.
  bool AbortOnInactiveNode(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Ends a client's command as an inactive node ends it (ABORTED COMMAND, LUN NOT READY), the
  // node's `state` logged.
  void AnswerAsInactiveNode(ssc::LUMIVANE_SCSI_COMMAND* command, const char* state);
  // The worker's body: each overdue partner asked how it counts this node; a partner that
  // counts it out takes it out of the mirror here too.
  uint32_t AskOverduePartners();
  void StopThreadMirrorWord();
  bool CheckReservations(const ssc::SessionInfo& session, ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t DispatchOpcode(CSscRequestTask* task);
  // The filters' hooks (device_filters.cpp): before execution for a client or internal command,
  // the first filter's answer that is not 0 (kFilterAnswered, kFilterTakenOver) or 0; after
  // completion for every command, ALUA's only for a client or internal one.
  uint32_t RunBeforeHooks(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t request_type);
  void RunAfterHooks(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t request_type);
  // The shadow-copy command (commands/vss_commands.cpp): refused with ILLEGAL REQUEST / 0x24
  // without the signature and / 0x20 for an unknown sub-code; else the sub-command, each 0
  // with the command's status and sense set. A commit (sub-code 1) of signal kind 0 starts the
  // snapshot on all nodes and ends with CHECK CONDITION when its task did not start; kinds 1
  // and 2 abort as sub-code 12 does, kind 3 takes nothing. An abort never takes a snapshot.
  uint32_t DispatchShadowCopyCommand(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssCommitSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssIsSnapshotNeeded(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssSnapshotInProgress(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssCommitSnapshotImplicitly(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssIsSnapshotsSupported(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Expose and hide: 0 when the storage took the command; 87 for a payload of another length
  // or version or without a base serial id; 1627 when the storage could not be asked.
  uint32_t OnScsiOp_VSS_Expose_Snapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VSS_Hide_Snapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssGetLastSnapshotId(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssGetSerialIdOfSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssAbort(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_VssPrepareSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The checks and log texts of an expose or hide payload before it goes to the storage.
  struct VssPayloadRule {
    const char* entered;
    const char* bad_length;
    const char* bad_version;
    const char* empty_serial;
    const char* forward_failed;  // with the base serial id
    uint32_t length;
    uint32_t version;
    size_t serial_id;    // offset of the base device serial id
    size_t target_name;  // offset of the target name to fill when empty; 0 for none
  };
  uint32_t ForwardVssPayload(ssc::LUMIVANE_SCSI_COMMAND* command, const VssPayloadRule& rule);
  // The tracker is set up or the storage keeps snapshots itself.
  bool KeepsVssSnapshots();
  // Sends the command to the underlying storage as it came, to complete from there by
  // `completion` (997); 0 with ABORTED COMMAND / LOGICAL UNIT NOT READY when there is no storage
  // or it refuses.
  uint32_t ExecuteOnStorage(
      CSscRequestTask* task,
      ssc::CompletionRoutine completion = &SscRequestScsiOpGeneric_CompletedCallback);
  // The reservation engine's part of a session's start and end: 0 or 8.
  uint32_t RegisterReservationSession(const ssc::SessionInfo& session);
  void EndReservationSession(const ssc::SessionInfo& session);
  // Takes the device out of the module's count of automatic synchronisations, once.
  void LeaveAutoSyncCount();
  // Brings the header in line with the storage: the local storage (an "lvdsk" one renamed), the
  // recorded size and geometry, the serial id. 0 or 1627.
  uint32_t FixHeader_i(const std::string& storage_name, const std::string& serial,
                       uint32_t logical_block_size, uint32_t physical_block_size,
                       uint32_t sectors_per_track, uint32_t tracks_per_cylinder,
                       uint64_t blocks);
  // The INQUIRY data from the storage entry, else the module's identification, else ours.
  void InitInquiryData(const DeviceCreation& creation);
  // The locks the node type asks for and the reservation engine, then one partner node for each
  // partner the header names: 0, 14, 1627 or the failing partner's code.
  uint32_t InitPartners_i();
  // A partner node for description `partner` with id `id`, its sharers registered with the
  // locks: 0, 1287 without the device's storage entry, or the partner node's creation error.
  uint32_t InitPartner_i(const Lv_Partner_Info& partner, uint32_t id, HeaderNodeRef& node);
  // The filters' locks of a synchronous mirror need the service's copy manager: 0 or 1359.
  uint32_t InitScsiExtensions_i();
  // The transport of the header's storage of partner `partner`, which holds its channel links
  // (saved at once); empty with errno when the header has none.
  HeaderNodeRef PartnerLinks(const std::string& partner);
  // The receivers of the partner commands this node answers, each taking the command and
  // returning its result (partner_wire.h), or receiver::kSetStatus when it set the status.
  // A partner's shutdown notice and synchronisation request (partner_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_ShutdownNotify(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SynchronizationRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The synchronisation request's steps where an asynchronous replica takes part: the type
  // and the last snapshot id chosen for it, this replica made ready to be the source, and the
  // replica that asks checked to be this node's and its tracker prepared. 0 or the result.
  uint32_t ChooseReplicaSynchronization(const char* method, bool requester_is_replica,
                                        uint32_t* type, uint32_t* last_snapshot);
  uint32_t PrepareReplicaAsSource(const char* method, uint32_t last_snapshot);
  uint32_t PrepareReplicaRequester(const char* method, CHAPartnerNode* requester,
                                   uint32_t restart);
  // Starts the synchronisation of `requester` of `type` over the whole storage: 0, or the
  // refusal of the partner node's Synchronize (13 when the storage's size is unknown).
  uint32_t StartSynchronizationOf(const char* method, CHAPartnerNode* requester, uint32_t type,
                                  uint32_t last_snapshot, uint32_t restart);
  // The nodes' state (node_state_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_IsDeviceReady(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_CheckBackwardConnection(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_HeartbeatPing(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_HeartbeatPingShutdown(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_RestoreNotify(ssc::LUMIVANE_SCSI_COMMAND* command);
  // None of the service's stop, close and detach notices nor the device's closing is pending,
  // and the node is active.
  bool CanTakeClientTraffic() const;
  // The synchronisation's state (synchronization_state_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_SynchronizationStatusAndProgressRequest(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  // The partner's status as its synchronizer answers it: synchronizing only while this node
  // synchronizes, clears or declares it as it is.
  uint32_t SynchronizerViewOf(CHAPartnerNode* partner);
  uint32_t OnScsiOp_CustomControl_PartnerSynchronizationStatusAndProgressRequest(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PartnerSynchronizationStatusesRequest(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SynchronizationStatusAndProgressNotify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  // The synchronisation source's notices (synchronization_notice_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_SynchronizationPreStartNotify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_Clear(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SynchronizationDelayChangedNotify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SynchronizationTrafficShareChangedNotify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  // The node's storage as a partner merges it (node_information_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_GetPartnerNodeInfo(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The distributed locks, the node's version and synchronisation types, one-time credentials
  // (lock_and_identity_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_DistCritSectionCommand(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_DistSWMRCommand(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PartnerNodeVersionRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_CheckSyncTypeAvailable(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_OneTimeAuthRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  // A partner's addition or removal of nodes, applied here by AddPartner_i / RemovePartner_i,
  // this node abandoned, and the storage's capacity and disk
  // (partner_administration_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_AddPartnerRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_RemovePartner(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_AbandonedNotification(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ReserveRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ResizeRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_GetDiskInfo(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The late receivers (commands/late_partner_receivers.cpp): 5 for a sender that is no
  // partner, 24 for another data length, 50 for another version, 1627 when the change failed.
  // The VSS notice acts only on a partner's version-1 notice of 4 bytes and leaves the command's
  // status as it is in every case.
  uint32_t OnScsiOp_PartnerNotification(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_GetNodeMajorityOwnership(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SetFailoverConfType(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PrepareBeforeSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ChangeSnapshotMetaData(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_Alua_TargetPortGroup_AccessState_Changed_Notify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_DeleteTargetDevices(ssc::LUMIVANE_SCSI_COMMAND* command);
  // A partner's notices about the client traffic it serves (partner_notice_receivers.cpp); the
  // region notices of codes 30 (`failed_write`) and 31 share one receiver.
  uint32_t OnScsiOp_CustomControl_ResetLunNotify(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PartnerRegionNotice(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                      bool failed_write);
  // Tells the partner named `name`, which this node counts out (on another partner's notice, or
  // given up while the links were down), to leave the mirror, from a thread the service runs it
  // on (the caller never waits for it); once it runs, only while this node still counts that
  // partner out and the partner answers a ping as active, or as in step while it serves nothing
  // (it would never ask for a copy).
  // A partner whose leave this node awaits is settled after the request
  // (SettleAwaitedLeave), and at once, by the priorities, when no thread could take it.
  // One request per partner is under way at a time: asked for again meanwhile, the one under
  // way runs once more when it is done (LeaveRequestsUnderWay).
  void AskPartnerToLeave(const std::string& name);
  static uint32_t AskPartnerToLeaveDispatch(void* request);
  // The request itself, on the calling thread, for `partner` (held under partner_lock): the
  // ping, the request to leave when it is due, and the settling of an awaited leave, all within
  // one budget of their own (SettleBudgetMilliseconds), whatever budget the thread holds.
  // Returns whether this node is still in the mirror.
  bool AskToLeave(CHAPartnerNode* partner);
  // What a settle of an awaited leave may wait in all, clients held meanwhile: the direct ping's
  // send time-out and half one more for the relays, the request to leave and the portals.
  uint32_t SettleBudgetMilliseconds() const;
  // Hands `routine` to a thread of the service, which runs it with `context`: 0 once handed.
  static uint32_t HandToServiceThread(ssc::SynchronizedRoutine routine, void* context);
  // Each automatic synchronisation cycle of an active node in step: AskPartnerToLeave for every
  // synchronous partner it counts out whose synchronisation link is valid (given up by a
  // decision whose request to stop ran out, it would serve on as in step, sent none of this
  // node's writes).
  void AskPartnersCountedOutToLeave();
  // Each automatic synchronisation cycle of a node in step, or each scheduler cycle of one
  // whose automatic synchronisation is off (no thread of it runs): every synchronous partner it
  // sees synchronised by another node is asked for its state over a valid synchronisation link, as
  // the notices of that run's progress and end may never have come (the link was not up yet,
  // the synchroniser went, the notice failed). One that answers "synchronizing" keeps the
  // view; another answer is taken once it has stood for two send time-outs (the time of the
  // run's own end notice): one out of step is seen so; one in step is taken in step only while
  // this node holds no mark for it (it marked, never sent, its writes meanwhile): else it is
  // counted out, the other partners in step told of the marked regions as of a write it
  // missed, and asked to leave, so that its synchronisation copies them
  // (stale_partner_views.cpp). A node out of step forgets the answers it kept. It starts no
  // synchronisation.
  void RecheckPartnersSynchronizedElsewhere();
  void SettleStaleViewOf(CHAPartnerNode* partner, uint32_t reported_status);
  // The word of `partner`, seen synchronized by another node, that it is in step (its restore
  // notice, its status notice, its answer at its first link), while this node, in the mirror, counts out another synchronous
  // partner, its synchroniser: the writes this node marked for the partner never reached it,
  // for the synchroniser passes on the writes it gets and got none of them. Then the partner
  // is settled as a stale view is (SettleStaleViewOf: counted out with the marked regions told
  // to the partners in step, and asked to leave), and true is returned; false when there is
  // nothing of the kind and the word may be taken.
  bool CountsOutWordOfInStepPastOwnWrites(CHAPartnerNode* partner) override;
  // The partners seen synchronised by another node that answered otherwise, by name, with the
  // time of the first such answer; held by the lock while a recheck runs (on the automatic
  // synchronisation's thread, or on the scheduler's while that thread does not run).
  std::mutex stale_views_lock_;
  std::map<std::string, uint64_t> stale_view_answers_;
  // The partner `gone` was given up, or lost every synchronisation link: the ranges of its
  // writes that this node's write order still holds are passed on, as this node holds them now,
  // to every partner in step, under each write's stamp and as `gone`'s write, from a thread the
  // service runs it on (gone_partner_writes.cpp): a write the gone partner left with this node
  // alone reaches the others, so the nodes that stay hold one copy. Nothing while this node is
  // out of the mirror.
  void PassOnWritesOfGonePartner(CHAPartnerNode* gone);
  static uint32_t PassOnWritesOfGonePartnerDispatch(void* request);
  // One range of them, however long, a piece of a bounded size at a time (a piece that reads as
  // zeros as an UNMAP of it where the partner unmaps): false once nothing more is to be passed
  // on (this node left, or the partner was removed).
  bool PassOnWriteOfGonePartner(const std::string& gone_name, const WriteOrder::Entered& write);
  bool PassOnPieceOfGonePartner(const std::string& gone_name, const WriteOrder::Stamp& stamp,
                                const WriteOrder::Range& piece);
  uint32_t OnScsiOp_CustomControl_PartnerRestore(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_SetUnitAttention(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_RetransmissionClientTrafficOnOffForPartner(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_GetVssInfo(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_DistCAWControl(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ControlClientTraffic(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The snapshots (snapshot_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_GetSnapshotsList(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_CreateSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_LastSynchronousSnapshotIdNotify(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_DeleteSnapshotsWithExceptions(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_DeleteSyncSnapshot(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The node's interface lists (interface_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_PartnerNetInterfacesRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PartnerNetControlInterfacesRequest(
      ssc::LUMIVANE_SCSI_COMMAND* command);
  // The asynchronous tasks a partner starts and polls, and its flag question
  // (async_task_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_KestrinMount(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_GetAsyncTaskStatus(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_GetBoolFlagValue(ssc::LUMIVANE_SCSI_COMMAND* command);
  // A partner's share of a client's copy offload (copy_offload_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_PopulateTokenInit(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PopulateTokenExec(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ReceiveRodTokenInfo(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_CopyAbortOperation(ssc::LUMIVANE_SCSI_COMMAND* command);
  // A client's command forwarded by a partner and the digest of a block range
  // (data_service_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_ForwardClientScsi(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_CalcMD5Hash(ssc::LUMIVANE_SCSI_COMMAND* command);
  // An asynchronous replica's log and mount point (replication_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_ReplicatePage(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ReplicatePayload(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_PagesCount(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_TrackerMount(ssc::LUMIVANE_SCSI_COMMAND* command);
  // A replica's tracker left suspended by a stop at the end of its whole copy resumes once its
  // replicator (the sender of `command`, a synchronous partner) ships pages: 0, or why not.
  uint32_t ResumeForReplicator(const ssc::LUMIVANE_SCSI_COMMAND& command);
  // The reservation mirror (reservation_receivers.cpp).
  uint32_t OnScsiOp_CustomControl_ResRegisterSession(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ResUnregisterSession(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ResRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ImportResRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  uint32_t OnScsiOp_CustomControl_ImportVaaiCAWRequest(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Writes one parameter of the local node into the header, saves it and then keeps the value
  // in `*kept`: 0, or a Windows error code with the header and `*kept` as they were (50 for a
  // device without header).
  uint32_t WriteLocalParameter(const char* name, uint32_t value, std::atomic<uint32_t>* kept);
  // The settings' parts: every storage partner told `value` by `notify` (0, or 1229 with the
  // `refusal` line logged for the first partner without a synchronisation link, or when a failed
  // notice shut this node down), and the value applied and written into the header.
  uint32_t NotifyPartnersOfSetting(const char* method, const char* refusal,
                                   uint32_t (CHAPartnerNode::*notify)(uint32_t), uint32_t value);
  uint32_t KeepSetting(const char* name, uint32_t value, std::atomic<uint32_t>* kept);
  // The synchronisation start's parts: whether the synchronous partner `rival`, which has no
  // synchronisation link, answers a relayed ping as a node with the better claim (1201), and
  // the steps from the rival check to the confirmation, under the snapshot section.
  uint32_t RivalRefusesSynchronization(CHAPartnerNode* rival);
  // The refusal of a synchronisation from `synchronizer` whose device is smaller than this
  // node's (5023), or the error of reading its size; 0 to go on.
  uint32_t RefuseSizeBeyondSynchronizer(CHAPartnerNode& synchronizer);
  uint32_t StartSynchronizationFrom(CHAPartnerNode* synchronizer,
                                    const std::vector<CHAPartnerNode*>& mirrors, uint32_t type,
                                    uint32_t snapshot_id, bool ignore_own_state);
  // The service's scheduler request (callback 38) for the device of `record` (null: this one):
  // the callback's result, 1168 without a service or a record.
  uint32_t Schedule_i(uint32_t action, DeviceDescriptor* record);
  // AddPartner_i with partner_lock held as the writer; `method` names the caller in the log.
  uint32_t AddPartnerLocked(const char* method, const Lv_Partner_Info* description);
  // What the named partners (about to be removed) hold in the distributed sections is dropped
  // before the removal waits for partner_lock as the writer: a reader inside (a restore) may
  // wait for a section that a removed node took and then stopped answering in, and would keep
  // the removal waiting until the entry's 30 s time-out, past the requester's patience. The
  // requester drops them too before it sends the request on: the partner's restore enters the
  // sections here as well.
  void ReleaseSectionsOf(const std::vector<std::string>& names);
  // A partner already out of m_PartnerNodes: its queued events and its sharers go, then the
  // device's reference (dropped by removed_partner_ends_). Takes partner_lock as the writer.
  void DeletePartner_i(CHAPartnerNode* partner);
  void SetPreDetachDeviceTrue();
  void TakeOutOfService(void (CHADevice::*set_flag)());
  // What the header's roles ask of the storage: 0, or 316 (with event 808) for an asynchronous
  // replica on storage without snapshots.
  uint32_t CheckReplicationRoles_i();
  // The change tracker (device_tracker.cpp). InitTracker_i starts it on an asynchronous replica
  // and on the mirror its header names as the replica's replicator, over the storage and towards
  // `partner` (the replica, or on the replica its replicator; null on creation): 0 also where no
  // tracker runs or one runs already, else the tracker's result. ResetTracker_i deletes its
  // snapshots and deinitializes it: 0. CloseTracker_i deinitializes it and lets go of the
  // storage and the partner, before the partners go.
  uint32_t InitTracker_i(CHAPartnerNode* partner);
  uint32_t ResetTracker_i();
  void CloseTracker_i();
  // Whether the clients' reads go through the tracker: an asynchronous replica over storage
  // without snapshots whose running tracker keeps region maps, so that its journals hold the
  // data shipped since the storage was last written. ReadThroughTracker_i reads `blocks` blocks
  // from `first_block` into `data` of `room` bytes (a room shorter than the blocks gets their
  // first bytes): 0, or the tracker's error.
  bool ReadsThroughTracker_i();
  uint32_t ReadThroughTracker_i(uint64_t first_block, uint32_t blocks, uint8_t* data, uint32_t room);
  // The snapshot list's parts (device_snapshot_list.cpp): the tracker's snapshots with their
  // names from the header, the replicator's list asked for where no tracker runs, and the marks
  // of the snapshots the tracker still needs and is replicating.
  uint32_t ListTrackerSnapshots_i(std::vector<SnapshotInformation>* out);
  uint32_t ListReplicatorSnapshots_i(std::vector<SnapshotInformation>* out);
  uint32_t MarkTrackerSnapshots_i(std::vector<SnapshotInformation>* out,
                                  std::vector<uint32_t>* needed);
  // Under the partner list's writer lock: the distributed locks and the reservation engine,
  // then the partners.
  void CleanupPartners_i();
  // The device size the header's storage entry records (the served size without a header).
  uint64_t HeaderDeviceSize();
  // Whether a synchronous partner is synchronized while this node is not: the mirror serves
  // without it. The caller holds partner_lock as a reader.
  bool MirrorServesWithoutThisNode();
  // What a resize reached: the storage partners it grew, whether this node grew, the device's
  // size in sectors before it and the first partner's failure.
  struct ResizeOutcome {
    std::vector<CHAPartnerNode*> grown;
    bool local_grown = false;
    uint64_t old_sectors = 0;
    uint32_t failure = 0;
  };
  // A storage partner that a resize did not grow after another node grew: asked to leave the
  // mirror, counted out, and the grown part marked for it here and on the nodes that grew.
  // The caller holds partner_lock as a reader.
  void TakeOutUnresizedPartner(CHAPartnerNode* partner, const ResizeOutcome& outcome);
  // The last resize of a partner's that grew this node: the asker, the size in bytes and the
  // device's size in sectors before it.
  struct ResizeByPartner {
    std::string asker;
    uint64_t size = 0;
    uint64_t old_sectors = 0;
  };
  // A partner's resize grew this node from `old_size` bytes to `size`: kept, so that once that
  // partner has gone (PassOnResizeOfGonePartner, at the hooks of PassOnWritesOfGonePartner) the
  // size is passed on to the other storage partners in step from a thread the service runs it
  // on (resize_pass_on.cpp), each one it does not grow taken out of the mirror: an asker that
  // goes half-way through its resize leaves no two nodes in step at two sizes.
  void NoteResizeByPartner(const std::string& asker, uint64_t size, uint64_t old_size);
  void PassOnResizeOfGonePartner(CHAPartnerNode* gone);
  static uint32_t PassOnResizeDispatch(void* request);
  void PassOnResize_i(const ResizeByPartner& resize);
  // Tells each synchronous partner of `grown` but the node `name` itself that the node named
  // `name` lacks the block at `old_sectors` (the first past its old end).
  void MarkGrownPartFor(const std::string& name, uint64_t old_sectors,
                        const std::vector<CHAPartnerNode*>& grown);
  // One partner's record of the device information (device_information.cpp), and the
  // replication statistics of a node whose own status is 1 or 2, from its tracker or its
  // replicator, else from the newest replication snapshot of `snapshots`. The caller holds
  // partner_lock as a reader.
  // What the description asks of the partners it waits for until `deadline` at most, each
  // asked at the description's start (CHAPartnerNode::AskNodeInformation): a partner that does
  // not answer in time is described with what this node knows of it.
  PartnerInformation DescribePartner(CHAPartnerNode* node, std::chrono::steady_clock::time_point deadline);
  void CollectReplicationStatistics(std::chrono::steady_clock::time_point deadline,
                                    const std::vector<SnapshotInformation>& snapshots,
                                    DeviceInformation* out);
  // Flushes the storage, marks the header gracefully shut when it may, closes the storage with
  // `flags` and carries out the flags: the storage's close result, or 1627 when the header was
  // to be deleted and could not be.
  uint32_t CleanupStorage_i(uint32_t flags);

  std::string image_path_;
  std::string own_target_name_;
  std::string serial_id_;
  std::string storage_name_;
  bool image_storage_ = false;       // the storage is an image file of the image-file plug-in
  uint64_t image_size_ = 0;

  std::unique_ptr<HeaderDocument> header_;  // none for a device over another service device
  // Whether a client's shadow-copy requester still calls: its commands and a partner's notice
  // of one are its heartbeat.
  CVSSTracker vss_tracker_;
  // The change tracker and what it reaches through the device (tracker_adapters.h).
  // One set-up or close of the tracker at a time. The tracker is declared last so that it goes
  // first.
  std::mutex tracker_setup_lock_;
  std::unique_ptr<TrackerStorage> tracker_storage_;
  std::unique_ptr<ReplicationPartner> tracker_partner_;
  std::unique_ptr<CChangedBlockTracker> own_tracker_;
  std::string header_path_;
  std::vector<PartnerInformation> partners_;  // from the header, unchanged while open
  uint32_t priority_ = 1;
  bool auto_sync_ = false;
  // "buffering" "yes": the storage's cache follows the node's own rule (cache control thread),
  // not the initiator's write cache.
  bool node_cache_rule_ = false;
  bool replicator_ = false;  // the header makes this node replicate to an asynchronous replica
  // On a replica, the priority of the mirror its header names as its replicator (unset: none).
  uint32_t replica_replicator_ = UINT32_MAX;

  uint32_t node_number_ = 0;
  uint32_t node_type_ = SYNCH_MIRROR;
  std::atomic<uint32_t> task_counter_{0};
  std::atomic<uint64_t> flags_{0};
  std::atomic<uint32_t> sync_status_{HA_SYNC_STATUS_NOT_SYNCHRONIZED};
  std::atomic<uint32_t> sync_percent_{0};
  std::atomic<uint32_t> sync_type_{HA_SYNC_TYPE_NONE};
  std::atomic<uint32_t> sync_delay_{50};
  uint32_t iscsi_send_timeout_s_ = 15;
  uint32_t command_warning_limit_s_ = 0;
  uint32_t auto_sync_period_min_ = 0;
  const uint32_t node_shutdown_type_;
  std::atomic<uint32_t> sync_traffic_share_{50};
  std::atomic<uint32_t> failover_type_{0};
  std::atomic<uint32_t> last_sync_snapshot_id_{0};
  std::atomic<uint32_t> sync_elapsed_s_{0};
  std::atomic<uint32_t> sync_estimated_s_{0};
  std::atomic<uint32_t> clear_sync_start_{0};
  std::atomic<uint64_t> units_to_clear_{0};
  std::atomic<uint64_t> units_processed_{0};
  // The partner holding this node's node-majority vote, or null.
  CountingCriticalSection node_majority_lock_;
  CHAPartnerNode* node_majority_owner_ = nullptr;

  // The link secrets and what hangs on them (partner_link_secret.cpp).
  // The secret of the links with `partner` that the header keeps, or none.
  std::optional<std::string> LinkSecretWith(const std::string& partner);
  // Keeps `secret` as the one of the links with `partner` (sealed in the header), gives the
  // service the links' logins and has the links prove it from now on: 0 or 1627.
  uint32_t KeepLinkSecret_i(CHAPartnerNode* partner, const std::string& secret);
  // From now on `partner` holds the secret: its links log in again proving it.
  void MarkLinkSecretHeld(CHAPartnerNode* partner);
  // The service's logins of the partners' links to this node's target, each with its pair's
  // secret (none for a partner without one).
  uint32_t RegisterPartnerLinkLogins();
  // The channels' CHAP record towards `partner` when the two hold a secret; none otherwise.
  std::optional<CHAPAuthParams> LinkChapFor(const std::string& partner);
  // At the device's setup, for the partner `name` the header records as holding a secret:
  // whether this node can open it. One it cannot (its key was lost or replaced, or the value is
  // of the wrong form) is taken out of the header, logged; the partner must prove one all the
  // same (MustProveLink), so its sessions are refused until the administrator pairs the two.
  bool KeepsUsableLinkSecret_i(const std::string& name);
  // Marks, in memory and in the header, that `partner` must prove a secret.
  void MarkMustProveLink_i(CHAPartnerNode* partner);
  // The links to `partner`, which must prove a secret this node does not hold with it, log in
  // with credentials of a secret nobody holds: whatever answers at its address cannot prove it
  // back, so they carry nothing until the administrator pairs the two (never the administrator's
  // CHAP settings or none, which would reach a target that did not prove itself).
  void HoldLinksUntilPaired(CHAPartnerNode* partner);
  CHAPAuthParams UnprovableLinkChapFor(const std::string& partner);
  // The CHAP settings the header keeps for the target of `partner` (what its clients prove;
  // type none without any). The caller wipes the record.
  CHAPAuthParams AdministeredChapFor(const std::string& partner);
  bool ProvedPartnerLink(const ssc::SessionInfo* session, const char* partner);
  // The partner that sent `command`, a CHAP hand-over command of version 1, the caller holding
  // the partner list; null with the receiver's refusal in `*refusal` otherwise.
  CHAPartnerNode* LinkCommandSender(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* refusal);
  // What `session` is for the partner of its name, which came to hold the secret at
  // `held_since_ms`: the partner's when it logged in by that name alone before, and that is less
  // than the grace of LinkPacing ago; an impostor otherwise. The partner's own such sessions
  // have logged in again proving the secret by then, and what is left of them is no longer
  // taken for it (logged once, forgotten).
  SessionKind SessionBeforeLinkSecret(const ssc::SessionInfo* session, uint64_t held_since_ms);
  // Remembers a session that logged in by a partner's name alone; ForgetNameOnlySession forgets
  // it at its end.
  void RememberNameOnlySession(const ssc::SessionInfo* session);
  void ForgetNameOnlySession(const ssc::SessionInfo* session);
  // The CHAP settings of partners' targets handed over (partner_chap_hand_over.cpp): a node
  // that comes to hold a secret with `partner` hands it the administrator's settings of its
  // other partners' targets, sealed under the pair's secret (the device's event thread; again
  // at each link to it until it takes them). The receiver keeps each setting whose target is its
  // partner and whose secret its header lacks (a node added to the mirror, whose console saw
  // them starred), and its channels to that partner log in with it.
  void HandOverPartnerChap(CHAPartnerNode* partner);
  // After the administrator paired this node with `paired` (the caller holds the partner list):
  // for each other partner, a new secret of its links with `paired`, handed to both with the CHAP
  // settings, sealed under what this node holds with each. A node added to a running mirror so
  // comes to hold one with every partner the administrator's tool could not reach (the console's
  // mirror wizard reaches this server and the new one). Each takes it only while it holds none
  // with the other (TakeIntroducedPairSecret): the administrator's word and the creation's stand.
  void IntroducePartners(CHAPartnerNode* paired);
  bool TakeIntroducedPairSecret(CHAPartnerNode* sender, CHAPartnerNode* target, const std::string& text);
  uint32_t OnScsiOp_CustomControl_PartnerChapSettings(ssc::LUMIVANE_SCSI_COMMAND* command);

  std::mutex link_secret_making_;  // one change of a pair's secret at a time
  // Sessions that logged in under a partner's name before that partner held the link secret:
  // they stay the partner's until they end or its links have had the time to log in again.
  std::mutex name_only_sessions_lock_;
  std::set<uint32_t> name_only_sessions_;
  std::atomic<bool> name_only_noted_{false};  // partners taken by their name alone, noted once
  std::atomic<uint32_t> storage_block_size_{0};
  void* device_handle_ = nullptr;  // the service's handle: the device's entry in the module list
  std::unique_ptr<DeviceLocks> locks_;  // made by node type at creation
  uint16_t m_uLun = 0;
  uint32_t m_ulAluaGroupId = 2;
  // The administrator's ALUA states by the nodes' priorities (alua_preferred_states.h), from
  // the creation key every open gives; empty for no preference.
  std::vector<int32_t> chosen_alua_states_;
  uint64_t m_ullCapacityInBlocks = 0;
  DiskGeometry m_Geometry{};
  uint8_t m_InquiryData[104] = {};
  PartnerScsiParams scsi_params_;  // the own storage's, written at creation
  bool counted_auto_sync_ = false;  // in the module's count of automatic synchronisations
  bool threads_stopped_ = false;  // StopThreadsAndPartners has run
  std::atomic<bool> node_active_{false};
  std::atomic<bool> node_was_active_{false};
  std::atomic<bool> storage_failure_reported_{false};  // since the node last became active
  std::atomic<bool> node_correct_shutdown_{false};
  // This node stopped uncleanly and has not been synchronised since: the marks of the writes it
  // made last, which may have reached no partner, died with it, so its next synchronisation
  // copies everything rather than the synchroniser's marks alone.
  std::atomic<bool> own_writes_unmarked_{false};
  std::atomic<bool> pre_stop_service_{false};
  std::atomic<bool> pre_close_device_{false};
  std::atomic<bool> pre_detach_device_{false};
  std::atomic<bool> device_closing_{false};

  // Resolutions of partner failures run one at a time on this node.
  CountingCriticalSection m_FailoverLock;
  // Held for the whole of a shutdown and the inner part of a restore; restores run one at a
  // time under m_RestoreLock, taken first.
  CountingCriticalSection m_ShutdownRestoreLock;
  CountingCriticalSection m_RestoreLock;
  // A mount of every node's snapshots waits for the restore that finds all synchronous
  // partners synchronized.
  CountingCriticalSection m_KestrinAutoMountLock;
  std::atomic<bool> m_bKestrinAutoMount{false};
  // The device's notifications (device_events.cpp), handled one at a time on its event thread.
  NotificationThread events_;
  // Woken by each notification of a partner's link as it is queued and by the close, for the
  // waits for a link being logged in (node_restore.cpp, sync_progress_polling.cpp).
  LinkChangeWake link_change_wake_;
  // Guards the event thread's start and stop.
  std::mutex event_thread_lock_;
  // Set when a storage delay was noticed by a resolution, until a restore.
  std::atomic<bool> m_bPerfDegradation{false};
  // Judges the parts of mirrored writes off the storage's and the channels' threads.
  CWorkerThreadCustom m_ScsiCompletionThread;
  // Started by the first completion that needs it.
  std::once_flag completion_thread_start_;
  std::atomic<bool> completion_thread_running_{false};
  // The threads that take on a partner's data write where a connection's reader would wait: one
  // more starts whenever every one is busy (each may wait on another's write in the write order),
  // and an idle one ends after a while.
  RequestSenders off_reader_{[](ScsiPassThroughRequest*) { return uint32_t{0}; }, SIZE_MAX};

  // The synchronous snapshot's steps (synchronous_snapshot_creation.cpp): the result of a
  // partner that did not take a command once the failure decision is made (20 or 1229); a
  // partner that failed its copy told to shut down (4351); the copies of a failed creation
  // removed here and on a partner (failures logged).
  uint32_t PartnerSendFailureResult(const char* method, CHAPartnerNode* partner);
  // The synchronous partners into `*partners`: true when one of them is synchronizing, other
  // than by the run the caller is a step of. The caller holds partner_lock as a reader.
  bool SynchronousPartnersWithOneSynchronizing(std::vector<CHAPartnerNode*>* partners);
  uint32_t ShutDownFailedSnapshotPartner(CHAPartnerNode* partner);
  void RemoveLocalSynchronousSnapshot(const char* method, uint32_t sync_id, bool tracker_mode);
  void RemovePartnerSynchronousSnapshot(const char* method, CHAPartnerNode* partner,
                                        uint32_t sync_id);
  std::atomic<uint32_t> prepare_wait_limit_ms_{kDefaultAsyncTaskWaitLimitMs};

  // The worker threads (device_worker.h) and what they keep.
  DeviceWorker auto_sync_worker_;
  DeviceWorker cache_worker_;
  DeviceWorker sac_worker_;
  DeviceWorker polling_worker_;
  DeviceWorker clear_worker_;
  DeviceWorker write_order_worker_;
  DeviceWorker scheduler_worker_;
  DeviceWorker mirror_word_worker_;
  // Around the mirror word worker's start and stop: client commands on many threads start it.
  std::mutex mirror_word_lock_;
  // Set while the scheduler holds the system's update service off; only its thread uses them.
  bool wu_service_disabled_ = false;
  uint64_t last_scheduled_snapshot_time_ = 0;  // UTC seconds of the last scheduled snapshot
  std::mutex sac_state_lock_;
  uint32_t sac_state_ = 0;   // guarded by sac_state_lock_
  uint32_t sac_reason_ = 0;  // guarded by sac_state_lock_
  // The sync-after-creation steps: the body (its failure reason in `*reason`), the waits for
  // the partners' links, the own storage and the partners' storages, and the method's start.
  uint32_t ThreadSyncAfterCreation(uint32_t type, const std::string& synchronizer,
                                   uint32_t* reason);
  uint32_t WaitForPartnerLinks(uint32_t* reason);
  uint32_t WaitForOwnStorage(uint32_t* reason);
  uint32_t WaitForPartnerStorages(uint32_t* reason);
  uint32_t StartInitialSynchronization(uint32_t type, const std::string& synchronizer);
  // The polling's parts: the cycles until the synchronizer reports an end (0 synchronized,
  // `*failed` when the node's state must be reset as well), the progress passed on to every
  // partner but the synchronizer, the restore at the end, and the shutdown with a replica's new
  // request.
  uint32_t ThreadSyncProgressPolling(const std::string& synchronizer);
  uint32_t PollSynchronizer(const std::string& name, bool* failed);
  // Before the first question: false when the polling is stopped meanwhile.
  bool AwaitLinkToSynchronizer(const std::string& name);
  void PassOnProgress(CHAPartnerNode* synchronizer, const SyncStatusRecord& status);
  uint32_t RestoreFromSynchronizer(const std::string& name, bool* failed);
  uint32_t ShutDownAfterLostSynchronization(const std::string& name, uint32_t result);
  // The clearing's and the as-is declaration's parts: the body, its steps, the sector size and
  // count from the header (the storage's without one), the data partners marked synchronizing
  // with `type`, one command to each data partner (31 with `failure_line` logged for the first
  // that fails), the progress to every partner, and the end for this node and the partners.
  uint32_t ThreadClearSync();
  uint32_t ClearSteps();
  void ClearSyncGeometry(uint32_t* sector_size, uint64_t* total);
  void MarkDataPartnersSynchronizing(uint32_t type);
  uint32_t SendToDataPartners(const char* method, const char* failure_line,
                              const std::function<uint32_t(CHAPartnerNode*)>& send);
  uint32_t NotifyAllPartnersOfProgress(const char* method, const SyncStatusRecord& status);
  void EndInitialSynchronization(bool succeeded, bool close_clients);
  std::atomic<uint32_t> last_auto_sync_tick_{0};
  bool auto_sync_at_barrier_ = false;  // the auto-sync thread's own
  // The parts of the automatic synchronisation: the body, the storage checks (false when this
  // cycle is off), leaving the synchronisation scheduler, the permit barrier and the attempt
  // with `type` over every partner (true when a partner must be asked again with the full type).
  uint32_t ThreadAutoSync();
  bool AutoSyncStorageFit();
  void WithdrawFromSyncScheduler();
  void PassAutoSyncBarrier();
  void AutoSyncAttempt();
  bool AutoSyncOverPartners(uint32_t type, bool* restore, bool* started);
  uint32_t ThreadControlCache();
  uint32_t ThreadWriteOrderUpkeep();
  // The scheduler's first steps: the partners' access record, the registration with the
  // service's scheduler, and the node types that have cycles. 0 when the thread is to run.
  uint32_t PrepareScheduler();
  uint32_t ThreadScheduler();
  uint32_t ScheduledSnapshot(uint64_t now);
  // Every worker thread stopped and waited for (the device closes or goes).
  void StopWorkerThreads();

  ClientWriteBlocker write_blocker_;
  // Request tasks for reuse: one pool for the partners' commands, one for the others. The
  // device owns the tasks its pools hold.
  CTaskPool m_PartnerTaskPool;
  CTaskPool m_ClientTaskPool;

  std::mutex tasks_lock_;
  std::vector<CAsyncTaskCustom*> tasks_;  // owned, guarded by tasks_lock_
  // A snapshot creation task as the list shows it: its id, its status and record at the look.
  struct RunningCreation {
    uint64_t task_id = 0;
    bool global = false;
    uint32_t status = 0;
    SnapshotInformation record{};
  };
  // The creation tasks listed, those that still run only unless `ended_too`.
  std::vector<RunningCreation> RunningCreations(bool ended_too);
  // The disconnection routines handed to the service: they run with this device.
  HandedRoutines client_disconnections_;
  // The same for the requests to partners to leave (AskPartnerToLeave).
  HandedRoutines partner_leave_requests_;
  // The partners those requests are under way for, one request each.
  LeaveRequestsUnderWay leave_requests_under_way_;
  // And for the passing on of a gone partner's writes (PassOnWritesOfGonePartner).
  HandedRoutines gone_partner_writes_;
  // And for the passing on of a partner's resize (PassOnResizeOfGonePartner).
  HandedRoutines resize_pass_ons_;
  std::mutex resize_by_partner_lock_;
  ResizeByPartner resize_by_partner_;  // guarded by resize_by_partner_lock_
  // The last references of removed partners, dropped on threads of their own.
  PartnerEnds removed_partner_ends_;
  // The administrator's removals under way here, which a partner's same removal joins.
  RemovalsUnderWay removals_under_way_;
  // The partners removed here lately, which the administrator's removal counts as done.
  RecentRemovals recent_removals_;
};

}  // namespace duplane
