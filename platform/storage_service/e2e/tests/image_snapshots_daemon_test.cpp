// The image device's snapshots inside the storage daemon (node 1 on 127.B.0.1): data written
// over iSCSI, snapshots taken, listed, compared and reverted to over the control port, against
// a model of the data; the snapshots survive a restart, and a kill -9 while one is being taken
// leaves each whole or absent, as does one during a deletion or a revert; snapshots taken and
// deleted under the writes of several sessions hold what was written around them; a snapshot
// exposed through the shadow-copy command is served read-only as a target of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/storage_nodes.h"

namespace {

constexpr char kSnapshotDevice[] = "demo";
constexpr uint32_t kChunkBlocks = 128;     // the image device's 64 KiB chunks
constexpr uint32_t kModelBlocks = 16 * kChunkBlocks;  // the part of the demo image the test uses

class ImageSnapshotsDaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(Connect());
    model_.assign(size_t{kModelBlocks} * 512, 0);
  }
  void TearDown() override {
    session_.reset();
    LumivaneFacade::Shutdown();
    if (nodes_.node(1).process.IsStarted()) {
      EXPECT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
    }
  }
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
    session_ = std::make_unique<storage_service::e2e::IscsiSession>();
    std::string error;
    const test_support::StorageNode& node = nodes_.node(1);
    ASSERT_TRUE(session_->Connect(node.iscsi_port, node.demo_target, "iqn.2026-12.local.client",
                                  &error, nullptr, node.address))
        << error;
  }
  void Restart(bool kill) {
    session_.reset();
    LumivaneFacade::Shutdown();
    if (kill) {
      nodes_.Kill(1);
    } else {
      ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
    }
    std::string error;
    ASSERT_TRUE(nodes_.Start(1, &error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(Connect());
  }
  // One control request to the demo device (or `subject`): the pairs of its answer, in order.
  std::vector<std::pair<std::string, std::string>> Ask(const std::string& request,
                                                        const std::string& subject = kSnapshotDevice) {
    std::string reply;
    storage_service::e2e::SendLine(host_, "control " + subject + " " + request, "", &reply);
    // After the status line, one "name=value" line per answer pair.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(reply);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t equals = line.find('=');
      if (equals != std::string::npos) pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    last_reply_ = reply;
    return pairs;
  }
  static std::string Value(const std::vector<std::pair<std::string, std::string>>& pairs,
                           const std::string& name) {
    for (const auto& [key, value] : pairs) {
      if (key == name) return value;
    }
    return "<absent>";
  }
  // Takes a snapshot: its internal id.
  uint32_t Snapshot(const std::string& name, uint64_t unique_id) {
    const auto created = Ask("-CreateSnapshot:\"\" -SnapshotName:\"" + name +
                             "\" -SnapshotDescription:\"d\" -SnapshotUID:\"" +
                             std::to_string(unique_id) + "\" -SnapshotTimestamp:\"1766000000\"");
    EXPECT_EQ(Value(created, "CreateSnapshot"), "Completed") << last_reply_;
    const auto status = Ask("-Query:\"SnapshotCreationStatus\" -asyncTaskId:\"" +
                            Value(created, "asyncTaskId") + "\"");
    EXPECT_EQ(Value(status, "Status"), "0") << last_reply_;
    const uint32_t id = static_cast<uint32_t>(std::stoul(Value(status, "SnapshotOffset")));
    taken_[id] = model_;
    return id;
  }
  void Write(uint32_t lba, uint32_t blocks, uint8_t value) {
    std::vector<uint8_t> data(size_t{blocks} * 512, value);
    ASSERT_TRUE(session_->Write(lba, data));
    std::fill_n(model_.begin() + ptrdiff_t{lba} * 512, data.size(), value);
  }
  std::vector<uint8_t> ReadModelPart() {
    std::vector<uint8_t> data;
    EXPECT_TRUE(session_->Read(0, kModelBlocks * 512, &data));
    return data;
  }
  // The first sectors of the chunks changed from `low` to `high`, from every batch.
  std::vector<uint64_t> Diff(uint32_t low, uint32_t high) {
    auto answer = Ask("-Query:\"SnapshotsDiff\" -SnapshotLowID:\"" + std::to_string(low) +
                      "\" -SnapshotHightID:\"" + std::to_string(high) +
                      "\" -SnapshotsDiffCtx:\"0\" -StartLBA:\"0\"");
    EXPECT_EQ(Value(answer, "SnapshotsBlockSize"), "65536") << last_reply_;
    EXPECT_EQ(Value(answer, "SnapshotsDiffIsLast"), "yes") << last_reply_;
    std::vector<uint64_t> sectors;
    std::string data = Value(answer, "SnapshotsDiffData");
    for (size_t at = 0; at < data.size();) {
      size_t end = data.find(':', at);
      if (end == std::string::npos) end = data.size();
      sectors.push_back(std::stoull(data.substr(at, end - at)));
      at = end + 1;
    }
    return sectors;
  }
  std::vector<uint32_t> Listed() {
    std::vector<uint32_t> ids;
    for (const auto& [key, value] : Ask("-GetSnapshotsList:\"\" -ShowFirstSnapshot:\"yes\"")) {
      if (key == "SnapshotOffset") ids.push_back(static_cast<uint32_t>(std::stoul(value)));
    }
    return ids;
  }

  std::filesystem::path DataPath(const std::string& below) {
    return std::filesystem::path(nodes_.node(1).data_folder) / below;
  }
  std::string ServiceLog() {
    std::ifstream file(DataPath("logs/service.log"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  test_support::StorageNodes nodes_{1};
  HostID host_;
  std::unique_ptr<storage_service::e2e::IscsiSession> session_;
  std::vector<uint8_t> model_;
  std::map<uint32_t, std::vector<uint8_t>> taken_;
  std::string last_reply_;
};

TEST_F(ImageSnapshotsDaemonTest, RevertsReadAsTheModelHadTheDataAndSurviveARestart) {
  EXPECT_EQ(Value(Ask("-StorageFeaturesInfo:\"\""), "StorageIsSnapshotSupported"), "Yes")
      << last_reply_;
  Write(0, 16, 1);
  Write(3 * kChunkBlocks, 8, 2);
  const uint32_t first = Snapshot("first", (uint64_t{5} << 32) | 2);
  Write(8, 8, 3);                           // chunk 0
  Write(2 * kChunkBlocks - 4, 8, 4);        // chunks 1 and 2
  const uint32_t second = Snapshot("second", (uint64_t{6} << 32) | 1);
  Write(9 * kChunkBlocks, 1, 5);
  EXPECT_EQ(Diff(first, second), (std::vector<uint64_t>{0, kChunkBlocks, 2 * kChunkBlocks}));
  EXPECT_EQ(Diff(second, 0xFFFFFFFFu), std::vector<uint64_t>{9 * kChunkBlocks});
  EXPECT_EQ(Diff(0, first), (std::vector<uint64_t>{0, 3 * kChunkBlocks}));
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{first, second}));

  ASSERT_NO_FATAL_FAILURE(Restart(false));
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{first, second}));
  const auto list = Ask("-GetSnapshotsList:\"\"");
  EXPECT_EQ(Value(list, "name"), "first");
  struct Revert {
    uint32_t id;
  };
  for (const Revert& revert : {Revert{first}, Revert{second}, Revert{first}}) {
    ASSERT_EQ(Value(Ask("-RevertDeviceToSnapshot:\"" + std::to_string(revert.id) + "\""),
                    "RevertDeviceToSnapshot"),
              "Completed")
        << last_reply_;
    model_ = taken_.at(revert.id);
    EXPECT_TRUE(ReadModelPart() == model_) << "reverted to " << revert.id;
  }
  // A deleted snapshot is gone; the older one still reads as it was.
  EXPECT_EQ(Value(Ask("-DeleteSnapshot:\"" + std::to_string(second) + "\""), "DeleteSnapshot"),
            "Completed");
  EXPECT_EQ(Listed(), std::vector<uint32_t>{first});
  EXPECT_EQ(Value(Ask("-DeleteSnapshot:\"" + std::to_string(second) + "\""), "DeleteSnapshot"),
            "Failed: the snapshot was not found.");
}

