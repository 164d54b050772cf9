// A mirror of two synchronous nodes over images without snapshots of their own and an
// asynchronous replica over an image that keeps them, all made through the control protocol:
// node 1 tracks the clients' writes in journals and ships them to the replica, which takes each
// shipped snapshot as a snapshot of its storage. The replica shows a snapshot's point in time
// when it is mounted, comes back after a kill at the data an uninterrupted run gives, a
// replicator closed right after writes still ships every one of them once it is open again, and
// one killed before its last page reached its journal still has the replica end with its writes,
// also when it comes back alone and is restored with its own data.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/asynchronous_replica_fixture.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

TEST_F(AsynchronousReplicaTest, WritesReachTheReplicaAsJournalsAndItsSnapshotsKeepTheirPoint) {
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 1)));
  ASSERT_TRUE(Replicated()) << "the open journal did not reach the replica" << Output();
  const std::vector<uint8_t> at_first = expected_;

  // A snapshot seals the journal; the replica makes it a snapshot of its own storage.
  const std::string taken = TakeSnapshot("first");
  ASSERT_NE(taken.find("CreateSnapshot="), std::string::npos) << taken;
  std::string id;
  ASSERT_TRUE(Eventually([&] { return !(id = ReplicaSnapshot("first")).empty(); })) << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 2)));
  ASSERT_TRUE(Replicated()) << Output();

  // Mounted, the replica's snapshot shows the data of its point in time.
  const std::string mounted = mirror_.Line(
      kReplicaNode, "control mirror -MountSnapshot:\"" + id + "\" -TargetName:\"" + kReplicaPointTarget + "\"");
  ASSERT_NE(mounted.find("Completed"), std::string::npos) << mounted << Output();
  IscsiContext point = ReplicaPoint(kReplicaPointTarget);
  ASSERT_TRUE(point) << Output();
  EXPECT_TRUE(ReadThrough(point.get(), 0, kReplicaChunk) ==
              std::vector<uint8_t>(at_first.begin(), at_first.begin() + kReplicaChunk));
}

TEST_F(AsynchronousReplicaTest, AKilledReplicaResumesAndEndsWithTheReplicatorsData) {
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 3)));
  ASSERT_TRUE(Replicated()) << Output();
  mirror_.nodes().Kill(kReplicaNode);
  for (uint64_t chunk = 1; chunk <= 3; ++chunk) {
    ASSERT_NO_FATAL_FAILURE(Write(chunk * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 3 + chunk)));
  }
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(Write(4 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 7)));
  ASSERT_TRUE(Replicated()) << "the replica did not catch up after its restart" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(1), 0, expected_.size()));
  // It caught up through the journals, not by a synchronisation of its whole data again.
  EXPECT_EQ(ReplicaRequests(), setup_requests_);
}

// The replica gets no UNMAP: what the synchronous nodes unmapped reaches it as the zeros it
// reads as, in its place among the writes, through either node and of several descriptors.
TEST_F(AsynchronousReplicaTest, UnmapsAndWriteSamesReachTheReplicaInTheirWriteOrder) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(4 * kReplicaChunk, 30)));
  ASSERT_TRUE(Replicated()) << Output();
  // Ranges apart and one of 2 MiB, more than a journal record of zeros holds.
  ASSERT_NO_FATAL_FAILURE(Unmap({{100, 300}, {2048, 4096}, {7000, 10}}));
  ASSERT_NO_FATAL_FAILURE(WriteSame(3000, 500, RandomBytes(512, 31)));
  ASSERT_NO_FATAL_FAILURE(Write(2100, RandomBytes(64 * 1024, 32)));
  ASSERT_NO_FATAL_FAILURE(Unmap({{3100, 20}}));
  // Node 2's UNMAP reaches node 1 as its partner's, which node 1 unmaps and journals alike.
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  ASSERT_NO_FATAL_FAILURE(Write(6000, RandomBytes(kReplicaChunk / 2, 33)));
  ASSERT_NO_FATAL_FAILURE(Unmap({{6100, 200}, {150, 50}}));
  ASSERT_NO_FATAL_FAILURE(WriteSame(6150, 100, RandomBytes(512, 34)));
  ASSERT_TRUE(Replicated()) << "the replica holds data the synchronous nodes unmapped" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(1), 0, expected_.size()));
  EXPECT_EQ(ReplicaRequests(), setup_requests_);
}

