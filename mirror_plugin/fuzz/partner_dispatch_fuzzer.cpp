// Feeds arbitrary partner commands to a mirrored device's dispatch and its receivers: the CDB
// (16 bytes), the CDB length, which session sent it (none, the partner with or without its CHAP
// login, a stranger), a transfer length that may claim more than the data that follows, and
// that data, which a receiver reads or answers into. Both the control command and the data
// write are tried, on a synchronous node and on an asynchronous replica whose change tracker
// runs, so that the journal commands reach a real tracker.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tracker_storage.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace {

constexpr char kPartner[] = "iqn.2026-12.local.lumivane:partner";

// The replica's storage for its tracker: a small disk in memory that keeps a few snapshots of
// its own, so that the pages the replica takes go into it and nothing grows on disk.
class MemoryStorage final : public duplane::TrackerStorage {
 public:
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override {
    *sectors = kSectors;
    *sector_size = kSector;
    return 0;
  }
  uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t, void* data, uint32_t length,
                    uint8_t* scsi_status, uint8_t*, bool write) override {
    const uint64_t bytes = uint64_t{sectors} * kSector;
    if (first_lba > kSectors || sectors > kSectors - first_lba || length < bytes) return 87;
    uint8_t* at = disk_.data() + first_lba * kSector;
    if (write) {
      std::memcpy(at, data, bytes);
    } else {
      std::memcpy(data, at, bytes);
    }
    *scsi_status = 0;
    return 0;
  }
  bool SupportsSnapshots() override { return true; }
  std::string ImageFolder() override { return "C:\\"; }
  uint32_t ListSnapshots(std::vector<duplane::ReplicaSnapshotRecord>* list) override {
    *list = snapshots_;
    return 0;
  }
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    if (snapshots_.size() == kSnapshotLimit) snapshots_.erase(snapshots_.begin());
    snapshots_.push_back({++last_id_, type, sync_id, name, description, time, 0});
    return 0;
  }
  uint32_t DeleteSnapshot(uint32_t internal_id) override {
    std::erase_if(snapshots_, [&](const auto& s) { return s.internal_id == internal_id; });
    return 0;
  }
  uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) override {
    std::erase_if(snapshots_, [&](const auto& s) {
      return s.type == type && std::find(keep.begin(), keep.end(), s.sync_id) == keep.end();
    });
    return 0;
  }
  uint32_t Revert(uint32_t) override { return 0; }
  // The replica sends nothing on: its differences are never asked for.
  uint32_t GetSnapshotsDiff(uint32_t, uint32_t, uint64_t*, std::vector<uint64_t>*,
                            uint32_t*) override {
    return 50;
  }
  uint32_t CancelSnapshotsDiff(uint64_t) override { return 50; }
  uint32_t GetSnapshotsDiffStatistic(uint32_t, uint32_t, uint64_t*) override { return 50; }
  std::unique_ptr<duplane::JournalDevice> OpenSnapshot(uint32_t, uint32_t* error) override {
    *error = 50;
    return nullptr;
  }

 private:
  static constexpr uint64_t kSectors = 2048;
  static constexpr uint32_t kSector = 512;
  static constexpr size_t kSnapshotLimit = 8;
  std::vector<uint8_t> disk_ = std::vector<uint8_t>(kSectors * kSector);
  std::vector<duplane::ReplicaSnapshotRecord> snapshots_;
  uint32_t last_id_ = 0;
};

uint32_t IgnoreEvent(void*, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t*) {
  return 0;
}