// A node restored from a copy of its data folder (every file a new one, as a backup brings it
// back) lists and reads every snapshot it had, and its image as it was.
TEST_F(ImageSnapshotsDaemonTest, ANodeRestoredFromACopyOfItsDataFolderListsAndReadsEverySnapshot) {
  Write(0, 16, 1);
  const uint32_t first = Snapshot("first", (uint64_t{5} << 32) | 2);
  Write(8, 8, 3);
  Write(2 * kChunkBlocks - 4, 8, 4);
  const uint32_t second = Snapshot("second", (uint64_t{6} << 32) | 1);
  Write(9 * kChunkBlocks, 1, 5);
  session_.reset();
  LumivaneFacade::Shutdown();
  ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  const std::filesystem::path folder = nodes_.node(1).data_folder;
  const std::filesystem::path original = folder.string() + ".original";
  std::filesystem::rename(folder, original);
  std::filesystem::copy(original, folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  std::string error;
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  LumivaneFacade::Initialise(Profile::kConsole);
  ASSERT_NO_FATAL_FAILURE(Connect());

  EXPECT_EQ(Listed(), (std::vector<uint32_t>{first, second}));
  EXPECT_TRUE(ReadModelPart() == model_);
  for (const uint32_t id : {second, first}) {
    ASSERT_EQ(Value(Ask("-RevertDeviceToSnapshot:\"" + std::to_string(id) + "\""), "RevertDeviceToSnapshot"),
              "Completed")
        << last_reply_;
    model_ = taken_.at(id);
    EXPECT_TRUE(ReadModelPart() == model_) << "reverted to " << id;
  }
  // A snapshot taken on the restored node and the restore's own survive its next restart.
  const uint32_t third = Snapshot("third", (uint64_t{7} << 32) | 1);
  ASSERT_NO_FATAL_FAILURE(Restart(false));
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{first, second, third}));
}

// What a node keeps of its clients' data is its own user's alone: no file or folder under its
// data folder (the image, its header and snapshots, the logs, the keys) is open to another user,
// whatever mask the node was started with.
TEST_F(ImageSnapshotsDaemonTest, NoFileUnderTheDataFolderIsReadableByAnotherUser) {
  Write(0, 16, 1);
  Snapshot("first", (uint64_t{5} << 32) | 2);
  Write(8, 8, 3);
  ASSERT_NO_FATAL_FAILURE(Restart(false));
  namespace fs = std::filesystem;
  const fs::path folder = nodes_.node(1).data_folder;
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(folder).permissions() & kOthers, fs::perms::none);
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) continue;
    ++files;
    EXPECT_EQ(entry.status().permissions() & kOthers, fs::perms::none) << entry.path();
  }
  // The image, its snapshot's files and list, the service's log and its configuration at least.
  EXPECT_GE(files, 6u);
}

TEST_F(ImageSnapshotsDaemonTest, AKillDuringCreationLeavesEachSnapshotWholeOrAbsent) {
  for (uint8_t i = 1; i <= 5; ++i) {
    Write(0, kChunkBlocks, i);
    Snapshot("s" + std::to_string(i), i);
  }
  // One more creation is on its way when the daemon is killed.
  Write(0, kChunkBlocks, 6);
  taken_[6] = model_;
  std::string ignored;
  CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), 0);
  ASSERT_NE(socket, nullptr);
  ASSERT_EQ(socket->Send(std::string("control ") + kSnapshotDevice +
                         " -CreateSnapshot:\"\" -SnapshotName:\"s6\"\r\n"),
            0);
  ASSERT_NO_FATAL_FAILURE(Restart(true));
  const std::vector<uint32_t> listed = Listed();
  ASSERT_TRUE(listed.size() == 5 || listed.size() == 6) << last_reply_;
  // Nothing is left behind: the folder holds the list and the files of the listed snapshots.
  std::set<std::string> wanted = {"list"};
  for (uint32_t id : listed) {
    wanted.insert(std::to_string(id) + ".cow");
    wanted.insert(std::to_string(id) + ".map");
  }
  std::set<std::string> held;
  for (const auto& item : std::filesystem::directory_iterator(DataPath("volumes/C/.demo.img.snapshots"))) {
    held.insert(item.path().filename().string());
  }
  EXPECT_EQ(held, wanted);
  for (uint32_t id : listed) {
    ASSERT_EQ(Value(Ask("-RevertDeviceToSnapshot:\"" + std::to_string(id) + "\""),
                    "RevertDeviceToSnapshot"),
              "Completed");
    std::vector<uint8_t> data;
    ASSERT_TRUE(session_->Read(0, kChunkBlocks * 512, &data));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), taken_.at(id).begin())) << "snapshot " << id;
  }
}

