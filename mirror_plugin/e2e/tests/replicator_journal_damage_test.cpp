// A replicator's journal damaged while its node is down, as a disk or a crash leaves it: its open
// journal cut at a page boundary (its last page gone whole) or with a bit flipped in a record's
// data, or a bit flipped in a sealed journal not yet sent. Node 1 must find the damage (at its
// start, or before the page is sent), say so, send nothing damaged and have its asynchronous
// replica copied whole, so that the replica ends with every acknowledged write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/asynchronous_replica_fixture.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/tracker/journal_format.h"

namespace duplane::e2e {
namespace {

namespace fs = std::filesystem;

journal::JournalHeader HeaderOf(const fs::path& file) {
  journal::JournalHeader header{};
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(&header), sizeof header);
  return header;
}

// How many whole pages the journal's file holds.
uint64_t PagesOf(const fs::path& file) {
  const journal::JournalHeader header = HeaderOf(file);
  const uint64_t size = fs::file_size(file);
  return size > header.data_offset ? (size - header.data_offset) / header.page_size : 0;
}

// The newest journal of node 1 that holds pages, open (still written) or sealed; empty when
// there is none.
fs::path JournalOf(const std::string& data_folder, bool sealed) {
  fs::path newest;
  uint64_t newest_time = 0;
  for (const auto& item : fs::directory_iterator(data_folder + "/volumes/C/journals")) {
    if (item.path().extension() != ".lvcbt") continue;
    const journal::JournalHeader header = HeaderOf(item.path());
    if ((header.seal_time != 0) != sealed || PagesOf(item.path()) == 0) continue;
    if (newest.empty() || header.creation_time >= newest_time) {
      newest = item.path();
      newest_time = header.creation_time;
    }
  }
  return newest;
}

struct JournalDamage {
  const char* name;
  std::function<void(const fs::path& journal)> apply;
};
void PrintTo(const JournalDamage& damage, std::ostream* out) { *out << damage.name; }

// The file ends one page early, exactly at a page boundary: no torn page tells of the loss.
void CutAtAPageBoundary(const fs::path& journal) {
  const journal::JournalHeader header = HeaderOf(journal);
  fs::resize_file(journal, header.data_offset + (PagesOf(journal) - 1) * header.page_size);
}

// One bit of the data of the first record of the last page flipped; headers and tables whole.
void FlipABitInARecord(const fs::path& journal) {
  const journal::JournalHeader header = HeaderOf(journal);
  const uint64_t page = header.data_offset + (PagesOf(journal) - 1) * header.page_size;
  std::fstream file(journal, std::ios::in | std::ios::out | std::ios::binary);
  journal::RecordDescriptor first{};
  file.seekg(static_cast<std::streamoff>(page + journal::kPageHeaderSize));
  file.read(reinterpret_cast<char*>(&first), sizeof first);
  const auto at = static_cast<std::streamoff>(page + first.data_offset + first.data_length / 2);
  file.seekg(at);
  const char byte = static_cast<char>(file.get() ^ 0x10);
  file.seekp(at);
  file.put(byte);
}

class JournalDamageTest : public AsynchronousReplicaTest {
 protected:
  size_t WholeCopiesStarted() { return NodeOneLogged("synchronisation of the asynchronous replica '" +
                                                     MirrorNodes::TargetOf(kReplicaNode) + "' has started"); }
  size_t NodeOneLogged(const std::string& text) { return Occurrences(mirror_.LogTail(1, 1 << 24), text); }
};

class ReplicatorJournalDamageTest : public JournalDamageTest,
                                    public ::testing::WithParamInterface<JournalDamage> {};

TEST_P(ReplicatorJournalDamageTest, IsFoundAtTheStartAndTheReplicaIsCopiedWholeWithEveryWrite) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 30)));
  ASSERT_TRUE(Replicated()) << Output();
  // Acknowledged, and in node 1's open journal once it has closed: its last page.
  ASSERT_NO_FATAL_FAILURE(Write(3 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 31)));
  client_.reset();
  ASSERT_EQ(mirror_.nodes().Stop(1), 0) << Output();
  const fs::path journal = JournalOf(mirror_.nodes().node(1).data_folder, false);
  ASSERT_FALSE(journal.empty()) << "node 1 left no open journal with pages" << Output();
  GetParam().apply(journal);
  const size_t copies_before = WholeCopiesStarted();
  const size_t damage_reports_before = NodeOneLogged("' cannot be opened (");

  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return NodeOneLogged("' cannot be opened (") > damage_reports_before; }))
      << "node 1 did not report its damaged journal" << Output();
  ASSERT_TRUE(Eventually([&] { return WholeCopiesStarted() > copies_before; }))
      << "node 1 did not copy its replica whole" << Output();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Write(5 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 32)));
  ASSERT_TRUE(Replicated()) << "the replica lacks an acknowledged write" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));
}

// A sealed journal the replica has not received yet (it was down), a bit flipped in a record
// of its last page while node 1 was down too: the start checks only the open journal, so the
// damage is found when the page is to be sent; it is never sent, and the replica is copied whole.
TEST_F(JournalDamageTest, InASealedJournalNotYetSentIsFoundBeforeItIsSent) {
  ASSERT_TRUE(Eventually([&] { return mirror_.DescriptionValue(2, "ha_synch_status") == "1"; }))
      << "node 2 did not come in step" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(0, RandomBytes(kReplicaChunk, 33)));
  ASSERT_TRUE(Replicated()) << Output();
  mirror_.nodes().Kill(kReplicaNode);
  ASSERT_NO_FATAL_FAILURE(Write(3 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 34)));
  ASSERT_NE(TakeSnapshot("sealed").find("CreateSnapshot="), std::string::npos) << Output();
  // The creation runs on node 1 after its reply: the journal is sealed once it is through.
  const std::string folder = mirror_.nodes().node(1).data_folder;
  ASSERT_TRUE(Eventually([&] { return !JournalOf(folder, true).empty(); }))
      << "node 1 sealed no journal with pages" << Output();
  ASSERT_NO_FATAL_FAILURE(Write(5 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 35)));
  client_.reset();
  ASSERT_EQ(mirror_.nodes().Stop(1), 0) << Output();
  const fs::path journal = JournalOf(folder, true);
  FlipABitInARecord(journal);
  const size_t copies_before = WholeCopiesStarted();
  const std::string unsent = "the asynchronous replica no longer receives every write (";
  const size_t reports_before = NodeOneLogged(unsent);

  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.Restart(kReplicaNode, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return NodeOneLogged(unsent) > reports_before; }))
      << "node 1 did not find the damaged page" << Output();
  ASSERT_TRUE(Eventually([&] { return WholeCopiesStarted() > copies_before; }))
      << "node 1 did not copy its replica whole" << Output();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Write(7 * kReplicaChunkBlocks, RandomBytes(kReplicaChunk, 36)));
  ASSERT_TRUE(Replicated()) << "the replica lacks an acknowledged write" << Output();
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(kReplicaNode), 0, expected_.size()) ==
              ImageBytes(mirror_.ImagePath(2), 0, expected_.size()));
}

INSTANTIATE_TEST_SUITE_P(Damages, ReplicatorJournalDamageTest,
                         ::testing::Values(JournalDamage{"CutAtAPageBoundary", CutAtAPageBoundary},
                                           JournalDamage{"ABitFlippedInARecord", FlipABitInARecord}),
                         [](const ::testing::TestParamInfo<JournalDamage>& damage) {
                           return std::string(damage.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
