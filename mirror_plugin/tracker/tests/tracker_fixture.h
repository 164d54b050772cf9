// A tracked device for the tracker's tests: drive C: mapped to a fresh folder, a device header
// with its replication element and a journal folder (C:\journals) offered for journals, the
// storage under the device as an image file of 512-byte sectors, a service callback that keeps
// the events, and the injectable clock.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/header/tests/test_header_key.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_device.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane::testing {

// The storage under the device: an image file read and written by sector; once told to, it
// keeps snapshots of its own, each a copy of the whole image.
class ImageFileStorage final : public TrackerStorage {
 public:
  ImageFileStorage(const std::string& path, uint64_t sectors) : sectors_(sectors) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(::ftruncate(fd_, static_cast<off_t>(sectors * kSector)), 0);
  }
  ~ImageFileStorage() override { ::close(fd_); }
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override {
    *sectors = sectors_;
    *sector_size = kSector;
    return 0;
  }
  uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t, void* data, uint32_t length,
                    uint8_t* scsi_status, uint8_t*, bool write) override {
    const size_t bytes = std::min<size_t>(length, size_t{sectors} * kSector);
    const off_t at = static_cast<off_t>(first_lba * kSector);
    const ssize_t done = write ? ::pwrite(fd_, data, bytes, at) : ::pread(fd_, data, bytes, at);
    *scsi_status = 0;
    return done == static_cast<ssize_t>(bytes) ? 0 : 1117;
  }
  bool SupportsSnapshots() override { return keeps_snapshots; }
  std::string ImageFolder() override { return "C:\\images"; }

  uint32_t ListSnapshots(std::vector<ReplicaSnapshotRecord>* list) override {
    list->clear();
    for (const Snapshot& s : snapshots_) list->push_back(s.record);
    return 0;
  }
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    Snapshot s;
    s.record = {++last_id_, type, sync_id, name, description, time, 0};
    s.data = Contents();
    snapshots_.push_back(std::move(s));
    return 0;
  }
  uint32_t DeleteSnapshot(uint32_t internal_id) override {
    return std::erase_if(snapshots_, [&](const Snapshot& s) {
             return s.record.internal_id == internal_id;
           }) != 0
               ? 0
               : 1168;
  }
  uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) override {
    std::erase_if(snapshots_, [&](const Snapshot& s) {
      return s.record.type == type &&
             std::find(keep.begin(), keep.end(), s.record.sync_id) == keep.end();
    });
    return 0;
  }
  uint32_t Revert(uint32_t sync_id) override {
    for (const Snapshot& s : snapshots_) {
      if (s.record.sync_id != sync_id) continue;
      return ::pwrite(fd_, s.data.data(), s.data.size(), 0) ==
                     static_cast<ssize_t>(s.data.size())
                 ? 0
                 : 1117;
    }
    return 1168;
  }
  // Differences in blocks of 64 KiB, `diff_batch` blocks a part; with `fail_diff_part` n the
  // n-th part asked for (from 0) fails.
  uint32_t GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                            std::vector<uint64_t>* blocks, uint32_t* block_size) override {
    blocks->clear();
    if (diff_parts_asked++ == fail_diff_part) {
      if (*context != 0) contexts_.erase(*context);
      *context = 0;
      return 1117;
    }
    if (*context == 0) {
      std::vector<uint64_t> changed;
      if (const uint32_t compared = Changed(low, high, &changed); compared != 0) return compared;
      *context = ++last_context_;
      contexts_[*context] = std::move(changed);
    }
    const auto found = contexts_.find(*context);
    if (found == contexts_.end()) return 1168;
    std::vector<uint64_t>& rest = found->second;
    const size_t taken = std::min(rest.size(), diff_batch);
    blocks->assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken));
    if (rest.empty()) {
      contexts_.erase(found);
      *context = 0;
    }
    *block_size = kDiffBlock;
    return 0;
  }
  uint32_t CancelSnapshotsDiff(uint64_t context) override {
    return contexts_.erase(context) != 0 ? 0 : 31;
  }
  uint32_t GetSnapshotsDiffStatistic(uint32_t low, uint32_t high, uint64_t* kib) override {
    std::vector<uint64_t> changed;
    const uint32_t compared = Changed(low, high, &changed);
    *kib = changed.size() * kDiffBlock / 1024;
    return compared;
  }
  // A reader of the snapshot's data; its reads fail while `fail_snapshot_reads` is set.
  std::unique_ptr<JournalDevice> OpenSnapshot(uint32_t internal_id, uint32_t* error) override {
    std::vector<uint8_t> data = SnapshotContents(internal_id);
    if (data.empty()) {
      *error = 1168;
      return nullptr;
    }
    *error = 0;
    return std::make_unique<SnapshotReader>(std::move(data), fail_snapshot_reads);
  }
  // Open difference contexts, which a round that ends early must not leave behind.
  size_t OpenContexts() const { return contexts_.size(); }

  // The image's bytes now, and as snapshot `internal_id` holds them (empty when none does).
  std::vector<uint8_t> Contents() const {
    std::vector<uint8_t> data(sectors_ * kSector);
    EXPECT_EQ(::pread(fd_, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    return data;
  }
  std::vector<uint8_t> SnapshotContents(uint32_t internal_id) const {
    for (const Snapshot& s : snapshots_) {
      if (s.record.internal_id == internal_id) return s.data;
    }
    return {};
  }

  static constexpr uint32_t kSector = 512;
  static constexpr uint32_t kDiffBlock = 64 * 1024;
  bool keeps_snapshots = false;
  size_t diff_batch = 4;
  int fail_diff_part = -1;
  int diff_parts_asked = 0;
  std::atomic<bool> fail_snapshot_reads{false};

 private:
  // The first sectors of the blocks that differ from snapshot `low` (0: all zero) to `high`.
  uint32_t Changed(uint32_t low, uint32_t high, std::vector<uint64_t>* changed) const {
    const std::vector<uint8_t> after = SnapshotContents(high);
    const std::vector<uint8_t> before =
        low == 0 ? std::vector<uint8_t>(after.size(), 0) : SnapshotContents(low);
    if (after.empty() || before.size() != after.size()) return 1168;
    for (size_t at = 0; at < after.size(); at += kDiffBlock) {
      if (std::memcmp(before.data() + at, after.data() + at, kDiffBlock) != 0) {
        changed->push_back(at / kSector);
      }
    }
    return 0;
  }
  class SnapshotReader final : public JournalDevice {
   public:
    SnapshotReader(std::vector<uint8_t> data, std::atomic<bool>& failing)
        : data_(std::move(data)), failing_(failing) {}
    uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override {
      *sectors = data_.size() / kSector;
      *sector_size = kSector;
      return 0;
    }
    uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t, void* data, uint32_t length,
                      uint8_t* scsi_status, uint8_t*, bool write) override {
      const uint64_t at = first_lba * kSector;
      const uint64_t bytes = uint64_t{sectors} * kSector;
      if (write || failing_ || length < bytes || at + bytes > data_.size()) return 1117;
      std::memcpy(data, data_.data() + at, bytes);
      *scsi_status = 0;
      return 0;
    }

   private:
    std::vector<uint8_t> data_;
    std::atomic<bool>& failing_;
  };

  struct Snapshot {
    ReplicaSnapshotRecord record;
    std::vector<uint8_t> data;
  };
  int fd_ = -1;
  uint64_t sectors_;
  uint32_t last_id_ = 0;
  std::vector<Snapshot> snapshots_;
  uint64_t last_context_ = 0;
  std::map<uint64_t, std::vector<uint64_t>> contexts_;
};