TEST_F(ImageSnapshotsDaemonTest, AnIdThatIsNoSnapshotsIdNamesNone) {
  Write(0, kChunkBlocks, 1);
  const uint32_t first = Snapshot("first", 11);
  Write(0, kChunkBlocks, 2);
  Snapshot("second", 12);
  Write(0, kChunkBlocks, 3);
  const std::vector<uint32_t> ids = Listed();
  const std::string not_found = "Failed: the snapshot was not found.";
  // 2^32 + 1 and its negative wrap to the first snapshot's id in 32 bits.
  for (const char* id : {"4294967297", "18446744069414584321", "-4294967295", "1x", ""}) {
    const std::string quoted = std::string("\"") + id + "\"";
    EXPECT_EQ(Value(Ask("-DeleteSnapshot:" + quoted), "DeleteSnapshot"), not_found) << id;
    EXPECT_EQ(Value(Ask("-RevertDeviceToSnapshot:" + quoted), "RevertDeviceToSnapshot"), not_found)
        << id;
    EXPECT_EQ(Value(Ask("-ChangeSnapshotUID:" + quoted + " -SnapshotUID:\"99\""),
                    "ChangeSnapshotUID"),
              not_found)
        << id;
    EXPECT_EQ(Value(Ask("-Query:\"SnapshotsDiffStatistic\" -SnapshotLowID:" + quoted +
                        " -SnapshotHightID:\"4294967295\""),
                    "Query"),
              not_found)
        << id;
  }
  EXPECT_EQ(Listed(), ids);
  EXPECT_EQ(Value(Ask("-GetSnapshotsList:\"\""), "SnapshotOffset"), std::to_string(first) + ":11");
  EXPECT_TRUE(ReadModelPart() == model_);
}

TEST_F(ImageSnapshotsDaemonTest, SnapshotsTakenUnderWritesOfSeveralSessionsHoldWhatWasWritten) {
  // Each writer fills its own region, write after write with the next value, across chunk edges;
  // the ticks of a shared clock place each write and each creation in time.
  constexpr int kWriters = 3;
  constexpr uint32_t kRegionBlocks = 2 * kChunkBlocks;
  auto region_lba = [](int writer) {
    return static_cast<uint32_t>(writer) * 3 * kChunkBlocks + kChunkBlocks / 2;
  };
  std::atomic<uint64_t> clock{0};
  std::atomic<bool> stop{false};
  struct Ticks {
    std::vector<uint64_t> sent, acked;  // of value i + 1
  };
  std::vector<Ticks> ticks(kWriters);
  std::vector<std::thread> writers;
  const test_support::StorageNode& node = nodes_.node(1);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      storage_service::e2e::IscsiSession session;
      std::string error;
      if (!session.Connect(node.iscsi_port, node.demo_target,
                           "iqn.2026-12.local.writer" + std::to_string(w), &error, nullptr,
                           node.address)) {
        ADD_FAILURE() << error;
        return;
      }
      for (int value = 1; value <= 250 && !stop; ++value) {
        ticks[w].sent.push_back(++clock);
        if (!session.Write(region_lba(w), std::vector<uint8_t>(kRegionBlocks * 512,
                                                               static_cast<uint8_t>(value)))) {
          ADD_FAILURE() << "write " << value << " of writer " << w;
          return;
        }
        ticks[w].acked.push_back(++clock);
      }
    });
  }
  struct Taken {
    uint32_t id;
    uint64_t before, after;
  };
  std::vector<Taken> taken;
  for (int i = 0; i < 24; ++i) {
    const uint64_t before = ++clock;
    const uint32_t id = Snapshot("w" + std::to_string(i), static_cast<uint64_t>(i));
    taken.push_back({id, before, ++clock});
    if (i % 3 == 2) {  // one of the older ones goes, its chunks handed on under the writes
      const size_t gone = taken.size() - 2;
      ASSERT_EQ(Value(Ask("-DeleteSnapshot:\"" + std::to_string(taken[gone].id) + "\""),
                      "DeleteSnapshot"),
                "Completed");
      taken.erase(taken.begin() + static_cast<ptrdiff_t>(gone));
    }
  }
  stop = true;
  for (std::thread& writer : writers) writer.join();
  ASSERT_FALSE(HasFailure());
  // Each block of a region holds a value written before the snapshot's answer, and none older
  // than the last one acknowledged before its request.
  for (const Taken& t : taken) {
    ASSERT_EQ(Value(Ask("-RevertDeviceToSnapshot:\"" + std::to_string(t.id) + "\""),
                    "RevertDeviceToSnapshot"),
              "Completed");
    for (int w = 0; w < kWriters; ++w) {
      const auto acked = std::lower_bound(ticks[w].acked.begin(), ticks[w].acked.end(), t.before);
      const auto sent = std::lower_bound(ticks[w].sent.begin(), ticks[w].sent.end(), t.after);
      const int oldest = static_cast<int>(acked - ticks[w].acked.begin());
      const int newest = static_cast<int>(sent - ticks[w].sent.begin());
      std::vector<uint8_t> data;
      ASSERT_TRUE(session_->Read(region_lba(w), kRegionBlocks * 512, &data));
      for (uint32_t block = 0; block < kRegionBlocks; ++block) {
        const int value = data[block * 512];
        EXPECT_TRUE(value >= oldest && value <= newest &&
                    std::all_of(data.begin() + block * 512, data.begin() + (block + 1) * 512,
                                [&](uint8_t b) { return b == value; }))
            << "snapshot " << t.id << ", writer " << w << ", block " << block << ": " << value
            << " not within " << oldest << " to " << newest;
      }
    }
  }
}