// A client write larger than a journal page cannot be recorded: the replica, away when it came,
// is copied whole once it is back, and ends with that write.
TEST_F(AsynchronousReplicaTest, AWriteNoJournalPageHoldsHasTheReplicaCopiedWholeOnceItIsBack) {
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 35)));
  ASSERT_TRUE(Replicated()) << Output();
  const size_t copies = ReplicaFullCopies();
  const auto copiesEnded = [&] {
    return Occurrences(mirror_.LogTail(kReplicaNode, 1 << 24), "own sync status to 3 from 2");
  };
  const size_t ended = copiesEnded();
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(8 * kReplicaChunk, 36)));
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return ReplicaFullCopies() > copies; }))
      << "node 1 never copied its replica whole" << Output();
  ASSERT_TRUE(Eventually([&] { return copiesEnded() > ended; }))
      << "the replica's whole copy did not end" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(10 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 37)));
  ASSERT_TRUE(Replicated()) << "the replica lacks the write no journal held" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(1), 0, expected_.size()));
}

// The images run their commands on the image module's workers, which every device of a node
// shares (and their completions with them), as the mirrors the management makes do.
class SharedWorkersReplicaTest : public AsynchronousReplicaTest {
 protected:
  SharedWorkersReplicaTest() { asynchronous_images_ = true; }
};

// The replica frozen (SIGSTOP) under writes through node 1 heavier than its tracker's 16
// pages in waiting take: the device's writes may wait for the tracker, but the node's storage,
// whose workers every device shares, goes on serving, so a read through node 1 is answered
// within a client's time-out all the while; the replica thawed ends with node 1's data.
TEST_F(SharedWorkersReplicaTest, AFrozenReplicaUnderHeavyWritesHoldsNoReadAndEndsLevel) {
  constexpr size_t kWriters = 24;                 // more than the storage's worker threads
  constexpr int kReaderTimeoutSeconds = 8;
  constexpr uint64_t kReadBlock = 12 * kReplicaChunkBlocks;  // past every writer's range
  constexpr std::chrono::seconds kReadingTime{10};
  std::vector<IscsiContext> sessions;
  for (size_t w = 0; w < kWriters; ++w) {
    sessions.push_back(ServingSession(mirror_, 1, kReplicaInitiator + std::string("-w") + std::to_string(w)));
    ASSERT_TRUE(sessions.back()) << Output();
  }
  IscsiContext reader = ServingSession(mirror_, 1, kReplicaInitiator + std::string("-reader"));
  ASSERT_TRUE(reader) << Output();
  iscsi_set_timeout(reader.get(), kReaderTimeoutSeconds);
  test_support::ChildProcess& replica = mirror_.nodes().node(kReplicaNode).process;
  ASSERT_TRUE(test_support::FreezeChild(replica.pid()));
  std::atomic<bool> stop{false};
  std::atomic<size_t> written{0};
  std::vector<std::thread> writers;
  for (size_t w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w, session = std::move(sessions[w])] {
      std::vector<uint8_t> data = RandomBytes(kReplicaChunk, 60 + static_cast<uint32_t>(w));
      for (uint64_t i = w; !stop; ++i) {
        if (!WriteThrough(session.get(), (i % 8) * kReplicaChunkBlocks, data)) return;
        ++written;
      }
    });
  }
  size_t reads = 0;
  bool answered = true;
  const auto end = std::chrono::steady_clock::now() + kReadingTime;
  for (; answered && std::chrono::steady_clock::now() < end; ++reads) {
    answered = ReadThrough(reader.get(), kReadBlock, kReplicaChunk).size() == kReplicaChunk;
  }
  stop = true;
  ASSERT_TRUE(test_support::ThawChild(replica.pid()));
  for (std::thread& writer : writers) writer.join();
  EXPECT_TRUE(answered) << "a read through node 1 waited longer than " << kReaderTimeoutSeconds
                        << " s, after " << reads << " reads and " << written << " MiB written"
                        << Output();
  EXPECT_GT(written.load(), 16u * 8u) << "the writes did not outgrow the tracker's pages in waiting";
  ASSERT_TRUE(Eventually([&] {
    return mirror_.DescriptionValue(1, "ha_tracker_pending") == "0" &&
           ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
               ImageBytes(mirror_.ImagePath(1), 0, expected_.size());
  })) << "the thawed replica did not end with node 1's data" << Output();
}