// The events a tracker reports: code and texts.
struct ReportedEvents {
  std::mutex mutex;
  std::vector<std::pair<uint16_t, std::vector<std::string>>> events;

  static uint32_t Callback(void* context, uint32_t code, const void* input, uint32_t length,
                           void*, uint32_t, uint32_t*) {
    if (code != ssc::LV_CALLBACK_REPORT_EVENT || length < sizeof(ssc::EventReport)) return 0;
    auto* self = static_cast<ReportedEvents*>(context);
    const auto* report = static_cast<const ssc::EventReport*>(input);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < report->ParameterCount; ++i) texts.emplace_back(report->Parameters[i]);
    const uint16_t event = report->EventCode;
    std::lock_guard hold(self->mutex);
    self->events.emplace_back(event, std::move(texts));
    return 0;
  }
  std::vector<uint16_t> Codes() {
    std::lock_guard hold(mutex);
    std::vector<uint16_t> codes;
    for (const auto& e : events) codes.push_back(e.first);
    return codes;
  }
};

// A tracker that tells the test when its timer ran, and can hold its thread in the timer.
class ObservedTracker : public CChangedBlockTracker {
 public:
  os::Event timer_ran{os::EventReset::kAuto, false};
  os::Event release{os::EventReset::kManual, true};

 protected:
  void OnTimer(uint64_t expiry) override {
    CChangedBlockTracker::OnTimer(expiry);
    timer_ran.Set();
    os::WaitForOne(release, os::kInfinite);
  }
};

class TrackerFixture : public ::testing::Test {
 protected:
  static constexpr uint8_t kTrackerId[32] = {0x11, 0x22, 0x33, 0x44, 0x55};
  static constexpr uint64_t kDeviceSectors = 8192;