TEST_F(ImageSnapshotsDaemonTest, AKillDuringADeletionOrARevertLeavesTheSnapshotsWhole) {
  // The whole demo image, so that the request copies hundreds of chunks when the kill comes.
  constexpr uint32_t kImageBlocks = 16 * 2048;
  constexpr uint32_t kWriteBlocks = 2048;
  model_.assign(size_t{kImageBlocks} * 512, 0);
  auto fill = [&](uint32_t from, uint32_t to, uint8_t value) {
    for (uint32_t lba = from; lba < to; lba += kWriteBlocks) {
      ASSERT_NO_FATAL_FAILURE(Write(lba, kWriteBlocks, value));
    }
  };
  auto image_is = [&](const std::vector<uint8_t>& expected) {
    for (uint32_t lba = 0; lba < kImageBlocks; lba += kWriteBlocks) {
      std::vector<uint8_t> data;
      if (!session_->Read(lba, kWriteBlocks * 512, &data) ||
          !std::equal(data.begin(), data.end(), expected.begin() + ptrdiff_t{lba} * 512)) {
        return false;
      }
    }
    return true;
  };
  // The chunks of the middle snapshot the oldest lacks go to it when the middle one is deleted;
  // the revert to the middle one saves the chunks the newest lacks into it as it writes them.
  struct Case {
    const char* what;
    const char* request;  // on the middle snapshot
    bool grows_oldest;    // else the newest: the snapshot whose file grows while it runs
  } const cases[] = {{"deletion", "DeleteSnapshot", true},
                     {"revert", "RevertDeviceToSnapshot", false}};
  const std::filesystem::path snapshots =
      std::filesystem::path(nodes_.node(1).data_folder) / "volumes/C/.demo.img.snapshots";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t id : Listed()) Ask("-DeleteSnapshot:\"" + std::to_string(id) + "\"");
    taken_.clear();
    ASSERT_NO_FATAL_FAILURE(fill(0, kImageBlocks, 1));
    const uint32_t oldest = Snapshot("oldest", 1);
    ASSERT_NO_FATAL_FAILURE(fill(0, kImageBlocks / 2, 2));
    const uint32_t middle = Snapshot("middle", 2);
    ASSERT_NO_FATAL_FAILURE(fill(0, kImageBlocks, 3));
    const uint32_t newest = Snapshot("newest", 3);
    ASSERT_NO_FATAL_FAILURE(fill(kImageBlocks / 4, kImageBlocks, 4));
    // Killed once the request has saved 16 of the 64 or 128 chunks it saves.
    const std::filesystem::path grows =
        snapshots / (std::to_string(c.grows_oldest ? oldest : newest) + ".cow");
    const uintmax_t under_way = std::filesystem::file_size(grows) + 16 * (32 + 65536);
    CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), 0);
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(socket->Send(std::string("control ") + kSnapshotDevice + " -" + c.request + ":\"" +
                           std::to_string(middle) + "\"\r\n"),
              0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(grows) < under_way &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    ASSERT_NO_FATAL_FAILURE(Restart(true));
    const std::vector<uint32_t> listed = Listed();
    const bool deleted = listed == std::vector<uint32_t>{oldest, newest};
    ASSERT_TRUE(deleted || listed == (std::vector<uint32_t>{oldest, middle, newest}))
        << last_reply_;
    // A deletion leaves the image alone; a revert cut short is done again below.
    if (c.grows_oldest) {
      EXPECT_TRUE(image_is(model_));
    }
    for (uint32_t id : listed) {
      ASSERT_EQ(Value(Ask("-RevertDeviceToSnapshot:\"" + std::to_string(id) + "\""),
                      "RevertDeviceToSnapshot"),
                "Completed");
      EXPECT_TRUE(image_is(taken_.at(id))) << "snapshot " << id;
    }
    model_ = taken_.at(listed.back());
  }
}

// The signed shadow-copy command `sub_code` with `length` bytes of data: the kind in bytes 0-3
// and the snapshot's id (8 bytes) at `id_at`; the caller fills the rest of `data`.
storage_service::e2e::IscsiSession::Outcome Vss(storage_service::e2e::IscsiSession& session,
                                                uint8_t sub_code, uint32_t kind, uint64_t id,
                                                size_t id_at, std::vector<uint8_t> data) {
  std::vector<uint8_t> cdb(16, 0);
  cdb[0] = 0xF1;
  cdb[1] = sub_code;
  const uint32_t signature = 0x5353564C;  // "LVSS"
  for (int i = 0; i < 4; ++i) cdb[2 + i] = uint8_t(signature >> (8 * i));
  for (int i = 0; i < 4; ++i) data[i] = uint8_t(kind >> (8 * i));
  for (int i = 0; i < 8; ++i) data[id_at + i] = uint8_t(id >> (8 * i));
  return session.Command(cdb, data);
}

// The shadow-copy command that exposes snapshot `id` (8 bytes at 4) under `target` (from byte
// 60), with the data's kind (bytes 0-3) as given.
storage_service::e2e::IscsiSession::Outcome Expose(storage_service::e2e::IscsiSession& session,
                                                   uint64_t id, const std::string& target,
                                                   uint32_t kind = 2) {
  std::vector<uint8_t> data(320, 0);
  std::copy(target.begin(), target.end(), data.begin() + 60);
  return Vss(session, 0x06, kind, id, 4, std::move(data));
}

