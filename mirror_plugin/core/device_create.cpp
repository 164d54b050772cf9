// The creation of a mirrored device: its header first (the node's role and settings), then, on a
// node that keeps data, its storage brought in line with the header, and on every node the
// locks and the partner nodes the header names.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/alua_preferred_states.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kCreate[] = "CHADevice::CreateDevice";

// The module-wide count of devices that synchronise automatically.
std::atomic<uint32_t>& AutoSyncDevices() {
  static std::atomic<uint32_t> count{0};
  return count;
}

// Gives back a storage that was handed in and not taken: the image-file device through its
// plug-in, a service device through the service.
void GiveBack(const DeviceCreation& creation) {
  if (creation.entry_points != nullptr && creation.inner_device != nullptr) {
    creation.entry_points->m_funcSscPort_Close(creation.inner_device);
  } else if (creation.storage != nullptr) {
    ssc::StorageDeviceInterface* given = creation.storage;
    CHADevice::release_storage_device_interface(&given);
  }
}

// `text` into an INQUIRY field of `width` bytes, padded with blanks.
void PutField(uint8_t* field, size_t width, const char* text, size_t length) {
  std::memset(field, ' ', width);
  std::memcpy(field, text, std::min(width, length));
}

}  // namespace

uint32_t CHADevice::AutoSyncDeviceCount() { return AutoSyncDevices().load(); }