TEST_F(AsynchronousReplicaTest, WritesThroughTheOtherSynchronousNodeReachTheReplicaToo) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 10)));
  // Node 2's clients' writes reach node 1 as its partner's writes: they are shipped all the same.
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 11)));
  ASSERT_TRUE(Replicated()) << "a write through node 2 did not reach the replica" << Output();
}

TEST_F(AsynchronousReplicaTest, WritesWhileTheReplicatorIsDownReachTheReplicaOnceItIsBack) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 12)));
  ASSERT_TRUE(Replicated()) << Output();
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  mirror_.nodes().Kill(1);
  // Node 2 alone takes these: node 1 learns of them only from its synchronisation.
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 13)));
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
      << "node 1 did not come in step again" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(2 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 14)));
  ASSERT_TRUE(Replicated()) << "a write node 2 took alone did not reach the replica" << Output();
}

TEST_F(AsynchronousReplicaTest, AWriteInTheKilledReplicatorsUnwrittenPageReachesTheReplica) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 18)));
  ASSERT_TRUE(Replicated()) << Output();
  // Done on both synchronous nodes and recorded in node 1's page, which reaches its journal only
  // at the next expiry of its 20 s timer: the kill comes before that, and the page is lost. Back
  // from an unclean stop, node 1 takes its whole copy from node 2 and records it, so the write
  // reaches the replica all the same.
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 19)));
  mirror_.nodes().Kill(1);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
      << "node 1 did not come in step again" << Output();
  ASSERT_TRUE(Replicated()) << "a write node 1 had done before its kill did not reach the replica"
                            << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));

  // Both synchronous nodes killed, node 1 alone comes back and is restored with its own data: it
  // purges the journals it cannot vouch for, so the replica is copied whole from it, and the
  // writes it takes alone from then on reach the replica without node 2.
  mirror_.nodes().Kill(2);
  mirror_.nodes().Kill(1);
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  const std::string restored = mirror_.Line(1, "control mirror -RestoreCurrentNode:\"\"");
  ASSERT_NE(restored.find("RestoreCurrentNode=Completed"), std::string::npos)
      << restored << Output();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Write(2 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 20)));
  ASSERT_TRUE(Replicated()) << "the replica of node 1 restored alone stayed behind" << Output();
}

TEST_F(AsynchronousReplicaTest, AReplicatorClosedAfterWritesShipsThemOnceOpenAgain) {
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 8)));
  ASSERT_TRUE(Replicated()) << Output();
  // Closed before its page aged out: the close writes the last records to the journal.
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 9)));
  client_.reset();
  ASSERT_EQ(mirror_.nodes().Stop(1), 0) << Output();
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Replicated()) << "the replica lacks writes node 1 recorded before its close"
                            << Output();
}

TEST_F(AsynchronousReplicaTest, AReplicatorThatLostItsJournalsHasTheReplicaCopiedWhole) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 15)));
  ASSERT_TRUE(Replicated()) << Output();
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  mirror_.nodes().Kill(1);
  // Node 1 comes back with no journal at all: what the replica missed is nowhere but its data.
  for (const auto& journal : std::filesystem::directory_iterator(
           mirror_.nodes().node(1).data_folder + "/volumes/C/journals")) {
    std::filesystem::remove(journal.path());
  }
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 16)));
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
      << "node 1 did not come in step again" << Output();
  ASSERT_TRUE(Eventually([&] {
    return Occurrences(mirror_.LogTail(1, 1 << 24), "synchronisation of the asynchronous replica "
                                                    "'" + MirrorNodes::TargetOf(kReplicaNode) +
                                                        "' has started") != 0;
  })) << "node 1 did not copy its replica whole" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(2 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 17)));
  ASSERT_TRUE(Replicated()) << "the replica did not take the whole copy and what followed it"
                            << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));
}

// The synchronous nodes' images keep snapshots of their own: node 1 keeps no journal and sends
// each snapshot the replica lacks as the blocks that changed since the replica's newest one.
class SnapshotReplicatorTest : public AsynchronousReplicaTest {
 protected:
  SnapshotReplicatorTest() { synchronous_ = MirrorNodes::SynchronousStorage::kSnapshots; }
};