// The last block READ CAPACITY(16) gives.
uint64_t LastBlock(storage_service::e2e::IscsiSession& session) {
  std::vector<uint8_t> capacity;
  EXPECT_TRUE(session.ReadCommand({0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, 32,
                                  &capacity));
  uint64_t last = 0;
  for (size_t i = 0; i < 8 && i < capacity.size(); ++i) last = last << 8 | capacity[i];
  return last;
}

TEST_F(ImageSnapshotsDaemonTest, AnExposedSnapshotIsServedReadOnlyWithItsOldContents) {
  const std::string exposed_target = "iqn.2026-12.local.lumivane:exposed-snapshot";
  ASSERT_NO_FATAL_FAILURE(Write(0, 2 * kChunkBlocks, 0x5A));
  const uint32_t id = Snapshot("exposed", (uint64_t{3} << 32) | 1);
  const std::vector<uint8_t> old = model_;
  ASSERT_NO_FATAL_FAILURE(Write(8, 8, 0xC3));

  struct Refused {
    uint64_t id;
    std::string target;
    uint32_t kind;
  };
  // A target name the service could not list on one line, or that no command could name again
  // to take the target down, is refused like the other fields.
  for (const Refused& refused :
       {Refused{id + 40, exposed_target, 2}, Refused{id, exposed_target, 1}, Refused{id, "", 2},
        Refused{uint64_t{1} << 32 | id, exposed_target, 2}, Refused{id, "iqn.x\"y", 2},
        Refused{id, "two words", 2}, Refused{id, "line\r\nquit", 2},
        Refused{id, std::string(224, 'n'), 2}}) {
    const auto outcome = Expose(*session_, refused.id, refused.target, refused.kind);
    EXPECT_EQ(outcome.status, 2) << refused.id << " " << refused.kind << " " << refused.target;
    EXPECT_EQ(outcome.key, 0x05);
    EXPECT_EQ(outcome.asc, 0x26);  // INVALID FIELD IN PARAMETER LIST
  }
  const auto exposed = Expose(*session_, id, exposed_target);
  ASSERT_EQ(exposed.status, 0);

  const test_support::StorageNode& node = nodes_.node(1);
  for (int pass = 0; pass < 2; ++pass) {
    storage_service::e2e::IscsiSession snapshot;
    std::string error;
    ASSERT_TRUE(snapshot.Connect(node.iscsi_port, exposed_target, "iqn.2026-12.local.reader",
                                 &error, nullptr, node.address))
        << error;
    std::vector<uint8_t> read;
    ASSERT_TRUE(snapshot.Read(0, kModelBlocks * 512, &read));
    EXPECT_TRUE(read == old) << "pass " << pass;
    EXPECT_TRUE(ReadModelPart() == model_);
    std::vector<uint8_t> cdb = {0x2A, 0, 0, 0, 0, 4, 0, 0, 1, 0};  // WRITE(10) of LBA 4
    const auto written = snapshot.Command(cdb, std::vector<uint8_t>(512, 0x77));
    EXPECT_EQ(written.status, 2);
    EXPECT_EQ(written.key, 0x07);  // DATA PROTECT
    EXPECT_EQ(written.asc, 0x27);  // WRITE PROTECTED
    ASSERT_TRUE(snapshot.Read(4, 512, &read));
    EXPECT_EQ(read, std::vector<uint8_t>(old.begin() + 4 * 512, old.begin() + 5 * 512));
    // The snapshot keeps the size it was taken with while the image grows beneath it.
    EXPECT_EQ(LastBlock(snapshot), 32767u) << "pass " << pass;
    EXPECT_FALSE(snapshot.Read(32768, 512, &read));
    // The exposed snapshot is served again after a restart.
    if (pass == 0) {
      ASSERT_EQ(Value(Ask("-Extend:\"4\""), "Extend"), "Completed") << last_reply_;
      ASSERT_EQ(LastBlock(*session_), 40959u);
      ASSERT_NO_FATAL_FAILURE(Restart(false));
    }
  }
}

// A snapshot of a device whose target asks for CHAP is served on a target made for it under the
// same credentials, each of the target's permissions with its own secret: its data is the
// device's. A further snapshot of the device joins that target; a target that serves anything
// else is refused, since whoever it lets in would read the device's data.
TEST_F(ImageSnapshotsDaemonTest, ATargetMadeForASnapshotAsksForTheDevicesCredentials) {
  ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, 0x6B));
  const uint32_t id = Snapshot("guarded", (uint64_t{4} << 32) | 1);
  const test_support::StorageNode& node = nodes_.node(1);
  for (const std::string& line :
       {"permission -cmd:add -TargetName:\"" + node.demo_target +
            "\" -initiator:\"iqn.2026-12.local.reader\" -chapName:\"reader\" -chapSecret:\"reader-secret-12\"",
        "permission -cmd:add -target:\"" + node.demo_target + "\" -chapName:\"carol\" -chapSecret:\"carol-secret-12\"",
        // An access rule keeps one initiator away from the device's target.
        "acl -cmd:insert -name:\"keep out\" -position:\"-1\" -source:\"iqn.2026-12.local.lumivane:kept-out\" "
        "-destination:\"" + node.demo_target + "\" -interface:\"\" -action:\"deny\"",
        std::string("addtarget -name:\"iqn.2026-12.local.lumivane:open\" -devices:\"demo\"")}) {
    std::string reply;
    storage_service::e2e::SendLine(host_, line, "", &reply);
    ASSERT_EQ(reply.rfind("200", 0), 0u) << line << ": " << reply;
  }
  const std::string exposed_target = "iqn.2026-12.local.lumivane:guarded-snapshot";
  ASSERT_EQ(Expose(*session_, id, exposed_target).status, 0);
  ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, 0x6C));
  const uint32_t second = Snapshot("guarded again", (uint64_t{4} << 32) | 2);
  EXPECT_EQ(Expose(*session_, second, exposed_target).status, 0) << "a target of the device's snapshots";
  const auto refused = Expose(*session_, second, "iqn.2026-12.local.lumivane:open");
  EXPECT_EQ(refused.status, 2) << "a target that serves another device";
  EXPECT_EQ(refused.key, 0x05);
  EXPECT_EQ(refused.asc, 0x26);  // INVALID FIELD IN PARAMETER LIST
  std::string targets;
  storage_service::e2e::SendLine(host_, "list -what:\"targets\"", "", &targets);
  EXPECT_NE(targets.find("TargetLuns=0-demo\r\n"), std::string::npos) << "the open target kept its LUNs: " << targets;

  using Chap = storage_service::e2e::IscsiSession::Chap;
  const Chap reader{"reader", "reader-secret-12", "", ""}, carol{"carol", "carol-secret-12", "", ""};
  const Chap crossed{"reader", "carol-secret-12", "", ""};
  struct Login {
    const char* what;
    const char* initiator;
    const Chap* chap;
    bool admitted;
  };
  constexpr char kReader[] = "iqn.2026-12.local.reader";
  for (const Login& login : {Login{"no CHAP", kReader, nullptr, false},
                             Login{"the initiator's permission", kReader, &reader, true},
                             Login{"the target's permission", kReader, &carol, true},
                             Login{"one name with the other's secret", kReader, &crossed, false},
                             Login{"an initiator an access rule keeps away", "iqn.2026-12.local.lumivane:kept-out",
                                   &carol, false}}) {
    storage_service::e2e::IscsiSession snapshot;
    std::string error;
    ASSERT_EQ(snapshot.Connect(node.iscsi_port, exposed_target, login.initiator,
                               &error, login.chap, node.address),
              login.admitted)
        << login.what << ": " << error;
    if (login.admitted) {
      std::vector<uint8_t> read;
      ASSERT_TRUE(snapshot.Read(0, kModelBlocks * 512, &read));
      EXPECT_TRUE(read == taken_.at(id)) << login.what;
    }
  }
}

