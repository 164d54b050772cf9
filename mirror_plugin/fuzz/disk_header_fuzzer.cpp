// Feeds arbitrary bytes to the binary disk header reader and, when it accepts them, reads every
// value of the header through its element view. Raw bytes would almost never carry the
// signature and a matching check value, so the harness gives them both: the reader's layout
// checks and the element view are what it reaches.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/fuzz/fuzz_setup.h"
#include "mirror_plugin/header/disk_elements.h"
#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/value_encoding.h"

namespace {

class Holder final : public duplane::DiskHeaderHolder {
 public:
  explicit Holder(duplane::LVDSK_HEADER* block) : block_(block) {}
  ~Holder() override { duplane::DiskHeader_Destroy(block_); }
  duplane::LVDSK_HEADER** BlockAddress() override { return &block_; }

 private:
  duplane::LVDSK_HEADER* block_;
};

void ReadParameters(duplane::HeaderElement& element) {
  duplane::HeaderElementList parameters;
  if (element.EnumParameters(parameters) != 0) return;
  for (size_t i = 0; i < parameters.size(); ++i) {
    auto* parameter = parameters.Get<duplane::ParameterElement>(i);
    parameter->GetName();
    parameter->GetText();
    parameter->GetCharacterData();
    parameter->GetUInt64();
    parameter->GetInt16();
    duplane::BrokenDownTime time{};
    parameter->GetTime(&time);
  }
}

void ReadAll(Holder& holder, uint32_t images) {
  for (int32_t index = duplane::kDeviceAsWhole; index < static_cast<int32_t>(images); ++index) {
    auto storage = duplane::MakeDiskStorageElement(holder, index);
    storage->GetName();
    storage->GetInquiry();
    storage->GetGeometry();
    storage->GetSize();
    storage->GetOffset();
    storage->GetAuthentication();
    if (auto transport = storage->GetTransport()) {
      duplane::HeaderElementList links;
      if (transport->EnumLinks(links, -1) == 0) {
        for (size_t i = 0; i < links.size(); ++i) {
          auto* link = links.Get<duplane::LinkElement>(i);
          link->GetId();
          link->GetPriority();
          link->GetConnections();
          link->GetPeer();
        }
      }
    }
    auto node = duplane::MakeDiskNodeElement(holder, index);
    node->GetName();
    node->GetFlags();
    node->GetShut();
    ReadParameters(*node);
    duplane::HeaderElementList references;
    if (node->EnumStorageRefs(references) == 0 && references.size() == 1) {
      references.Get<duplane::StorageRefElement>(0)->GetStorage();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  duplane::fuzzing::SetUpHeaderFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= sizeof(duplane::LVDSK_HEADER)) {
    auto* fixed = reinterpret_cast<duplane::LVDSK_HEADER*>(bytes.data());
    std::memcpy(fixed->signature, duplane::kDiskHeaderSignature, sizeof fixed->signature);
    // The check value covers the used length, which must lie within the bytes to be computed.
    if (fixed->length >= sizeof(duplane::LVDSK_HEADER) && fixed->length <= bytes.size()) {
      duplane::DiskHeader_ComputeHash(fixed, fixed->check);
    }
  }
  duplane::LVDSK_HEADER* block = duplane::DiskHeader_ReadBytes(bytes.data(), bytes.size());
  if (block == nullptr) return 0;
  const uint32_t images = block->image_count;
  Holder holder(block);
  ReadAll(holder, images < 64 ? images : 64);
  return 0;
}