  void SetUp() override {
    UseTestHeaderKey();
    char folder[] = "/tmp/duplane-tracker-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    // The tracker keeps journals only where 128 MiB are free: on a fuller disk every creation
    // answers 112 (disk full), which says nothing of the code under test.
    const std::filesystem::space_info space = std::filesystem::space(root_);
    ASSERT_GE(space.available, uint64_t{128} << 20)
        << root_ << " has " << (space.available >> 20) << " MiB free; the tracker's journals need 128";
    std::filesystem::create_directories(root_ / "journals");
    std::filesystem::create_directories(root_ / "images");
    ASSERT_EQ(os::VolumeTable::Map('C', root_.string()), os::kErrorSuccess);
    storage_ = std::make_unique<ImageFileStorage>((root_ / "images" / "d1.img").string(),
                                                  kDeviceSectors);
    MakeDevice(header_, "d1", "C:\\journals");
  }
  // A device header "C:\<name>.lvdsk" whose replication element offers `journals` for
  // journals.
  void MakeDevice(HeaderDocument& header, const std::string& name, const char* journals) {
    const std::string file = "C:\\images\\" + name + ".img";
    const std::string path = "C:\\" + name + ".lvdsk";
    const std::vector<ssc::NameValuePair> pairs = {{"name", name.c_str()},
                                                   {"plugin", "ImagePlugin"},
                                                   {"file", file.c_str()},
                                                   {"size", "4"}};
    ASSERT_EQ(header.CreateFromParameters(path.c_str(), pairs.data(),
                                          static_cast<uint32_t>(pairs.size())),
              0);
    HeaderNodeRef device = header.GetStorageByLun(0, true);
    HeaderNodeRef replication = device.AddReplicationService();
    ASSERT_FALSE(replication.empty());
    HeaderNodeRef folder_storage = header.AddSystemStorage(4, journals, 0, 0, 0, true);
    ASSERT_FALSE(folder_storage.empty());
    HeaderNodeRef offered = replication.AddStorageRef(folder_storage);
    ASSERT_FALSE(offered.empty());
    ASSERT_EQ(offered.GetOrAddChild("snapshots").SetFlag(true), 0);
    ASSERT_EQ(header.Save(), 0);
  }
  void TearDown() override {
    os::VolumeTable::Unmap('C');
    std::filesystem::remove_all(root_);
  }

  TrackerSetup Setup(bool replicator) {
    TrackerSetup setup;
    setup.event_callback = &ReportedEvents::Callback;
    setup.event_context = &events_;
    setup.device_name = "d1";
    std::memcpy(setup.tracker_id, kTrackerId, sizeof kTrackerId);
    setup.header = &header_;
    setup.replicator = replicator;
    setup.start_suspended = replicator;
    setup.storage = storage_.get();
    return setup;
  }
  HeaderNodeRef Replication() {
    HeaderNodeRef replication = header_.GetStorageByLun(0, false).GetReplication();
    replication.SetDeferred(false);
    return replication;
  }
  // The journal entries' paths, in document order.
  std::vector<std::string> JournalPaths() {
    HeaderNodeList entries;
    EXPECT_EQ(Replication().ListServiceSnapshots(entries), 0);
    std::vector<std::string> paths;
    for (HeaderNodeRef& entry : entries) paths.emplace_back(entry.GetText().c_str());
    return paths;
  }
  static std::string Host(const std::string& windows_path) { return VolumeHostPath(windows_path); }
  // Lets the round `tracker` runs go on to its end. Its steps queue one another on the tracker
  // thread, so a command posted after a step runs once that step did and queued the next; the
  // first one also lets an update step queued before it (as a start queues one) begin its round.
  // The command is one the thread never runs while a step waits for the replica (the frozen
  // point's query, nothing on a replicator). A round still running after kRoundStepLimit steps
  // fails the test instead of hanging it.
  static void AwaitRoundEnd(CChangedBlockTracker& tracker) {
    uint8_t frozen = 0;
    for (int steps = 0;; ++steps) {
      tracker.PostCommand(TrackerCommand::kIsFrozen, 0, &frozen, false);
      if (!tracker.round_running()) return;
      if (steps == kRoundStepLimit) {
        ADD_FAILURE() << "the round did not end within " << kRoundStepLimit << " steps";
        return;
      }
    }
  }
  static constexpr int kRoundStepLimit = 10000;

  os::ManualClock clock_;
  os::ScopedClockOverride use_clock_{clock_};
  std::filesystem::path root_;
  std::unique_ptr<ImageFileStorage> storage_;
  HeaderDocument header_;
  ReportedEvents events_;
};

}  // namespace duplane::testing
