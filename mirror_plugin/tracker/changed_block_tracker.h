// CChangedBlockTracker: the changed-block tracker of one mirrored device. It records every write
// of the device, in time order, in pages that it appends to journal files; each sealed journal is
// one snapshot of the device. It works in the replicator role (a synchronous node that ships its
// journals to an asynchronous replica) or the replica role (which receives them), fixed when it
// is initialised. Its persistent state lives under the `replication` element of the device
// storage in the device header; every change there is saved at once.
//
// All journal work runs on the tracker's own thread, as commands posted to it, with a timer that
// expires every period of its times (20 s by default) of the process's current clock. The public
// operations may be called from any thread; they take the tracker's recursive lock (before the
// header document's lock, never after it). Results are Windows system error codes, 0 on success.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/journal_format.h"
#include "mirror_plugin/tracker/replica_caller.h"
#include "mirror_plugin/tracker/replicator_warnings.h"
#include "mirror_plugin/tracker/tracker_codes.h"
#include "mirror_plugin/tracker/tracker_times.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {

class HeaderDocument;
class HeaderNodeRef;
class JournalDevice;
class JournalFile;
class JournalPage;
class ReplicationPartner;
class TrackerStorage;

inline constexpr uint32_t kTrackerPageSize = 0x800000;
inline constexpr uint32_t kTrackerFlushSlots = 16;

// The arguments of the journal queries: the snapshot id asked for and the answer.
struct JournalLocationQuery {
  uint8_t id[journal::kIdSize] = {};
  std::string location;  // the journal file's path
};
struct JournalPagesQuery {
  uint8_t id[journal::kIdSize] = {};
  uint64_t pages = 0;
};

// The replication in progress (command kGetProgress): the id of the snapshot being sent and
// how much of it went, in percent; 0xFF bytes and 255 while unknown.
struct ReplicationProgress {
  uint8_t id[journal::kIdSize];
  uint8_t percent;
};

// What the device hands to Initialize.
struct TrackerSetup {
  ssc::ServiceCallback event_callback = nullptr;  // the plug-in's registered service callback
  void* event_context = nullptr;
  std::string device_name;
  uint8_t tracker_id[journal::kIdSize] = {};  // identity of the tracked storage; all zero: none
  HeaderDocument* header = nullptr;
  bool replicator = false;
  uint64_t frozen_time = 0;  // the header's `freezed`, Unix seconds
  TrackerStorage* storage = nullptr;
  ReplicationPartner* remote = nullptr;  // the replicator's replica; none on a replica
  bool start_suspended = false;
  // The replicator warns (event 807) when more snapshots than this wait to be sent; 0: never.
  uint32_t replication_threshold = 0;
  TrackerTimes times;
};

// The replication's figures, as the device reports them.
struct ReplicationState {
  int32_t status = 4;  // 1 replicating, 2 waiting, 4 idle
  uint32_t pending = 0;
  uint64_t last_replicated = 0;  // Unix seconds
  uint64_t replicating = 0;
  uint64_t next_scheduled = 0;
};

class CChangedBlockTracker {
 public:
  CChangedBlockTracker();
  // Deinitializes a running tracker first.
  virtual ~CChangedBlockTracker();
  CChangedBlockTracker(const CChangedBlockTracker&) = delete;
  CChangedBlockTracker& operator=(const CChangedBlockTracker&) = delete;

  // Opens the journals the header names (creating the first ones on a first start) and starts
  // the tracker thread: tracking, or suspended (the replicator always starts suspended; a replica
  // as its header's `state` says). 87 for a missing callback, name, id, header or storage; 6643
  // when running; 1115 while an earlier thread is still held; 1627 for an unreadable
  // `replication` element; 13 for a journal path of 260 characters or more; 6632 when the
  // newest journal stays sealed. A failure leaves the tracker in state 0 with no thread. A
  // replicator whose journals are lost or damaged reports it (event 806) and has its replica
  // copied whole before it ships again.
  uint32_t Initialize(const TrackerSetup& setup);
  // Writes the last recorded writes to the journal, stops the thread and closes the journals
  // (their files and header entries stay for the next Initialize). From the tracker thread it
  // does not wait for itself.
  uint32_t Deinitialize();
  // Starts tracking a suspended tracker (its persisted suspension removed): 0 also when it
  // tracks already; 6643 in another state; 1627 when the header cannot be changed.
  virtual uint32_t Resume();
  // Suspends tracking (persisted in the header) and resets replication: 6643 unless tracking or
  // suspended; 1627 when the header cannot be changed.
  virtual uint32_t Suspend();

