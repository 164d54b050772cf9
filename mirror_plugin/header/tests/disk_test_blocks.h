// Hand-made binary headers for tests: a block laid out as a mirrored device's header of version
// 1.3 (image 0 the device, further images its partners, every parameter the layout names), and
// the helpers to fill it.
#pragma once

#include <cstring>
#include <string>

#include "mirror_plugin/header/disk_header.h"
#include "mirror_plugin/header/disk_header_store.h"

namespace duplane::testing {

// The fourteen parameters of a partner image, in the order of the layout.
inline void InitPartnerImage(LVDSK_HEADER** block, uint32_t index, const char* name, bool* done) {
  *done = ImageDescriptor_Init(block, DiskHeader_ImageAt(*block, index), kImageTypeDisk, 512, 0,
                               name, 14) == 0 &&
          InitDiskParameters(block, index,
                         {{kParamNodeType, 0, 1},
                          {kParamNodeFlags, 0, 0},
                          {kParamPriority, 0, 2},
                          {kParamSyncStatus, 0, 0},
                          {kParamShut, 0, 0},
                          {kParamDataLinks, kLinkTableSize},
                          {kParamControlLinks, kLinkTableSize},
                          {kParamDataLinkCount, 0, 0},
                          {kParamControlLinkCount, 0, 0},
                          {kParamAuthenticationType, 0, 0},
                          {kParamChapLogin, kTextParameterSize},
                          {kParamChapSecret, kTextParameterSize},
                          {kParamMutualLogin, kTextParameterSize},
                          {kParamMutualSecret, kTextParameterSize}});
}

// A 1.3 header with the device image and `partners` partner images.
inline LVDSK_HEADER* MakeMirrorHeader(uint32_t partners, uint16_t minor = 3) {
  LVDSK_HEADER* block = DiskHeader_Create(3, 1 + partners);
  if (block == nullptr) return nullptr;
  block->minor_version = minor;
  block->sector_size = 512;
  block->disk_size = 2048;
  if (!InitDiskParameters(
          &block, UINT32_MAX,
          {{kParamActivity, 0, 0}, {kParamReserved21, 4096}, {kParamReserved20, 65536}})) {
    return nullptr;
  }
  if (ImageDescriptor_Init(&block, DiskHeader_ImageAt(block, 0), kImageTypeDisk, 512, 0,
                           "C:\\images\\device.img", 11) != 0 ||
      !InitDiskParameters(&block, 0,
                      {{kParamNodeType, 0, 1},
                       {kParamNodeFlags, 0, 0},
                       {kParamPriority, 0, 1},
                       {kParamSyncStatus, 0, 0},
                       {kParamAutoSync, 0, 0},
                       {kParamShut, 0, 0},
                       {kParamDataConnections, 0, 0},
                       {kParamSyncDelay, 0, 50},
                       {kParamSyncTrafficShare, 0, 0},
                       {kParamLastSyncSnapshot, 0, 0},
                       {kParamImageOffset, 0, 0}})) {
    return nullptr;
  }
  for (uint32_t i = 1; i <= partners; ++i) {
    const std::string name = "iqn.2026-12.local.lumivane:partner" + std::to_string(i);
    bool done = false;
    InitPartnerImage(&block, i, name.c_str(), &done);
    if (!done) return nullptr;
  }
  return block;
}

// Stores a value in the parameter of `type` of image `index` (UINT32_MAX: the header level).
inline bool SetValue(LVDSK_HEADER* block, uint32_t index, uint32_t type, const void* value,
                     uint32_t size) {
  LVDSK_IMAGE* image = index == UINT32_MAX ? nullptr : DiskHeader_ImageAt(block, index);
  return DiskParameter_SetValue(block, image, type, value, size) == 0;
}

inline bool SetLink(LVDSK_HEADER* block, uint32_t index, uint32_t table, uint32_t entry,
                    const char* address, uint16_t port, uint16_t priority) {
  LVDSK_IMAGE* image = DiskHeader_ImageAt(block, index);
  LVDSK_PARAMETER* record = DiskParameter_Find(ImageDescriptor_ParametersBegin(block, image),
                                               ImageDescriptor_ParametersEnd(block, image), table);
  if (record == nullptr) return false;
  auto* links = static_cast<LVDSK_LINK*>(DiskParameter_Data(block, record));
  std::memset(&links[entry], 0, sizeof links[entry]);
  std::memcpy(links[entry].address, address, std::strlen(address));
  links[entry].port = port;
  links[entry].priority = priority;
  return true;
}

}  // namespace duplane::testing