// The shadow-copy command that hides snapshot `id` (8 bytes at 24), with the data's kind
// (bytes 0-3) as given and the served disk's serial id at 4.
storage_service::e2e::IscsiSession::Outcome Hide(storage_service::e2e::IscsiSession& session,
                                                 uint64_t id, uint32_t kind = 1) {
  std::vector<uint8_t> data(44, 0);
  std::copy_n("DEMOSERIAL", 10, data.begin() + 4);
  return Vss(session, 0x07, kind, id, 24, std::move(data));
}

// A hidden snapshot leaves every target that serves it: the device's own target keeps the
// device, a target the exposure made stays while it serves another snapshot and goes with the
// last one, also after a restart; a hide of what is not served refuses the id.
TEST_F(ImageSnapshotsDaemonTest, AHiddenSnapshotLeavesItsTargetsAndATargetMadeForItGoesWithTheLast) {
  ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, 0x41));
  const uint32_t first = Snapshot("first", (uint64_t{5} << 32) | 1);
  ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, 0x42));
  const uint32_t second = Snapshot("second", (uint64_t{5} << 32) | 2);
  const std::string made = "iqn.2026-12.local.lumivane:made-for-snapshots";
  const test_support::StorageNode& node = nodes_.node(1);
  ASSERT_EQ(Expose(*session_, first, made).status, 0);
  ASSERT_EQ(Expose(*session_, second, made).status, 0);
  ASSERT_EQ(Expose(*session_, first, node.demo_target).status, 0) << "the device's own target";
  const auto luns = [&](const std::string& target) {
    std::string targets;
    storage_service::e2e::SendLine(host_, "list -what:\"targets\"", "", &targets);
    const size_t entry = targets.find("TargetName=" + target + "\r\n");
    if (entry == std::string::npos) return std::string("<none>");
    const size_t field = targets.find("TargetLuns=", entry);
    return targets.substr(field + 11, targets.find("\r\n", field) - field - 11);
  };
  const std::string first_device = std::string(kSnapshotDevice) + "-snapshot-" + std::to_string(first);
  const std::string second_device = std::string(kSnapshotDevice) + "-snapshot-" + std::to_string(second);
  ASSERT_EQ(luns(node.demo_target), "0-demo,1-" + first_device);
  ASSERT_EQ(luns(made), "0-" + first_device + ",1-" + second_device);

  for (const uint64_t refused : {uint64_t{first} + 40, uint64_t{0}, uint64_t{1} << 32 | first}) {
    const auto outcome = Hide(*session_, refused);
    EXPECT_EQ(outcome.status, 2) << refused;
    EXPECT_EQ(outcome.asc, 0x26) << refused;  // INVALID FIELD IN PARAMETER LIST
  }
  EXPECT_EQ(Hide(*session_, first, 2).asc, 0x26) << "another kind";

  ASSERT_EQ(Hide(*session_, first).status, 0);
  EXPECT_EQ(luns(node.demo_target), "0-demo") << "the device's own target keeps the device";
  EXPECT_EQ(luns(made), "1-" + second_device) << "the target serves the other snapshot on";
  EXPECT_TRUE(ReadModelPart() == model_) << "the device serves on";
  EXPECT_EQ(Hide(*session_, first).asc, 0x26) << "hidden already";
  // Shown, a snapshot cannot be deleted; hidden, it can.
  EXPECT_NE(Value(Ask("-DeleteSnapshot:\"" + std::to_string(second) + "\""), "DeleteSnapshot"), "Completed");
  EXPECT_EQ(Value(Ask("-DeleteSnapshot:\"" + std::to_string(first) + "\""), "DeleteSnapshot"), "Completed")
      << last_reply_;
  EXPECT_EQ(Listed(), std::vector<uint32_t>{second});

  // The target keeps its mark across a restart: the last snapshot's hide takes it away.
  ASSERT_NO_FATAL_FAILURE(Restart(false));
  storage_service::e2e::IscsiSession reader;
  std::string error;
  reader.UseLun(1);
  ASSERT_TRUE(reader.Connect(node.iscsi_port, made, "iqn.2026-12.local.reader", &error, nullptr, node.address))
      << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(reader.Read(0, kChunkBlocks * 512, &read));
  EXPECT_TRUE(std::equal(read.begin(), read.end(), taken_.at(second).begin()));
  // Two requesters hiding it at once: one hides it, the other finds it hidden.
  storage_service::e2e::IscsiSession other;
  ASSERT_TRUE(other.Connect(node.iscsi_port, node.demo_target, "iqn.2026-12.local.other", &error, nullptr,
                            node.address))
      << error;
  storage_service::e2e::IscsiSession::Outcome racing;
  std::thread rival([&] { racing = Hide(other, second); });
  const auto hidden = Hide(*session_, second);
  rival.join();
  EXPECT_EQ((hidden.status == 0) + (racing.status == 0), 1) << hidden.status << " " << racing.status;
  EXPECT_EQ(std::max(hidden.asc, racing.asc), 0x26);
  EXPECT_EQ(luns(made), "<none>");
  EXPECT_FALSE(reader.Read(0, 512, &read)) << "the hidden snapshot answers no read";
}