TEST_F(SnapshotReplicatorTest, SnapshotsReachTheReplicaAsTheirDifferencesAlsoAcrossItsKill) {
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 21)));
  ASSERT_NO_FATAL_FAILURE(Write(5 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 2, 22)));
  const std::string taken = TakeSnapshot("first");
  ASSERT_NE(taken.find("CreateSnapshot="), std::string::npos) << taken;
  std::string first;
  ASSERT_TRUE(Eventually([&] { return !(first = ReplicaSnapshot("first")).empty(); }))
      << SnapshotLists() << Output();
  ASSERT_TRUE(Replicated()) << "the replica's data is not the snapshot's" << Output();
  const std::vector<uint8_t> at_first = expected_;

  // Killed while the next snapshot waits for it, the replica takes it once it is back.
  ASSERT_NO_FATAL_FAILURE(Write(kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 23)));
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk / 4, 24)));
  ASSERT_NE(TakeSnapshot("second").find("CreateSnapshot="), std::string::npos) << Output();
  mirror_.nodes().Kill(kReplicaNode);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return !ReplicaSnapshot("second").empty(); })) << Output();
  ASSERT_TRUE(Replicated()) << "the replica did not catch up after its restart" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(1), 0, expected_.size()));
  // It caught up by the differences, not by a synchronisation of its whole data again.
  EXPECT_EQ(ReplicaRequests(), setup_requests_);

  // Mounted, the replica's first snapshot shows the data of its point in time.
  const std::string mounted = mirror_.Line(kReplicaNode, "control mirror -MountSnapshot:\"" +
                                                             first + "\" -TargetName:\"" +
                                                             kReplicaPointTarget + "\"");
  ASSERT_NE(mounted.find("Completed"), std::string::npos) << mounted << Output();
  IscsiContext point = ReplicaPoint(kReplicaPointTarget);
  ASSERT_TRUE(point) << Output();
  EXPECT_TRUE(ReadThrough(point.get(), 0, 6 * kReplicaChunk) ==
              std::vector<uint8_t>(at_first.begin(), at_first.begin() + 6 * kReplicaChunk));
}

// Another console beside the test: over connections of its own it lists the snapshots of the
// nodes `watched` and reads their device's description, again and again until it is stopped.
class SnapshotWatcher {
 public:
  SnapshotWatcher(MirrorNodes& mirror, const std::vector<size_t>& watched) {
    std::string error;
    for (size_t n : watched) {
      connections_.push_back(mirror.Connect(n, &error));
      if (!connections_.back()) error_ = error;
    }
    if (!error_.empty()) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        for (auto& connection : connections_) {
          for (const char* line : {"control mirror -GetSnapshotsList:\"\"",
                                   "control mirror -GetSnapshotsList:\"\" -IncludeHASnapshots:\"yes\"",
                                   "control mirror -GetDeviceInfo:\"\""}) {
            const std::string reply = MirrorNodes::LineOn(*connection, line);
            if (reply.rfind("no reply", 0) == 0) {
              error_ = reply;
              return;
            }
            ++answered_;
          }
        }
      }
    });
  }
  ~SnapshotWatcher() { Stop(); }
  // Stops the watcher: what it found wrong, empty when every request was answered.
  std::string Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return error_;
  }
  size_t answered() const { return answered_; }

 private:
  std::vector<std::unique_ptr<CLVSocket>> connections_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> answered_{0};
  std::string error_;
};