// A device with one partner and no storage of its own: the receivers run as they do on a node,
// against a storage that answers nothing. As a replica it runs a change tracker over a header in
// a folder of its own and the storage in memory.
class FuzzDevice final : public duplane::CHADevice {
 public:
  explicit FuzzDevice(uint32_t type) {
    set_node(1, type);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(duplane::testing::PartnerNodeFor(this, 1, 1, kPartner));
    m_PartnerNodes.back()->SetLinkSecretHeld(true);
    partner_lock.leave_writer();
    if (type == duplane::ASYNCH_REPLICA) StartTracker();
  }
  // The tracker goes before the device it served, and its folder with it.
  ~FuzzDevice() override {
    change_tracker = nullptr;
    tracker_state = 0;
    tracker_.Deinitialize();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

 private:
  void StartTracker() {
    char folder[] = "/tmp/duplane-fuzz-replica-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    if (os::VolumeTable::Map('C', folder) != os::kErrorSuccess) return;
    const ssc::NameValuePair pairs[] = {
        {"name", "replica"}, {"plugin", "ImagePlugin"}, {"file", "C:\\replica.img"}, {"size", "1"}};
    if (header_.CreateFromParameters("C:\\replica.lvdsk", pairs, 4) != 0 ||
        header_.GetStorageByLun(0, true).AddReplicationService().empty() || header_.Save() != 0) {
      return;
    }
    duplane::TrackerSetup setup;
    setup.event_callback = &IgnoreEvent;
    setup.device_name = "replica";
    setup.tracker_id[0] = 1;
    setup.header = &header_;
    setup.storage = &storage_;
    if (tracker_.Initialize(setup) != 0) return;
    change_tracker = &tracker_;
    tracker_state = 1;
  }

  std::string folder_;
  duplane::HeaderDocument header_;
  MemoryStorage storage_;
  duplane::CChangedBlockTracker tracker_;
};

#pragma pack(push, 1)
struct Sessions {
  ssc::SessionInfoList list;
  ssc::SessionAuthentication login;
};
#pragma pack(pop)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 22) return 0;
  static FuzzDevice mirror(duplane::SYNCH_MIRROR);
  static FuzzDevice replica(duplane::ASYNCH_REPLICA);
  uint32_t claimed = 0;
  std::memcpy(&claimed, input + 18, 4);

  Sessions sessions{};
  const std::string initiator = (input[17] & 1) != 0 ? kPartner : "iqn.2026-12.local.lumivane:x";
  const std::string user = (input[17] & 2) != 0 ? kPartner : "other";
  const bool chap_login = (input[17] & 4) != 0;
  sessions.list.TotalLength = sizeof sessions.list + (chap_login ? sizeof sessions.login : 0);
  sessions.list.Session = {sizeof(ssc::SessionInfo), ssc::kSessionEntry, 1, {}, 0,
                           initiator.c_str(), chap_login ? user.c_str() : nullptr, {},
                           nullptr, nullptr, {}, 0, {}};
  // The login's proof as the service marks it: mutual CHAP, and a partner link's credentials.
  const uint32_t flags = ((input[17] & 32) != 0 ? ssc::kAuthenticationPartnerLink : 0) |
                         ((input[17] & 64) != 0 ? ssc::kAuthenticationMutual : 0);
  sessions.login = {sizeof sessions.login, ssc::kAuthenticationEntry, flags, user.c_str()};

  for (FuzzDevice* device : {&mirror, &replica}) {
    for (uint8_t opcode : {uint8_t{0xF3}, uint8_t{0xF2}}) {
      // A receiver answers into the data: each command gets the input's own.
      std::vector<uint8_t> data(input + 22, input + size);
      uint8_t sense[18] = {};
      ssc::BufferDescriptor buffer{static_cast<uint32_t>(data.size()), 0, data.data()};
      ssc::LUMIVANE_SCSI_COMMAND command{};
      command.m_Length = ssc::kScsiCommandLength;
      std::memcpy(command.m_Cdb, input, 16);
      command.m_Cdb[0] = opcode;
      command.CdbLength = input[16];
      command.m_SenseInfoBuffer = sense;
      command.m_SenseInfoBufferLength = sizeof sense;
      command.m_DataTransferLength = claimed;
      command.m_DataBuffers = {(input[17] & 8) != 0 ? 0u : 1u, 0, &buffer};
      command.m_SessionInfo = (input[17] & 16) != 0 ? nullptr : &sessions;
      if (opcode == 0xF3) {
        device->OnScsiOp_CustomControl(&command);
      } else {
        duplane::CSscRequestTask task;
        task.Initialize(device, &command, duplane::kSscRequestFromPartner, nullptr, nullptr,
                        nullptr);
        device->OnScsiOp_CustomWrite(&task);
      }
    }
    // No partner asks for the tasks the input started: kept, they would pile up run after run.
    device->DeleteAsyncTasks();
  }
  return 0;
}
