// The snapshots of an image over a real sparse image file: point-in-time reads against a model
// of the data through writes, snapshots, deletions and reverts, exact differences, and what a
// restart or a crash leaves.
#include "platform/image_device/disk/snapshot_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/image_device/disk/map_page_cache.h"
#include "platform/image_device/scsi/disk_description.h"
#include "platform/os/crypto.h"
#include "platform/os/open_file_limit.h"
#include "platform/os/tests/file_size_limit.h"

namespace image_device {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kChunks = 16;
constexpr uint64_t kImageBytes = kChunks * kSnapshotChunkBytes;
constexpr uint64_t kChunkSectors = kSnapshotChunkBytes / kBlockSize;

class SnapshotStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/image-snapshots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = (folder_ / "disk.img").string();
    std::ofstream(path_).put('\0');
    fs::resize_file(path_, kImageBytes);  // sparse: no chunk allocated
    Open();
    model_.assign(kImageBytes, 0);
  }
  void TearDown() override {
    store_.reset();
    file_.reset();
    fs::remove_all(folder_);
  }
  void Open() {
    store_.reset();
    file_ = std::make_unique<ImageFile>();
    ASSERT_EQ(file_->Open({path_, 0, false, false}), os::kErrorSuccess);
    store_ = std::make_unique<SnapshotStore>();
    store_->SetDamageReport([this](uint32_t id, const std::string& what) {
      reports_.push_back(std::to_string(id) + ": " + what);
    });
    ASSERT_EQ(store_->Open(path_, file_.get()), os::kErrorSuccess);
    file_->SetWriteObserver(store_.get());
  }
  // Writes `bytes` of `value` at `offset`, in the image and in the model.
  void Write(uint64_t offset, size_t bytes, uint8_t value) {
    std::vector<uint8_t> data(bytes, value);
    ASSERT_EQ(file_->Write(offset, data.data(), data.size()), os::kErrorSuccess);
    std::fill(model_.begin() + static_cast<ptrdiff_t>(offset),
              model_.begin() + static_cast<ptrdiff_t>(offset + bytes), value);
  }
  uint32_t Snapshot(const char* name) {
    uint32_t id = 0;
    SnapshotEntry entry;
    entry.name = name;
    EXPECT_EQ(store_->Create(entry, &id), os::kErrorSuccess);
    taken_[id] = model_;
    return id;
  }
  std::vector<uint8_t> ReadSnapshot(uint32_t id) {
    std::vector<uint8_t> data(kImageBytes);
    EXPECT_EQ(store_->ReadAt(id, 0, data.data(), data.size()), os::kErrorSuccess);
    return data;
  }
  std::vector<uint8_t> ReadImage() {
    std::vector<uint8_t> data(kImageBytes);
    EXPECT_EQ(file_->Read(0, data.data(), data.size()), os::kErrorSuccess);
    return data;
  }
  // Every snapshot still listed reads as the model had it when it was taken.
  void ExpectPointInTime(const char* step) {
    for (const SnapshotEntry& entry : store_->List()) {
      EXPECT_TRUE(ReadSnapshot(entry.id) == taken_.at(entry.id)) << step << ", snapshot " << entry.id;
    }
    EXPECT_TRUE(ReadImage() == model_) << step;
  }
  // Closes the store after one snapshot "kept" of 4096 bytes of 1, overwritten with 2 since.
  void CloseWithOneSnapshot() {
    Write(0, 4096, 1);
    Snapshot("kept");
    Write(0, 4096, 2);
    store_.reset();
    file_.reset();
  }
  fs::path ListPath() const { return fs::path(SnapshotFolderOf(path_)) / "list"; }
  std::string ListText() const {
    std::ifstream in(ListPath());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The whole difference, taken a few chunks at a time as the batches of a request are.
  std::vector<uint64_t> Changed(uint32_t low, uint32_t high) {
    std::vector<uint64_t> all, batch;
    for (uint64_t from = 0; from != kDifferenceDone;) {
      EXPECT_EQ(store_->ChangedChunks(low, high, from, 2, &batch, &from), os::kErrorSuccess);
      EXPECT_LE(batch.size(), 2u);
      all.insert(all.end(), batch.begin(), batch.end());
      if (batch.empty()) break;
    }
    uint64_t counted = 0;
    EXPECT_EQ(store_->CountChangedChunks(low, high, &counted), os::kErrorSuccess);
    EXPECT_EQ(counted, all.size());
    return all;
  }
  os::ErrorCode ChangedError(uint32_t low, uint32_t high) {
    std::vector<uint64_t> sectors;
    uint64_t next = 0;
    return store_->ChangedChunks(low, high, 0, 100, &sectors, &next);
  }

  fs::path folder_;
  std::string path_;
  std::unique_ptr<ImageFile> file_;
  std::unique_ptr<SnapshotStore> store_;
  std::vector<uint8_t> model_;
  std::map<uint32_t, std::vector<uint8_t>> taken_;
  std::vector<std::string> reports_;
};

