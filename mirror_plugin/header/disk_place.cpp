#include <cerrno>
#include <cstring>

#include "mirror_plugin/header/disk_element_kinds.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "platform/os/error.h"

namespace duplane {

LVDSK_HEADER* DiskPlace::Block() const {
  LVDSK_HEADER** address = holder_->BlockAddress();
  if (address == nullptr || *address == nullptr) {
    errno = errno_value::kNoDevice;
    return nullptr;
  }
  return *address;
}

LVDSK_IMAGE* DiskPlace::Image() const {
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return nullptr;
  if (index_ < 0 || static_cast<uint32_t>(index_) >= block->image_count) {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  return DiskHeader_ImageAt(block, static_cast<uint32_t>(index_));
}

LVDSK_PARAMETER* DiskPlace::Parameter(uint32_t code) const {
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return nullptr;
  LVDSK_IMAGE* image = nullptr;
  if (index_ >= 0 && (image = Image()) == nullptr) return nullptr;
  LVDSK_PARAMETER* begin = image != nullptr ? ImageDescriptor_ParametersBegin(block, image)
                                            : DiskHeader_ParametersBegin(block);
  LVDSK_PARAMETER* end = image != nullptr ? ImageDescriptor_ParametersEnd(block, image)
                                          : DiskHeader_ParametersEnd(block);
  LVDSK_PARAMETER* record = begin != nullptr ? DiskParameter_Find(begin, end, code) : nullptr;
  if (record == nullptr) errno = errno_value::kNoEntry;
  return record;
}

std::optional<uint64_t> DiskPlace::ParameterValue(uint32_t code, int bytes) const {
  LVDSK_PARAMETER* record = Parameter(code);
  if (record == nullptr) return std::nullopt;
  const uint32_t size = DiskParameter_DataSize(record);
  if (size < static_cast<uint32_t>(bytes)) {
    errno = errno_value::kIllegalSequence;
    return std::nullopt;
  }
  uint64_t value = 0;
  std::memcpy(&value, DiskParameter_Data(Block(), record), static_cast<size_t>(bytes));
  return value;
}

std::optional<std::string> DiskPlace::ParameterText(uint32_t code) const {
  LVDSK_PARAMETER* record = Parameter(code);
  if (record == nullptr) return std::nullopt;
  const auto* data = static_cast<const char*>(DiskParameter_Data(Block(), record));
  return std::string(data, strnlen(data, DiskParameter_DataSize(record)));
}

int DiskPlace::SetParameter(uint32_t code, const void* value, uint32_t size) const {
  LVDSK_HEADER* block = Block();
  if (block == nullptr) return -1;
  LVDSK_IMAGE* image = nullptr;
  if (index_ >= 0 && (image = Image()) == nullptr) return -1;
  return Win32ErrorToErrno(DiskParameter_SetValue(block, image, code, value, size)) == 0 ? 0 : -1;
}

std::optional<std::string> DiskPlace::FileName() const {
  LVDSK_IMAGE* image = Image();
  if (image == nullptr) return std::nullopt;
  const char* name = ImageDescriptor_FileName(Block(), image);
  if (name == nullptr) return std::nullopt;
  return std::string(name, strnlen(name, image->name_size));
}

}  // namespace duplane
