// The header store over an older binary header file: read whole into its block, upgraded to
// version 1.3 when older, checked, and seen through the binary header's element views: the
// device storage over the device as a whole, one system storage and one node per image.
#include <cstring>

#include "mirror_plugin/header/disk_elements.h"
#include "mirror_plugin/header/disk_header_store.h"
#include "mirror_plugin/header/header_store.h"
#include "mirror_plugin/header/named_file.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"

namespace duplane {
namespace {

constexpr char kDuplane[] = "Duplane";
constexpr char kDeviceNodeName[] = "HADevice";
constexpr char kPartnerNodeName[] = "HAPartnerNode";
constexpr uint64_t kInactive = 2;

int FailWithSystemError(uint32_t error) {
  Win32ErrorToErrno(error);
  return -1;
}

// Whether the parameter array holds every type listed, and data for the custom ones marked.
bool Holds(LVDSK_HEADER* block, LVDSK_IMAGE* image, std::initializer_list<uint32_t> types,
           std::initializer_list<uint32_t> with_data) {
  LVDSK_PARAMETER* begin = image != nullptr ? ImageDescriptor_ParametersBegin(block, image)
                                            : DiskHeader_ParametersBegin(block);
  LVDSK_PARAMETER* end = image != nullptr ? ImageDescriptor_ParametersEnd(block, image)
                                          : DiskHeader_ParametersEnd(block);
  for (uint32_t type : types) {
    if (DiskParameter_Find(begin, end, type) == nullptr) return false;
  }
  for (uint32_t type : with_data) {
    LVDSK_PARAMETER* record = DiskParameter_Find(begin, end, type);
    if (record == nullptr || record->data_offset == 0 || DiskParameter_DataSize(record) == 0) {
      return false;
    }
  }
  return true;
}

class DiskHeaderStore final : public HeaderStore, private DiskHeaderHolder {
 public:
  ~DiskHeaderStore() override { file_.Close(); }

  int Open(const char* path, bool read_only) override {
    if (block_ != nullptr) return FailWith(errno_value::kExists);
    Remember(path, read_only);
    const os::ErrorCode opened =
        read_only ? file_.Open(path, os::kAccessRead, os::kShareReadWrite,
                               os::FileDisposition::kOpenExisting, os::kFileFlagsNone)
                  : file_.Open(path, os::kAccessReadWrite, os::kShareRead,
                               os::FileDisposition::kOpenExisting, os::kFileWriteThrough);
    if (opened != os::kErrorSuccess) return FailWithSystemError(opened);
    block_ = DiskHeader_ReadFile(file_.file());
    if (block_ == nullptr) {
      const uint32_t error = os::ThreadError();
      Close();
      return FailWithSystemError(error);
    }
    if ((DiskHeaderNeedsUpgrade(block_) && Upgrade() != 0) || Validate() != 0) {
      const int error = errno;
      Close();
      return FailWith(error);
    }
    return 0;
  }

  int Close() override {
    if (block_ != nullptr) DiskHeader_Destroy(block_);
    block_ = nullptr;
    file_.Close();
    path_.clear();
    read_only_ = false;
    return 0;
  }

  int Validate() override {
    if (block_ == nullptr) return FailWith(errno_value::kNoDevice);
    bool complete = Holds(block_, nullptr, {kParamActivity, kParamReserved20, kParamReserved21},
                          {kParamReserved20, kParamReserved21}) &&
                    block_->image_count != 0;
    for (uint32_t i = 0; complete && i < block_->image_count; ++i) {
      LVDSK_IMAGE* image = DiskHeader_ImageAt(block_, i);
      complete = i == 0
                     ? Holds(block_, image,
                             {kParamNodeType, kParamNodeFlags, kParamPriority, kParamSyncStatus,
                              kParamAutoSync, kParamShut, kParamDataConnections, kParamSyncDelay,
                              kParamSyncTrafficShare, kParamLastSyncSnapshot, kParamImageOffset},
                             {})
                     : Holds(block_, image,
                             {kParamNodeType, kParamNodeFlags, kParamPriority, kParamSyncStatus,
                              kParamShut, kParamDataLinks, kParamControlLinks,
                              kParamDataLinkCount, kParamControlLinkCount,
                              kParamAuthenticationType, kParamChapLogin, kParamChapSecret,
                              kParamMutualLogin, kParamMutualSecret},
                             {kParamDataLinks, kParamControlLinks, kParamChapLogin,
                              kParamChapSecret, kParamMutualLogin, kParamMutualSecret});
    }
    return complete ? 0 : FailWith(errno_value::kBadFile);
  }

