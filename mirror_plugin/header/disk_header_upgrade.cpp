#include <initializer_list>

#include "mirror_plugin/header/disk_header_store.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kUnknownRevision = 1638;

bool LayOutImage(LVDSK_HEADER** block, uint32_t index, uint32_t sector_size) {
  const bool device = index == 0;
  if (ImageDescriptor_Init(block, DiskHeader_ImageAt(*block, index), kImageTypeDisk, sector_size,
                           0, "", device ? 11 : 14) != 0) {
    return false;
  }
  if (device) {
    return InitDiskParameters(block, index,
                  {{kParamNodeType, 0, 1},
                   {kParamNodeFlags, 0},
                   {kParamPriority, 0},
                   {kParamSyncStatus, 0},
                   {kParamShut, 0},
                   {kParamAutoSync, 0},
                   {kParamDataConnections, 0},
                   {kParamSyncDelay, 0},
                   {kParamImageOffset, 0},
                   {kParamSyncTrafficShare, 0, 50},
                   {kParamLastSyncSnapshot, 0}});
  }
  return InitDiskParameters(block, index,
                {{kParamNodeType, 0, 1},
                 {kParamNodeFlags, 0},
                 {kParamPriority, 0},
                 {kParamSyncStatus, 0},
                 {kParamShut, 0},
                 {kParamDataLinks, kLinkTableSize},
                 {kParamControlLinks, kLinkTableSize},
                 {kParamDataLinkCount, 0},
                 {kParamControlLinkCount, 0},
                 {kParamAuthenticationType, 0},
                 {kParamChapLogin, kTextParameterSize},
                 {kParamChapSecret, kTextParameterSize},
                 {kParamMutualLogin, kTextParameterSize},
                 {kParamMutualSecret, kTextParameterSize}});
}

}  // namespace

bool InitDiskParameters(LVDSK_HEADER** block, uint32_t index,
                        std::initializer_list<DiskParameterPlace> places) {
  uint32_t at = 0;
  for (const DiskParameterPlace& place : places) {
    LVDSK_IMAGE* image = index == UINT32_MAX ? nullptr : DiskHeader_ImageAt(*block, index);
    LVDSK_PARAMETER* record = image != nullptr ? ImageDescriptor_ParameterAt(*block, image, at)
                                               : DiskHeader_ParameterAt(*block, at);
    const uint32_t result =
        place.custom_size == 0
            ? DiskParameter_InitScalar(*block, image, record, place.type, &place.value)
            : DiskParameter_InitCustom(block, image, record, place.type, nullptr, 0,
                                       place.custom_size);
    if (result != 0) return false;
    ++at;
  }
  return true;
}

bool DiskHeaderNeedsUpgrade(const LVDSK_HEADER* block) {
  return block != nullptr && (block->major_version < 1 ||
                              (block->major_version == 1 && block->minor_version <= 2));
}

LVDSK_HEADER* UpgradeDiskHeader(LVDSK_HEADER* old_block, uint32_t* error) {
  *error = os::kErrorInvalidParameter;
  if (old_block == nullptr || old_block->image_count == 0) return nullptr;
  if (old_block->major_version != 1) {
    *error = kUnknownRevision;
    return nullptr;
  }
  const uint32_t images = old_block->image_count - 1;
  LVDSK_HEADER* block = DiskHeader_CreateCopy(old_block, 3, images);
  if (block == nullptr) {
    *error = os::ThreadError();
    return nullptr;
  }
  block->major_version = 1;
  block->minor_version = 3;
  bool laid_out = InitDiskParameters(&block, UINT32_MAX,
                         {{kParamActivity, 0}, {kParamReserved21, 4096}, {kParamReserved20, 65536}});
  for (uint32_t i = 0; laid_out && i < images; ++i) {
    laid_out = LayOutImage(&block, i, old_block->sector_size);
  }
  if (!laid_out) {
    DiskHeader_Destroy(block);
    *error = os::kErrorFunctionFailed;
    return nullptr;
  }
  // A 1.0 block keeps its first two images in place; later ones dropped image 1.
  for (uint32_t from = 0; from < old_block->image_count; ++from) {
    uint32_t to = from;
    if (old_block->minor_version == 0) {
      if (from > 1) break;
    } else if (from == 1) {
      continue;
    } else if (from > 1) {
      to = from - 1;
    }
    if (to >= images) continue;
    const uint32_t copied = ImageDescriptor_Copy(block, DiskHeader_ImageAt(block, to), old_block,
                                                 DiskHeader_ImageAt(old_block, from));
    if (copied != 0) {
      DiskHeader_Destroy(block);
      *error = copied;
      return nullptr;
    }
  }
  *error = 0;
  return block;
}

}  // namespace duplane