// What `shown` holds of each point of a burst, chunk by chunk: the chunks where it differs from
// the data of each of `points` (named by `names`), and what each chunk holds: zeros, the data
// it has from one of the points on, or other data. Empty when it equals `points[expected]`.
std::string ShownAgainstPoints(const std::vector<uint8_t>& shown,
                               const std::vector<std::vector<uint8_t>>& points,
                               const std::vector<std::string>& names, size_t expected) {
  const auto chunk_of = [](const std::vector<uint8_t>& image, size_t c) {
    return std::vector<uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(c * kReplicaChunk),
                                image.begin() + static_cast<std::ptrdiff_t>((c + 1) * kReplicaChunk));
  };
  const size_t chunks = shown.size() / kReplicaChunk;
  if (std::equal(shown.begin(), shown.end(), points[expected].begin())) return "";
  std::string text = "it shows " + names[expected] + "'s point only in part;";
  for (size_t k = 0; k < points.size(); ++k) {
    std::string differing;
    for (size_t c = 0; c < chunks; ++c) {
      if (chunk_of(shown, c) != chunk_of(points[k], c)) differing += " " + std::to_string(c);
    }
    text += "\n  against " + names[k] + ": " + (differing.empty() ? "equal" : "chunks" + differing + " differ");
  }
  text += "\n  its chunks:";
  for (size_t c = 0; c < chunks; ++c) {
    const std::vector<uint8_t> held = chunk_of(shown, c);
    std::string what = "other data";
    if (std::all_of(held.begin(), held.end(), [](uint8_t b) { return b == 0; })) {
      what = "zeros";
    } else {
      for (size_t k = points.size(); k-- > 0;) {
        if (held == chunk_of(points[k], c)) what = "as from " + names[k] + " on";
      }
    }
    text += "\n    " + std::to_string(c) + ": " + what;
  }
  return text;
}

// Node 1 warns of this many pending snapshots.
constexpr uint32_t kReplicaThreshold = 2;

class AsynchronousReplicaBurstTest : public AsynchronousReplicaTest {
 protected:
  void SetUp() override {
    plugin_settings_ += "rpl_threshold=" + std::to_string(kReplicaThreshold) + "\n";
    AsynchronousReplicaTest::SetUp();
  }
  // The snapshot `name` taken at node 1, its task waited for when it runs on.
  void TakeSnapshot(const std::string& name) {
    const std::string outcome =
        Outcome(1, "-CreateSnapshot:\"\" -SnapshotName:\"" + name + "\" -SnapshotDescription:\"burst\"");
    ASSERT_EQ(outcome, "Completed") << name << Output();
  }
  // The names of the replica's snapshots in the order of its list.
  std::vector<std::string> ReplicaNames() {
    std::istringstream lines(mirror_.Line(kReplicaNode, "control mirror -GetSnapshotsList:\"\""));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("name=", 0) == 0) names.push_back(line.substr(5));
    }
    return names;
  }
  // Whether the replica holds each of `names` exactly once and in that order, among others.
  bool HoldsInOrder(const std::vector<std::string>& names, std::string* seen) {
    const std::vector<std::string> held = ReplicaNames();
    seen->clear();
    for (const std::string& name : held) seen->append(name).append(" ");
    size_t next = 0;
    for (const std::string& name : held) {
      const size_t count = static_cast<size_t>(std::count(held.begin(), held.end(), name));
      if (std::find(names.begin(), names.end(), name) != names.end() && count != 1) return false;
      if (next < names.size() && name == names[next]) ++next;
    }
    return next == names.size();
  }
  // What node `n` finally answers to the request `request` of the device: the text after its
  // "=", a task it starts followed to its end.
  std::string Outcome(size_t n, const std::string& request) {
    const std::string name = request.substr(1, request.find(':') - 1);
    std::string reply = mirror_.Line(n, "control mirror " + request);
    const std::string pending = "Pending: cmdId=";
    for (size_t at; (at = reply.find(pending)) != std::string::npos;) {
      const std::string id = reply.substr(at + pending.size(),
                                          reply.find_first_of("\r\n", at) - at - pending.size());
      if (!Eventually([&] {
            reply = mirror_.Line(n, "control mirror -Get" + name + "CmdStatus:\"\" -CmdId:\"" + id + "\"");
            return reply.find("Pending") == std::string::npos;
          })) {
        return "still pending: " + reply;
      }
    }
    const size_t equals = reply.find('=');
    if (equals == std::string::npos) return reply;
    return reply.substr(equals + 1, reply.find_first_of("\r\n", equals) - equals - 1);
  }
  static std::string Hex(const std::string& decimal) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", std::stoul(decimal));
    return text;
  }
  // One line to `n` on a connection of its own, sent on another thread while the test goes on.
  std::thread LineAside(size_t n, const std::string& line, std::string* reply) {
    std::string error;
    std::shared_ptr<CLVSocket> connection = mirror_.Connect(n, &error);
    *reply = error;
    if (!connection) return {};
    return std::thread([connection, line, reply] { *reply = MirrorNodes::LineOn(*connection, line); });
  }
};