TEST_F(SnapshotStoreTest, PointInTimeReadsFollowAModelOfTheData) {
  struct Step {
    enum Kind { kWrite, kSnapshot, kDelete, kRevert } kind;
    uint64_t offset = 0;  // write: where; delete and revert: the n-th snapshot taken (from 0)
    size_t bytes = 0;
    uint8_t value = 0;
  };
  const Step steps[] = {
      {Step::kWrite, 0, 4096, 1},
      {Step::kWrite, kSnapshotChunkBytes - 100, 300, 2},  // across a chunk boundary
      {Step::kSnapshot},
      {Step::kWrite, 10, 10, 3},                              // chunk 0 saved once
      {Step::kWrite, 20, 10, 4},                              // and not again
      {Step::kWrite, 5 * kSnapshotChunkBytes, 512, 5},        // a chunk never written before
      {Step::kSnapshot},
      {Step::kWrite, 0, 2 * kSnapshotChunkBytes, 6},
      {Step::kSnapshot},
      {Step::kWrite, kImageBytes - 512, 512, 7},  // the last chunk
      {Step::kDelete, 1},                         // the middle one: its chunks go to the first
      {Step::kWrite, 8, 8, 8},
      {Step::kRevert, 0},
      {Step::kWrite, 3 * kSnapshotChunkBytes, 1000, 9},
      {Step::kRevert, 2},
      {Step::kDelete, 0},
  };
  std::vector<uint32_t> ids;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kWrite: Write(step.offset, step.bytes, step.value); break;
      case Step::kSnapshot: ids.push_back(Snapshot("s")); break;
      case Step::kDelete: ASSERT_EQ(store_->Delete(ids.at(step.offset)), os::kErrorSuccess); break;
      case Step::kRevert:
        ASSERT_EQ(store_->Revert(ids.at(step.offset)), os::kErrorSuccess);
        model_ = taken_.at(ids.at(step.offset));
        break;
    }
    ExpectPointInTime(("after the step of value " + std::to_string(step.value)).c_str());
  }
  // The store survives a restart with every snapshot whole.
  Open();
  ExpectPointInTime("after a restart");
  EXPECT_EQ(store_->List().size(), 1u);
}

TEST_F(SnapshotStoreTest, ARandomRunMatchesTheModel) {
  std::mt19937 random(71);
  std::vector<uint32_t> ids;
  for (int step = 0; step < 200; ++step) {
    const int kind = static_cast<int>(random() % 10);
    if (kind < 6) {
      const uint64_t offset = random() % (kImageBytes - 1);
      Write(offset, static_cast<size_t>(1 + random() % std::min<uint64_t>(kImageBytes - offset, 70000)),
            static_cast<uint8_t>(random()));
    } else if (kind < 8) {
      ids.push_back(Snapshot("r"));
    } else if (kind == 8 && !ids.empty()) {
      const size_t index = random() % ids.size();
      ASSERT_EQ(store_->Delete(ids[index]), os::kErrorSuccess);
      ids.erase(ids.begin() + static_cast<ptrdiff_t>(index));
    } else if (!ids.empty()) {
      const uint32_t id = ids[random() % ids.size()];
      ASSERT_EQ(store_->Revert(id), os::kErrorSuccess);
      model_ = taken_.at(id);
    }
  }
  ExpectPointInTime("after 200 random steps");
  Open();
  ExpectPointInTime("after a restart");
}

// The same random run with the map cache at its least: pages go and come back all the time.
TEST_F(SnapshotStoreTest, ARandomRunWithTheLeastMapMemoryMatchesTheModel) {
  MapPageCache& cache = MapPageCache::Shared();
  const size_t budget = cache.budget();
  cache.SetBudget(0);
  EXPECT_EQ(cache.budget(), MapPageCache::kLeastBudget);
  store_.reset();
  file_.reset();
  // 40 MiB: 640 chunks, three pages of entries per snapshot's map.
  constexpr uint64_t kBytes = 640 * kSnapshotChunkBytes;
  fs::resize_file(path_, kBytes);
  model_.assign(kBytes, 0);
  Open();
  std::mt19937 random(5);
  std::vector<uint32_t> ids;
  auto read_back = [&](const char* step) {
    std::vector<uint8_t> data(kBytes);
    for (const SnapshotEntry& entry : store_->List()) {
      ASSERT_EQ(store_->ReadAt(entry.id, 0, data.data(), data.size()), os::kErrorSuccess);
      EXPECT_TRUE(data == taken_.at(entry.id)) << step << ", snapshot " << entry.id;
    }
  };
  for (int step = 0; step < 120; ++step) {
    const int kind = static_cast<int>(random() % 10);
    if (kind < 7) {
      Write(random() % (kBytes - 4096), 4096, static_cast<uint8_t>(random()));
    } else if (kind < 9 || ids.empty()) {
      ids.push_back(Snapshot("r"));
    } else {
      const size_t index = random() % ids.size();
      ASSERT_EQ(store_->Delete(ids[index]), os::kErrorSuccess);
      ids.erase(ids.begin() + static_cast<ptrdiff_t>(index));
    }
    EXPECT_LE(cache.held_bytes(), MapPageCache::kLeastBudget);
  }
  read_back("after 120 random steps");
  Open();
  read_back("after a restart");
  cache.SetBudget(budget);
}