// UNMAP over iSCSI under a snapshot: the snapshot keeps what the freed blocks held, and the
// chunks that were empty cost it no data on disk.
TEST_F(ImageSnapshotsDaemonTest, AnUnmapUnderASnapshotKeepsItsContentAndCopiesNoEmptyChunk) {
  ASSERT_NO_FATAL_FAILURE(Write(0, 2 * kChunkBlocks, 0x3C));  // chunks 0 and 1 hold data
  const uint32_t id = Snapshot("before the unmap", 22);
  const std::string exposed_target = "iqn.2026-12.local.lumivane:unmapped";
  ASSERT_EQ(Expose(*session_, id, exposed_target).status, 0);
  // One descriptor over the model's 16 chunks.
  std::vector<uint8_t> list(24, 0);
  list[1] = 22;
  list[3] = 16;
  const uint32_t blocks = kModelBlocks;
  for (int i = 0; i < 4; ++i) list[16 + i] = uint8_t(blocks >> (8 * (3 - i)));  // after the LBA
  const auto unmapped = session_->Command({0x42, 0, 0, 0, 0, 0, 0, 0, 24, 0}, list);
  ASSERT_EQ(unmapped.status, 0) << int(unmapped.key) << " " << int(unmapped.asc);
  std::fill(model_.begin(), model_.end(), 0);
  EXPECT_TRUE(ReadModelPart() == model_) << "the image reads back zeros";
  const test_support::StorageNode& node = nodes_.node(1);
  storage_service::e2e::IscsiSession snapshot;
  std::string error;
  ASSERT_TRUE(snapshot.Connect(node.iscsi_port, exposed_target, "iqn.2026-12.local.reader", &error,
                               nullptr, node.address))
      << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(snapshot.Read(0, kModelBlocks * 512, &read));
  EXPECT_TRUE(read == taken_.at(id)) << "the snapshot kept what the blocks held";
  // Sixteen records, two of them with data: the empty chunks' records hold no data on disk.
  const std::filesystem::path cow =
      DataPath("volumes/C/.demo.img.snapshots") / (std::to_string(id) + ".cow");
  struct stat held {};
  ASSERT_EQ(stat(cow.c_str(), &held), 0);
  EXPECT_EQ(std::filesystem::file_size(cow), 16u * (32 + 65536));
  EXPECT_LT(uint64_t(held.st_blocks) * 512, 2u * (32 + 65536) + 16u * 8192);
}

// A client that opens difference after difference and never finishes one costs the device no
// more than the newest 1,024: the oldest go, and the device answers on.
TEST_F(ImageSnapshotsDaemonTest, DifferencesLeftOpenAreBoundedOldestFirst) {
  // 40 MiB with data in each of its 640 chunks: more than one batch (512) of the image's
  // allocated chunks, so that each difference stays open after its first batch.
  ASSERT_EQ(Value(Ask("-Extend:\"24\""), "Extend"), "Completed") << last_reply_;
  for (uint32_t chunk = 0; chunk < 640; ++chunk) {
    ASSERT_TRUE(session_->Write(chunk * kChunkBlocks, std::vector<uint8_t>(512, 1)));
  }
  const std::string open =
      "-Query:\"SnapshotsDiff\" -SnapshotLowID:\"0\" -SnapshotHightID:\"4294967295\" -StartLBA:\"0\"";
  std::vector<std::string> contexts;
  for (int i = 0; i < 1100; ++i) {
    const auto answer = Ask(open);
    ASSERT_EQ(Value(answer, "SnapshotsDiffIsLast"), "no") << last_reply_;
    contexts.push_back(Value(answer, "SnapshotsDiffCtx"));
  }
  const auto next = [&](const std::string& context) {
    return Ask("-Query:\"SnapshotsDiffNext\" -SnapshotsDiffCtx:\"" + context + "\"");
  };
  EXPECT_EQ(Value(next(contexts.front()), "Query"), "Failed: unknown difference context.");
  EXPECT_EQ(Value(next(contexts[1100 - 1024 - 1]), "Query"), "Failed: unknown difference context.");
  const auto newest = next(contexts.back());
  EXPECT_EQ(Value(newest, "SnapshotsDiffIsLast"), "yes") << last_reply_;
  EXPECT_EQ(Value(next(contexts[1100 - 1024]), "SnapshotsDiffIsLast"), "yes") << "the oldest kept";
}

// Damages of a snapshot's files found by the node: the snapshot is listed with the error, its
// reads over iSCSI fail, its differences are refused, the damage is an event in the service's
// log, and the image goes on as ever. Each row on a fresh demo image's snapshots.
TEST_F(ImageSnapshotsDaemonTest, ADamagedSnapshotReadsAsAnErrorAndIsReportedAsAnEvent) {
  struct Case {
    const char* what;
    void (*damage)(const std::filesystem::path& cow);
  } const cases[] = {
      {"its copy-on-write file removed", [](const std::filesystem::path& cow) {
         std::filesystem::remove(cow);
       }},
      {"a record's chunk number changed", [](const std::filesystem::path& cow) {
         std::fstream file(cow, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(8);
         file.put(9);
       }},
  };
  const test_support::StorageNode& node = nodes_.node(1);
  uint8_t value = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string exposed_target =
        "iqn.2026-12.local.lumivane:damaged-snapshot-" + std::to_string(value);
    ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, value++));
    const uint32_t id = Snapshot(c.what, (uint64_t{5} << 32) | 1);
    ASSERT_EQ(Expose(*session_, id, exposed_target).status, 0);
    ASSERT_NO_FATAL_FAILURE(Write(0, kChunkBlocks, value++));  // chunk 0 saved: the first record
    const std::filesystem::path cow =
        DataPath("volumes/C/.demo.img.snapshots") / (std::to_string(id) + ".cow");
    ASSERT_TRUE(std::filesystem::exists(cow));
    session_.reset();
    LumivaneFacade::Shutdown();
    ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
    c.damage(cow);
    std::string error;
    ASSERT_TRUE(nodes_.Start(1, &error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(Connect());

    storage_service::e2e::IscsiSession snapshot;
    ASSERT_TRUE(snapshot.Connect(node.iscsi_port, exposed_target, "iqn.2026-12.local.reader",
                                 &error, nullptr, node.address))
        << error;
    const auto read = snapshot.Command({0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0}, {}, 4096);
    EXPECT_EQ(read.status, 2) << "the damaged chunk read as data";
    EXPECT_EQ(read.key, 0x03);  // MEDIUM ERROR
    // The damaged snapshot is the newest: the last one listed.
    const auto listed = Ask("-GetSnapshotsList:\"\" -ShowFirstSnapshot:\"yes\"");
    std::string last_error, last_state;
    for (const auto& [key, listed_value] : listed) {
      if (key == "lastErr") last_error = listed_value;
      if (key == "state") last_state = listed_value;
    }
    EXPECT_EQ(last_error, "1392") << last_reply_;
    EXPECT_EQ(last_state, "1") << last_reply_;
    const auto diff = Ask("-Query:\"SnapshotsDiffStatistic\" -SnapshotLowID:\"" +
                          std::to_string(id) + "\" -SnapshotHightID:\"4294967295\"");
    EXPECT_EQ(Value(diff, "Query").rfind("Failed:", 0), 0u) << last_reply_;
    EXPECT_NE(ServiceLog().find("event 2101 (type 3) 'C:\\demo.img', '" + std::to_string(id) + "'"),
              std::string::npos)
        << "no damage event";
    ASSERT_NO_FATAL_FAILURE(Write(kChunkBlocks, 8, 0x33));
    EXPECT_TRUE(ReadModelPart() == model_);
  }
}

