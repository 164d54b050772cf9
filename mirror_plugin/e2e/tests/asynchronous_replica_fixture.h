// A mirror of two synchronous nodes and an asynchronous replica (node 3), made through the
// control protocol and set up until the replica's first whole copy has ended: node 1 then
// tracks the clients' writes and ships them to the replica, in journals over images without
// snapshots of their own, or as the differences of snapshots over images that keep them. The
// fixture of the tests that drive the replication through real nodes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

inline constexpr uint64_t kReplicaImageMib = 16;
inline constexpr size_t kReplicaNode = 3;
inline constexpr uint32_t kReplicaFullSynchronization = 1;
inline constexpr std::chrono::seconds kReplicaLimit{120};
inline constexpr size_t kReplicaChunk = 1 << 20;
inline constexpr uint64_t kReplicaChunkBlocks = kReplicaChunk / 512;
inline constexpr char kReplicaInitiator[] = "iqn.2026-12.local.lumivane:replica-test";
inline constexpr char kReplicaPointTarget[] = "iqn.2026-12.local.lumivane:replica-point";

// The trackers' pace on every node (20 s and 20 s by default): a write reaches the replica
// about a page age and a timer period after it was made. The page age stays long enough that a
// kill or a close right after a write comes before its page reaches the journal.
inline constexpr uint32_t kTrackerTimerMilliseconds = 500;
inline constexpr uint32_t kTrackerPageAgeSeconds = 3;

inline std::string TrackerSettings(uint32_t timer_milliseconds) {
  return "tracker_timer_ms=" + std::to_string(timer_milliseconds) +
         "\ntracker_page_age_s=" + std::to_string(kTrackerPageAgeSeconds) + "\n";
}

class AsynchronousReplicaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.SetPluginSettings(plugin_settings_, &error)) << error;
    ASSERT_TRUE(mirror_.SetAsynchronousReplica(kReplicaNode, &error, synchronous_)) << error;
    if (!replica_follows_its_copy_) {
      std::ofstream(mirror_.nodes().node(kReplicaNode).data_folder + "/config/duplane.conf",
                    std::ios::app)
          << "sync_poll_ms=" << kHeldPollMilliseconds << "\n";
    }
    mirror_.SetAsynchronousImages(asynchronous_images_);
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kReplicaImageMib, &error)) << error << Output();
    ASSERT_TRUE(mirror_.StartSynchronization(kReplicaFullSynchronization, &error)) << error;
    ASSERT_TRUE(mirror_.WaitLinked(kReplicaLimit, &error)) << error << Output();
    // Node 1 takes a replica's request only once its own initial synchronisation is over. Node 2
    // is not waited for: its first copy from node 1 may run while the replica is fed and written.
    ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
        << "node 1 did not come in step" << Output();
    // Over storage snapshots the replica's copy is taken from a snapshot of both synchronous
    // nodes, which is not taken while one of them synchronizes, and node 1 takes the replica's
    // request only while it holds a snapshot.
    if (synchronous_ == MirrorNodes::SynchronousStorage::kSnapshots) {
      ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
          << "node 2 did not come in step" << Output();
      const std::string base = TakeSnapshot("base");
      ASSERT_NE(base.find("CreateSnapshot="), std::string::npos) << base << Output();
    }
    // The replica asks its replicator for its data; from then on node 1 tracks its writes. It is
    // refused while node 2's first copy still runs, and while node 1's copy of the base snapshot
    // is still being taken, and asked again. Node 1, whose journals began empty, also starts the
    // replica's whole copy by itself at an expiry of its tracker's timer: a request that meets
    // that copy is refused, and the copy under way is the one asked for.
    const auto copyStarted = [&] {
      return Occurrences(mirror_.LogTail(1, 1 << 24), "full synchronisation of the asynchronous replica '" +
                                                          MirrorNodes::TargetOf(kReplicaNode) + "' has started") != 0;
    };
    std::string asked;
    ASSERT_TRUE(Eventually([&] {
      if (copyStarted()) return true;
      asked = mirror_.Line(kReplicaNode, "control mirror -Synchronize:\"\" -SynchronizationType:\"1\" "
                                         "-SynchronizerTargetName:\"" +
                                             MirrorNodes::TargetOf(1) + "\"");
      return asked.find("Synchronize=Completed") != std::string::npos || copyStarted();
    })) << asked << Output();
    // "Completed" says only that node 1 took the request: the copy runs on node 1 afterwards, and
    // a write during it can reach the replica by the copy and by a journal alike. A replica never
    // reports itself synchronized; it is through when it reports its copy complete (event 788),
    // not merely when it leaves its synchronizing state: a request that met node 1's own copy
    // leaves it too, as a failed one (789).
    const auto replica_saw_the_end = [&] {
      return Occurrences(mirror_.LogTail(kReplicaNode, 1 << 24),
                         "event 788 (type 1) '" + MirrorNodes::TargetOf(kReplicaNode) + "'") != 0;
    };
    if (replica_follows_its_copy_) {
      ASSERT_TRUE(Eventually(replica_saw_the_end)) << "the replica's first copy did not end" << Output();
    } else {
      ASSERT_TRUE(Eventually([&] {
        return Occurrences(mirror_.LogTail(1, 1 << 24), "event 782 (type 1) '" + MirrorNodes::TargetOf(1) +
                                                            "', '" + MirrorNodes::TargetOf(kReplicaNode) + "'") != 0;
      })) << "node 1 did not end the replica's first copy" << Output();
      ASSERT_FALSE(replica_saw_the_end()) << "the replica's held poll saw its copy end" << Output();
    }
    setup_requests_ = ReplicaRequests();
    Connect();
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  // How often node 1 was asked by the replica for a synchronisation.
  size_t ReplicaRequests() {
    return Occurrences(mirror_.LogTail(1, 1 << 24),
                       MirrorNodes::TargetOf(kReplicaNode) + " has requested the");
  }
  void Connect() {
    client_ = ServingSession(mirror_, 1, kReplicaInitiator);
    ASSERT_TRUE(client_) << Output();
  }
  std::string Output() { return NodeLogs(mirror_); }
  // Both ends' snapshot lists, which a round compares.
  std::string SnapshotLists() {
    const std::string list = "control mirror -GetSnapshotsList:\"\"";
    return "node 1's snapshots:\n" + mirror_.Line(1, list) + "the replica's snapshots:\n" +
           mirror_.Line(kReplicaNode, list);
  }

  // Writes `data` at `first_block` through node 1 and keeps it in the expected image.
  void Write(uint64_t first_block, std::vector<uint8_t> data) {
    ASSERT_TRUE(WriteThrough(client_.get(), first_block, data)) << Output();
    std::copy(data.begin(), data.end(), expected_.begin() + first_block * 512);
    last_block_ = first_block;
    last_length_ = data.size();
  }
  // Unmaps `ranges` through the client in one UNMAP; they read as zeros from then on.
  void Unmap(std::vector<unmap_list> ranges) {
    scsi_task* task = iscsi_unmap_sync(client_.get(), 0, 0, 0, ranges.data(),
                                       static_cast<int>(ranges.size()));
    ASSERT_TRUE(task != nullptr && task->status == SCSI_STATUS_GOOD) << Output();
    scsi_free_scsi_task(task);
    for (const unmap_list& range : ranges) {
      std::fill_n(expected_.begin() + static_cast<std::ptrdiff_t>(range.lba * 512),
                  size_t{range.num} * 512, uint8_t{0});
    }
    last_block_ = ranges.back().lba;
    last_length_ = size_t{ranges.back().num} * 512;
  }
  // Writes the block `pattern` over `blocks` blocks from `first_block` in one WRITE SAME(10).
  void WriteSame(uint64_t first_block, uint16_t blocks, std::vector<uint8_t> pattern) {
    scsi_task* task = iscsi_writesame10_sync(client_.get(), 0, static_cast<uint32_t>(first_block),
                                             pattern.data(), 512, blocks, 0, 0, 0, 0);
    ASSERT_TRUE(task != nullptr && task->status == SCSI_STATUS_GOOD) << Output();
    scsi_free_scsi_task(task);
    for (uint16_t i = 0; i < blocks; ++i) {
      std::copy(pattern.begin(), pattern.end(),
                expected_.begin() + static_cast<std::ptrdiff_t>((first_block + i) * 512));
    }
    last_block_ = first_block;
    last_length_ = size_t{blocks} * 512;
  }
  // How often node 1 started a whole copy of the replica.
  size_t ReplicaFullCopies() {
    return Occurrences(mirror_.LogTail(1, 1 << 24), "full synchronisation of the asynchronous replica '" +
                                                        MirrorNodes::TargetOf(kReplicaNode) + "' has started");
  }
  // Whether `done` holds, asked again after a round trip to node 1 until `kReplicaLimit` is up: the
  // replication runs on the nodes' own timers.
  bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kReplicaLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      mirror_.Description(1);
    }
    return true;
  }
  // The replica's image holds every write, and node 1 has nothing left to send. Journals go in
  // order: the whole image is read back only once the newest write is there (read at every ask,
  // it kept a loaded machine busy and the nodes waiting).
  bool Replicated() {
    const auto newest = expected_.begin() + static_cast<std::ptrdiff_t>(last_block_ * 512);
    const std::vector<uint8_t> last(newest, newest + static_cast<std::ptrdiff_t>(last_length_));
    return Eventually([&] {
      return mirror_.DescriptionValue(1, "ha_tracker_status") == "2" &&
             mirror_.DescriptionValue(1, "ha_tracker_pending") == "0" &&
             ImageBytes(mirror_.ImagePath(kReplicaNode), last_block_, last_length_) == last &&
             ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) == expected_;
    });
  }
  // A snapshot named `name` taken at node 1 (on both synchronous nodes): the reply.
  std::string TakeSnapshot(const std::string& name) {
    return mirror_.Line(1, "control mirror -CreateSnapshot:\"\" -SnapshotName:\"" + name +
                               "\" -SnapshotDescription:\"a point\"");
  }
  // Logs in to `target` at the replica, where a snapshot is mounted.
  IscsiContext ReplicaPoint(const char* target) {
    IscsiContext point(iscsi_create_context(kReplicaInitiator));
    iscsi_set_targetname(point.get(), target);
    iscsi_set_session_type(point.get(), ISCSI_SESSION_NORMAL);
    const std::string portal = test_support::StorageNodes::AddressOf(kReplicaNode) + ":" +
                               std::to_string(test_support::StorageNodes::kIscsiPort);
    if (iscsi_full_connect_sync(point.get(), portal.c_str(), 0) != 0) point.reset();
    return point;
  }
  // The sync id of the replica's snapshot named `name`; empty while it has none.
  std::string ReplicaSnapshot(const std::string& name) { return SnapshotOn(kReplicaNode, name); }
  // The same of node `n`'s snapshot, one still being taken too unless `wanted` asks for one made.
  std::string SnapshotOn(size_t n, const std::string& name,
                         SnapshotListed wanted = SnapshotListed::kIdGiven) {
    return SnapshotIdNamed(mirror_.Line(n, "control mirror -GetSnapshotsList:\"\""), name, wanted);
  }

  // The replica follows its first copy (polls node 1) at the product's pace, and SetUp ends once
  // it saw the copy end; when false its poll is held back beyond the copy and SetUp ends as soon
  // as node 1 ended the copy, before the replica knows.
  bool replica_follows_its_copy_ = true;
  static constexpr uint32_t kHeldPollMilliseconds = 120000;
  MirrorNodes::SynchronousStorage synchronous_ = MirrorNodes::SynchronousStorage::kJournals;
  bool asynchronous_images_ = false;  // the images' commands on the module's shared workers
  std::string plugin_settings_ = TrackerSettings(kTrackerTimerMilliseconds);  // every node's
  MirrorNodes mirror_{3};
  IscsiContext client_;
  std::vector<uint8_t> expected_ = std::vector<uint8_t>(kReplicaImageMib << 20, 0);
  uint64_t last_block_ = 0;
  size_t last_length_ = 0;
  size_t setup_requests_ = 0;  // the replica's requests until its first copy ended
};

}  // namespace duplane::e2e