  // Runs command `type` at `time` (0: now) with `argument` (owned by the caller) on the tracker
  // thread: asynchronous ones return 0 once queued, synchronous ones the command's result.
  // 6643 without a thread, and for any type but kStop unless tracking or suspended. Commands
  // posted by the tracker thread itself are always asynchronous.
  uint32_t PostCommand(TrackerCommand type, uint64_t time, void* argument, bool asynchronous);

  // Recording. RecordWrite appends one write (time 0: now) to the current page: 6643 unless
  // tracking; 87 for data larger than a page's data area or more than 65535 sectors. A full
  // page goes to the journal first. FlushCurrentPage hands a page that holds records to the
  // tracker thread, waiting while 16 pages wait for their write; with `may_wait` false (a
  // storage completion, whose thread serves every device of the node) it never waits: the page
  // goes beyond the 16, and WaitForRoom holds the next writes until the thread wrote it.
  virtual uint32_t RecordWrite(uint64_t first_lba, uint32_t sector_count, const void* data,
                               uint32_t length, uint64_t time, bool may_wait = true);
  uint32_t FlushCurrentPage(bool asynchronous, bool may_wait = true);
  // Waits while pages handed over beyond the 16 wait for their write (at once when none does):
  // the gate a write passes before it goes to the storage, on a thread that may wait and holds
  // nothing a write in flight needs. So the pages beyond the 16 are at most one a write that
  // was in flight when the 16 were taken. Never from the tracker thread.
  void WaitForRoom();
  // The replica's pages from its replicator: a page's header and descriptor table, then its
  // records' data at page offsets (6642 without a page begun). A page begins only while the
  // replica tracks (6643 otherwise), so that no page its replicator counts delivered is dropped.
  uint32_t AddPageMetadata(const uint8_t* image, size_t length, uint32_t page_size);
  uint32_t AddPagePayload(const void* data, size_t length, uint32_t page_offset);

  // Seals the newest journal as a snapshot with `id` (at most 32 bytes; none: a journal without
  // snapshot, as Initialize makes them) and opens a new one, after every earlier write reached
  // the sealed one. 6643 unless tracking or suspended; 112 when no journal storage has 128 MiB
  // free; 87 for a device name that would leave the journal folder; 1627 when the header
  // cannot take the journal's entry.
  virtual uint32_t CreateSnapshot(const uint8_t* id, size_t id_length, uint64_t time,
                                  const char* name, const char* description);
  // Deletes the snapshots up to the one sealed with `id` (it stays, emptied, as the marker of
  // the newest snapshot a replica holds); an id of 4 bytes is a synchronisation id and names
  // the snapshot of any type sealed with it; without an id every snapshot (a purge), the open
  // journal emptied and kept. 6635 without snapshots, 1168 for an id no journal carries, 6616
  // where the replication's position forbids it, 6643 while nothing is being sent (not a purge).
  virtual uint32_t DeleteSnapshots(const uint8_t* id, size_t id_length);
  uint32_t Purge() { return DeleteSnapshots(nullptr, 0); }
  // The replicator's journals were emptied while its replica still depends on them (a restore
  // that could not vouch for them): the replica waits for a whole copy, asked for at each timer
  // expiry until its start purges and resumes the tracker. Nothing on a replica.
  virtual void RequireReplicaFullCopy();
  // Records whether the replica waits for a whole copy that has not ended well: set as such a
  // copy starts (or is found needed), cleared only when one ends well. Kept in the header, so a
  // replicator stopped or killed during the copy copies the replica again before it ships
  // anything; pages sent to a half-copied replica would make it count itself in step with data
  // it never had. Nothing on a replica.
  void MarkReplicaFullCopy(bool due);
  // Deletes the storage snapshots of `type` (and then those marked for deletion) on a storage
  // that keeps snapshots, all but those whose sync id is in `keep`, the replica's newest and the
  // replicator's pair being sent: 6643 unless tracking or suspended over such a storage (or, on
  // the replicator, while no pair is being sent).
  uint32_t DeleteStorageSnapshotsExcept(uint32_t type, const std::vector<uint32_t>& keep);
  // True when a replica presents its frozen or mounted point.
  bool IsFrozen();
  // Reads `sector_count` sectors from `first_lba` as a replica that keeps region maps presents
  // them, into `buffer` of `length` bytes: each sector from the newest journal of the view that
  // holds it, from the storage when none does. The view ends at the mounted journal while one
  // is mounted, else at the newest journal (the one still receiving pages included). Runs on
  // the tracker thread, so that no journal goes or grows while it is read. 6643 without a
  // thread or on any other tracker; 122 for a buffer shorter than the sectors; 6606 for a map
  // that cannot be read or names data outside its journal's pages; 6639 for a failed read.
  uint32_t ReadRegion(uint64_t first_lba, uint32_t sector_count, void* buffer, size_t length);
  // Whether this tracker keeps region maps of a replica's journals (from Initialize on).
  bool keeps_region_maps() const { return mapping_ && !replicator_; }