TEST_F(SnapshotStoreTest, EmptySpaceWrittenOrFreedUnderASnapshotCopiesNoData) {
  Write(0, kSnapshotChunkBytes, 1);
  const uint32_t id = Snapshot("s");
  const fs::path cow = fs::path(SnapshotFolderOf(path_)) / (std::to_string(id) + ".cow");
  // Every chunk freed, as a whole-disk UNMAP does, and one hole written to.
  ASSERT_EQ(file_->Zero(0, kImageBytes), os::kErrorSuccess);
  std::fill(model_.begin(), model_.end(), 0);
  Write(5 * kSnapshotChunkBytes, 512, 2);
  ExpectPointInTime("after the image was freed");
  // One chunk of data copied; the fifteen empty ones are records without data on disk.
  struct stat held {};
  ASSERT_EQ(stat(cow.c_str(), &held), 0);
  EXPECT_EQ(fs::file_size(cow), kChunks * (32 + kSnapshotChunkBytes));
  EXPECT_LT(static_cast<uint64_t>(held.st_blocks) * 512, 2 * (32 + kSnapshotChunkBytes) + kChunks * 8192);
  Open();
  ExpectPointInTime("after a restart");
}

TEST_F(SnapshotStoreTest, ASnapshotADeviceShowsCannotBeDeleted) {
  const uint32_t id = Snapshot("shown");
  EXPECT_FALSE(store_->Hold(id + 1));
  ASSERT_TRUE(store_->Hold(id));
  ASSERT_TRUE(store_->Hold(id));
  EXPECT_EQ(store_->Delete(id), os::kErrorSharingViolation);
  store_->Release(id);
  EXPECT_EQ(store_->Delete(id), os::kErrorSharingViolation);
  store_->Release(id);
  EXPECT_EQ(store_->Delete(id), os::kErrorSuccess);
}