  int SaveAs(const char* path) override {
    if (block_ == nullptr) return FailWith(errno_value::kNoDevice);
    NamedFile created;
    os::ErrorCode error = created.Open(path, os::kAccessReadWrite, os::kShareRead,
                                       os::FileDisposition::kCreateNew, os::kFileWriteThrough);
    if (error == os::kErrorSuccess) error = DiskHeader_WriteFile(block_, created.file());
    if (error != os::kErrorSuccess) {
      created.Close();
      return FailWithSystemError(error);
    }
    // The new file, still open, becomes the store's file; the old one stays on disk.
    file_.Close();
    created.Close();
    Remember(path, read_only_);
    const os::ErrorCode reopened = file_.Open(path, os::kAccessReadWrite, os::kShareRead,
                                              os::FileDisposition::kOpenExisting,
                                              os::kFileWriteThrough);
    return reopened == os::kErrorSuccess ? 0 : FailWithSystemError(reopened);
  }

  int DeleteFile() override {
    if (read_only_) return FailWith(errno_value::kAccessDenied);
    file_.Close();
    return HeaderStore::DeleteFile();
  }

  int Save() override {
    if (block_ == nullptr) return FailWith(errno_value::kNoDevice);
    const uint32_t error = DiskHeader_WriteFile(block_, file_.file());
    if (error != 0) Win32ErrorToErrno(error);
    return static_cast<int>(error);
  }

  std::string GetSignature() override { return block_ != nullptr ? "Lumivane" : ""; }
  int SetSignature(const char* text) override {
    if (block_ == nullptr) return FailWith(errno_value::kNoDevice);
    std::memset(block_->signature, 0, sizeof block_->signature);
    if (text != nullptr) {
      std::memcpy(block_->signature, text, strnlen(text, sizeof block_->signature));
    }
    return 0;
  }
  uint32_t GetVersion() override {
    if (block_ == nullptr) {
      errno = errno_value::kNoDevice;
      return 0;
    }
    return static_cast<uint32_t>(block_->major_version) << 16 | block_->minor_version;
  }
  int SetVersion(uint32_t version) override {
    if (block_ == nullptr) return FailWith(errno_value::kNoDevice);
    block_->major_version = static_cast<uint16_t>(version >> 16);
    block_->minor_version = static_cast<uint16_t>(version);
    return 0;
  }
  std::string GetName() override { return kDuplane; }
  int SetName(const char*) override { return FailWith(errno_value::kNotImplemented); }
  std::string GetPlugin() override { return kDuplane; }
  int SetPlugin(const char*) override { return FailWith(errno_value::kNotImplemented); }
  bool IsActive() override { return Activity()->GetUInt64() == 0; }
  int SetActive(bool active) override {
    Activity()->SetUInt64(active ? 0 : kInactive);
    return 0;
  }

  std::unique_ptr<NodeElement> FindNode(const char* name) override {
    int32_t index = 0;
    if (name != nullptr && std::strcmp(name, kPartnerNodeName) == 0) {
      index = 1;
    } else if (name != nullptr && std::strcmp(name, kDeviceNodeName) != 0) {
      errno = errno_value::kInvalid;
      return nullptr;
    }
    if (block_ == nullptr || static_cast<uint32_t>(index) >= block_->image_count) {
      errno = block_ == nullptr ? errno_value::kNoDevice : errno_value::kNoEntry;
      return nullptr;
    }
    return MakeDiskNodeElement(*this, index);
  }