uint32_t CHADevice::CreateDevice(DeviceDescriptor* descriptor, const DeviceCreation& creation) {
  FunctionTracer tracer(kCreate);
  bool storage_taken = false;
  auto give_back = ScopeGuard([&] {
    if (!storage_taken) GiveBack(creation);
  });
  partner_lock.enter_writer();
  auto writer = ScopeGuard([this] { partner_lock.leave_writer(); });
  LogDetail("%s: Params(TargetName = %s, HeaderPath = %s, DevName = %s, SerialIdStr = %s, "
            "SectorsPerTrack = %u, TracksPerCylinder = %u, AluaNodeGroupStates = %s) ENTERed",
            kCreate, creation.own_target_name.c_str(), creation.header_path.c_str(),
            creation.storage_name.c_str(), creation.serial_id.c_str(), creation.sectors_per_track,
            creation.tracks_per_cylinder, creation.alua_states.c_str());
  if (creation.own_target_name.empty() || creation.serial_id.empty() ||
      creation.header_path.empty()) {
    LogAlways("%s: EXITing with failure, one of the required parameters was not "
              "specified(TargetName = %s, Vorlanset = %s, SerialIdStr = %s)!",
              kCreate, creation.own_target_name.c_str(), creation.header_path.c_str(),
              creation.serial_id.c_str());
    return os::kErrorInvalidParameter;
  }
  // The preferred paths are a display of intent: a list that cannot be read is logged and
  // leaves every node optimized, as a device without one.
  if (const auto chosen = ParsePreferredAluaStates(creation.alua_states)) {
    chosen_alua_states_ = *chosen;
  } else {
    LogAlways("%s: the ALUA node group states '%.64s' are no list of 0 and 1 by node priority: "
              "every node's path is reported optimized.",
              kCreate, creation.alua_states.c_str());
  }
  for (const std::string* name :
       {&creation.header_path, &creation.own_target_name, &creation.storage_name}) {
    // Each has a field of 260 bytes in the device's records: a longer name is refused, not cut.
    if (name->size() >= kStorageNameCapacity) {
      LogAlways("%s: EXITing with failure, the name '%.32s...' is longer than %zu characters!",
                kCreate, name->c_str(), kStorageNameCapacity - 1);
      return os::kErrorInvalidParameter;
    }
  }
  image_path_ = creation.image_path;
  own_target_name_ = creation.own_target_name;
  serial_id_ = creation.serial_id;
  storage_name_ = creation.storage_name;
  device_handle_ = descriptor;
  if (const uint32_t opened = OpenHeader(creation.header_path); opened != 0) return opened;

  const bool keeps_data = (node_type_ & kNodesWithStorage) != 0;
  node_cache_rule_ = creation.node_cache_rule;
  if (keeps_data) {
    const uint32_t storage = InitStorage_i(creation, &storage_taken);
    if (storage != 0) return storage;
    // Before any write: the storage opens with its cache on.
    if (const uint32_t cache = ApplyStoredWriteCache(); cache != 0) {
      LogAlways("%s: EXITing with failure, unable to set the storage's write cache(%u)!", kCreate,
                cache);
      return cache;
    }
  }
  // The event thread runs before the partners exist, so that none of their notices waits.
  if (const uint32_t events = RunWaitEventThread(); events != 0) {
    LogAlways("%s: EXITing with failure, unable to launch the event thread(%d)!", kCreate,
              static_cast<int>(events));
    return events;
  }
  if (const uint32_t partners = InitPartners_i(); partners != 0) {
    LogAlways("%s: EXITing with failure, unable to initialise the list of partner nodes(%d)!",
              kCreate, static_cast<int>(partners));
    return partners;
  }
  // The pairs' secrets come with the header: the target takes the partners' links by them from
  // the first login on, a node without storage's (a heartbeat or witness node) too, which runs no
  // scheduler.
  if (!keeps_data && !m_PartnerNodes.empty()) RegisterPartnerLinkLogins();
  if (keeps_data) {
    const bool automatic = node_type_ == SYNCH_MIRROR && auto_sync_;
    if (automatic) {
      if (const uint32_t started = RunThreadAutoSync(); started != 0) {
        LogAlways("%s: EXITing with failure, unable to launch the automatic synchronisation "
                  "thread(%d)!",
                  kCreate, static_cast<int>(started));
        return started;
      }
    }
    if (const uint32_t scheduled = RunThreadScheduler(); scheduled != 0) {
      LogAlways("%s: EXITing with failure, Unable to initialise scheduling routine(%d)!", kCreate,
                static_cast<int>(scheduled));
      return scheduled;
    }
    if (const uint32_t cache = node_cache_rule_ ? RunThreadControlCache() : 0; cache != 0) {
      LogAlways("%s: EXITing with failure, unable to launch the cache control thread(%d)!",
                kCreate, static_cast<int>(cache));
      return cache;
    }
    if (automatic) {
      // Counted until the device closes, so that a device gone never holds the others back.
      AutoSyncDevices().fetch_add(1);
      counted_auto_sync_ = true;
    }
    if (node_type_ == SYNCH_MIRROR) ResumeInitialSynchronization();
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::InitStorage_i(const DeviceCreation& creation, bool* storage_taken) {
  uint32_t bound = os::kErrorInvalidParameter;
  if (creation.storage != nullptr) {
    bound = m_StorageDevice.InitializeByInterface(creation.storage);
    if (bound != 0) {
      LogAlways("%s: EXITing with failure, unable to initialise the storage device, error code "
                "0x%x.",
                kCreate, bound);
      return bound;
    }
  } else {
    if (creation.entry_points != nullptr && creation.inner_device != nullptr) {
      bound = m_StorageDevice.Initialize(creation.inner_device, *creation.entry_points);
    }
    if (bound != 0) {
      LogAlways("%s: EXITing with failure, unable to initialise the storage device(%d)!", kCreate,
                static_cast<int>(bound));
      return bound;
    }
  }
  *storage_taken = true;
  image_storage_ = creation.storage == nullptr;
  if (const uint32_t features = m_StorageDevice.UpdateFeaturesInfo(); features != 0) {
    LogAlways("%s: EXITing with failure, unable to get the list of supported features from the "
              "storage(%d)!",
              kCreate, static_cast<int>(features));
    return features;
  }
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    if (const uint32_t metadata = m_StorageDevice.InitializeSnapshotsMetaDataAsync();
        metadata != 0) {
      return metadata;
    }
  }
  if (const uint32_t roles = CheckReplicationRoles_i(); roles != 0) return roles;
  uint64_t blocks = 0;
  uint32_t logical = 0, physical = 0, provisioning = 0, read_zeros = 0;
  if (const uint32_t size = m_StorageDevice.GetSizeEx(&blocks, &logical, &physical, &provisioning,
                                                      &read_zeros);
      size != 0) {
    LogAlways("%s: EXITing with failure, Unable to get the size of the underlying device(%d)!",
              kCreate, static_cast<int>(size));
    return size;
  }
  {
    HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
    DiskGeometry geometry = entry.GetGeometry();
    geometry.sector_size = logical;
    geometry.physical_sector_size = physical;
    if (entry.empty() || entry.SetGeometry(geometry) != 0) {
      LogAlways("%s: EXITing with failure(%d): unable to overwrite the geometry data by "
                "corresponding values of the underlying storage!",
                kCreate, errno);
      return os::kErrorFunctionFailed;
    }
    if (header_->Save() != 0) {
      LogAlways("%s: EXITing with failure(%d): m_haHeader.sync() failed unable to overwrite the "
                "geometry data by corresponding values of the underlying storage!",
                kCreate, errno);
      return os::kErrorFunctionFailed;
    }
  }
  const std::string& storage_name =
      !creation.storage_name.empty() ? creation.storage_name : creation.header_path;
  if (const uint32_t fixed = FixHeader_i(storage_name, creation.serial_id, logical, physical,
                                         creation.sectors_per_track,
                                         creation.tracks_per_cylinder, blocks);
      fixed != 0) {
    LogAlways("%s: EXITing with failure, unable to edit the device header (%d)!", kCreate,
              static_cast<int>(fixed));
    return fixed;
  }
  {
    m_StorageLock.enter_reader();
    auto reader = ScopeGuard([this] { m_StorageLock.release_reader(); });
    HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
    m_Geometry = entry.GetGeometry();
    m_ullCapacityInBlocks = entry.GetBlockCount();
    // The size the device serves, as READ CAPACITY gives it: the image path names the header
    // file, whose own size says nothing of the storage.
    image_size_ = m_ullCapacityInBlocks * m_Geometry.sector_size;
  }
  InitInquiryData(creation);
  UpdateScsiParams();
  HeaderNodeRef local = header_->GetNamedNode(kLocalNodeName, true);
  set_is_node_correct_shutdown(local.GetShut());
  set_own_writes_unmarked(!local.GetShut());
  if (HeaderNodeRef share = local.GetChild("sync_traffic_share")) {
    sync_traffic_share_ = share.GetNumber();
  }
  if (const uint32_t tracking = InitTracker_i(nullptr); tracking != 0) return tracking;
  if (const uint32_t extensions = InitScsiExtensions_i(); extensions != 0) {
    LogAlways("%s: EXITing with failure, unable to initialise the VAAI data, memory allocation "
              "failure!",
              kCreate);
    return extensions;
  }
  return os::kErrorSuccess;
}

void CHADevice::InitInquiryData(const DeviceCreation& creation) {
  std::memset(m_InquiryData, 0, sizeof m_InquiryData);
  m_InquiryData[2] = 6;     // SPC-4
  m_InquiryData[3] = 0x12;  // response data format 2, HiSup
  m_InquiryData[4] = sizeof m_InquiryData - 5;
  if (node_type_ != ASYNCH_REPLICA) m_InquiryData[6] = 0x10;  // MultiP
  m_InquiryData[7] = 0x02;                                   // CmdQue
  const InquiryRecord record = header_->GetStorageByLun(m_uLun, true).GetInquiry();
  uint8_t* vendor = m_InquiryData + 8;
  uint8_t* product = m_InquiryData + 16;
  if (record.vendor[0] != '\0') {
    std::memcpy(vendor, record.vendor, sizeof record.vendor);
  } else if (!creation.module_vendor_id.empty()) {
    PutField(vendor, 8, creation.module_vendor_id.data(), creation.module_vendor_id.size());
  } else {
    PutField(vendor, 8, "LUMIVANE", 8);
  }
  if (record.product[0] != '\0') {
    std::memcpy(product, record.product, sizeof record.product);
  } else if (!creation.module_product_id.empty()) {
    PutField(product, 16, creation.module_product_id.data(), creation.module_product_id.size());
  } else {
    PutField(product, 16, "LUMIVANE", 8);
  }
  std::memcpy(m_InquiryData + 32, record.revision, sizeof record.revision);
  static constexpr uint8_t kVersionDescriptors[] = {0x04, 0xC0, 0x09, 0x60, 0x04, 0x63};
  std::memcpy(m_InquiryData + 58, kVersionDescriptors, sizeof kVersionDescriptors);
  LogAlways("%s: Inquiry data: VendorId '%-8.8s', ProductId '%-16.16s', Revision '%-4.4s'",
            "CHADevice::InitInquiryData", reinterpret_cast<const char*>(vendor),
            reinterpret_cast<const char*>(product),
            reinterpret_cast<const char*>(m_InquiryData + 32));
}

void CHADevice::LeaveAutoSyncCount() {
  if (!counted_auto_sync_) return;
  counted_auto_sync_ = false;
  AutoSyncDevices().fetch_sub(1);
}

}  // namespace duplane