// Each damage of a snapshot's files: the snapshot stays listed, is reported once, and every
// read that would need what is lost fails; an older snapshot that reads through it fails too,
// a newer one and the image read as they were.
TEST_F(SnapshotStoreTest, ADamagedSnapshotReadsAsAnErrorAndIsReported) {
  constexpr uint64_t kRecord = 32 + kSnapshotChunkBytes;
  struct Case {
    const char* what;
    const char* reported;                          // part of the report's text
    std::function<void(const fs::path& cow, const fs::path& map)> damage;
    bool at_open;                                  // found when the store opens
  } const cases[] = {
      {"the copy-on-write file removed", "is missing",
       [](const fs::path& cow, const fs::path&) { fs::remove(cow); }, true},
      {"the map removed", "map", [](const fs::path&, const fs::path& map) { fs::remove(map); },
       true},
      {"the copy-on-write file cut by a record", "shorter",
       [&](const fs::path& cow, const fs::path&) { fs::resize_file(cow, kRecord); }, true},
      {"a map entry cleared", "map",
       [](const fs::path&, const fs::path& map) {
         std::fstream file(map, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4096);  // chunk 0's entry: saved in no record
         file.write("\0\0\0\0", 4);
       },
       true},
      {"a map entry moved to another chunk", "map",
       [](const fs::path&, const fs::path& map) {
         std::fstream file(map, std::ios::in | std::ios::out | std::ios::binary);
         char entry[4];
         file.seekg(4096);
         file.read(entry, 4);
         file.seekp(4096 + 4 * 5);  // chunk 5 names chunk 0's record too
         file.write(entry, 4);
       },
       true},
      {"a record's chunk number changed", "damaged",
       [](const fs::path& cow, const fs::path&) {
         std::fstream file(cow, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(8);
         file.put(3);  // chunk 0's record now names chunk 3
       },
       false},
      {"a bit of a record's data flipped", "damaged",
       [&](const fs::path& cow, const fs::path&) {
         std::fstream file(cow, std::ios::in | std::ios::out | std::ios::binary);
         file.seekg(kRecord + 32 + 100);
         const char byte = static_cast<char>(file.get());
         file.seekp(kRecord + 32 + 100);
         file.put(static_cast<char>(byte ^ 4));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    reports_.clear();
    taken_.clear();
    Write(0, 2 * kSnapshotChunkBytes, 1);
    const uint32_t older = Snapshot("older");
    Write(0, 2 * kSnapshotChunkBytes, 2);
    const uint32_t damaged = Snapshot("damaged");
    Write(0, 2 * kSnapshotChunkBytes, 3);  // chunks 0 and 1 saved in "damaged"
    const uint32_t newer = Snapshot("newer");
    Write(0, 512, 4);
    store_.reset();
    file_.reset();
    const fs::path folder = SnapshotFolderOf(path_);
    c.damage(folder / (std::to_string(damaged) + ".cow"),
             folder / (std::to_string(damaged) + ".map"));
    Open();
    EXPECT_EQ(store_->List().size(), 3u);
    EXPECT_EQ(reports_.size(), c.at_open ? 1u : 0u);
    std::vector<uint8_t> data(kSnapshotChunkBytes);
    const uint64_t damaged_chunk = c.at_open ? 0 : (std::string(c.what).find("bit") != std::string::npos ? 1 : 0);
    EXPECT_EQ(store_->ReadAt(damaged, damaged_chunk * kSnapshotChunkBytes, data.data(), data.size()),
              os::kErrorFileCorrupt);
    EXPECT_EQ(store_->DamageOf(damaged), os::kErrorFileCorrupt);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(c.reported), std::string::npos) << reports_[0];
    EXPECT_EQ(reports_[0].rfind(std::to_string(damaged) + ": ", 0), 0u) << reports_[0];
    // The older snapshot's chunks 0 and 1 are its own; chunk 2 it reads through the damaged one.
    EXPECT_EQ(store_->ReadAt(older, 2 * kSnapshotChunkBytes, data.data(), data.size()),
              os::kErrorFileCorrupt);
    EXPECT_EQ(store_->ReadAt(older, 0, data.data(), data.size()), os::kErrorSuccess);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), taken_.at(older).begin()));
    EXPECT_TRUE(ReadSnapshot(newer) == taken_.at(newer));
    EXPECT_EQ(ChangedError(older, newer), os::kErrorFileCorrupt);
    // The image is written as ever; the damage is reported once.
    Write(3 * kSnapshotChunkBytes, 512, 5);
    EXPECT_TRUE(ReadImage() == model_);
    store_->ReadAt(damaged, 0, data.data(), data.size());
    EXPECT_EQ(reports_.size(), 1u);
    // Deleting the damaged snapshot leaves the older one unable to read what it lost.
    ASSERT_EQ(store_->Delete(damaged), os::kErrorSuccess);
    EXPECT_EQ(store_->ReadAt(older, 2 * kSnapshotChunkBytes, data.data(), data.size()),
              os::kErrorFileCorrupt);
  }
}