TEST_F(AsynchronousReplicaBurstTest, SnapshotsFasterThanShippingReachTheReplicaOnceAndInOrder) {
  // A burst of snapshots that node 1 cannot ship while it is taken, since the replica's service
  // is stopped, while another console lists snapshots at both ends. (A burst that merely outran
  // node 1's rounds outran them only on a machine quick enough: under load its snapshots came as
  // slowly as the rounds took them, and none waited beyond the threshold.)
  SnapshotWatcher replicator_watcher(mirror_, {1});
  ASSERT_EQ(mirror_.nodes().Stop(kReplicaNode), 0) << Output();
  std::vector<std::string> burst;
  std::vector<std::vector<uint8_t>> images;
  for (uint32_t k = 0; k < 10; ++k) {
    ASSERT_NO_FATAL_FAILURE(Write(k * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 4, 20 + k)));
    burst.push_back("burst-" + std::to_string(k));
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(burst.back()));
    images.push_back(expected_);
  }
  const auto warnings = [&] { return Occurrences(mirror_.LogTail(1, 1 << 24), "event 807 (type"); };
  ASSERT_TRUE(Eventually([&] { return warnings() != 0; }))
      << "node 1 did not warn of more snapshots waiting than the threshold" << Output();
  // Back, the replica takes the burst; the expiry that begins its round still sees them waiting.
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  SnapshotWatcher replica_watcher(mirror_, {kReplicaNode});
  // The replica mounted at its first snapshot while the others are still on their way.
  std::string first;
  ASSERT_TRUE(Eventually([&] { return !(first = ReplicaSnapshot(burst[0])).empty(); })) << Output();
  // It is refused while the replica creates a shipped snapshot, as any snapshot operation is,
  // and asked again.
  std::string mounted;
  ASSERT_TRUE(Eventually([&] {
    mounted = mirror_.Line(kReplicaNode, "control mirror -MountSnapshot:\"" + first +
                                             "\" -TargetName:\"" + kReplicaPointTarget + "\"");
    return mounted.find("another snapshot operation is in progress") == std::string::npos;
  })) << mounted << Output();
  ASSERT_NE(mounted.find("Completed"), std::string::npos) << mounted << Output();
  {
    IscsiContext point(iscsi_create_context(kReplicaInitiator));
    iscsi_set_targetname(point.get(), kReplicaPointTarget);
    iscsi_set_session_type(point.get(), ISCSI_SESSION_NORMAL);
    const std::string portal = test_support::StorageNodes::AddressOf(kReplicaNode) + ":" +
                               std::to_string(test_support::StorageNodes::kIscsiPort);
    ASSERT_EQ(iscsi_full_connect_sync(point.get(), portal.c_str(), 0), 0) << Output();
    // Read as a console's initiator would, one chunk a command.
    std::vector<uint8_t> shown;
    for (uint64_t chunk = 0; chunk < 10; ++chunk) {
      const std::vector<uint8_t> part = ReadThrough(point.get(), chunk * kReplicaChunkBlocks, kReplicaChunk);
      shown.insert(shown.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ShownAgainstPoints(shown, images, burst, 0), "")
        << "the replica's first snapshot does not show its point in time";
  }
  ASSERT_TRUE(Replicated()) << "the burst did not reach the replica" << Output();
  std::string seen;
  EXPECT_TRUE(HoldsInOrder(burst, &seen)) << "the replica holds " << seen;
  // Requests no snapshot answers to, at both ends: each is refused, at once or by its task.
  const std::string target = std::string(" -TargetName:\"") + kReplicaPointTarget + "-x\"";
  const std::vector<std::string> refused = {
      "-MountSnapshot:\"4294967295\"" + target,
      "-MountSnapshot:\"0\"" + target,
      "-MountSnapshot:\"not-a-number\"" + target,
      "-MountSnapshot:\"" + first + "\" -TargetName:\"" + std::string(5000, 'q') + "\"",
      "-MountSnapshot:\"" + first + "\" -TargetName:\"bad name/..\"",
      "-DeleteSnapshot:\"4294967295\"",
      "-DeleteSnapshot:\"not-a-number\"",
      "-CreateSnapshot:\"\" -SnapshotName:\"" + std::string(5000, 'n') + "\" -SnapshotDescription:\"d\"",
      "-CreateSnapshot:\"\" -SnapshotName:\"n\" -SnapshotDescription:\"" + std::string(70000, 'd') + "\"",
      "-CreateSnapshot:\"\" -SnapshotName:\"n\" -SnapshotDescription:\"d\" -SnapshotType:\"7\"",
      "-GetCreateSnapshotCmdStatus:\"\" -CmdId:\"18446744073709551615\"",
      "-GetDeleteSnapshotCmdStatus:\"\" -CmdId:\"not-a-number\"",
  };
  for (const std::string& request : refused) {
    for (size_t n : {size_t{1}, kReplicaNode}) {
      const std::string outcome = Outcome(n, request);
      EXPECT_EQ(outcome.find("Failed"), 0u) << "node " << n << " on " << request.substr(0, 120) << ": " << outcome;
    }
  }
  // A snapshot deleted at the replica can no longer be mounted.
  const std::string second = ReplicaSnapshot(burst[1]);
  ASSERT_FALSE(second.empty()) << Output();
  std::string deleted;
  ASSERT_TRUE(Eventually([&] {
    deleted = Outcome(kReplicaNode, "-DeleteSnapshot:\"" + second + "\"");
    return deleted.find("another snapshot operation is in progress") == std::string::npos;
  })) << deleted << Output();
  EXPECT_EQ(deleted, "Completed") << Output();
  EXPECT_EQ(ReplicaSnapshot(burst[1]), "");
  EXPECT_EQ(Outcome(kReplicaNode, "-MountSnapshot:\"" + second + "\"" + target),
            "Failed: Snapshot id 0x" + Hex(second) + " wasn't found.");
  burst.erase(burst.begin() + 1);
  EXPECT_TRUE(HoldsInOrder(burst, &seen)) << "the replica holds " << seen;
  for (SnapshotWatcher* watcher : {&replicator_watcher, &replica_watcher}) {
    const std::string watched = watcher->Stop();
    EXPECT_EQ(watched, "") << "the other console lost its answer" << Output();
    EXPECT_GT(watcher->answered(), 0u);
  }
  // More pending snapshots than the setting allows: one warning, not one an expiry.
  EXPECT_EQ(warnings(), 1u) << Output();

  // The replica killed while node 1 ships a second burst to it: it resumes and takes each once.
  std::vector<std::string> late;
  for (uint32_t k = 0; k < 4; ++k) {
    ASSERT_NO_FATAL_FAILURE(Write((10 + k) * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 2, 40 + k)));
    late.push_back("late-" + std::to_string(k));
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(late.back()));
  }
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_tracker_status") == "1" || !ReplicaSnapshot(late[0]).empty(); }))
      << "node 1 never began to ship" << Output();
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_TRUE(Replicated()) << "the replica did not take the rest after its kill" << Output();
  EXPECT_TRUE(HoldsInOrder(late, &seen)) << "the replica holds " << seen;

  // Node 1 killed in the middle of a snapshot: node 2 takes writes alone, node 1 comes back
  // and ships them.
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("before-kill"));
  std::string aside;
  std::thread interrupted = LineAside(1, "control mirror -CreateSnapshot:\"\" -SnapshotName:\"interrupted\" -SnapshotDescription:\"d\"", &aside);
  ASSERT_TRUE(interrupted.joinable()) << aside;
  mirror_.nodes().Kill(1);
  interrupted.join();
  client_ = ServingSession(mirror_, 2, kReplicaInitiator);
  ASSERT_TRUE(client_) << Output();
  ASSERT_NO_FATAL_FAILURE(Write(14 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 50)));
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(1, "ha_synch_status") == "1"; }))
      << "node 1 did not come in step again" << Output();

  // Node 2 killed while node 1 takes a snapshot: node 1 answers, and goes on shipping alone.
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step after node 1's return" << Output();
  Connect();
  std::thread taking = LineAside(1, "control mirror -CreateSnapshot:\"\" -SnapshotName:\"partner-gone\" -SnapshotDescription:\"d\"", &aside);
  ASSERT_TRUE(taking.joinable()) << aside;
  mirror_.nodes().Kill(2);
  taking.join();
  EXPECT_NE(aside.rfind("no reply", 0), 0u) << "node 1 left the snapshot unanswered" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(15 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 51)));
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot("after-partner"));
  ASSERT_TRUE(Replicated()) << "the replica lacks what followed the kills" << Output();
  EXPECT_TRUE(HoldsInOrder({"before-kill", "after-partner"}, &seen)) << "the replica holds " << seen;
  // The snapshots the kills interrupted are there once or not at all.
  const std::vector<std::string> held = ReplicaNames();
  for (const char* name : {"interrupted", "partner-gone"}) {
    EXPECT_LE(std::count(held.begin(), held.end(), name), 1) << "the replica holds " << seen;
  }
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(1), 0, expected_.size()));
}