  // The replicator's figures: 6643 unless a replicator tracking or suspended, 1627 without a
  // `replication` element. The next scheduled time is the schedule entry's start advanced by
  // its two intervals until it is not earlier than now (its start when they add up to 0).
  virtual uint32_t GetReplicationState(ReplicationState* state);

  // Removes the count of pages put into storage snapshots: 0 also when there was none; 6645
  // when the header cannot be saved, 6639 when it cannot be read.
  uint32_t ClearPagesProgress();

  // Sets the frozen (restoring, or without mapping) or mounted point: 1287 without a
  // `replication` element; 87 on a mapping replica when no sealed journal has that seal time.
  uint32_t Mount(uint64_t time, bool restoring);

  TrackerState state() const { return static_cast<TrackerState>(state_.load()); }
  uint64_t frozen_time() const { return frozen_time_; }
  bool replicator() const { return replicator_; }
  // Whether a round runs: a replicator's shipping round or a replica's update round, started
  // by an update step (command 9 or the timer) and carried on by the transfer steps it queues.
  // An update step given while one runs starts no other.
  bool round_running() const { return busy_; }
  // The number of journals, the replica's base journal included.
  size_t JournalCount();

 protected:
  // The timer's work, on the tracker thread at each expiry (`expiry`: Unix seconds).
  virtual void OnTimer(uint64_t expiry);

 private:
  struct Command;
  using JournalList = std::list<std::unique_ptr<JournalFile>>;

  uint32_t ThreadMain();
  // Runs the queued commands: true once the Stop command ran.
  bool RunQueued();
  // Makes a call to the replica on the replicator's caller thread; the tracker thread meanwhile
  // carries out the journal's own commands that reach the front of its queue. The call's
  // result; kCancelled when what ran meanwhile reset the replication, whose round is then over.
  uint32_t CallReplica(const std::function<uint32_t()>& call);
  // The queued commands from the front for as long as they are the journal's own work: pages,
  // snapshots and queries, which no call to the replica may hold.
  void ServeDuringReplicaCall();
  void ExecuteCommand(Command* command);
  uint32_t RunCommand(Command& command);
  bool OnTrackerThread() const;
  // Forgets the configuration, as a fresh construction would have it.
  uint32_t StopCommand();
  uint32_t SuspendCommand();
  // The replicator stops recording after a failure: reported (event 806), suspended, and the
  // replica, which from now on misses writes, is to be copied whole.
  void SuspendForFullCopy(uint32_t error);
  void ResetReplication();
  uint32_t InitializeLocked(const TrackerSetup& setup);
  uint32_t OpenJournals();
  // The replicator's journals, of which `unreadable` cannot be opened (`error`), cannot be
  // shipped without a gap: they go, files and entries, and the replica is to be copied whole.
  uint32_t DropJournals(const std::string& unreadable, uint32_t error);
  uint32_t StartJournals();
  // Closes the journals and empties the page pool.
  void ReleaseJournals();

  // The device storage's `replication` element of the header; empty when there is none.
  HeaderNodeRef Replication();
  uint64_t Now() const;

  // The first snapshot journal: the replica's base journal is no snapshot.
  JournalList::iterator FirstSnapshotJournal();
  size_t SnapshotJournalCount() const;

  struct JournalAddition;

  // The page pool (at most 16 idle pages; a page released while the lock is busy is destroyed).
  std::unique_ptr<JournalPage> AcquirePage(uint32_t* error);
  void ReleasePage(std::unique_ptr<JournalPage> page);
  // The timer's ageing of the current page: one whose last record is a page age old is flushed.
  void AgeCurrentPage(uint64_t expiry);
  uint32_t FlushPageCommand(JournalPage* page);
  uint32_t AppendToMappedJournal(JournalPage& page);
  void ReportFailure(uint32_t error);