// A store written by the first stores: a list with the allocated chunks in hex and records
// whose MD5 covers their data alone.
TEST_F(SnapshotStoreTest, AStoreOfTheFirstFormReadsAndIsWrittenInTheCurrentForm) {
  Write(0, 4096, 1);
  Write(2 * kSnapshotChunkBytes, 4096, 1);
  const std::vector<uint8_t> old_chunk0(model_.begin(), model_.begin() + kSnapshotChunkBytes);
  store_.reset();
  file_.reset();
  const fs::path folder = SnapshotFolderOf(path_);
  fs::remove_all(folder);
  fs::create_directories(folder);
  struct statx made {};
  ASSERT_EQ(statx(AT_FDCWD, path_.c_str(), 0, STATX_INO | STATX_BTIME, &made), 0);
  const uint64_t birth = (made.stx_mask & STATX_BTIME) != 0
                             ? uint64_t(made.stx_btime.tv_sec) * 1000000000 + made.stx_btime.tv_nsec
                             : 0;
  // Snapshot 3 ("old", chunks 0 and 2 allocated), which saved chunk 0 before it became 7s.
  std::string allocated = "x";
  for (uint64_t c = 0; c < kChunks; ++c) allocated += (c == 0 || c == 2) ? "01" : "00";
  std::ofstream(folder / "list") << "4 " << made.stx_ino << " " << birth << "\n"
                                 << "3 77 1600000000 x x6f6c64 x " << allocated << "\n";
  std::vector<uint8_t> record(32, 0);
  const uint32_t magic = 0x57434C53;
  std::memcpy(record.data(), &magic, 4);
  os::Digest digest(os::DigestKind::kMd5);
  ASSERT_TRUE(digest.Update(old_chunk0.data(), old_chunk0.size()));
  ASSERT_TRUE(digest.Final(record.data() + 16));
  record.insert(record.end(), old_chunk0.begin(), old_chunk0.end());
  std::ofstream(folder / "3.cow", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  taken_[3] = model_;
  std::fill(model_.begin(), model_.begin() + kSnapshotChunkBytes, 7);
  {
    std::fstream image(path_, std::ios::in | std::ios::out | std::ios::binary);
    image.write(reinterpret_cast<const char*>(model_.data()), kSnapshotChunkBytes);
  }
  Open();
  ASSERT_EQ(store_->List().size(), 1u);
  EXPECT_EQ(store_->List()[0].name, "old");
  EXPECT_EQ(store_->List()[0].unique_id, 77u);
  EXPECT_TRUE(reports_.empty());
  ExpectPointInTime("the first form read");
  EXPECT_EQ(Changed(0, 3), (std::vector<uint64_t>{0, 2 * kChunkSectors}));
  EXPECT_EQ(ListText().find(allocated), std::string::npos) << "the list is written anew";
  EXPECT_EQ(Snapshot("new"), 4u);
  Open();
  ExpectPointInTime("after a restart in the current form");
}

TEST_F(SnapshotStoreTest, DifferencesListExactlyTheChangedChunks) {
  Write(0, 512, 1);
  Write(3 * kSnapshotChunkBytes, 512, 1);
  const uint32_t first = Snapshot("first");
  Write(7 * kSnapshotChunkBytes + 5, 5, 2);
  Write(kSnapshotChunkBytes * 2 - 1, 2, 2);  // chunks 1 and 2
  const uint32_t second = Snapshot("second");
  Write(9 * kSnapshotChunkBytes, 512, 3);
  Write(kImageBytes - 1, 1, 3);
  EXPECT_EQ(Changed(first, second),
            (std::vector<uint64_t>{1 * kChunkSectors, 2 * kChunkSectors, 7 * kChunkSectors}));
  EXPECT_EQ(Changed(second, 0xFFFFFFFFu),
            (std::vector<uint64_t>{9 * kChunkSectors, (kChunks - 1) * kChunkSectors}));
  EXPECT_EQ(Changed(first, 0xFFFFFFFFu).size(), 5u);
  // Low 0: the chunks that held data when the snapshot was taken; never-written ones are not.
  EXPECT_EQ(Changed(0, first), (std::vector<uint64_t>{0, 3 * kChunkSectors}));
  EXPECT_EQ(Changed(0, second), (std::vector<uint64_t>{0, 1 * kChunkSectors, 2 * kChunkSectors,
                                                       3 * kChunkSectors, 7 * kChunkSectors}));
  EXPECT_EQ(ChangedError(second, first), os::kErrorNotFound);
  EXPECT_EQ(ChangedError(99, 0xFFFFFFFFu), os::kErrorNotFound);
}

// Differences over snapshots whose saved chunks lie on many pages of their maps, checked
// against a model of what each snapshot saved, through deletions (the chunks a deleted snapshot
// saved go to its older neighbour) and after a restart (which finds the saved pages again).
TEST_F(SnapshotStoreTest, DifferencesOfManySnapshotsFollowAModelAcrossDeletionsAndARestart) {
  store_.reset();
  file_.reset();
  constexpr uint64_t kPages = 5;  // of map entries: 5,120 chunks, 320 MiB (sparse)
  constexpr uint64_t kManyChunks = kPages * 1024;
  fs::resize_file(path_, kManyChunks * kSnapshotChunkBytes);
  Open();
  std::mt19937 random(134);
  std::vector<uint32_t> ids;
  std::vector<std::set<uint64_t>> saved;  // by snapshot, oldest first
  const std::vector<uint8_t> block(512, 7);
  for (int step = 0; step < 400; ++step) {
    if (step % 16 == 0) {
      uint32_t id = 0;
      SnapshotEntry entry;
      entry.name = "m";
      ASSERT_EQ(store_->Create(entry, &id), os::kErrorSuccess);
      ids.push_back(id);
      saved.emplace_back();
    } else if (step % 37 == 0 && ids.size() > 2) {
      const size_t gone = random() % ids.size();
      ASSERT_EQ(store_->Delete(ids[gone]), os::kErrorSuccess);
      if (gone > 0) saved[gone - 1].insert(saved[gone].begin(), saved[gone].end());
      ids.erase(ids.begin() + static_cast<ptrdiff_t>(gone));
      saved.erase(saved.begin() + static_cast<ptrdiff_t>(gone));
    } else {
      const uint64_t chunk = random() % kManyChunks;
      ASSERT_EQ(file_->Write(chunk * kSnapshotChunkBytes + 512 * (random() % 128), block.data(),
                             block.size()),
                os::kErrorSuccess);
      if (!saved.empty()) saved.back().insert(chunk);
    }
  }
  const auto expect_model = [&](const char* when) {
    for (size_t low = 0; low < ids.size(); ++low) {
      std::set<uint64_t> to_image;
      for (size_t high = low; high <= ids.size(); ++high) {
        std::vector<uint64_t> sectors;
        for (const uint64_t chunk : to_image) sectors.push_back(chunk * kChunkSectors);
        const uint32_t high_id = high == ids.size() ? kCurrentData : ids[high];
        EXPECT_EQ(Changed(ids[low], high_id), sectors) << when << ": " << low << " to " << high;
        if (high < ids.size()) to_image.insert(saved[high].begin(), saved[high].end());
      }
    }
  };
  expect_model("after the run");
  Open();
  expect_model("after a restart");
}

// Every snapshot keeps its two files open: one that would leave the process short of
// descriptors is refused, and a store whose snapshots' files have no room to stay open does
// not open and changes nothing, so that a node never runs out of them (and once restarted
// cannot read its own settings); with room again every snapshot is there.
TEST_F(SnapshotStoreTest, SnapshotsAreRefusedBeforeTheProcessRunsShortOfOpenFiles) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const auto room_for = [&](size_t snapshots) {
    // The room of the store's spare (256) plus two files a snapshot, and one more.
    rlimit fewer{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &fewer), 0);
    const size_t room = os::OpenFileRoom(256);
    ASSERT_NE(room, SIZE_MAX);
    ASSERT_GT(fewer.rlim_cur, room);
    fewer.rlim_cur = fewer.rlim_cur - room + 2 * snapshots + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &fewer), 0);
  };
  ASSERT_NO_FATAL_FAILURE(room_for(3));
  uint32_t made = 0;
  os::ErrorCode refused = os::kErrorSuccess;
  for (uint8_t value = 1; value < 10 && refused == os::kErrorSuccess; ++value) {
    Write(value * kSnapshotChunkBytes / 2, 4096, value);
    uint32_t id = 0;
    SnapshotEntry entry;
    entry.name = "s";
    refused = store_->Create(entry, &id);
    if (refused == os::kErrorSuccess) {
      taken_[id] = model_;
      ++made;
    }
  }
  EXPECT_EQ(refused, os::kErrorTooManyOpenFiles);
  EXPECT_EQ(made, 3u);
  ExpectPointInTime("after the refusal");
  // Closed and opened again under a lower limit: refused, nothing changed.
  store_.reset();
  file_.reset();
  const std::string list = ListText();
  const auto files = std::distance(fs::directory_iterator(SnapshotFolderOf(path_)), {});
  ASSERT_NO_FATAL_FAILURE(room_for(2));
  file_ = std::make_unique<ImageFile>();
  ASSERT_EQ(file_->Open({path_, 0, false, false}), os::kErrorSuccess);
  store_ = std::make_unique<SnapshotStore>();
  EXPECT_EQ(store_->Open(path_, file_.get()), os::kErrorTooManyOpenFiles);
  store_.reset();
  file_.reset();
  EXPECT_EQ(ListText(), list);
  EXPECT_EQ(std::distance(fs::directory_iterator(SnapshotFolderOf(path_)), {}), files);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  Open();
  EXPECT_EQ(store_->List().size(), 3u);
  ExpectPointInTime("with room again");
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(SnapshotStoreTest, AnImageMadeAgainUnderTheSameNameHasNoSnapshots) {
  Write(0, 4096, 1);
  Snapshot("of the old image");
  store_.reset();
  file_.reset();
  // Another file takes the name while the first is still held, so it cannot get its identity.
  const std::string held = path_ + ".old";
  fs::rename(path_, held);
  std::ofstream(path_).put('\0');
  fs::resize_file(path_, kImageBytes);
  Open();
  EXPECT_TRUE(store_->List().empty());
  EXPECT_EQ(ChangedError(1, 0xFFFFFFFFu), os::kErrorNotFound);
  // A snapshot of the new image starts the list again.
  model_.assign(kImageBytes, 0);
  const uint32_t id = Snapshot("new");
  EXPECT_EQ(id, 1u);
  Open();
  ASSERT_EQ(store_->List().size(), 1u);
  EXPECT_EQ(store_->List()[0].name, "new");
}

