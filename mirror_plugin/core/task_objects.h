// The objects of the device core that the asynchronous tasks work on: the underlying storage
// device, the changed-block tracker, the critical section shared by all nodes, the copy-offload
// filter and a partner node. The core that gives them their behaviour comes with the partner
// link, the filters and the change tracking; here each has its operations with the answers of a
// node without partners, snapshots or copy offload, and every operation is virtual so that the
// core (and a test) can give its own. Each may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

#pragma pack(push, 1)
// One entry of a device's snapshot list (833 bytes).
struct SnapshotInformation {
  uint32_t internal_id;
  uint32_t type;
  uint32_t sync_id;
  char name[260];
  char description[260];
  char creation_time[260];  // decimal seconds since 1970
  char serial_id[20];
  uint32_t status;  // 0 created, 1 pending, 2 failed
  uint32_t error;
  uint32_t reserved;
  uint32_t flags;      // bit 0: failed
  uint32_t node_mask;  // bit n: node n holds it
  uint8_t final_byte;
};
#pragma pack(pop)
static_assert(sizeof(SnapshotInformation) == 833);

inline constexpr uint32_t kSnapshotCreated = 0;
inline constexpr uint32_t kSnapshotPending = 1;
inline constexpr uint32_t kSnapshotFailed = 2;

struct StorageFeatures {
  bool bIsSnapshotSupported = false;
};

// A READ(16) request to the underlying device (176 bytes): the record, its sense area, the
// completion routine with its context and the storage device that owns the request.
struct CLumivaneStorageDevice;
using ReadCompletion = void (*)(uint32_t result, uint32_t transferred, void* context);
#pragma pack(push, 1)
struct ReadRequest {
  ssc::LUMIVANE_SCSI_COMMAND record;
  uint8_t sense[18];
  uint8_t reserved[2];
  ReadCompletion completion;
  void* context;
  CLumivaneStorageDevice* owner;
};
#pragma pack(pop)
static_assert(sizeof(ReadRequest) == 176);

struct CLumivaneStorageDevice {
  CLumivaneStorageDevice() = default;
  virtual ~CLumivaneStorageDevice() = default;
  CLumivaneStorageDevice(const CLumivaneStorageDevice&) = delete;
  CLumivaneStorageDevice& operator=(const CLumivaneStorageDevice&) = delete;

  // TEST UNIT READY to the underlying device: 0 when it was carried out (status and 18 bytes of
  // sense then describe the answer), else an error code.
  virtual uint32_t SendTestUnitReadyCommand(uint8_t* scsi_status, uint8_t* sense);

  // Fills `request` as a READ(16) of `blocks` blocks at `lba` into `data` (`length` bytes),
  // completed through `completion` with `context`, and returns it.
  static ReadRequest* BuildReadRequest(ReadRequest* request, CLumivaneStorageDevice* storage,
                                       ReadCompletion completion, void* context, uint64_t lba,
                                       uint32_t blocks, void* data, uint32_t length);

  const void* lun_object = nullptr;  // the underlying device's LUN object
};

struct CHAStorageDevice : CLumivaneStorageDevice {
  virtual StorageFeatures GetFeaturesInfo() const { return {}; }
  virtual uint32_t CreateSnapshot(uint8_t lun, uint32_t method, const std::string& name,
                                  const std::string& description, uint32_t sync_id, uint32_t type,
                                  uint32_t vss_implicit, uint32_t* out, uint64_t creation_time,
                                  uint32_t vss_sync_id, uint32_t vss_commit, uint32_t vss_only,
                                  uint32_t ignore_vss);
  virtual uint32_t DeleteSnapshotBySyncId(uint32_t sync_id);
  virtual uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep);
  virtual bool IsReadOnly() const { return false; }
  virtual uint32_t InitializeSnapshotsMetaData();
};

struct CChangedBlockTracker {
  CChangedBlockTracker() = default;
  virtual ~CChangedBlockTracker() = default;
  CChangedBlockTracker(const CChangedBlockTracker&) = delete;
  CChangedBlockTracker& operator=(const CChangedBlockTracker&) = delete;
  virtual uint32_t CreateSnapshot(const uint8_t* id, uint32_t id_length, uint64_t creation_time,
                                  const std::string& name, const std::string& description);
  virtual uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep);
};

struct CDistributedCriticalSection {
  CDistributedCriticalSection() = default;
  virtual ~CDistributedCriticalSection() = default;
  CDistributedCriticalSection(const CDistributedCriticalSection&) = delete;
  CDistributedCriticalSection& operator=(const CDistributedCriticalSection&) = delete;
  virtual uint16_t Enter() { return 0; }
  virtual void Leave(uint16_t) {}
  virtual void ForceLeave() {}
};

// Leaves the distributed section it entered when the scope ends.
class CDistributedCriticalSectionGuard {
 public:
  CDistributedCriticalSectionGuard(CDistributedCriticalSection* section, uint16_t entry)
      : section_(section), entry_(entry) {}
  ~CDistributedCriticalSectionGuard() {
    if (section_ != nullptr) section_->Leave(entry_);
  }
  CDistributedCriticalSectionGuard(const CDistributedCriticalSectionGuard&) = delete;
  CDistributedCriticalSectionGuard& operator=(const CDistributedCriticalSectionGuard&) = delete;

 private:
  CDistributedCriticalSection* section_;
  uint16_t entry_;
};

struct CHADeviceSscFilterExtendedCopyODX {
  CHADeviceSscFilterExtendedCopyODX() = default;
  virtual ~CHADeviceSscFilterExtendedCopyODX() = default;
  CHADeviceSscFilterExtendedCopyODX(const CHADeviceSscFilterExtendedCopyODX&) = delete;
  CHADeviceSscFilterExtendedCopyODX& operator=(const CHADeviceSscFilterExtendedCopyODX&) = delete;
  // Each leaves SCSI status and sense in the command; the first two return an 8-bit result.
  virtual uint8_t onPopulateTokenInitFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint64_t request_id);
  virtual uint8_t onPopulateTokenExecFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                 uint32_t request_id);
  virtual void onReceiveRODTokenInfoFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command);
};

struct CHAPartnerNode {
  CHAPartnerNode() = default;
  virtual ~CHAPartnerNode() = default;
  CHAPartnerNode(const CHAPartnerNode&) = delete;
  CHAPartnerNode& operator=(const CHAPartnerNode&) = delete;
  virtual uint32_t SendAsyncKestrinMountCommand(uint64_t task_id);
  // 0 when the answer arrived, with the task's status (0, 997 or 1627) and error.
  virtual uint32_t SendGetAsyncTaskStatusCommand(uint64_t task_id, uint32_t* status,
                                                 uint32_t* error);
};

}  // namespace duplane