  // Journals: the journal storage to use, a new journal's unique name, and a journal file opened
  // (or created) for this tracker; `*journal` stays null when an existing file is missing.
  uint32_t ChooseJournalStorage(std::string* folder, HeaderNodeRef* storage);
  // Makes the chosen journal folder again when it is gone (its journals with it).
  uint32_t MakeJournalFolder(const std::string& folder);
  uint32_t OpenJournal(const std::string& path, uint64_t time, bool create,
                       std::unique_ptr<JournalFile>* journal);
  uint32_t AddJournalCommand(JournalAddition& addition, uint64_t time);
  // The first snapshot journal sealed with `id` (and `seal_time` unless 0); the list end with
  // `*error` 1168 (6635 on a replica without snapshot journals, 87 without an id).
  JournalList::iterator FindJournalBySnapshot(const uint8_t* id, size_t id_length,
                                              uint64_t seal_time, uint32_t* error);
  // The replicator's sender: an update step finds where the replica stands and starts a round
  // of transfer steps, each sending for about a second.
  uint32_t ReplicatorUpdateStep();
  uint32_t ReplicatorTransferStep(JournalPage* page);
  uint32_t SendFromPage(JournalPage& page);
  uint32_t EndRound(JournalPage* page, uint32_t result);
  uint32_t FreeFlushSlots() const;
  // Gives back the place of a page the thread wrote or dropped: one beyond the 16 first.
  void ReturnFlushSlot();
  uint32_t GetProgressCommand(ReplicationProgress* progress);
  // The sender over a storage that keeps snapshots: a round finds the replica's newest snapshot
  // here and sends the next one as the blocks that changed since, read from the opened
  // snapshot, one piece a step; the replica then takes the same snapshot.
  uint32_t StorageReplicationRound();
  uint32_t StorageTransferStep();
  // Has the replica take the snapshot whose difference it now holds, and moves to the next.
  uint32_t FinishStorageSnapshot();
  uint32_t EndStorageRound(uint32_t result);
  // Cancels an open difference query and forgets its blocks, so that the next step asks again.
  void DropDifference();
  // The timer's warnings on the replicator: the newest journal's volume low on space (2304),
  // and more snapshots waiting than the threshold (807).
  void CheckFreeSpace();
  void CheckPendingThreshold(uint64_t now);

  // The replica's update: an update step recovers where the storage stands (repairing a page
  // that was in flight) and starts a round of transfer steps, each applying one page.
  uint32_t ReplicaUpdateStep();
  uint32_t RecoverPosition(JournalPage& q, JournalPage& r, uint64_t frozen);
  uint32_t RecoverByBoundary(JournalFile& h, JournalPage& q, uint64_t frozen);
  uint32_t StartReplicaRound();
  uint32_t ReplicaTransferStep(JournalPage* page);
  uint32_t EndReplicaRound(JournalPage* page, uint32_t result);
  // Applies page `index` of `h` to the storage, its counterpart first written to the base
  // journal and then put in its place.
  uint32_t ApplyPage(JournalFile& h, JournalPage& p, int64_t index, bool forward,
                     uint64_t frozen);
  // Moves the journal being applied to the next one with pages in the direction.
  uint32_t AdvanceJournal(bool forward, uint64_t frozen);

  struct Deletion {
    uint8_t id[journal::kIdSize] = {};
    bool up_to = false;
    // The id is a synchronisation id alone: it names the snapshot whatever its type.
    bool any_type = false;
  };
  uint32_t DeleteSnapshotsCommand(const Deletion& deletion);
  // Over a storage that keeps snapshots of its own, the tracker's snapshots are the storage's.
  struct StorageSnapshotRequest {
    uint64_t time = 0;
    uint8_t id[journal::kIdSize] = {};  // sync id in bytes 0-3, type in 4-7
    std::string name, description;
  };
  bool StorageSnapshotMode() const;
  uint32_t CreateStorageSnapshotCommand(const StorageSnapshotRequest& request);
  // Those still to replicate (the replicator) or the newest (the replica), as journal headers
  // whose seal id starts with the snapshot's sync id.
  uint32_t ListStorageSnapshotsCommand(std::vector<journal::JournalHeader>* headers);
  uint32_t DeleteStorageSnapshotsCommand(const Deletion& deletion);
  struct StorageSnapshotExceptions {
    uint32_t type = 0;
    std::vector<uint32_t> keep;  // sync ids
  };
  uint32_t DeleteStorageSnapshotsExceptCommand(StorageSnapshotExceptions& exceptions);
  // Deletes the journals of [first, end) with their entries, emptying `end` when asked.
  uint32_t RemoveJournals(JournalList::iterator first, JournalList::iterator end, bool empty_end);
  uint32_t TrimLogEndCommand();
  struct RegionRead;
  uint32_t ReadRegionCommand(const RegionRead& read);
  bool IsFrozenCommand();
  // The place of a journal in the list, for comparing positions.
  size_t PositionOf(JournalList::iterator journal);
  // The journal queries, on the tracker thread.
  uint32_t ListJournalsCommand(std::vector<journal::JournalHeader>* headers);
  uint32_t GetJournalNameCommand(JournalLocationQuery* query);
  uint32_t GetPagesCountCommand(JournalPagesQuery* query);
  uint32_t ListSnapshotsCommand(std::vector<journal::JournalHeader>* headers);
  uint32_t GetLastSnapshotCommand(journal::JournalHeader* header);
  // The entry of the journal at `path` in the header; empty when there is none.
  HeaderNodeRef JournalEntry(const std::string& path);