// A copy of the image made with its snapshot folder (a data folder restored from a backup: every
// file a new one) keeps its snapshots, and so does a copy of that copy; the image copied alone
// back beside the folder it left does not take them.
TEST_F(SnapshotStoreTest, AnImageCopiedWithItsSnapshotFolderKeepsItsSnapshots) {
  CloseWithOneSnapshot();
  const auto copy_anew = [](const fs::path& path) {
    const fs::path original = path.string() + ".original";
    fs::remove_all(original);
    fs::rename(path, original);
    fs::copy(original, path, fs::copy_options::recursive);
  };
  const fs::path snapshots = SnapshotFolderOf(path_);
  for (const char* copy : {"the first copy", "a copy of the copy"}) {
    copy_anew(path_);
    copy_anew(snapshots);
    Open();
    ASSERT_EQ(store_->List().size(), 1u) << copy;
    ExpectPointInTime(copy);
    store_.reset();
    file_.reset();
  }
  // The image alone copied anew meets the folder it was listed beside: another file.
  copy_anew(path_);
  Open();
  EXPECT_TRUE(store_->List().empty());
}

TEST_F(SnapshotStoreTest, AnImageMadeAgainOnTheOldInodeNumberHasNoSnapshots) {
  CloseWithOneSnapshot();
  // The old file removed (as a tool that knows nothing of snapshots would) and a new one made;
  // the file system hands out a freed inode number again, here as the list's one.
  fs::remove(path_);
  std::ofstream(path_).put('\0');
  fs::resize_file(path_, kImageBytes);
  struct statx made {};
  ASSERT_EQ(statx(AT_FDCWD, path_.c_str(), 0, STATX_INO | STATX_BTIME, &made), 0);
  if ((made.stx_mask & STATX_BTIME) == 0) GTEST_SKIP() << "the file system keeps no birth time";
  std::string text = ListText();
  const size_t inode_at = text.find(' ') + 1;
  text.replace(inode_at, text.find_first_of(" \n", inode_at) - inode_at,
               std::to_string(made.stx_ino));
  std::ofstream(ListPath(), std::ios::trunc) << text;
  Open();
  EXPECT_TRUE(store_->List().empty());
}