// The replica killed (kill -9) as node 1 ends its first copy, before the replica's own poll of
// the copy (held back here) saw that end, and while node 1 asks it for its snapshots: node 1
// takes a burst of snapshots without waiting for the dead replica, node 2 stays in step all the
// while, and back, the replica takes every snapshot once, in order, each mounted showing the
// data of its own point in time.
class ReplicaKilledAtItsCopysEndTest : public AsynchronousReplicaBurstTest {
 protected:
  ReplicaKilledAtItsCopysEndTest() { replica_follows_its_copy_ = false; }
};

TEST_F(ReplicaKilledAtItsCopysEndTest, ItTakesABurstOnceBackEachSnapshotAtItsPoint) {
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  const auto node2_copies = [&] {
    return Occurrences(mirror_.LogTail(1, 1 << 24), "'Full', '" + MirrorNodes::TargetOf(2) + "'");
  };
  const size_t node2_copied = node2_copies();
  std::vector<std::string> burst;
  std::vector<std::vector<uint8_t>> points;
  for (uint32_t k = 0; k < 10; ++k) {
    ASSERT_NO_FATAL_FAILURE(Write(k * kReplicaChunkBlocks, RandomBytes(kReplicaChunk / 4, 70 + k)));
    burst.push_back("burst-" + std::to_string(k));
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot(burst.back()));
    points.push_back(std::vector<uint8_t>(expected_.begin(), expected_.begin() + 10 * kReplicaChunk));
  }
  const auto warnings = [&] { return Occurrences(mirror_.LogTail(1, 1 << 24), "event 807 (type"); };
  ASSERT_TRUE(Eventually([&] { return warnings() != 0; }))
      << "node 1 did not warn of more snapshots waiting than the threshold" << Output();
  EXPECT_EQ(mirror_.DescriptionValue(2, "ha_synch_status"), "1")
      << "node 2 left its step during the burst" << Output();
  // Every snapshot node 1 holds waits for the replica (its copy's seeding one and the burst).
  const std::string held = mirror_.Line(1, "control mirror -GetSnapshotsList:\"\"");
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_tracker_pending"), std::to_string(Occurrences(held, "\nname=")))
      << held;
  std::string error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  std::string seen;
  ASSERT_TRUE(Eventually([&] { return HoldsInOrder(burst, &seen); }))
      << "the replica holds " << seen << Output();
  for (size_t k = 0; k < burst.size(); ++k) {
    const std::string id = ReplicaSnapshot(burst[k]);
    ASSERT_FALSE(id.empty()) << burst[k] << SnapshotLists();
    const std::string target = std::string(kReplicaPointTarget) + "-" + std::to_string(k);
    std::string mounted;
    ASSERT_TRUE(Eventually([&] {
      mounted = mirror_.Line(kReplicaNode, "control mirror -MountSnapshot:\"" + id + "\" -TargetName:\"" + target + "\"");
      return mounted.find("another snapshot operation is in progress") == std::string::npos;
    })) << mounted << Output();
    ASSERT_NE(mounted.find("Completed"), std::string::npos) << mounted << Output();
    IscsiContext point = ReplicaPoint(target.c_str());
    ASSERT_TRUE(point) << Output();
    std::vector<uint8_t> shown;
    for (uint64_t chunk = 0; chunk < 10; ++chunk) {
      const std::vector<uint8_t> part = ReadThrough(point.get(), chunk * kReplicaChunkBlocks, kReplicaChunk);
      shown.insert(shown.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ShownAgainstPoints(shown, points, burst, k), "")
        << "the replica's " << burst[k] << " (" << id << ")";
  }
  ASSERT_TRUE(Replicated()) << "the burst did not reach the replica" << Output();
  EXPECT_EQ(node2_copies(), node2_copied) << "node 2 was copied whole again during the burst" << Output();
  EXPECT_EQ(warnings(), 1u) << Output();
}

}  // namespace
}  // namespace duplane::e2e