  int ListNodes(HeaderElementList& list, const char* name) override {
    uint32_t first = 0, last = ImageCount();
    if (name != nullptr && std::strcmp(name, kDeviceNodeName) == 0) {
      last = last != 0 ? 1 : 0;
    } else if (name != nullptr && std::strcmp(name, kPartnerNodeName) == 0) {
      first = 1;
    } else if (name != nullptr) {
      return FailWith(errno_value::kInvalid);
    }
    return ListImages(list, first, last, MakeDiskNodeElement);
  }

  std::unique_ptr<StorageElement> FindStorageByLun(uint16_t lun) override {
    if (lun != 0) {
      errno = errno_value::kInvalid;
      return nullptr;
    }
    return MakeDiskStorageElement(*this, kDeviceAsWhole);
  }
  int ListDeviceStorages(HeaderElementList& list) override {
    list.Clear();
    std::unique_ptr<StorageElement> storage = FindStorageByLun(0);
    if (!storage) return -1;
    return list.Append(std::move(storage)) ? 0 : -1;
  }
  std::unique_ptr<StorageElement> FindSystemStorageById(uint32_t) override {
    errno = block_ == nullptr ? errno_value::kNoDevice : errno_value::kNoEntry;
    return nullptr;
  }
  std::unique_ptr<StorageElement> FindSystemStorageByName(const char* name) override {
    for (uint32_t i = 0; name != nullptr && i < ImageCount(); ++i) {
      const char* file = ImageDescriptor_FileName(block_, DiskHeader_ImageAt(block_, i));
      if (file != nullptr && std::strcmp(file, name) == 0) {
        return MakeDiskStorageElement(*this, static_cast<int32_t>(i));
      }
    }
    errno = errno_value::kNoEntry;
    return nullptr;
  }
  int ListSystemStorages(HeaderElementList& list) override {
    return ListImages(list, 0, ImageCount(), MakeDiskStorageElement);
  }
  int GetNetworkInterfaces(std::vector<Ipv4Endpoint>& list) override {
    list.clear();
    return 0;
  }

 private:
  LVDSK_HEADER** BlockAddress() override { return &block_; }

  uint32_t ImageCount() const { return block_ != nullptr ? block_->image_count : 0; }

  std::unique_ptr<ParameterElement> Activity() {
    return MakeDiskParameterElement(*this, kDeviceAsWhole, kParamActivity);
  }

  template <typename Make>
  int ListImages(HeaderElementList& list, uint32_t first, uint32_t last, Make make) {
    list.Clear();
    for (uint32_t i = first; i < last; ++i) {
      if (!list.Append(make(*this, static_cast<int32_t>(i)))) {
        list.Clear();
        return FailWith(errno_value::kNoMemory);
      }
    }
    return 0;
  }

  // Replaces the block by its 1.3 form and writes it; on a failed write the old block stays.
  // A read-only store keeps the upgrade in memory: its conversion to XML writes the file.
  int Upgrade() {
    uint32_t error = 0;
    LVDSK_HEADER* upgraded = UpgradeDiskHeader(block_, &error);
    if (upgraded == nullptr) return FailWithSystemError(error);
    LVDSK_HEADER* old_block = block_;
    block_ = upgraded;
    if (!read_only_ && Save() != 0) {
      block_ = old_block;
      DiskHeader_Destroy(upgraded);
      return -1;
    }
    DiskHeader_Destroy(old_block);
    return 0;
  }

  LVDSK_HEADER* block_ = nullptr;
  NamedFile file_;
};

}  // namespace

std::unique_ptr<HeaderStore> MakeDiskHeaderStore() {
  std::unique_ptr<HeaderStore> store(new (std::nothrow) DiskHeaderStore());
  if (!store) errno = errno_value::kNoMemory;
  return store;
}

}  // namespace duplane