TEST_F(SnapshotStoreTest, ACrashLeavesEachSnapshotWholeOrAbsent) {
  Write(0, 4096, 1);
  const uint32_t kept = Snapshot("kept");
  Write(0, 4096, 2);
  store_.reset();
  file_.reset();
  // A creation that made its file but not the list, and a record cut in the middle.
  const fs::path snapshots = SnapshotFolderOf(path_);
  std::ofstream(snapshots / "77.cow").put('x');
  const fs::path cow = snapshots / (std::to_string(kept) + ".cow");
  const uint64_t whole = fs::file_size(cow);
  std::ofstream(cow, std::ios::app) << std::string(1000, 'y');
  Open();
  EXPECT_FALSE(fs::exists(snapshots / "77.cow"));
  EXPECT_EQ(fs::file_size(cow), whole);
  ASSERT_EQ(store_->List().size(), 1u);
  ExpectPointInTime("after the crash");
}

TEST_F(SnapshotStoreTest, ADamagedListFailsTheOpenAndLeavesTheSnapshotsAlone) {
  CloseWithOneSnapshot();
  const fs::path snapshots = SnapshotFolderOf(path_);
  const fs::path list = ListPath();
  const std::string whole = ListText();
  const size_t header_end = whole.find('\n') + 1;
  const std::string header = whole.substr(0, header_end);
  const std::string line = whole.substr(header_end);
  const uint64_t cow_bytes = fs::file_size(snapshots / "1.cow");
  struct Case {
    const char* what;
    std::string list;
  } const cases[] = {
      {"a line whose sum is wrong",
       header + line.substr(0, line.size() - 9) + (line[line.size() - 9] == '0' ? "1" : "0") +
           line.substr(line.size() - 8)},
      {"a first-form line under the current header", header + "1 0 0 x xzz x x01\n"},
      {"a line cut short with another after it", header + line.substr(0, 8) + "\n" + line},
      {"a change of a snapshot never added", header + line + "- 9 00000000\n"},
      {"a header that is no number", "next " + whole},
      {"nothing at all", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(list, std::ios::trunc) << c.list;
    ImageFile image;
    ASSERT_EQ(image.Open({path_, 0, false, true}), os::kErrorSuccess);
    SnapshotStore store;
    EXPECT_EQ(store.Open(path_, &image), os::kErrorFileCorrupt) << c.what;
    EXPECT_EQ(fs::file_size(snapshots / "1.cow"), cow_bytes) << c.what;
  }
  // The list mended, the snapshot is there as it was.
  std::ofstream(list, std::ios::trunc) << whole;
  Open();
  ASSERT_EQ(store_->List().size(), 1u);
  ExpectPointInTime("after the list was mended");
}

TEST_F(SnapshotStoreTest, AChangeACrashCutShortIsDroppedFromTheList) {
  CloseWithOneSnapshot();
  // A creation that made its files and had begun its line when the crash came.
  const fs::path snapshots = SnapshotFolderOf(path_);
  std::ofstream(snapshots / "2.cow").put('x');
  std::ofstream(snapshots / "2.map").put('x');
  std::ofstream(ListPath(), std::ios::app) << "+ 2 0 0 16 x x";
  Open();
  ASSERT_EQ(store_->List().size(), 1u);
  EXPECT_FALSE(fs::exists(snapshots / "2.cow"));
  EXPECT_FALSE(fs::exists(snapshots / "2.map"));
  ExpectPointInTime("after the crash");
  // The next change follows the whole lines, and the list reads back with it.
  Snapshot("after");
  Open();
  EXPECT_EQ(store_->List().size(), 2u);
  ExpectPointInTime("after a second snapshot");
}

TEST_F(SnapshotStoreTest, AnImageWhoseSnapshotFolderNameIsTooLongOpensWithoutSnapshots) {
  store_.reset();
  file_.reset();
  // 250 bytes: the image's own name fits, ".<name>.snapshots" does not.
  std::string name(250, 'n');
  name.replace(246, 4, ".img");
  const std::string longer = (folder_ / name).string();
  fs::rename(path_, longer);
  path_ = longer;
  Open();
  EXPECT_TRUE(store_->List().empty());
  uint32_t id = 0;
  EXPECT_NE(store_->Create(SnapshotEntry{}, &id), os::kErrorSuccess);
  Write(0, 512, 1);
  EXPECT_TRUE(ReadImage() == model_);
}

TEST_F(SnapshotStoreTest, AWriteRefusedForAFullDiskLeavesTheSnapshotWhole) {
  Write(0, 2 * kSnapshotChunkBytes, 1);
  Snapshot("s");
  constexpr uint64_t kRecord = 32 + kSnapshotChunkBytes;
  {
    // Room for one saved chunk and half of the next.
    const os::testing::FileSizeLimit full(kRecord + kRecord / 2);
    Write(0, 512, 2);
    const std::vector<uint8_t> data(512, 3);
    EXPECT_NE(file_->Write(kSnapshotChunkBytes, data.data(), data.size()), os::kErrorSuccess);
  }
  ExpectPointInTime("after the refused write");
  // Once there is room again, the chunk is saved after the whole records, not after the torn
  // one, and the next open keeps it.
  Write(kSnapshotChunkBytes + 512, 512, 4);
  Open();
  ExpectPointInTime("after a restart");
}

TEST_F(SnapshotStoreTest, ARevertOfMoreThanTheMemoryAllowsCompletes) {
  constexpr uint64_t kRevertChunks = 768;  // 48 MiB
  store_.reset();
  file_.reset();
  fs::resize_file(path_, kRevertChunks * kSnapshotChunkBytes);
  Open();
  auto fill_chunks = [&](auto value_of) {
    std::vector<uint8_t> data(kSnapshotChunkBytes);
    for (uint64_t chunk = 0; chunk < kRevertChunks; ++chunk) {
      std::fill(data.begin(), data.end(), value_of(chunk));
      ASSERT_EQ(file_->Write(chunk * kSnapshotChunkBytes, data.data(), data.size()),
                os::kErrorSuccess);
    }
  };
  ASSERT_NO_FATAL_FAILURE(fill_chunks([](uint64_t chunk) { return static_cast<uint8_t>(chunk); }));
  uint32_t id = 0;
  ASSERT_EQ(store_->Create(SnapshotEntry{}, &id), os::kErrorSuccess);
  ASSERT_NO_FATAL_FAILURE(fill_chunks([](uint64_t) { return uint8_t{0xEE}; }));
  {
    // The process may take 16 MiB more than it has now: a third of what the revert changes.
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    rlimit limit = old;
    limit.rlim_cur = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const os::ErrorCode reverted = store_->Revert(id);
    setrlimit(RLIMIT_AS, &old);
    ASSERT_EQ(reverted, os::kErrorSuccess);
  }
  std::vector<uint8_t> data(kSnapshotChunkBytes);
  for (uint64_t chunk = 0; chunk < kRevertChunks; ++chunk) {
    ASSERT_EQ(file_->Read(chunk * kSnapshotChunkBytes, data.data(), data.size()),
              os::kErrorSuccess);
    ASSERT_TRUE(std::all_of(data.begin(), data.end(),
                            [&](uint8_t b) { return b == static_cast<uint8_t>(chunk); }))
        << "chunk " << chunk;
  }
}

}  // namespace
}  // namespace image_device