  ssc::ServiceCallback event_callback_ = nullptr;
  void* event_context_ = nullptr;
  std::string device_name_;
  std::atomic<int32_t> state_{0};
  uint8_t tracker_id_[journal::kIdSize] = {};
  HeaderDocument* header_ = nullptr;
  // A replication (replicator) or update (replica) round runs: from the update step that
  // started it to the transfer step that ends it. Read by other threads too (round_running).
  std::atomic<bool> busy_{false};
  // The replicator's replica misses writes or holds a copy that did not end: it waits for a
  // whole copy, whose start purges the journals and whose end clears this; until then no round
  // ships anything. Kept in the header's `replication` element (MarkReplicaFullCopy); set by
  // the device's threads too.
  std::atomic<bool> full_copy_needed_{false};
  // Read by the device's threads too (keeps_region_maps), while a stop clears them.
  std::atomic<bool> mapping_{false};
  std::atomic<bool> replicator_{false};
  TrackerStorage* storage_ = nullptr;
  ReplicationPartner* remote_ = nullptr;
  uint64_t difference_context_ = 0;
  std::vector<uint64_t> difference_blocks_;  // first sectors of the current part's blocks
  uint32_t difference_block_size_ = 0;       // bytes; 0 until a difference query is open
  std::unique_ptr<JournalDevice> snapshot_reader_;  // the storage snapshot being sent
  uint64_t blocks_sent_ = 0;  // of the current difference
  std::atomic<uint64_t> frozen_time_{0};
  uint64_t position_time_ = 0;
  JournalList snapshots_;
  JournalList::iterator cur_snap_;
  JournalList::iterator mounted_;
  uint32_t low_snapshot_id_ = 0;
  uint32_t high_snapshot_id_ = 0;
  int64_t page_index_ = 0;
  uint32_t cur_send_ = 0;
  uint32_t chunk_size_;
  int32_t status_;
  uint32_t pending_ = 0;
  uint64_t last_replicated_time_ = 0;
  uint64_t next_snapshot_time_ = 0;
  uint64_t last_write_time_ = 0;
  uint32_t replication_threshold_ = 0;
  TrackerTimes times_;
  ReplicatorWarnings warnings_;
  std::vector<std::unique_ptr<JournalPage>> pool_;
  std::unique_ptr<JournalPage> current_;
  os::Semaphore flush_slots_{kTrackerFlushSlots, kTrackerFlushSlots};
  // The pages handed over beyond the flush slots, and the gate that is open while there are
  // none; both guarded by overdraft_lock_.
  std::mutex overdraft_lock_;
  uint32_t overdrawn_ = 0;
  os::Event room_{os::EventReset::kManual, true};

  // The tracker thread's queue of commands and its wake-up.
  std::mutex queue_mutex_;
  std::deque<Command*> queue_;
  os::Event queued_{os::EventReset::kAuto, false};
  bool timer_armed_ = false;
  uint64_t next_expiry_ms_ = 0;  // monotonic milliseconds of the current clock
  std::unique_ptr<os::Thread> thread_;
  std::atomic<uint32_t> thread_id_{0};
  ReplicaCaller replica_calls_;  // the replicator's; stopped with the tracker thread
  uint64_t replication_resets_ = 0;  // on the tracker thread

  os::RecursiveMutex lock_;
};

}  // namespace duplane