// The browser deletes nothing a device owns, whatever spelling names it: not the hidden folder
// of an image's snapshots (its list, its files, the folder itself), not the image of an exposed
// snapshot; and the device refuses to delete the snapshot it serves.
TEST_F(ImageSnapshotsDaemonTest, TheBrowserRefusesTheFilesOfAnExposedSnapshotInAnySpelling) {
  const std::string image = "C:\\images\\disk.img";
  const std::string disk_target = "iqn.2026-12.local.lumivane:browsed-disk";
  const std::string exposed_target = "iqn.2026-12.local.lumivane:browsed-snapshot";
  std::filesystem::create_directories(DataPath("volumes/C/images"));
  ASSERT_EQ(Value(Ask("-CreateImage:\"" + image + "\" -Size:\"4\"", "Vorlanset"), "CreateImage"),
            "Completed")
      << last_reply_;
  std::string reply;
  storage_service::e2e::SendLine(host_, "add disk " + disk_target + " -file:\"" + image + "\"", "",
                                 &reply);
  ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  const test_support::StorageNode& node = nodes_.node(1);
  storage_service::e2e::IscsiSession disk;
  std::string error;
  ASSERT_TRUE(disk.Connect(node.iscsi_port, disk_target, "iqn.2026-12.local.client", &error,
                           nullptr, node.address))
      << error;
  ASSERT_TRUE(disk.Write(0, std::vector<uint8_t>(kChunkBlocks * 512, 0x4D)));
  const auto created = Ask("-CreateSnapshot:\"\" -SnapshotName:\"b\" -SnapshotDescription:\"d\" "
                           "-SnapshotUID:\"1\" -SnapshotTimestamp:\"1766000000\"",
                           "disk");
  ASSERT_EQ(Value(created, "CreateSnapshot"), "Completed") << last_reply_;
  const std::string id =
      Value(Ask("-Query:\"SnapshotCreationStatus\" -asyncTaskId:\"" +
                    Value(created, "asyncTaskId") + "\"",
                "disk"),
            "SnapshotOffset");
  ASSERT_EQ(Expose(disk, std::stoul(id), exposed_target).status, 0);
  ASSERT_TRUE(disk.Write(0, std::vector<uint8_t>(8 * 512, 0x4E)));

  const std::filesystem::path folder = DataPath("volumes/C/images/.disk.img.snapshots");
  const std::vector<std::filesystem::path> owned = {DataPath("volumes/C/images/disk.img"),
                                                    folder / "list", folder / (id + ".cow"),
                                                    folder / (id + ".map")};
  for (const auto& file : owned) ASSERT_TRUE(std::filesystem::exists(file)) << file;
  const std::string owned_text =
      "Failed: the file belongs to a device (an image's snapshots, or a file an open device uses).";
  struct Case {
    std::string path;
    const char* answer;  // the browser's text; null: any refusal ("Failed...")
  } const cases[] = {
      {"C:\\images\\.disk.img.snapshots\\list", owned_text.c_str()},
      {"C:\\images\\.DISK.IMG.SNAPSHOTS\\LIST", owned_text.c_str()},
      {"C:\\images\\.disk.img.snapshots.\\list.", owned_text.c_str()},
      {"C:\\images\\.disk.img.snapshots \\list .", owned_text.c_str()},
      {"C:/images/.disk.img.snapshots/list", nullptr},
      {"C:\\images\\\\.disk.img.snapshots\\\\" + id + ".cow", owned_text.c_str()},
      {"images\\.disk.img.snapshots\\" + id + ".map", owned_text.c_str()},
      {"C:\\images\\.disk.img.snapshots", owned_text.c_str()},
      {"C:\\images\\.Disk.Img.Snapshots\\", owned_text.c_str()},
      {"C:\\images\\other\\..\\.disk.img.snapshots\\list", nullptr},
      {"C:\\images\\disk.img", owned_text.c_str()},
      {"C:\\images\\DISK.IMG", owned_text.c_str()},
      {"C:\\images\\disk.img.", owned_text.c_str()},
      {"C:\\images\\disk.img. . ", owned_text.c_str()},
      {"C:\\images\\.\\disk.img", owned_text.c_str()},
  };
  for (const Case& c : cases) {
    const std::string answer = Value(Ask("-Delete:\"" + c.path + "\"", "FileBrowser"), "Delete");
    if (c.answer != nullptr) {
      EXPECT_EQ(answer, c.answer) << c.path << "\n" << last_reply_;
    } else {
      EXPECT_EQ(answer.rfind("Failed", 0), 0u) << c.path << "\n" << last_reply_;
    }
  }
  for (const auto& file : owned) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  // The snapshot the device serves is refused too; it reads as it was taken.
  EXPECT_EQ(Value(Ask("-DeleteSnapshot:\"" + id + "\"", "disk"), "DeleteSnapshot"),
            "Failed: the snapshot is in use: a device shows it (error 32).")
      << last_reply_;
  storage_service::e2e::IscsiSession snapshot;
  ASSERT_TRUE(snapshot.Connect(node.iscsi_port, exposed_target, "iqn.2026-12.local.reader", &error,
                               nullptr, node.address))
      << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(snapshot.Read(0, kChunkBlocks * 512, &read));
  EXPECT_EQ(read, std::vector<uint8_t>(kChunkBlocks * 512, 0x4D));
  // A file of the folder that no device owns goes as before.
  std::ofstream(DataPath("volumes/C/images/spare.img")).put('x');
  EXPECT_EQ(Value(Ask("-Delete:\"C:\\images\\spare.img\"", "FileBrowser"), "Delete"), "Completed")
      << last_reply_;
  EXPECT_FALSE(std::filesystem::exists(DataPath("volumes/C/images/spare.img")));
}

}  // namespace
